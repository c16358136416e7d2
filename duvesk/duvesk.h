// duvesk, the XY plotter: trace 1 against trace 2 (a particle-motion diagram) in
// a box with a dotted centre cross, axis labels and caption. Trace 1 moves the
// curve horizontally (larger values to the right), trace 2 vertically (larger
// values upward).
//
// The run is two stages over one Display: the console dialogue, which reads
// quorvel.par from the working directory dir and ends with the first wait for
// Return, then the plot stage, which draws, waits for Return again and closes the
// window. main.cpp and plotrender differ only in the Display they build.
//
// Every file name is resolved inside dir (pathIn); the process's current
// directory is never changed.
#pragma once

#include <filesystem>
#include <vector>

#include "core/parameters.h"
#include "core/plot_box.h"
#include "core/scaling.h"
#include "core/trace_file.h"

namespace plot {

class Display;
class DirectoryReadLock;

// The whole run: runXyDialogue, then runXyPlot. Fatal conditions end it
// through Display::stopRun.
void runDuvesk(Display& display, const std::filesystem::path& dir);

// ---------------------------------------------------------------------------
// Dialogue
// ---------------------------------------------------------------------------

// Start-up and the console dialogue up to and including the first wait for
// Return: opens the window, reads the six or seven numbers of the first line of
// quorvel.par, tests the window (n2 <= n1 or n1 < 0 after the zero substitutions)
// and then nseis >= 2, echoes the parameters, fits the plot size to the screen
// area (one factor for both directions) and looks up exactly two file lines,
// whatever nseis says. With nseis above 2 the remaining nseis - 2 file lines are
// passed over (as far as the file goes), so the caption is the line after the
// whole list. Returns the job for the plot, with entryCount 2; does not return
// after a fatal stop. lock (core/directory_lock.h) is taken before quorvel.par
// is looked at and let go while the run waits for Return.
PlotJob runXyDialogue(Display& display, const std::filesystem::path& dir, DirectoryReadLock& lock);

// The files a run reads, named as the dialogue finds them inside dir: quorvel.par
// and the file of every entry the dialogue reads (the first two file lines, taken as they come), entries with
// an empty name left out. The dialogue's tests are not made here, so a file is named even when a run would
// stop before reaching it; only quorvel.par when it cannot be read. plotrender writes over none of them.
std::vector<std::filesystem::path> xyInputFiles(const std::filesystem::path& dir);

// ---------------------------------------------------------------------------
// Plot
// ---------------------------------------------------------------------------

// Allocates the two-column trace buffer of a run (duveskMaxSamples samples a
// column), before the dialogue as kalvane allocates its own.
TraceBuffer makeXyTraceBuffer();

// The plot stage: clearWindow, drawXyPlot into the run's buffer, the exit
// prompt behind the caption, the second wait for Return, closeWindow. The
// dialogue's lock is released once both trace files are read.
void runXyPlot(Display& display, const std::filesystem::path& dir, PlotJob& job, TraceBuffer& buffer,
               DirectoryReadLock& lock);

// The picture, drawn into the cleared window: the box for the fitted size
// (job.parameters.height becomes the re-derived height), trace 1 read into
// column 1 and scaled against halfWidth, trace 2 into column 2 against
// halfHeight (n2 is lowered by the shorter file), the horizontal label at
// (x0 + 8, y1 - 24), the vertical label at (x0 + 8, y0 + 4), the frame, the
// dotted centre cross and the curve of ntot points (drawXyCurve);
// then an empty console line and, at (x0, y1 + 30), four blanks and the caption
// without its trailing blanks. The console line is left open.
//
// A listed file that has vanished since the dialogue ends the reading without a
// message: a trace that was not scaled has peak, full scale and pixel factor 0
// and 0 label digits, so its label shows 0 for both. Without trace 1 no curve is
// drawn; without trace 2 the curve has trace 1's ntot points and lies on the
// horizontal centre line.
void drawXyPlot(Display& display, const std::filesystem::path& dir, PlotJob& job, TraceBuffer& buffer);

// The curve of points 1 .. points, point i at (toPixel of column 1's sample i
// with horizontal's pixel factor against halfWidth, toPixel of column 2's sample
// i with vertical's against halfHeight): recorded and drawn as one drawLine of
// whole pixels a segment in sample order would be, through Display::drawPointRun
// a piece of points at a time; nothing for fewer than two points.
void drawXyCurve(Display& display, const PlotBox& box, TraceBuffer& buffer, const TraceScaling& horizontal,
                 const TraceScaling& vertical, int32_t points);

// The caption as printed below the box: trailing blanks (spaces only) removed;
// a tab or any other character ends the trimming. "a b   " is "a b".
void trimTrailingBlanks(std::string& caption);

}  // namespace plot
