// The main of both plotters in a window: the one top-level handler, shared so
// that kalvane and duvesk end alike. plotrender builds a headless Display and
// runs the same programs (tools/plotrender).
#pragma once

#include <filesystem>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "base/process.h"
#include "core/messages.h"
#include "display/display.h"

namespace plot {

// Runs run(display, dir) over a Display in a window titled programName, dir
// being the current directory, and returns the exit status: 0 after a normal run
// (or Escape, or closing the window), 1 after a fatal stop. Also 1, with a line
// "PROGRAM: WHAT" on standard error, when the current directory cannot be
// determined, when no window can be opened (the window says why) or when memory
// runs out ("kalvane: out of memory"). Standard input, output and error that
// are closed at start are first opened on /dev/null (base/process.h).
template <class Run>
int runInWindow(const std::string& programName, Run&& run) {
  openStandardDescriptors();
  try {
    std::error_code error;
    const std::filesystem::path dir = std::filesystem::current_path(error);
    if (error) throw std::runtime_error("cannot determine the current directory: " + error.message());
    DisplayOptions options;
    options.programName = programName;
    options.headless = false;
    Display display(std::move(options));
    return runGuarded(display, [&] { run(display, dir); });
  } catch (const std::bad_alloc&) {
    std::cerr << programName << ':' << message::outOfMemory << '\n';
  } catch (const std::exception& failure) {
    std::cerr << programName << ": " << failure.what() << '\n';
  }
  return 1;
}

}  // namespace plot
