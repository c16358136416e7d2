// kalvane, the colour overlay plotter: up to 12 traces overlaid in one box, each
// in its own colour, with legend, full-scale label, sample axis below and
// seconds/hertz axis above, caption.
//
// The run is two stages over one Display: the console dialogue, which reads
// quorvel.par from the working directory dir and ends with the first wait for
// Return, then the plot stage, which draws, waits for Return again and closes the
// window. main.cpp and plotrender differ only in the Display they build.
//
// Every file name is resolved inside dir (pathIn); the process's current
// directory is never changed.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/parameters.h"
#include "core/plot_box.h"
#include "core/trace_file.h"

namespace plot {

class Display;
class DirectoryReadLock;

// The whole run: runOverlayDialogue, then runOverlayPlot. Fatal conditions end it
// through Display::stopRun.
void runKalvane(Display& display, const std::filesystem::path& dir);

// ---------------------------------------------------------------------------
// Dialogue
// ---------------------------------------------------------------------------

// Start-up and the console dialogue up to and including the first wait for
// Return: opens the window, queries the screen area once (before quorvel.par is
// opened), reads, echoes and tests the parameters, stretches the plot size to the
// screen (screen height minus 38), looks up every listed file and reads the
// caption. With nseis above 12 the file lines after the twelfth are passed over
// (as far as the file goes), so the caption is the line after the whole list.
// Returns the job for the plot; does not return after a fatal stop. lock
// (core/directory_lock.h) is taken before quorvel.par is looked at and let go
// while the run waits for Return.
PlotJob runOverlayDialogue(Display& display, const std::filesystem::path& dir, DirectoryReadLock& lock);

// The files a run reads, named as the dialogue finds them inside dir: quorvel.par
// and the file of every entry the dialogue reads (1 .. min(nseis, 12), blank-led lines passed over), entries
// with an empty name left out. The dialogue's tests are not made here, so a file is named even when a run
// would stop before reaching it; only quorvel.par when it cannot be read. plotrender writes over none of
// them.
std::vector<std::filesystem::path> overlayInputFiles(const std::filesystem::path& dir);

// ---------------------------------------------------------------------------
// Plot
// ---------------------------------------------------------------------------

// Palette index of trace k at traceColours[k], k = 1 .. 12 ([0] unused).
inline constexpr std::array<int32_t, maxEntries + 1> traceColours = {0,  // unused
                                                                     0, 12, 9, 4, 10, 8, 13, 3, 5, 6, 1, 2};

// Candidate tick steps of the sample axis, in samples (1-2-5 sequence).
inline constexpr std::array<int32_t, 14> tickSteps = {10,   20,   50,    100,   200,   500,    1000,
                                                      2000, 5000, 10000, 20000, 50000, 100000, 200000};

// What the axis is built from: the values of the last trace read; all 0 before
// any trace has been read.
struct SampleAxis {
  int32_t ntot = 0;     // samples in the window
  double dx = 0;        // pixels per sample, (x1 - x0) / ntot
  double interval = 0;  // sampling interval of the trace file (seconds or hertz)
};

// The reading state of the plot stage: the one trace buffer of the run
// (kalvaneMaxSamples samples, allocated once and reused for every trace), the
// running sample limit and the values the axis needs.
struct OverlayTraces {
  TraceBuffer buffer;
  int32_t sampleLimit = kalvaneMaxSamples;
  SampleAxis axis;
};

// Allocates the trace buffer of a run.
OverlayTraces makeOverlayTraces();

// The plot stage: clearWindow, drawOverlayPlot, the exit prompt behind the
// caption, the second wait for Return, closeWindow. job.parameters.height
// becomes the re-derived height and n2 is lowered by shorter trace files. The
// dialogue's lock is released once the last trace file is read.
void runOverlayPlot(Display& display, const std::filesystem::path& dir, PlotJob& job, OverlayTraces& traces,
                    DirectoryReadLock& lock);

// The picture: text size 8.25, box, frame, dotted zero line, the traces 1 ..
// min(nseis, 12) until one has vanished, the axis and the caption. The console
// line of the caption is left open.
void drawOverlayPlot(Display& display, const std::filesystem::path& dir, PlotJob& job, OverlayTraces& traces);

enum class TraceOutcome { drawn, vanished };

// Trace k (1 .. 12): its file is read and scaled, the full-scale label drawn at
// (x0 + 8, y1 - 20) in colour 0, the legend line printed at row y0 + 18 k - 12
// and the polyline drawn, both in traceColours[k] with width lw; the colour is 0
// again afterwards. vanished (and nothing drawn) when the file no longer exists.
TraceOutcome drawOverlayTrace(Display& display, const std::filesystem::path& dir, PlotJob& job,
                              const PlotBox& box, int32_t k, OverlayTraces& traces);

// The first step of tickSteps whose tenfold exceeds ntot: 99 -> 10, 100 -> 20,
// 1000000 -> 200000. Beyond the table (never reached with ntot <= 1000000) the
// last step.
int32_t chooseTickStep(int32_t ntot);

// Dotted tick lines across the box at every step samples, each labelled above
// (row 13) with sample number times interval and below (10 px under the box)
// with the sample number of the file (window sample + n1 - 1); the unit labels
// "sec or Hz" and "samples"; then the caption on the console line one line below
// the point 15 px under the box, behind seven blanks, the line left open.
void drawSampleAxis(Display& display, const PlotJob& job, const PlotBox& box, const SampleAxis& axis);

}  // namespace plot
