// The one way a run ends early: stopRun and the window's quit throw RunEnd,
// which each program's main catches (runGuarded, display.h) and turns into the
// exit status.
#pragma once

namespace plot {

// Thrown to end the run; status is the program's exit status.
struct RunEnd {
  int status = 0;
};

}  // namespace plot
