// duvesk, the XY plotter: trace 1 against trace 2 (a particle-motion diagram) in
// a box with a dotted centre cross, axis labels and caption.
//
// The run is two stages over one Display: the console dialogue, which reads
// quorvel.par from the working directory dir and ends with the first wait for
// Return, then the plot stage, which draws, waits for Return again and closes the
// window. main.cpp and plotrender differ only in the Display they build.
#pragma once

#include <filesystem>

#include "parameters.h"

namespace plot {

class Display;

// The whole run: the dialogue, then runXyDiagram. Fatal conditions end it through
// Display::stopRun.
void runDuvesk(Display& display, const std::filesystem::path& dir);

}  // namespace plot
