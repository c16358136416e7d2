// duvesk: the XY plotter in a real window. Reads quorvel.par and the listed trace
// files from the current directory; takes no arguments.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "display.h"
#include "duvesk.h"

int main() {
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
  } catch (const std::runtime_error& failure) {
    std::fprintf(stderr, "duvesk: cannot open a window: %s (a graphical display is needed)\n", failure.what());
    return 1;
  }
}
