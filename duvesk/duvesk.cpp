// duvesk: the run, in the order it happens.
//
// Sections:
//   1. Entry        runDuvesk
//   2. Dialogue     runXyDialogue and its steps
//   3. Plot stage   runXyPlot, drawXyPlot: both traces read and scaled, labels,
//                   frame and cross, caption
//   4. Curve        drawXyCurve, the points mapped and drawn a piece at a time
#include "duvesk/duvesk.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/line_reader.h"
#include "base/text.h"
#include "core/dialogue.h"
#include "core/directory_lock.h"
#include "core/files.h"
#include "core/messages.h"
#include "core/plot_box.h"
#include "core/scaling.h"
#include "core/xy_points.h"
#include "display/display.h"

namespace plot {

namespace {

// Console texts of this program alone (core/messages.h has those of both), exactly as shown.
namespace duveskSay {
constexpr std::string_view i1Meaning = "(=1: remove avg; =2: use full range for nonnegative data)";
constexpr std::string_view nseisIs = " nseis=";
constexpr std::string_view heightIs = " cm   height=";
constexpr std::string_view centimetres = " cm";
constexpr std::string_view rescaledWidth = " plot rescaled to width=";
constexpr std::string_view rescaledHeight = ", height=";
constexpr std::string_view pixelsPerCmNote = " at 40 pixels per cm";
constexpr std::string_view firstTwoOnly =
    " duvesk will use only the first two seismograms, irrespective of nseis";
constexpr std::string_view sizeHint = " Width=25 and height=16 are recommended for typical Laptop screens";
constexpr std::string_view fileNameHint = " Filenames valid to first blank, rest is considered as comment";
constexpr std::string_view horizontalMarker = ">     ";
constexpr std::string_view verticalMarker = "^     ";
constexpr std::string_view horizontalPeak = "Xmax";
constexpr std::string_view verticalPeak = "Ymax";
constexpr std::string_view labelGap = "     ";
constexpr std::string_view fullScaleIs = "     F.S.=+-";
constexpr std::string_view captionIndent = "    ";
}  // namespace duveskSay

// Text size, in points: the console dialogue's and the picture's (its labels
// and caption) alike.
constexpr double textSize = 10;

// Entries shown and plotted: trace 1 (horizontal) and trace 2 (vertical).
constexpr int32_t xyEntryCount = 2;

// Label and caption positions relative to the box, in pixels.
constexpr double labelIndent = 8;           // both labels start at x0 + 8
constexpr double horizontalLabelRise = 24;  // the horizontal label's top is at y1 - 24
constexpr double verticalLabelDrop = 4;     // the vertical label's top is at y0 + 4
constexpr double captionDrop = 30;          // the caption's console position is (x0, y1 + 30)

}  // namespace

// ---------------------------------------------------------------------------
// 1. Entry
// ---------------------------------------------------------------------------

void runDuvesk(Display& display, const std::filesystem::path& dir) {
  TraceBuffer buffer = makeXyTraceBuffer();
  DirectoryReadLock lock;
  PlotJob job = runXyDialogue(display, dir, lock);
  runXyPlot(display, dir, job, buffer, lock);
}

// ---------------------------------------------------------------------------
// 2. Dialogue
// ---------------------------------------------------------------------------

namespace {

// The echo of the numbers as read: the i1 line, the nseis and size line, then
// (after the screen area is asked for and the size fitted to it, so that it
// echoes what the plot will use) the rescaled size, the note that two traces are
// used, the samples and scaling line and the hints.
void echoParameters(Display& display, PlotParameters& p) {
  display.printText(say::i1Is);
  display.printInteger(p.i1);
  printLine(display, duveskSay::i1Meaning);

  display.printText(duveskSay::nseisIs);
  display.printInteger(p.nseis);
  display.printText(say::widthIs);
  display.printReal(p.width);
  display.printText(duveskSay::heightIs);
  display.printReal(p.height);
  printLine(display, duveskSay::centimetres);

  const ScreenRect area = display.screenArea();
  const PlotSize fitted = fitToScreen(p.width, p.height, area.width, area.height);
  p.width = fitted.width;
  p.height = fitted.height;
  display.printText(duveskSay::rescaledWidth);
  display.printText(formatFixed(p.width, 4, 1));
  display.printText(duveskSay::rescaledHeight);
  display.printText(formatFixed(p.height, 4, 1));
  printLine(display, duveskSay::pixelsPerCmNote);

  printLine(display, duveskSay::firstTwoOnly);

  display.printText(say::samplesFrom);
  display.printInteger(p.n1);
  display.printText(say::toMax);
  display.printInteger(p.n2);
  display.printText(say::scalingIs);
  display.printReal(p.scal);
  display.newLine();

  printLine(display, duveskSay::sizeHint);
  printLine(display, duveskSay::fileNameHint);
  printLine(display, say::captionHint);
  display.newLine();
}

// ">     LINE     Xmax=PEAK     F.S.=+-FULLSCALE", both numbers rounded to the
// trace's label digits.
std::string axisLabel(std::string_view marker, const PlotEntry& entry, std::string_view maxName,
                      const TraceScaling& scaling) {
  std::string text(marker);
  text += entry.line;
  text += duveskSay::labelGap;
  text += maxName;
  text += "=";
  text += formatNumber(roundTo(scaling.peak, scaling.labelDigits));
  text += duveskSay::fullScaleIs;
  text += formatNumber(roundTo(scaling.fullScale, scaling.labelDigits));
  return text;
}

}  // namespace

PlotJob runXyDialogue(Display& display, const std::filesystem::path& dir, DirectoryReadLock& lock) {
  display.openWindow();
  display.setTextSize(textSize);
  // duvesk's two extra set-up calls: line width 1 and solid lines, the display's
  // initial state, so nothing visible changes.
  display.setLineWidth(1);
  display.setLineStyle(LineStyle::solid);
  display.newLine();

  const std::filesystem::path parameterPath = pathIn(dir, parameterFileName);
  lockForReading(display, dir, lock);
  if (!fileExists(parameterPath)) fatalStop(display, message::duveskNoParameterFile);
  LineReader file;
  if (!file.open(parameterPath)) cannotRead(display, parameterFileName);
  printLine(display, say::readingParameters);

  PlotJob job;
  job.parameters = parseParameterLine(file.nextLine());
  if (file.failed()) cannotRead(display, parameterFileName);
  if (!applyWindowDefaults(job.parameters, duveskMaxSamples)) fatalStop(display, message::impossibleWindow);
  if (job.parameters.nseis < xyEntryCount) fatalStop(display, message::twoSeismogramsRequired);

  echoParameters(display, job.parameters);

  printLine(display, say::filesToBePlotted);
  // The first two entries, each looked up right after it is read; the first
  // missing file ends the run on its own report line.
  readAndCheckEntries(display, dir, file, job, xyEntryCount, false);
  // The file lines beyond the two used ones are passed over as far as the file
  // goes (nseis may be huge), so that the caption is the line after the whole
  // list.
  passOverEntries(file, int64_t{job.parameters.nseis} - xyEntryCount, false);
  job.caption = readCaption(file);
  if (file.failed()) cannotRead(display, parameterFileName);
  file.close();

  display.newLine();
  printLine(display, say::continuePrompt);
  waitForReturnUnlocked(display, lock);
  return job;
}

std::vector<std::filesystem::path> xyInputFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files{pathIn(dir, parameterFileName)};
  LineReader file;
  if (!file.open(files.front())) return files;
  static_cast<void>(parseParameterLine(file.nextLine()));
  for (int32_t i = 1; i <= xyEntryCount && !file.atEnd(); ++i) {
    const PlotEntry entry = readEntry(file, false);
    if (!entry.name.empty()) files.push_back(pathIn(dir, entry.name));
  }
  return files;
}

// ---------------------------------------------------------------------------
// 3. Plot stage
// ---------------------------------------------------------------------------

TraceBuffer makeXyTraceBuffer() { return makeTraceBuffer(duveskMaxSamples, xyEntryCount); }

void runXyPlot(Display& display, const std::filesystem::path& dir, PlotJob& job, TraceBuffer& buffer,
               DirectoryReadLock& lock) {
  display.clearWindow();
  drawXyPlot(display, dir, job, buffer);
  lock.release();
  display.printText(say::exitPrompt);
  display.readKeyboardLine();
  display.closeWindow();
}

void drawXyPlot(Display& display, const std::filesystem::path& dir, PlotJob& job, TraceBuffer& buffer) {
  PlotParameters& p = job.parameters;
  const PlotBox box = makePlotBox(p.width, p.height);

  // Both traces are read and scaled before anything is drawn. A trace that is not
  // scaled (its file vanished since the dialogue) keeps the zero scaling.
  const std::array<double, xyEntryCount + 1> halfSize = {0, static_cast<double>(box.halfWidth),
                                                         box.halfHeight};
  std::array<TraceScaling, xyEntryCount + 1> scaling{};
  int32_t scaledTraces = 0;
  int32_t sampleLimit = duveskMaxSamples;
  for (int32_t k = 1; k <= xyEntryCount; ++k) {
    const PlotEntry& entry = job.entries[k];
    if (!fileExists(pathIn(dir, entry.name))) break;
    const TraceColumn column = columnOf(buffer, k);
    const TraceHeader header =
        readTraceFile(display, dir, entry.name, column, p.n1, p.n2, sampleLimit, windowMeasureOf(p.i1));
    scaling[k] = scaleTrace(column, p.n1, p.n2, p.i1, p.scal, halfSize[k], &header.window);
    scaledTraces = k;
  }

  const double labelX = static_cast<double>(box.x0) + labelIndent;
  display.drawText(
      labelX, static_cast<double>(box.y1) - horizontalLabelRise,
      axisLabel(duveskSay::horizontalMarker, job.entries[1], duveskSay::horizontalPeak, scaling[1]));
  display.drawText(labelX, static_cast<double>(box.y0) + verticalLabelDrop,
                   axisLabel(duveskSay::verticalMarker, job.entries[2], duveskSay::verticalPeak, scaling[2]));

  drawFrame(display, box);
  drawZeroLines(display, box, true, 1);

  // As many points as the last scaled trace has (trace 2's ntot, which is never
  // larger than trace 1's); none without trace 1.
  if (scaledTraces > 0) drawXyCurve(display, box, buffer, scaling[1], scaling[2], scaling[scaledTraces].ntot);

  display.newLine();
  trimTrailingBlanks(job.caption);
  display.setTextPosition(box.x0, static_cast<double>(box.y1) + captionDrop);
  display.printText(duveskSay::captionIndent);
  display.printText(job.caption);
}

void trimTrailingBlanks(std::string& caption) {
  const std::size_t last = caption.find_last_not_of(' ');
  caption.resize(last == std::string::npos ? 0 : last + 1);
}

// ---------------------------------------------------------------------------
// 4. Curve
// ---------------------------------------------------------------------------

void drawXyCurve(Display& display, const PlotBox& box, TraceBuffer& buffer, const TraceScaling& horizontal,
                 const TraceScaling& vertical, int32_t points) {
  if (points < 2) return;
  const double* a = columnOf(buffer, 1).samples;
  const double* b = columnOf(buffer, 2).samples;
  const AxisMapping x{horizontal, static_cast<double>(box.halfWidth), static_cast<double>(box.centreX),
                      Direction::horizontal};
  const AxisMapping y{vertical, box.halfHeight, box.centreY, Direction::vertical};
  // The points are mapped a piece at a time in a loop of their own, and each piece
  // is drawn as one run of points, chained on the last point of the one before.
  constexpr int32_t pointsAPiece = 2048;
  std::array<PixelPoint, pointsAPiece> piece;
  PixelPoint from;
  toPixelPoints(a + 1, b + 1, 1, x, y, &from);
  for (int64_t first = 2; first <= points; first += pointsAPiece) {
    const auto count = static_cast<int32_t>(std::min<int64_t>(pointsAPiece, points - first + 1));
    toPixelPoints(a + first, b + first, count, x, y, piece.data());
    from = display.drawPointRun(from,
                                std::span<const PixelPoint>(piece.data(), static_cast<std::size_t>(count)));
  }
}

}  // namespace plot
