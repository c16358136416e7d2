// duvesk: the XY plotter in a real window. Reads quorvel.par and the listed trace
// files from the current directory; takes no arguments.
#include <cstdio>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include "display.h"
#include "duvesk.h"
#include "process.h"

int main() {
  plot::openStandardDescriptors();
  std::error_code error;
  const std::filesystem::path dir = std::filesystem::current_path(error);
  if (error) {
    std::fprintf(stderr, "duvesk: cannot determine the current directory: %s\n", error.message().c_str());
    return 1;
  }
  try {
    plot::DisplayOptions options;
    options.programName = "duvesk";
    options.headless = false;
    plot::Display display(options);
    return plot::runGuarded(display, [&] { plot::runDuvesk(display, dir); });
  } catch (const std::bad_alloc&) {
    std::fputs("duvesk: out of memory\n", stderr);
    return 1;
  } catch (const std::runtime_error& failure) {
    // The window reports why it could not be opened, e.g. that no display is set.
    std::fprintf(stderr, "duvesk: %s\n", failure.what());
    return 1;
  }
}
