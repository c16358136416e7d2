// duvesk's plot stage: whole runs of fixture folders compared with their golden
// operation logs, the curve points worked out by hand, the cases that must give
// the same picture as another, the caption trim and traces that vanish between
// the dialogue and the plot.
//
// Every fixture plots into a 10 x 10 cm box on a 1024 x 768 screen (fit factor 1)
// unless it says otherwise: x0 20, x1 420, y0 40, y1 440, centre (220, 240),
// halfWidth = halfHeight = 200.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/directory_lock.h"
#include "tests/programs/duvesk_test_support.h"

namespace {

using namespace duvesk_test;

std::string testNameOf(std::string name) {
  for (char& ch : name)
    if (ch == '-') ch = '_';
  return name;
}

struct PlotCase {
  const char* folder;
  int status;
  std::vector<Point> curve;  // first point, then the end of every segment
  const char* note;
};

const PlotCase plotCases[] = {
    {"duvesk-same-file-positive-peak",
     0,
     {{260, 200}, {140, 320}, {340, 120}, {60, 400}, {420, 40}},
     "1 -2 3 -4 5 against itself, scal 1: the diagonal, sample 5 on the corner (x1, y0)"},
    {"duvesk-same-file-negative-peak",
     0,
     {{260, 200}, {140, 320}, {340, 120}, {20, 440}, {380, 80}},
     "1 -2 3 -5 4 against itself: sample 4 on the corner (x0, y1)"},
    {"duvesk-axis-signs",
     0,
     {{420, 140}, {20, 140}, {220, 40}, {220, 240}, {320, 90}},
     "box 10 x 5 cm (centre (220, 140), halfHeight 100): trace 1 +-4 right/left, trace 2 +-2 up/down"},
    {"duvesk-scal-half-stays-in-middle",
     0,
     {{240, 220}, {180, 280}, {280, 180}, {140, 320}, {320, 140}},
     "scal 0.5: full scale 10, the curve inside the middle half of the box"},
    {"duvesk-scal-zero-full-scale-is-peak",
     0,
     {{260, 200}, {140, 320}, {340, 120}, {60, 400}, {420, 40}},
     "scal 0: full scale = peak, as with scal 1"},
    {"duvesk-fixed-full-scale-2",
     0,
     {{320, 40}, {20, 140}, {270, 440}, {420, 240}, {120, 440}},
     "scal -2: 100 px per unit, samples beyond +-2 on the frame; labels F.S.=+-2"},
    {"duvesk-mode-1-constant-trace-1",
     0,
     {{220, 223}, {220, 353}, {220, 136}, {220, 440}, {220, 49}},
     "i1 1: trace 1 all 7.5 becomes 0, the curve on the vertical centre line"},
    {"duvesk-mode-2-plots-as-read",
     0,
     {{367, 200}, {380, 320}, {393, 120}, {407, 400}, {420, 40}},
     "i1 2: the mean stays (trace 1 11 .. 15, peak 15)"},
    {"duvesk-trace-2-shorter",
     0,
     {{245, 40}, {270, 340}, {195, 140}},
     "trace 2 announces 3 samples: two segments; trace 1 keeps peak 8 of its 6 samples"},
    {"duvesk-one-segment", 0, {{370, 90}, {20, 440}}, "n1 3, n2 4: exactly one segment"},
    {"duvesk-format-not-recognized", 1, {}, "stops on the cleared window before anything is drawn"},
    {"duvesk-trace-ends-before-window",
     1,
     {},
     "n1 4 and trace 2 of 3 samples: impossible window in the plot"},
};

void PrintTo(const PlotCase& c, std::ostream* out) { *out << c.folder; }

class DuveskPlot : public ::testing::TestWithParam<PlotCase> {};

TEST_P(DuveskPlot, OperationsMatchGoldenAndCurveMatchesHandWorkedPoints) {
  const PlotCase& c = GetParam();
  const fs::path dir = fixture(c.folder);
  const RunResult run = runDuveskIn(dir);
  EXPECT_EQ(run.status, c.status) << c.note;
  EXPECT_EQ(curveOf(run.ops), c.curve) << c.note;
  expectGolden(dir / "expected.ops", run.ops);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DuveskPlot, ::testing::ValuesIn(plotCases),
                         [](const auto& info) { return testNameOf(info.param.folder); });

// Settings that must not change the picture: the plot stage (from the clear on)
// of the fixture equals that of a copy whose first line differs.
TEST(DuveskPlotSameAs, PlotStageEqualsThatOfTheVariant) {
  struct Row {
    const char* folder;
    const char* variantFirstLine;
    const char* note;
  };
  const Row rows[] = {
      {"duvesk-mode-2-plots-as-read", "0 2 10 10 0 1", "i1 2 plots like i1 0"},
      {"duvesk-scal-zero-full-scale-is-peak", "0 2 10 10 0 1", "scal 0 plots like scal 1"},
  };
  for (const Row& row : rows) {
    ScratchDir variant(row.folder);
    variant.replaceFirstLine(row.variantFirstLine);
    const RunResult original = runDuveskIn(fixture(row.folder));
    const RunResult changed = runDuveskIn(variant.path());
    ASSERT_FALSE(plotStageOf(original.ops).empty()) << row.note;
    EXPECT_EQ(plotStageOf(original.ops), plotStageOf(changed.ops)) << row.note;
  }
}

// The caption is printed behind four blanks without its trailing blanks; only
// the blank counts, so a tab stops the trimming.
TEST(DuveskPlotCaption, TrailingBlanksAreTrimmedOnly) {
  struct Row {
    const char* captionLines;  // what follows the two file lines
    const char* lastLine;      // the last transcript line
  };
  const Row rows[] = {
      {"", "          type <return> to exit: "},  // no caption line: four blanks, then the prompt
      {"ends in three blanks   \n", "    ends in three blanks      type <return> to exit: "},
      {"     \n", "          type <return> to exit: "},  // blanks only
      {"ends in a tab\t\n", "    ends in a tab\t      type <return> to exit: "},
      {"tab, then blanks\t  \n", "    tab, then blanks\t      type <return> to exit: "},
      {"  leading  and inner blanks stay\n",
       "      leading  and inner blanks stay      type <return> to exit: "},
  };
  for (const Row& row : rows) {
    ScratchDir dir("duvesk-same-file-positive-peak");
    writeFile(dir.path() / "quorvel.par",
              std::string("0 2 10 10 0 1\nzigzag.dat  same file\nzigzag.dat  same file again\n") +
                  row.captionLines);
    const RunResult run = runDuveskIn(dir.path());
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = linesOf(run.transcript);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), row.lastLine) << '"' << row.captionLines << '"';
    // The caption's console position lies 30 pixels below the box.
    EXPECT_NE(run.ops.find("textPos 20 470\nprint \"    \"\n"), std::string::npos);
  }
}

// A listed file removed between the dialogue and the plot ends the reading
// without a message; the labels show 0 for the trace that was not scaled.
TEST(DuveskPlotVanished, ReadingEndsAtTheVanishedTrace) {
  struct Row {
    const char* folder;
    std::vector<Point> curve;
    const char* note;
  };
  const Row rows[] = {
      {"duvesk-vanished-first-trace", {}, "no curve, both labels 0"},
      {"duvesk-vanished-second-trace",
       {{260, 240}, {140, 240}, {340, 240}, {60, 240}, {420, 240}},
       "trace 1's five points on the horizontal centre line; the vertical label 0"},
  };
  for (const Row& row : rows) {
    ScratchDir dir(row.folder);
    const RunResult run = runHeadless([&](plot::Display& display) {
      plot::TraceBuffer buffer = plot::makeXyTraceBuffer();
      plot::DirectoryReadLock lock;
      plot::PlotJob job = plot::runXyDialogue(display, dir.path(), lock);
      fs::remove(dir.path() / "gone.dat");
      plot::runXyPlot(display, dir.path(), job, buffer, lock);
    });
    EXPECT_EQ(run.status, 0) << row.note;
    EXPECT_EQ(curveOf(run.ops), row.curve) << row.note;
    expectGolden(fixture(row.folder) / "expected.ops", run.ops);
  }
}

// The bundled example runs to its end: both files found, one segment per
// sample after the first, the caption behind four blanks.
TEST(DuveskExample, XyRunsToTheEnd) {
  const RunResult run = runDuveskIn(fs::path(EXAMPLES_DIR) / "xy");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.transcript.find(" Data file 2/2: north.dat"), std::string::npos);
  EXPECT_EQ(curveOf(run.ops).size(), 2400u);
  const std::vector<std::string> lines = linesOf(run.transcript);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(
      lines.back(),
      "    Particle motion of a synthetic surface-wave train: N against E      type <return> to exit: ");
}

}  // namespace
