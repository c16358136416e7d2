// kalvane, the colour overlay plotter: up to 12 traces overlaid in one box, each
// in its own colour, with legend, full-scale label, sample axis below and
// seconds/hertz axis above, caption.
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

// The whole run: runOverlayDialogue, then runOverlayPlot. Fatal conditions end it
// through Display::stopRun.
void runKalvane(Display& display, const std::filesystem::path& dir);

}  // namespace plot
