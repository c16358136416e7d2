// Helpers of the kalvane and plotrender tests: the shared run helpers
// (run_support.h) with kalvane's program name.
#pragma once

#include "kalvane/kalvane.h"
#include "tests/programs/run_support.h"

namespace kalvane_test {

using namespace program_test;
using Recording = RunResult;

inline plot::DisplayOptions headlessOptions(std::ostream& transcript, plot::StringLog& ops,
                                            int32_t screenWidth, int32_t screenHeight) {
  // The qualification is needed: this function's own name hides the one brought in by the using
  // directive, so an unqualified five-argument call would not compile.
  return program_test::headlessOptions("kalvane", transcript, ops, screenWidth, screenHeight);
}

// Tests that drive single plot stages pass their own body here; whole runs come through
// runKalvaneIn.
inline Recording runHeadless(const std::function<void(plot::Display&)>& body, int32_t screenWidth = 1024,
                             int32_t screenHeight = 768) {
  return runHeadlessAs("kalvane", body, screenWidth, screenHeight);
}

inline Recording runKalvaneIn(const fs::path& dir, int32_t screenWidth = 1024, int32_t screenHeight = 768) {
  // Capturing dir by reference suffices, as the body runs before the finished recording is
  // returned.
  return runHeadless([&](plot::Display& display) { plot::runKalvane(display, dir); }, screenWidth,
                     screenHeight);
}

}  // namespace kalvane_test
