// duvesk's console dialogue: whole runs of fixture folders compared with their
// golden transcripts (and operation logs where the calls matter), and the
// rescale line for several screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/programs/duvesk_test_support.h"

namespace {

using namespace duvesk_test;

struct DialogueCase {
  const char* folder;
  int status;
  const char* note;
};

// Each folder holds quorvel.par and its trace files, expected.transcript and,
// where the calls matter, expected.ops.
const DialogueCase dialogueCases[] = {
    {"duvesk-no-parameter-file", 1, "an empty line, then the message"},
    {"duvesk-zero-window-defaults", 0, "n1 0 and n2 0 are shown as 1 and 600000"},
    {"duvesk-equal-window-ends", 1, "n1 = n2: the window message right below the reading line"},
    {"duvesk-negative-first-sample", 1, "a negative n1 ends like an impossible window"},
    {"duvesk-one-seismogram", 1, "nseis 1: two seismograms required, no leading blank"},
    {"duvesk-one-seismogram-impossible-window", 1, "the window is tested first"},
    {"duvesk-five-seismograms", 0, "entries 1/5 and 2/5; the caption follows the whole list"},
    {"duvesk-nseis-beyond-file-end", 0, "nseis 2147483647: passing over stops at the file end"},
    {"duvesk-second-file-missing", 1, "NOT FOUND ends the run before the prompt; no clear"},
};

void PrintTo(const DialogueCase& c, std::ostream* out) { *out << c.folder; }

class DuveskDialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(DuveskDialogue, TranscriptMatchesGolden) {
  const DialogueCase& c = GetParam();
  const fs::path dir = fixture(c.folder);
  const RunResult run = runDuveskIn(dir);
  EXPECT_EQ(run.status, c.status) << c.note;
  expectGolden(dir / "expected.transcript", run.transcript);
  if (fs::exists(dir / "expected.ops")) expectGolden(dir / "expected.ops", run.ops);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DuveskDialogue, ::testing::ValuesIn(dialogueCases), [](const auto& info) {
  std::string name = info.param.folder;
  for (char& ch : name)
    if (ch == '-') ch = '_';
  return name;
});

// The size echoed as read and the size fitted to the screen area, one factor
// for both directions, each written with formatFixed(value, 4, 1).
TEST(DuveskDialogueRescale, EchoesReadSizeThenFittedSize) {
  struct Row {
    int32_t screenWidth;
    int32_t screenHeight;
    const char* firstLine;
    const char* sizeLine;
    const char* rescaleLine;
  };
  const Row rows[] = {
      {1280, 1024, "0 2 20 12 0 1", " nseis=2   width=20 cm   height=12 cm",
       " plot rescaled to width=25.0, height=15.0 at 40 pixels per cm"},  // factor 1.25, width decides
      {1024, 600, "0 2 25 16 0 1", " nseis=2   width=25 cm   height=16 cm",
       " plot rescaled to width=19.5, height=12.5 at 40 pixels per cm"},  // factor 0.78125, height decides
      {1024, 768, "0 2 8 6 0 1", " nseis=2   width=8 cm   height=6 cm",
       " plot rescaled to width= 8.0, height= 6.0 at 40 pixels per cm"},  // padded to four characters
  };
  for (const Row& row : rows) {
    ScratchDir dir("duvesk-zero-window-defaults");
    dir.replaceFirstLine(row.firstLine);
    const RunResult run = runDuveskIn(dir.path(), row.screenWidth, row.screenHeight);
    const std::vector<std::string> lines = linesOf(run.transcript);
    ASSERT_GE(lines.size(), 6u) << row.firstLine;
    EXPECT_EQ(lines[3], row.sizeLine) << row.firstLine;
    EXPECT_EQ(lines[4], row.rescaleLine) << row.firstLine;
    EXPECT_NE(run.ops.find("screenArea 0 0 " + std::to_string(row.screenWidth) + " " +
                           std::to_string(row.screenHeight) + "\n"),
              std::string::npos);
  }
}

}  // namespace
