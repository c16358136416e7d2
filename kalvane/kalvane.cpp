// kalvane: the run, in the order it happens.
//
// Sections:
//   1. Entry        runKalvane
//   2. Dialogue     runOverlayDialogue and its steps
//   3. Plot stage   runOverlayPlot, drawOverlayPlot
//   4. One trace    drawOverlayTrace: read, scale, label, legend, polyline
//   5. Sample axis  chooseTickStep, drawSampleAxis, caption
#include "kalvane/kalvane.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/conventions.h"
#include "base/convert.h"
#include "base/line_reader.h"
#include "base/text.h"
#include "core/dialogue.h"
#include "core/directory_lock.h"
#include "core/files.h"
#include "core/messages.h"
#include "core/scaling.h"
#include "display/display.h"

namespace plot {

namespace {

// Console texts of this program alone (core/messages.h has those of both), exactly as shown.
namespace kalvaneSay {
constexpr std::string_view i1Meaning = "(=0, original data; =1: remove avg)";
constexpr std::string_view lineWidthHint = " adding 10*lw to i1 increases the width of the data line to lw";
constexpr std::string_view nseisIs = "nseis=";
constexpr std::string_view heightIs = "   height = ";
constexpr std::string_view sizeHint = " width = 25 and height = 16 will nearly fill the screen";
constexpr std::string_view fileNameHint = " Filenames flush left (otherwise ignored), valid to first blank";
constexpr std::string_view fullScalePrefix = "F.S. +/- ";
constexpr std::string_view timeUnit = "sec or Hz";
constexpr std::string_view sampleUnit = "samples";
constexpr std::string_view captionIndent = "       ";
}  // namespace kalvaneSay

// Text sizes, in points: the console dialogue's, and the picture's (its labels,
// legend lines, axis numbers and caption).
constexpr double dialogueTextSize = 10;
constexpr double plotTextSize = 8.25;

// Text placements relative to the box, in pixels.
constexpr double textIndent = 8;       // the full-scale label and the legend lines start at x0 + 8
constexpr double fullScaleRise = 20;   // the full-scale label's top is at y1 - 20
constexpr double legendLineStep = 18;  // legend line k's top is at y0 + 18 k - 12
constexpr double legendLift = 12;
constexpr double timeLabelRow = 13;      // the tick labels in seconds or hertz, and their unit, at row 13
constexpr double timeLabelShift = 11;    // each starts 11 pixels left of its tick
constexpr double sampleLabelShift = 13;  // a sample number starts 13 pixels left of its tick,
constexpr double sampleLabelDrop = 10;   // 10 pixels under the box, as does its unit
constexpr double captionDrop = 15;       // the caption's console line follows the one 15 pixels under the box

// The screen area's size, as the stretch needs it (stretchToScreen takes its
// 38 pixels off the height itself).
struct ScreenSize {
  double width = 0;
  double height = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// 1. Entry
// ---------------------------------------------------------------------------

void runKalvane(Display& display, const std::filesystem::path& dir) {
  OverlayTraces traces = makeOverlayTraces();
  DirectoryReadLock lock;
  PlotJob job = runOverlayDialogue(display, dir, lock);
  runOverlayPlot(display, dir, job, traces, lock);
}

// ---------------------------------------------------------------------------
// 2. Dialogue
// ---------------------------------------------------------------------------

namespace {

// The echo of the numbers as read: the i1 line and its hint, the nseis and size
// line and its hint, then (after the line width is split off i1 and the size
// stretched to the screen, so that it echoes what the plot will use) the samples
// and scaling line with the file-name and caption hints.
void echoParameters(Display& display, PlotParameters& p, const ScreenSize& screen) {
  display.printText(say::i1Is);
  display.printInteger(p.i1);
  printLine(display, kalvaneSay::i1Meaning);
  printLine(display, kalvaneSay::lineWidthHint);

  display.printText(kalvaneSay::nseisIs);
  display.printInteger(p.nseis);
  display.printText(say::widthIs);
  display.printReal(p.width);
  display.printZone();
  display.printText(kalvaneSay::heightIs);
  display.printReal(p.height);
  display.newLine();
  printLine(display, kalvaneSay::sizeHint);

  splitLineWidth(p);
  const PlotSize size = stretchToScreen(p.width, p.height, screen.width, screen.height);
  p.width = size.width;
  p.height = size.height;

  // The samples line stays open: the file-name hint continues it.
  display.printText(say::samplesFrom);
  display.printInteger(p.n1);
  display.printText(say::toMax);
  display.printInteger(p.n2);
  display.printText(say::scalingIs);
  display.printReal(p.scal);
  printLine(display, kalvaneSay::fileNameHint);
  printLine(display, say::captionHint);
  display.newLine();
}

}  // namespace

PlotJob runOverlayDialogue(Display& display, const std::filesystem::path& dir, DirectoryReadLock& lock) {
  display.openWindow();
  printLine(display, display.infoText());
  printLine(display, display.infoValue());
  display.setTextSize(dialogueTextSize);

  const ScreenRect area = display.screenArea();
  const ScreenSize screen{static_cast<double>(area.width), static_cast<double>(area.height)};

  const std::filesystem::path parameterPath = pathIn(dir, parameterFileName);
  lockForReading(display, dir, lock);
  if (!fileExists(parameterPath)) fatalStop(display, message::kalvaneNoParameterFile);
  LineReader file;
  if (!file.open(parameterPath)) cannotRead(display, parameterFileName);
  printLine(display, say::readingParameters);

  PlotJob job;
  job.parameters = readParameterList(file);
  if (file.failed()) cannotRead(display, parameterFileName);
  if (!applyWindowDefaults(job.parameters, kalvaneMaxSamples)) fatalStop(display, message::impossibleWindow);

  echoParameters(display, job.parameters, screen);
  if (!(job.parameters.scal < 0)) fatalStop(display, message::fixedScalingRequired);

  printLine(display, say::filesToBePlotted);
  // Entries 1 .. min(nseis, 12), each looked up right after it is read; the
  // first missing file ends the run on its own report line.
  readAndCheckEntries(display, dir, file, job, job.parameters.nseis, true);
  // The file lines listed beyond the twelfth are passed over (blank-led lines
  // with them) as far as the file goes, so that the caption is the line after
  // the whole list.
  passOverEntries(file, int64_t{job.parameters.nseis} - job.entryCount, true);
  job.caption = readCaption(file);
  if (file.failed()) cannotRead(display, parameterFileName);
  file.close();

  display.newLine();
  printLine(display, say::continuePrompt);
  waitForReturnUnlocked(display, lock);
  return job;
}

std::vector<std::filesystem::path> overlayInputFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files{pathIn(dir, parameterFileName)};
  LineReader file;
  if (!file.open(files.front())) return files;
  const PlotParameters parameters = readParameterList(file);
  const int32_t count = std::clamp(parameters.nseis, 0, maxEntries);
  for (int32_t i = 1; i <= count && !file.atEnd(); ++i) {
    const PlotEntry entry = readEntry(file, true);
    if (!entry.name.empty()) files.push_back(pathIn(dir, entry.name));
  }
  return files;
}

// ---------------------------------------------------------------------------
// 3. Plot stage
// ---------------------------------------------------------------------------

OverlayTraces makeOverlayTraces() {
  OverlayTraces traces;
  traces.buffer = makeTraceBuffer(kalvaneMaxSamples, 1);
  return traces;
}

void runOverlayPlot(Display& display, const std::filesystem::path& dir, PlotJob& job, OverlayTraces& traces,
                    DirectoryReadLock& lock) {
  display.clearWindow();
  drawOverlayPlot(display, dir, job, traces);
  lock.release();
  display.printText(say::exitPrompt);
  display.readKeyboardLine();
  display.closeWindow();
}

void drawOverlayPlot(Display& display, const std::filesystem::path& dir, PlotJob& job,
                     OverlayTraces& traces) {
  display.setTextSize(plotTextSize);
  const PlotBox box = makePlotBox(job.parameters.width, job.parameters.height);
  drawFrame(display, box);
  drawZeroLines(display, box, false, job.parameters.lw);

  traces.sampleLimit = kalvaneMaxSamples;
  traces.axis = SampleAxis{};
  const int32_t count = std::min(job.parameters.nseis, maxEntries);
  for (int32_t k = 1; k <= count; ++k) {
    if (drawOverlayTrace(display, dir, job, box, k, traces) == TraceOutcome::vanished) break;
  }
  drawSampleAxis(display, job, box, traces.axis);
}

// ---------------------------------------------------------------------------
// 4. One trace
// ---------------------------------------------------------------------------

TraceOutcome drawOverlayTrace(Display& display, const std::filesystem::path& dir, PlotJob& job,
                              const PlotBox& box, int32_t k, OverlayTraces& traces) {
  const PlotEntry& entry = job.entries[static_cast<std::size_t>(std::clamp(k, 1, maxEntries))];
  if (!fileExists(pathIn(dir, entry.name))) return TraceOutcome::vanished;

  PlotParameters& p = job.parameters;
  const TraceColumn trace = columnOf(traces.buffer, 1);
  const TraceHeader header =
      readTraceFile(display, dir, entry.name, trace, p.n1, p.n2, traces.sampleLimit, windowMeasureOf(p.i1));
  const TraceScaling scaling = scaleTrace(trace, p.n1, p.n2, p.i1, p.scal, box.halfHeight, &header.window);
  const double dx = static_cast<double>(int64_t{box.x1} - box.x0) / scaling.ntot;
  traces.axis = SampleAxis{scaling.ntot, dx, header.interval};

  // The full-scale label comes before the trace's colour: always colour 0.
  std::string label(kalvaneSay::fullScalePrefix);
  label += formatNumber(roundTo(scaling.fullScale, scaling.labelDigits));
  display.drawText(box.x0 + textIndent, box.y1 - fullScaleRise, label);

  display.setLineStyle(LineStyle::solid);
  display.setLineWidth(p.lw);
  display.setColour(traceColours[static_cast<std::size_t>(std::clamp(k, 1, maxEntries))]);
  display.setTextPosition(box.x0 + textIndent, box.y0 + legendLineStep * k - legendLift);
  printLine(display, entry.line);

  // The polyline through the samples. Sample 1 sits on x0 itself, sample i >= 2
  // at x0 + i dx, so the first segment spans two steps and the last sample lands
  // on x1. The Display draws the run as one drawLine a segment would (and logs
  // those segments), from the samples' extremes in each pixel column.
  const double* values = trace.samples;
  const double halfHeight = box.halfHeight;
  const double centreY = box.centreY;
  const double x0 = box.x0;
  const auto rowOf = [=](double value) {
    return toPixel(value, scaling, halfHeight, centreY, Direction::vertical);
  };
  display.drawSampleRun({pixelOf(x0), rowOf(values[1])}, SampleRun{values, 2, scaling.ntot, x0, dx},
                        RowMap(rowOf));

  display.setColour(0);
  return TraceOutcome::drawn;
}

// ---------------------------------------------------------------------------
// 5. Sample axis
// ---------------------------------------------------------------------------

int32_t chooseTickStep(int32_t ntot) {
  for (const int32_t step : tickSteps) {
    if (int64_t{step} * 10 > ntot) return step;
  }
  return tickSteps.back();
}

void drawSampleAxis(Display& display, const PlotJob& job, const PlotBox& box, const SampleAxis& axis) {
  const double bottom = topMargin + pixelsPerCm * job.parameters.height;  // y1, from the re-derived height
  const int32_t step = chooseTickStep(axis.ntot);
  display.setLineStyle(LineStyle::dotted);
  display.setLineWidth(1);
  const int32_t count = axis.ntot / step;
  for (int32_t i = 1; i <= count; ++i) {
    const int64_t windowSample = int64_t{i} * step;
    const double sample = static_cast<double>(windowSample + job.parameters.n1 - 1);  // file sample number
    const double xt = box.x0 + static_cast<double>(windowSample) * axis.dx;
    display.drawText(xt - timeLabelShift, timeLabelRow, formatNumber(sample * axis.interval));
    display.drawLine(xt, topMargin, xt, bottom);
    display.drawText(xt - sampleLabelShift, bottom + sampleLabelDrop, formatNumber(sample));
  }
  display.setLineStyle(LineStyle::solid);
  display.setLineWidth(1);
  display.drawText(box.x0, timeLabelRow, kalvaneSay::timeUnit);
  display.drawText(box.x0, bottom + sampleLabelDrop, kalvaneSay::sampleUnit);

  // The caption goes on the console line after the one 15 px under the box.
  display.setTextPosition(box.x0, bottom + captionDrop);
  display.newLine();
  display.printText(kalvaneSay::captionIndent);
  display.printText(job.caption);
}

}  // namespace plot
