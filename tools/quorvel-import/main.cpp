// quorvel-import: miniSEED and SAC files to a working directory of the plotters.
#include <iostream>
#include <string>
#include <vector>

#include "import.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return plot::import::runImport(args, std::cout, std::cerr);
}
