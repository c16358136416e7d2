// kalvane in a window: the run of kalvane.cpp over the real display, in the
// current directory. Exit status 0 after a normal run (or Escape), 1 after a
// fatal stop or when no window can be opened.
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <utility>

#include "display.h"
#include "kalvane.h"
#include "process.h"

int main() {
  plot::openStandardDescriptors();
  try {
    plot::DisplayOptions options;
    options.programName = "kalvane";
    options.headless = false;
    plot::Display display(std::move(options));
    return plot::runGuarded(display, [&] { plot::runKalvane(display, std::filesystem::current_path()); });
  } catch (const std::bad_alloc&) {
    std::cerr << "kalvane: out of memory\n";
    return 1;
  } catch (const std::exception& error) {
    // The window's own errors say what went wrong ("cannot open a window: ...").
    std::cerr << "kalvane: " << error.what() << '\n';
    return 1;
  }
}
