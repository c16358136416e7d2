// quorvel-import: miniSEED and SAC files to a working directory of the plotters.
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "base/process.h"
#include "tools/quorvel-import/import.h"

// Exit status 0 after writing, 1 after a refusal, 2 for a usage error, 3 after a
// failure once DIR began to change (import.h); want of memory is a refusal
// (status 1, nothing written). A closed pipe and the file-size limit are write
// errors like any other, reported with the temporary files removed.
int main(int argc, char** argv) {
  plot::openStandardDescriptors();
  plot::reportWriteFaultsAsErrors();
  try {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return plot::import::runImport(args, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cerr << "quorvel-import: out of memory\n";
  } catch (const std::exception& error) {
    std::cerr << "quorvel-import: " << error.what() << '\n';
  }
  return 1;
}
