// kalvane's plot stage through a headless display: the operation log of a small
// complete plot against its golden file, the colours and legend rows of twelve
// traces, the horizontal placing of the samples and the tick step table.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/directory_lock.h"
#include "core/files.h"
#include "core/plot_box.h"
#include "display/display.h"
#include "kalvane/kalvane.h"
#include "tests/programs/kalvane_test_support.h"

namespace {

using namespace kalvane_test;

// The dialogue and the plot as separate calls, so that the third trace file can
// vanish in between. The fixture: i1 21 (lw 2, mean removed), n1 101, scal -50;
// one.dat holds 300 samples at 0.02 (window 101 .. 300, dx 5), two.dat 200 at
// 0.01, which lowers n2 to 200 (window 101 .. 200, ntot 100, dx 10), alternating
// 125 and 75, so +25 and -25 after the mean: rows 344 -+ 25 * 304 / 50 = 192 and
// 496. The golden log shows the frame, the dotted zero line, both full-scale
// labels at (28, 628) in colour 0, legend rows 46 and 64 in colours 0 and 12,
// the polylines (trace 2: (20, 192) (40, 496) (50, 192) ...), and the axis of
// trace 2: ticks at 220, 420, 620, 820, 1020 with time labels 1.2 .. 2 from x 209
// and sample labels 120 .. 200 from x 207, then the caption and the exit prompt.
TEST(KalvanePlot, VanishedThirdTraceLeavesTheAxisToTheSecond) {
  const ScratchDir dir("kalvane-axis-from-last-trace-read");
  std::ostringstream transcript;
  plot::StringLog ops;
  plot::Display display(headlessOptions(transcript, ops, 1024, 768));
  plot::PlotJob job;
  std::size_t plotStart = 0;
  plot::DirectoryReadLock lock;
  const int status = plot::runGuarded(display, [&] {
    job = plot::runOverlayDialogue(display, dir.path(), lock);
    std::filesystem::remove(dir.path() / "three.dat");
    plotStart = ops.str().size();
    plot::OverlayTraces traces = plot::makeOverlayTraces();
    plot::runOverlayPlot(display, dir.path(), job, traces, lock);
    EXPECT_EQ(traces.axis.ntot, 100);
    EXPECT_EQ(traces.axis.dx, 10);
    EXPECT_EQ(traces.axis.interval, 0.01);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(job.parameters.n2, 200) << "lowered by the shorter second file";
  EXPECT_EQ(job.parameters.height, 15.2) << "the re-derived height";
  EXPECT_EQ(job.parameters.lw, 2);
  EXPECT_EQ(job.parameters.i1, 1);
  expectGolden(fixture("kalvane-axis-from-last-trace-read") / "expected.ops", ops.str().substr(plotStart));
}

// No trace drawn (nseis 0): ntot 0 gives step 10 and no tick; frame, zero line,
// unit labels and caption are still drawn.
TEST(KalvanePlot, NoTraceDrawsFrameLabelsAndCaption) {
  const Recording run = runKalvaneIn(fixture("kalvane-nseis-zero"));
  EXPECT_EQ(run.status, 0);
  expectGolden(fixture("kalvane-nseis-zero") / "expected.ops", run.ops);
}

// nseis 15: twelve traces, each full-scale label drawn in colour 0 before the
// trace's own colour is set, the legend rows 18 px apart from 46, and colour 0
// again after every trace.
TEST(KalvanePlot, TwelveTracesInTheirColours) {
  const Recording run = runKalvaneIn(fixture("kalvane-nseis-fifteen"));
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> lines = linesOf(run.ops);

  std::vector<int> colours;
  for (const std::string& line : linesStartingWith(run.ops, "colour"))
    colours.push_back(std::stoi(line.substr(7)));
  const std::vector<int> expectedColours = {0,  0, 12, 0, 9, 0, 4, 0, 10, 0, 8, 0,
                                            13, 0, 3,  0, 5, 0, 6, 0, 1,  0, 2, 0};
  EXPECT_EQ(colours, expectedColours);

  std::vector<std::string> legendRows;
  for (const std::string& line : linesStartingWith(run.ops, "textPos")) legendRows.push_back(line);
  ASSERT_EQ(legendRows.size(), 13u) << "12 legend lines and the caption";
  for (int k = 1; k <= 12; ++k) {
    EXPECT_EQ(legendRows[static_cast<std::size_t>(k - 1)], "textPos 28 " + std::to_string(46 + 18 * (k - 1)));
  }
  EXPECT_EQ(legendRows.back(), "textPos 20 663");

  // Every full-scale label comes while colour 0 is in force: right before the
  // trace's "style solid", "width 1", "colour N".
  int labels = 0;
  for (std::size_t i = 0; i + 3 < lines.size(); ++i) {
    if (lines[i].rfind("text 28 628 \"F.S. +/- 12\"", 0) != 0) continue;
    ++labels;
    EXPECT_EQ(lines[i + 1], "style solid");
    EXPECT_EQ(lines[i + 2], "width 1");
    EXPECT_EQ(lines[i + 3].rfind("colour ", 0), 0u);
  }
  EXPECT_EQ(labels, 12);
}

// Where the samples of one trace land across a box 1000 px wide (x0 20,
// x1 1020): sample 1 on x0, sample i >= 2 at floor(x0 + i dx + 0.5), the last on
// x1; one segment per sample after the first. The samples of one column are
// found as a run, so every x is checked against the formula, with up to a few
// hundred samples a column and a box drawn from right to left (width -25 cm).
struct PlacingCase {
  int32_t ntot;
  double widthCm;
  std::vector<int> firstXs;  // x of samples 1, 2, 3, ...
  const char* note;
};

class KalvaneSamplePlacing : public ::testing::TestWithParam<PlacingCase> {};

TEST_P(KalvaneSamplePlacing, EverySampleAtItsColumnAndTheLastOnTheRightEdge) {
  const PlacingCase& c = GetParam();
  SCOPED_TRACE(c.note);
  const ScratchDir dir("kalvane-nseis-zero");
  {
    std::ostringstream file;
    file << "zeros\n"
         << std::string(10 - std::to_string(c.ntot).size(), ' ') << c.ntot << "(1f10.3)            1\n";
    for (int32_t i = 1; i <= c.ntot; ++i) file << "     0.000\n";
    writeFile(dir.path() / "t.dat", file.str());
  }
  plot::PlotJob job;
  job.parameters.nseis = 1;
  job.parameters.n1 = 1;
  job.parameters.n2 = c.ntot;
  job.parameters.scal = -1;
  job.parameters.lw = 1;
  job.entries[1] = plot::PlotEntry{"t.dat", "t.dat"};
  job.entryCount = 1;
  double height = 16;
  const plot::PlotBox box = plot::makePlotBox(c.widthCm, height);

  const Recording run = runHeadless([&](plot::Display& display) {
    plot::OverlayTraces traces = plot::makeOverlayTraces();
    display.clearWindow();
    EXPECT_EQ(plot::drawOverlayTrace(display, dir.path(), job, box, 1, traces), plot::TraceOutcome::drawn);
  });
  std::vector<std::string> segments;
  for (const std::string& line : linesStartingWith(run.ops, "line")) segments.push_back(line);
  ASSERT_EQ(segments.size(), static_cast<std::size_t>(c.ntot - 1));
  std::vector<int> xs;
  for (const std::string& segment : segments) {
    std::istringstream in(segment.substr(5));
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    in >> x1 >> y1 >> x2 >> y2;
    if (xs.empty()) xs.push_back(x1);
    ASSERT_EQ(x1, xs.back()) << "each segment starts where the last one ended";
    ASSERT_EQ(y1, 360);
    ASSERT_EQ(y2, 360);
    xs.push_back(x2);
  }
  EXPECT_EQ(xs.back(), box.x1);
  const double dx = static_cast<double>(box.x1 - box.x0) / c.ntot;
  EXPECT_EQ(xs[0], box.x0);
  for (int32_t i = 2; i <= c.ntot; ++i) {
    ASSERT_EQ(xs[static_cast<std::size_t>(i - 1)], static_cast<int>(std::floor(box.x0 + i * dx + 0.5)))
        << "sample " << i;
  }
  ASSERT_GE(xs.size(), c.firstXs.size());
  EXPECT_EQ(std::vector<int>(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(c.firstXs.size())),
            c.firstXs);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, KalvaneSamplePlacing,
    ::testing::Values(PlacingCase{2, 25, {20, 1020}, "one segment across the box"},
                      PlacingCase{100, 25, {20, 40, 50, 60}, "dx 10: the first segment spans two"},
                      PlacingCase{300, 25, {20, 27, 30, 33}, "dx 3.333: 26.67 -> 27, 33.33 -> 33"},
                      PlacingCase{1000, 25, {20, 22, 23, 24}, "dx 1"},
                      PlacingCase{3001, 25, {20, 21, 21, 21, 22}, "dx 0.3332: three or four a column"},
                      PlacingCase{99991, 25, {20, 20, 20, 20}, "dx 0.01: about a hundred a column"},
                      PlacingCase{250000, 25, {20, 20}, "dx 0.004: 250 a column"},
                      PlacingCase{20011, -25, {20, 20, 20, 20}, "x1 = -980, the box drawn leftward"}));

// A file that vanished before its turn ends the loop without drawing anything.
TEST(KalvanePlot, VanishedFileDrawsNothing) {
  const ScratchDir dir("kalvane-nseis-zero");
  plot::PlotJob job;
  job.parameters.nseis = 1;
  job.parameters.n1 = 1;
  job.parameters.n2 = 100;
  job.entries[1] = plot::PlotEntry{"gone.dat  listed but not there", "gone.dat"};
  double height = 16;
  const plot::PlotBox box = plot::makePlotBox(25, height);
  const Recording run = runHeadless([&](plot::Display& display) {
    plot::OverlayTraces traces = plot::makeOverlayTraces();
    display.clearWindow();
    EXPECT_EQ(plot::drawOverlayTrace(display, dir.path(), job, box, 1, traces), plot::TraceOutcome::vanished);
    EXPECT_EQ(traces.axis.ntot, 0);
  });
  EXPECT_EQ(run.ops, "clear\n");
}

struct TickCase {
  int32_t ntot;
  int32_t step;
};

class KalvaneTickStep : public ::testing::TestWithParam<TickCase> {};

TEST_P(KalvaneTickStep, FirstStepWhoseTenfoldExceedsNtot) {
  EXPECT_EQ(plot::chooseTickStep(GetParam().ntot), GetParam().step);
}

INSTANTIATE_TEST_SUITE_P(Table, KalvaneTickStep,
                         ::testing::Values(TickCase{0, 10},              // no trace read: no tick
                                           TickCase{9, 10},              // no tick
                                           TickCase{99, 10},             // 9 ticks
                                           TickCase{100, 20},            // 10 * 10 is not greater than 100
                                           TickCase{1000, 200},          // 5 ticks
                                           TickCase{2500000, 200000},    // beyond the table: the last step
                                           TickCase{1000000, 200000}));  // maxSamples: 5 ticks

}  // namespace
