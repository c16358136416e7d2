// The parameter file: both readers of the numbers, the window defaults, the file
// list, the caption and the screen rules.
#include "core/parameters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/convert.h"
#include "base/line_reader.h"
#include "core/files.h"
#include "core/trace_file.h"

namespace plot {
namespace {

namespace fs = std::filesystem;

// Writes bytes as quorvel.par into a fresh directory and opens it.
void openParameterFile(LineReader& reader, const std::string& bytes) {
  // The directory carries the suite and test name, so different tests do not share it. Calls
  // within one test do share it: the table loops reopen the same path, and the truncating stream
  // replaces the bytes of the row before.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path dir = fs::path(::testing::TempDir()) / "core-parameters" /
                       (std::string(info->test_suite_name()) + "." + info->name());
  fs::create_directories(dir);
  const fs::path path = dir / std::string(parameterFileName);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  // A failed ASSERT leaves the function it stands in, which is why this helper returns void. The
  // calling test goes on after such a failure, with a reader that is not open.
  ASSERT_TRUE(reader.open(path));
}

// The seven numbers in file order, for compact tables.
struct Numbers {
  // The rows fill these fields by position, so the order has to stay that of the file: {1, 2, 25,
  // 16, 0, 0, -40} puts -40 into scal. Moving a field would silently change what each row expects.
  int32_t i1, nseis;
  double width, height;
  int32_t n1, n2;
  double scal;
};

// The doubles are compared exactly, so text such as 25.5 or 0.8 has to read as the same double as
// the literal in the row. EXPECT instead of ASSERT lets one row report all of its wrong fields,
// with the note naming the row.
void expectNumbers(const PlotParameters& p, const Numbers& e, const std::string& note) {
  EXPECT_EQ(p.i1, e.i1) << note;
  EXPECT_EQ(p.nseis, e.nseis) << note;
  EXPECT_EQ(p.width, e.width) << note;
  EXPECT_EQ(p.height, e.height) << note;
  EXPECT_EQ(p.n1, e.n1) << note;
  EXPECT_EQ(p.n2, e.n2) << note;
  EXPECT_EQ(p.scal, e.scal) << note;
}

// Each row reads the seven numbers and then takes one more line from the same reader. The second
// step pins down where readParameterList leaves the reader: behind the line that holds the seventh
// item, however many lines the items took up.
TEST(ReadParameterList, ListDirectedItems) {
  struct Row {
    std::string file;
    Numbers expected;
    std::string nextLine;  // the line the file list begins with
    const char* note;
  };
  // A run of separators counts as one, so "1,,2" gives i1 1 and nseis 2 with no empty item between
  // them. Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while rounding halves up
  // would give 3 and 4. An item that is no number still uses up its place, so the items behind it
  // keep their fields.
  const Row rows[] = {
      {"1 2 25 16 0 0 -40\nz.dat  vertical\n", {1, 2, 25, 16, 0, 0, -40}, "z.dat  vertical", "one line"},
      {"21\n3\n25.5 16\n\n0, 500,\t-1.5e2\nz.dat\n",
       {21, 3, 25.5, 16, 0, 500, -150},
       "z.dat",
       "several lines, an empty line between items"},
      {"1,,2\t\t25 ,16,0\t, 0,-40 trailing words 99\nnext\n",
       {1, 2, 25, 16, 0, 0, -40},
       "next",
       "tabs, commas and runs of separators; the rest of the seventh item's line is passed over"},
      {"1 x 25 16 abc 0 -40\nnext\n",
       {1, 0, 25, 16, 0, 0, -40},
       "next",
       "an item that is not a number reads 0"},
      {"5abc 2 25 16 0 0 -40\nnext\n",
       {5, 2, 25, 16, 0, 0, -40},
       "next",
       "an item is read by its leading number"},
      {"2.5 3.5 25 16 -2.5 100.5 -40\nnext\n",
       {2, 4, 25, 16, -2, 100, -40},
       "next",
       "fractions to integer fields: halves to even"},
      {"9e99 -9e99 25 16 0 1e10 -40\nnext\n",
       {int32Max, int32Min, 25, 16, 0, int32Max, -40},
       "next",
       "integer fields saturate"},
      {"1 2 25 16 0 0 -40\r\nz.dat\r\n", {1, 2, 25, 16, 0, 0, -40}, "z.dat", "CR LF"},
      {"1 2 25\n", {1, 2, 25, 0, 0, 0, 0}, "", "items missing at the end of the file read 0"},
      {"", {0, 0, 0, 0, 0, 0, 0}, "", "an empty file"},
      {"1 2" + std::string(3 << 20, ' ') + "25 16 0 0 -40 " + std::string(2 << 20, 'x') + "\nnext\n",
       {1, 2, 25, 16, 0, 0, -40},
       "next",
       "items past several MiB of one line read as from a short line"},
  };
  for (const Row& row : rows) {
    LineReader file;
    openParameterFile(file, row.file);
    expectNumbers(readParameterList(file), row.expected, row.note);
    // When the items run out at the end of the file, nextLine gives an empty string, which is what
    // the last-line column holds for those rows.
    EXPECT_EQ(file.nextLine(), row.nextLine) << row.note;
  }
}

// The sixth number cannot be placed until the text behind it has been looked at. If a seventh
// number follows, the sixth is n2 and the seventh is scal; otherwise the sixth is scal and n2
// stays 0. So "0 1 vertical" ends in scal 1, but "0 1 3 components" ends in n2 1 and scal 3.
TEST(ParseParameterLine, SixOrSevenNumbersOnTheFirstLine) {
  struct Row {
    std::string line;
    Numbers expected;
    const char* note;
  };
  // Rounding to an integer happens after the sixth number has found its field: as n2, 100.5
  // becomes 100 and -0.5 becomes 0, whereas as scal it would keep its fraction.
  const Row rows[] = {
      {"1 2 25 16 0 1", {1, 2, 25, 16, 0, 0, 1}, "six numbers: the sixth is scal, n2 is 0"},
      {"1 2 25 16 0 500 0.8", {1, 2, 25, 16, 0, 500, 0.8}, "seven numbers: the sixth is n2"},
      {"1   2   25   16   0   500   0.8", {1, 2, 25, 16, 0, 500, 0.8}, "several blanks"},
      {"1,2,25,16,0,500,0.8", {1, 2, 25, 16, 0, 500, 0.8}, "one comma"},
      {"1, 2, 25, 16, 0, 500, 0.8", {1, 2, 25, 16, 0, 500, 0.8}, "a comma and a blank"},
      {"1 2 25 16 0", {1, 2, 25, 16, 0, 0, 0}, "five numbers: scal and n2 read 0"},
      {"2.5 3.5 25 16 0 100.5 1", {2, 4, 25, 16, 0, 100, 1}, "halves to even, also for n2 from the sixth"},
      {"1 2 25 16 3.5 1", {1, 2, 25, 16, 4, 0, 1}, "n1 3.5 gives 4"},
      {"1 2 25 16 0 1 3 components", {1, 2, 25, 16, 0, 1, 3}, "a comment that begins with a number"},
      {"1 2 25 16 0 1 vertical traces", {1, 2, 25, 16, 0, 0, 1}, "a comment that does not"},
      {"1 2 25 16 0 -0.5 8 9", {1, 2, 25, 16, 0, 0, 8}, "nothing after the seventh number is read"},
      {"", {0, 0, 0, 0, 0, 0, 0}, "an empty line"},
  };
  for (const Row& row : rows) expectNumbers(parseParameterLine(row.line), row.expected, row.note);
}

// applyWindowDefaults works in place: a zero n1 becomes 1, a zero n2 becomes maxSamples, and the
// result is then judged. A window is possible when n1 is at least 1 and n2 is greater than n1, so
// it holds two samples or more. The replaced values stay in p even when the answer is false.
TEST(ApplyWindowDefaults, DefaultsAndImpossibleWindows) {
  struct Row {
    int32_t n1, n2, maxSamples;
    bool possible;
    int32_t n1After, n2After;
    const char* note;
  };
  // In the last row n2 - n1 is 600000 + 2147483648, which does not fit int32. Testing the window
  // by that difference would overflow; comparing the two numbers does not.
  const Row rows[] = {
      {0, 0, kalvaneMaxSamples, true, 1, 1000000, "kalvane defaults"},
      {0, 0, duveskMaxSamples, true, 1, 600000, "duvesk defaults"},
      {0, 1, kalvaneMaxSamples, false, 1, 1, "n1 becomes 1 first, and 1 <= 1"},
      {5, 6, kalvaneMaxSamples, true, 5, 6, "the smallest possible window"},
      {7, 7, kalvaneMaxSamples, false, 7, 7, "n2 = n1"},
      {8, 7, kalvaneMaxSamples, false, 8, 7, "n2 < n1"},
      {0, -5, kalvaneMaxSamples, false, 1, -5, "negative n2"},
      {-1, 100, kalvaneMaxSamples, false, -1, 100, "negative n1 would begin before sample 1"},
      {int32Min, 0, duveskMaxSamples, false, int32Min, 600000, "the most negative n1"},
  };
  for (const Row& row : rows) {
    PlotParameters p;
    p.n1 = row.n1;
    p.n2 = row.n2;
    EXPECT_EQ(applyWindowDefaults(p, row.maxSamples), row.possible) << row.note;
    EXPECT_EQ(p.n1, row.n1After) << row.note;
    EXPECT_EQ(p.n2, row.n2After) << row.note;
  }
}

// The tens of i1, rounded downward, become lw and are raised to 1 when they come out smaller; the
// remainder stays in i1 as the mode. 21 splits into 2 and 1, and 5 has no tens, so lw is 1. The
// remainder takes the sign of i1, as the C++ % operator gives it: -13 leaves -3.
TEST(SplitLineWidth, TensAreTheLineWidth) {
  struct Row {
    int32_t i1;
    int32_t lw, mode;
    const char* note;
  };
  const Row rows[] = {
      {21, 2, 1, "lw 2, removes the mean"},
      {30, 3, 0, "lw 3, data as read"},
      {5, 1, 5, "no tens: lw 1"},
      {1, 1, 1, "mode 1 alone"},
      {0, 1, 0, "zero"},
      {-13, 1, -3, "floor(-1.3) is -2, so lw 1; the mode keeps the sign"},
      {int32Max, 214748364, 7, "largest"},
      {int32Min, 1, -8, "smallest"},
  };
  for (const Row& row : rows) {
    PlotParameters p;
    p.i1 = row.i1;
    // The call overwrites i1, so it can be made once per set of parameters: a second call on 21
    // would find only the mode 1 and set lw back from 2 to 1.
    splitLineWidth(p);
    EXPECT_EQ(p.lw, row.lw) << row.note;
    EXPECT_EQ(p.i1, row.mode) << row.note;
  }
}

// A blank in the first column does not end the name at once, which would make it empty. The whole
// line is taken instead, later blanks included, so " z.dat comment" is one name.
TEST(FileNameOf, NameUpToTheFirstBlank) {
  struct Row {
    std::string line, name;
    const char* note;
  };
  const Row rows[] = {
      {"z.dat  vertical component", "z.dat", "name, blanks, comment"},
      {"z.dat", "z.dat", "no blank: the whole line"},
      {"z.dat ", "z.dat", "one trailing blank"},
      {" z.dat comment", " z.dat comment", "a leading blank: the whole line"},
      {"a\tb c", "a\tb", "a tab is part of the name"},
      {"", "", "empty line"},
  };
  for (const Row& row : rows) EXPECT_EQ(fileNameOf(row.line), row.name) << row.note;
}

// The expected lists run one entry past the last line. That entry is empty, exactly like the one
// for an empty line in the middle, so an entry alone does not tell the end of the file from an
// empty line.
TEST(ReadEntry, BlankLedLinesAndEmptyLines) {
  const std::string file = "z.dat vertical\n indented comment\n\tx.dat tab-led\n\n  also indented\ne.dat\n";
  struct Row {
    bool skipIndented;
    std::vector<std::string> lines;  // the lines of successive entries
    const char* note;
  };
  const Row rows[] = {
      {true,
       {"z.dat vertical", "\tx.dat tab-led", "", "e.dat", ""},
       "kalvane: blank-led lines passed over, a tab is no blank, an empty line is an entry, then the end"},
      {false,
       {"z.dat vertical", " indented comment", "\tx.dat tab-led", "", "  also indented", "e.dat", ""},
       "duvesk: every line as it comes"},
  };
  for (const Row& row : rows) {
    LineReader reader;
    openParameterFile(reader, file);
    for (const std::string& expected : row.lines) {
      const PlotEntry entry = readEntry(reader, row.skipIndented);
      EXPECT_EQ(entry.line, expected) << row.note;
      // The name is derived from the expected line with fileNameOf, whose rules have their own
      // test. "  also indented" therefore has the whole line as its name when indented lines are
      // not skipped.
      EXPECT_EQ(entry.name, fileNameOf(expected)) << row.note;
    }
  }

  // Blank-led lines up to the end of the file: the search ends with an empty entry.
  LineReader reader;
  // Both lines behind z.dat begin with a blank, the first consisting of nothing else, so the
  // second call finds no entry and runs into the end of the file.
  openParameterFile(reader, "z.dat\n   \n  trailing\n");
  readEntry(reader, true);
  const PlotEntry last = readEntry(reader, true);
  EXPECT_EQ(last.line, "");
  EXPECT_EQ(last.name, "");
  // An empty name has to count as a file that is not there, so that an entry taken past the end of
  // the list is not mistaken for a trace file.
  EXPECT_FALSE(fileExists(last.name));
}

// The three calls share one reader and depend on their order: readEntry takes the plotted entries,
// passOverEntries drops the other listed ones, and readCaption takes the next line as it is. With
// nseis 4 and two entries read, passOver is 2; a negative number passes over nothing.
TEST(ReadCaption, LineAfterTheEntries) {
  struct Row {
    std::string file;
    int entries;
    int64_t passOver;  // further listed lines passed over before the caption
    bool skipIndented;
    std::string caption;
    const char* note;
  };
  // In the row with blank-led lines, readEntry takes a.dat, then passing over two entries drops
  // b.dat and c.dat together with the indented lines before them. If indented lines were counted
  // there, "  x" and b.dat would be dropped and the caption would be "  y".
  const Row rows[] = {
      {"a.dat\nb.dat\nTwo traces  \n", 2, 0, false, "Two traces  ", "present, trailing blanks kept"},
      {"a.dat\nb.dat\n", 2, 0, false, "", "the last line is the last entry"},
      {"a.dat\nb.dat", 2, 0, false, "", "the same without a final line end"},
      {"a.dat\nb.dat\n\n", 2, 0, false, "", "an empty caption line"},
      {"a.dat\r\nb.dat\r\nCaption\r\n", 2, 0, false, "Caption", "CR LF"},
      {"a.dat\nb.dat\nc.dat\nd.dat\nCaption\n", 2, 2, false, "Caption", "duvesk with nseis 4"},
      {"a.dat\n  x\nb.dat\n  y\nc.dat\nCaption\n", 1, 2, true, "Caption",
       "kalvane passes over blank-led lines among the rest too"},
      {"a.dat\nb.dat\n", 1, 100, true, "", "more listed than the file holds"},
      {"a.dat\nb.dat\nCaption\n", 2, -3, false, "Caption", "nothing to pass over"},
      {"", 0, 0, true, "", "an empty file"},
  };
  for (const Row& row : rows) {
    LineReader reader;
    openParameterFile(reader, row.file);
    for (int k = 0; k < row.entries; ++k) readEntry(reader, row.skipIndented);
    passOverEntries(reader, row.passOver, row.skipIndented);
    EXPECT_EQ(readCaption(reader), row.caption) << row.note;
    // The second call shows that the caption line was consumed and that reading at the end of the
    // file gives an empty string.
    EXPECT_EQ(readCaption(reader), "") << row.note << " (then the end)";
  }
}

// stretchToScreen scales each side by itself: the width by screenWidth / 1024, the height by
// (screenHeight - 38) / 768. fitToScreen scales both sides by the smaller of screenWidth / 1024
// and screenHeight / 768, which keeps their proportion. For 1920 x 1080 these are 1.875 and
// 1.40625, so 25 x 16 becomes 35.15625 x 22.5.
TEST(ScreenRules, StretchAndFit) {
  struct Row {
    double screenWidth, screenHeight, width, height;
    PlotSize stretched, fitted;
    const char* note;
  };
  const Row rows[] = {
      {1024,
       768,
       25,
       16,
       {25, 16 * 730.0 / 768},
       {25, 16},
       "reference screen: kalvane takes 38 px off the height"},
      {1280, 1024, 25, 16, {31.25, 16 * 986.0 / 768}, {31.25, 20}, "fit: the width quotient 1.25 is smaller"},
      {1920, 1080, 25, 16, {46.875, 16 * 1042.0 / 768}, {35.15625, 22.5}, "fit: the height quotient 1.40625"},
      {1024, 600, 25, 16, {25, 16 * 562.0 / 768}, {19.53125, 12.5}, "a short screen shrinks both"},
      {1024,
       768,
       25,
       15.3,
       {25, 14.54296875},
       {25, 15.3},
       "product first: 15.3 * (730 / 768) would give 14.542968750000002"},
  };
  for (const Row& row : rows) {
    // Exact comparison makes the order of multiplying and dividing part of the rule. The two
    // results for 15.3 differ in the last place only, which the tolerance of EXPECT_DOUBLE_EQ
    // would let through.
    const PlotSize s = stretchToScreen(row.width, row.height, row.screenWidth, row.screenHeight);
    EXPECT_EQ(s.width, row.stretched.width) << row.note;
    EXPECT_EQ(s.height, row.stretched.height) << row.note;
    const PlotSize f = fitToScreen(row.width, row.height, row.screenWidth, row.screenHeight);
    EXPECT_EQ(f.width, row.fitted.width) << row.note;
    EXPECT_EQ(f.height, row.fitted.height) << row.note;
  }
}

}  // namespace
}  // namespace plot
