// Whole kalvane runs through a headless display: the console transcript of each
// fixture folder against its golden expected.transcript, and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/programs/kalvane_test_support.h"

namespace {

using namespace kalvane_test;

struct DialogueCase {
  const char* fixture;
  int status;
  const char* shows;
};

// One row per fixture folder; the transcript holds everything the user reads.
const DialogueCase dialogueCases[] = {
    {"kalvane-no-parameter-file", 1, "the start-up lines, then the missing-file message"},
    {"kalvane-empty-window", 1, "n1 = n2 = 5 stops right below the reading line"},
    {"kalvane-negative-n1", 1, "a window that begins before sample 1 stops like an empty one"},
    {"kalvane-scal-zero", 1, "scal 0 stops after the empty line, before the file list"},
    {"kalvane-second-file-missing", 1, "entry 1 FOUND, entry 2 NOT FOUND ends the run, entry 3 never shown"},
    {"kalvane-full-dialogue", 0,
     "i1 21 echoed as 21; items over two lines with commas; n1 = n2 = 0 shown as 1 and 1000000; "
     "the samples line continued by the hint; a blank-led line between file lines passed over; "
     "legend lines and caption behind seven blanks with the exit prompt"},
    {"kalvane-nseis-zero", 0, "no Data file line; the caption is the line after the numbers"},
    {"kalvane-nseis-fifteen", 0,
     "12 Data file lines 1/15 .. 12/15; the 3 further file lines passed over before the caption"},
    {"kalvane-second-trace-format-not-recognized", 1,
     "a fatal stop of the trace reader prints on the console line after trace 1's legend"},
};

class KalvaneDialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(KalvaneDialogue, TranscriptAndStatus) {
  const DialogueCase& c = GetParam();
  SCOPED_TRACE(c.shows);
  const Recording run = runKalvaneIn(fixture(c.fixture));
  EXPECT_EQ(run.status, c.status);
  expectGolden(fixture(c.fixture) / "expected.transcript", run.transcript);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, KalvaneDialogue, ::testing::ValuesIn(dialogueCases), [](const auto& info) {
  std::string name = info.param.fixture;
  for (char& ch : name) {
    if (ch == '-') ch = '_';
  }
  return name;
});

// A fatal stop is the last operation of the run: nothing is drawn or printed
// after it, and the window is not closed by the program.
TEST(KalvaneDialogue, FatalStopIsTheLastOperation) {
  const Recording run = runKalvaneIn(fixture("kalvane-second-file-missing"));
  const std::vector<std::string> lines = linesOf(run.ops);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "print \"   NOT FOUND\"");
  EXPECT_EQ(lines[lines.size() - 2], "newLine");
  EXPECT_EQ(lines.back(), "stop");
  EXPECT_EQ(run.ops.find("clear"), std::string::npos) << "the window is never cleared";
}

// The screen area is asked once, after the text size is set and before the
// parameter file is opened (so also when there is none), and the plot size is
// stretched from it: on a screen 2048 x 806 the box is 2000 px wide and
// 2 * floor(16 * 768 / 768 * 20 + 0.5) = 640 px high.
TEST(KalvaneDialogue, ScreenAreaQueriedOnceBeforeTheParameterFile) {
  for (const char* dir : {"kalvane-no-parameter-file", "kalvane-full-dialogue"}) {
    SCOPED_TRACE(dir);
    const Recording run = runKalvaneIn(fixture(dir), 2048, 806);
    const std::vector<std::string> lines = linesOf(run.ops);
    std::vector<std::size_t> queries;
    std::size_t textSize = 0;
    std::size_t afterQuery = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind("screenArea ", 0) == 0) queries.push_back(i);
      if (lines[i] == "textSize 10" && textSize == 0) textSize = i;
    }
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(lines[queries[0]], "screenArea 0 0 2048 806");
    EXPECT_LT(textSize, queries[0]);
    afterQuery = queries[0] + 1;
    ASSERT_LT(afterQuery, lines.size());
    EXPECT_TRUE(lines[afterQuery] == "print \" Reading parameter file quorvel.par. Parameters:\"" ||
                lines[afterQuery] == "print \" no file quorvel.par was found\"")
        << lines[afterQuery];
  }
  const Recording run = runKalvaneIn(fixture("kalvane-full-dialogue"), 2048, 806);
  const std::vector<std::string> lines = linesOf(run.ops);
  const auto clear = std::find(lines.begin(), lines.end(), "clear");
  ASSERT_NE(clear, lines.end());
  // textSize 8.25, then the frame's bottom edge: from (x0, y1) to (x1, y1).
  ASSERT_GT(lines.end() - clear, 2);
  EXPECT_EQ(*(clear + 2), "line 20 680 2020 680");
}

}  // namespace
