// Tests of the Display in headless mode: the console (print position, zones, line
// ends, keyboard answers), the recordings (transcript and operation log), the pen,
// and the end of a run.
#include "display/display.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "raster/font.h"
#include "tests/support/string_log.h"
#include "tests/support/test_pictures.h"

namespace plot {
namespace {

// The size is shared by every display here and by the expected surfaces, because whole pixel
// buffers are compared. The operation log test spells it out as "screenArea 0 0 401 97", so a
// change here needs one there too.
constexpr int32_t screenW = 401;
constexpr int32_t screenH = 97;

// A headless display that records both streams.
struct Recorded {
  // Both streams are declared before the display on purpose. Members are built in this order and
  // destroyed in reverse, so the pointers handed to the display in its options refer to living
  // objects from its construction to its destruction.
  std::ostringstream transcript;
  StringLog log;
  Display display;

  // Opening the window here makes "open" the first log line of every Recorded, which is why tests
  // that index the log start at 1.
  explicit Recorded(std::vector<std::string> answers = {}) : display(optionsFor(std::move(answers))) {
    display.openWindow();
  }
  // Runs while the display member is still being built, so it may touch only the transcript and
  // the log, which exist by then.
  DisplayOptions optionsFor(std::vector<std::string> answers) {
    DisplayOptions options;
    options.programName = "kalvane";
    options.screenWidth = screenW;
    options.screenHeight = screenH;
    options.keyboardAnswers = std::move(answers);
    options.transcript = &transcript;
    options.recorders = {&log.log};
    return options;
  }
  // Splits the whole log so far at its line ends. A final line end yields no extra empty entry, so
  // back() is the last operation logged.
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    std::istringstream in(log.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// The texts drawn straight with the font, each at its pixel position, in black.
struct Placed {
  int32_t x, y;
  std::string text;
};
// Builds the reference surface without going through the Display. It uses a font of the initial
// size and colour 0, so it fits only displays whose text size and colour have not been changed.
// Texts are painted in the order given, which matters where they overlap.
Framebuffer expectedText(const std::vector<Placed>& texts) {
  Font font;
  Framebuffer fb(screenW, screenH);
  for (const auto& t : texts) font.drawText(fb, t.x, t.y, t.text, palette[0]);
  return fb;
}

// The cell width at the initial text size. It no longer describes a display after setTextSize.
int32_t cell() { return Font().cellWidth(); }

// Zone boundaries lie every 14 cells, and a zone moves to the next one strictly to the right. The
// blanks are therefore 14 - (cells % 14): 15 letters give 14 - 1 = 13 blanks and the next item
// starts at cell 28, while 14 letters give a full 14.
TEST(DisplayConsole, ZonesOnTheSurfaceAndInTheTranscript) {
  struct Row {
    std::string before;
    int32_t blanks;
    int32_t zoneCells;  // where the next item starts on the surface, in cells
    const char* note;
  };
  const Row rows[] = {
      {"", 14, 14, "at the line start: the first boundary right of it"},
      {"ab", 12, 14, "inside the first zone"},
      {"abcdefghijklm", 1, 14, "one cell before the boundary"},
      {"abcdefghijklmn", 14, 28, "on a boundary: the next one, strictly right"},
      {"abcdefghijklmno", 13, 28, "just past a boundary"},
      {"\xC3\xA9", 13, 14, "a two-byte character is one cell"},
      {"\xFF\xFE", 12, 14, "invalid bytes count one each"},
  };
  for (const auto& r : rows) {
    Recorded rec;
    rec.display.printText(r.before);
    rec.display.printZone();
    rec.display.printText("x");
    rec.display.newLine();
    // The text before the zone is compared byte for byte, but the blanks follow from its cells:
    // the two bytes of one accented letter are followed by 13 blanks, not 12.
    EXPECT_EQ(rec.transcript.str(), r.before + std::string(static_cast<std::size_t>(r.blanks), ' ') + "x\n")
        << r.note;
    EXPECT_EQ(rec.display.framebuffer().pixels(),
              expectedText({{0, 0, r.before}, {r.zoneCells * cell(), 0, "x"}}).pixels())
        << r.note;
  }
  // Two zones in a row, and a zone after setTextPosition: the surface counts from the
  // left edge of the window, the transcript from the start of its line.
  Recorded rec;
  // The two zones bring both counts to 28. setTextPosition then moves only the surface position,
  // to 3 cells and 2 pixels, so the third zone goes to cell 14 on the surface but from 28 to 42 in
  // the transcript. The extra 2 pixels show that the boundary is found from a position that is not
  // on a whole cell.
  rec.display.printZone();
  rec.display.printZone();
  rec.display.setTextPosition(3 * cell() + 2, 0);
  rec.display.printZone();
  rec.display.printText("y");
  rec.display.newLine();
  EXPECT_EQ(rec.transcript.str(), std::string(42, ' ') + "y\n");
  EXPECT_EQ(rec.display.framebuffer().pixels(), expectedText({{14 * cell(), 0, "y"}}).pixels());
}

TEST(DisplayConsole, LineEndsAndTextPositions) {
  Recorded rec;
  // Taken from the display rather than written as a number, so the expected rows follow the font's
  // line height.
  const int32_t lh = rec.display.lineHeight();
  rec.display.printText("ab");
  rec.display.printText("c");
  rec.display.newLine();
  rec.display.printText("d");
  rec.display.newLine();
  rec.display.newLine();
  rec.display.setTextPosition(40.5, 3.5);  // rounded as floor(v + 0.5): (41, 4)
  rec.display.printText("e");
  rec.display.newLine();  // back to x = 0, one line below the position set
  rec.display.printText("f");
  EXPECT_EQ(rec.display.framebuffer().pixels(),
            expectedText({{0, 0, "ab"}, {2 * cell(), 0, "c"}, {0, lh, "d"}, {41, 4, "e"}, {0, 4 + lh, "f"}})
                .pixels());
  // Supplies the line end missing after "f". Moving the print position earlier left no trace in
  // the transcript, where "e" simply starts the line after the empty one.
  rec.display.finishRecording();
  EXPECT_EQ(rec.transcript.str(), "abc\nd\n\ne\nf\n") << "the unfinished last line gets its line end";
}

TEST(DisplayConsole, ClearWindowIsAFormFeedLine) {
  Recorded rec;
  rec.display.printText("done");
  rec.display.newLine();
  rec.display.clearWindow();  // no unfinished line: just the form feed
  rec.display.printText("open");
  // The colour is set before the second clear and never again, so the "g" painted after it shows
  // that clearing the window leaves the pen's colour as it was.
  rec.display.setColour(12);
  rec.display.drawLine(0, 50, 300, 60);
  rec.display.clearWindow();  // ends "open" first
  rec.display.printText("g");
  rec.display.finishRecording();
  rec.display.finishRecording();  // a second call adds nothing
  // The line drawn leaves nothing in the transcript. "done" has its line end already, so the first
  // clear adds only the form feed line; "open" gets its line end from the second clear, and "g"
  // gets one from finishRecording.
  EXPECT_EQ(rec.transcript.str(), "done\n\f\nopen\n\f\ng\n");
  // White again, and the print position back at (0, 0).
  Framebuffer expected(screenW, screenH);
  Font().drawText(expected, 0, 0, "g", palette[12]);
  EXPECT_EQ(rec.display.framebuffer().pixels(), expected.pixels());
}

TEST(DisplayConsole, NumbersAsFormatNumberWritesThem) {
  Recorded rec;
  rec.display.printInteger(-40);
  rec.display.printText("|");
  rec.display.printReal(15.208333333333334);
  rec.display.printText("|");
  rec.display.printReal(0.0000123);
  rec.display.printText("|");
  rec.display.printReal(1000000);
  rec.display.printText("|");
  // Negative zero is printed without its sign, unlike in the operation log, where a coordinate of
  // -0.0 is written as "-0".
  rec.display.printReal(-0.0);
  rec.display.printText("|");
  rec.display.printReal(std::nan(""));
  rec.display.newLine();
  EXPECT_EQ(rec.transcript.str(), "-40|15.20833|1.23e-05|1000000|0|NaN\n");
  const std::vector<std::string> lines = rec.logLines();
  ASSERT_GE(lines.size(), 3u);
  // Index 0 is "open" and each print call is one line, so the separators take the even indices and
  // the numbers the odd ones: 1 is -40 and 3 is the first real.
  EXPECT_EQ(lines[1], "print \"-40\"");
  EXPECT_EQ(lines[3], "print \"15.20833\"") << "the printed text, not the value";
}

// Answers are handed out in order, and once they run out each read returns an empty string instead
// of failing or waiting. The answer is echoed on the surface at the print position without moving
// it.
TEST(DisplayConsole, KeyboardAnswersThenEmptyLines) {
  Recorded rec({"yes", "n\xC3\xB6"});
  rec.display.printText("ab");
  EXPECT_EQ(rec.display.readKeyboardLine(), "yes");
  rec.display.printText("Z");  // the print position stayed where the echo began
  EXPECT_EQ(rec.display.readKeyboardLine(), "n\xC3\xB6");
  EXPECT_EQ(rec.display.readKeyboardLine(), "");
  EXPECT_EQ(rec.display.readKeyboardLine(), "");
  rec.display.finishRecording();
  EXPECT_EQ(rec.transcript.str(), "abZ\n") << "the echo is not part of the transcript";
  // "yes" and "Z" both start at cell 2 because the echo did not advance the position. "Z" then
  // did, so the second answer is echoed at cell 3. The two empty answers paint nothing.
  EXPECT_EQ(
      rec.display.framebuffer().pixels(),
      expectedText({{0, 0, "ab"}, {2 * cell(), 0, "yes"}, {2 * cell(), 0, "Z"}, {3 * cell(), 0, "n\xC3\xB6"}})
          .pixels());
}

// Pins the log format one operation per line, with arguments as the caller gave them: colour 17
// and -1 are not reduced to the palette's range, and 20.5 is not rounded to a pixel. readLine
// carries no answer, and finishRecording adds no line. screenArea is logged although it returns a
// value.
TEST(DisplayRecording, OperationLogLines) {
  Recorded rec;
  const ScreenRect area = rec.display.screenArea();
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.top, 0);
  EXPECT_EQ(area.width, screenW);
  EXPECT_EQ(area.height, screenH);
  rec.display.setTextSize(8.25);
  rec.display.setTextSize(10);
  // The literal is split before the "d" because a hex escape takes as many hex digits as follow
  // it: "\x01d" in one literal would be a single character.
  const std::string awkward =
      std::string("a\"b\\c\x01") + "d\x1F\xC3\xA9";  // quote, backslash, controls, UTF-8
  rec.display.printText(awkward);
  rec.display.printZone();
  rec.display.newLine();
  rec.display.setTextPosition(20.5, 13);
  rec.display.drawText(1, -2, "x y");
  rec.display.drawLine(0, 0.5, 15.208333333333334, -3);
  rec.display.setLineStyle(LineStyle::dotted);
  rec.display.setLineStyle(LineStyle::solid);
  rec.display.setLineWidth(2);
  rec.display.setColour(17);
  rec.display.setColour(-1);
  (void)rec.display.infoText();  // queries are not logged
  (void)rec.display.infoValue();
  (void)rec.display.lineHeight();
  rec.display.readKeyboardLine();
  rec.display.clearWindow();
  rec.display.closeWindow();
  rec.display.finishRecording();
  const std::vector<std::string> expected = {
      "open",
      "screenArea 0 0 401 97",
      "textSize 8.25",
      "textSize 10",
      "print \"a\\\"b\\\\c\\x01d\\x1F\xC3\xA9\"",
      "zone",
      "newLine",
      "textPos 20.5 13",
      "text 1 -2 \"x y\"",
      "line 0 0.5 15.208333333333334 -3",
      "style dotted",
      "style solid",
      "width 2",
      "colour 17",
      "colour -1",
      "readLine",
      "clear",
      "close",
  };
  EXPECT_EQ(rec.logLines(), expected);
}

// What a recorder is handed besides the log's text: every text painted (print
// items, the echo of a keyboard answer, drawText) with its source, its pixel and
// the ink box of its glyphs; clears with the run's background and their cause;
// segments as given and as pixels with the pen; the pen's colour as index and RGB.
struct CallsRecorder final : Recorder {
  std::vector<std::string> calls;
  std::vector<PaintedText> texts;
  // Copies of the characters, at the same indices as texts. The ink boxes are computed again from
  // these strings, not from the text inside the stored PaintedText.
  std::vector<std::string> characters;

  // The enum value indexes the table of names, so the names must stay in the order of ClearCause.
  // The brackets in the next statement make the blank and the number a std::string first, since
  // two plain character pointers cannot be added.
  void clear(Rgb background, ClearCause cause) override {
    static constexpr const char* causes[] = {"opened", "clear"};
    calls.push_back(causes[static_cast<int>(cause)] + (" " + std::to_string(background)));
  }
  // The names must stay in the order of the source enum: print, echo, drawText. A new source needs
  // an entry here, or the index runs past the table.
  void text(const PaintedText& text) override {
    static constexpr const char* sources[] = {"print", "echo", "drawText"};
    calls.push_back(std::string(sources[static_cast<int>(text.source)]) + " " + std::string(text.text));
    texts.push_back(text);
    characters.emplace_back(text.text);
  }
  // Writes the start x as given and as painted, then the painted end y. std::to_string prints a
  // double with six decimals, so 1.4 appears as "1.400000" and its pixel as "1"; an end y of 7.5
  // becomes 8.
  void segment(const RecordedSegment& s) override {
    calls.push_back("segment " + std::to_string(s.x1) + " " + std::to_string(s.painted.x1) + " " +
                    std::to_string(s.painted.y2) + " pen " + std::to_string(s.painted.pen.colour) + " " +
                    std::to_string(s.painted.pen.width));
  }
  void colour(int32_t index, Rgb rgb) override {
    calls.push_back("colour " + std::to_string(index) + " " + std::to_string(rgb));
  }
};

TEST(DisplayRecording, RecordersGetTextsClearsAndSegmentsAsPainted) {
  constexpr Rgb cream = 0xFFF0D0;
  CallsRecorder calls;
  DisplayOptions options;
  options.screenWidth = screenW;
  options.screenHeight = screenH;
  options.keyboardAnswers = {"yes"};
  options.background = cream;
  // The null entry shows that the list of recorders may hold one: the display passes over it and
  // the real recorder still gets every call.
  options.recorders = {&calls, nullptr};
  Display display(std::move(options));
  display.openWindow();
  display.printText("ab");
  display.readKeyboardLine();
  display.setColour(12);
  // No call of its own is expected for the width. It reaches the recorder with the next segment,
  // as the 3 after the pen's colour.
  display.setLineWidth(3);
  display.drawLine(1.4, 2, 30, 7.5);
  display.setTextSize(23.5);
  display.drawText(-7.6, 80, "Wj");  // past the left and bottom edges
  display.clearWindow();
  const std::vector<std::string> expected = {"opened " + std::to_string(cream),
                                             "print ab",
                                             "echo yes",
                                             "colour 12 " + std::to_string(palette[12]),
                                             "segment 1.400000 1 8 pen " + std::to_string(palette[12]) + " 3",
                                             "drawText Wj",
                                             "clear " + std::to_string(cream)};
  EXPECT_EQ(calls.calls, expected);
  ASSERT_EQ(calls.texts.size(), 3u);
  Font font;
  // Compares a recorded text with the box the font gives for the same characters at the same
  // pixel. It captures the font by reference, so the font must have the size that was in force
  // when text k was painted.
  const auto expectBox = [&](std::size_t k, int32_t x, int32_t y) {
    const PaintedText& t = calls.texts[k];
    EXPECT_EQ(t.x, x);
    EXPECT_EQ(t.y, y);
    const InkBox box = font.inkBox(x, y, calls.characters[k]);
    EXPECT_FALSE(box.empty());
    EXPECT_EQ(t.ink.left, box.left);
    EXPECT_EQ(t.ink.top, box.top);
    EXPECT_EQ(t.ink.right, box.right);
    EXPECT_EQ(t.ink.bottom, box.bottom);
  };
  expectBox(0, 0, 0);
  expectBox(1, 2 * cell(), 0);
  // Only the third text was painted after the size changed, so the font follows here, between the
  // second box and the third. Its x of -7.6 falls on pixel floor(-7.6 + 0.5) = -8.
  font.setSize(23.5);
  expectBox(2, -8, 80);
  EXPECT_LT(calls.texts[2].ink.left, 0);
  EXPECT_GE(calls.texts[2].ink.bottom, screenH) << "the box goes past the edge";
  EXPECT_EQ(calls.texts[2].givenX, -7.6);
  EXPECT_EQ(calls.texts[2].colour, palette[12]);
  // The surface itself is the background, under the text and after the clear.
  const Framebuffer& fb = display.framebuffer();
  // The count is of pixels in exactly the given colour, so the whole surface is background only if
  // it reaches 401 * 97 = 38897.
  EXPECT_EQ(countInk(fb, cream), int64_t{screenW} * screenH);
}

// A clear after texts alone fills only the rows their ink reaches; whatever was
// painted before it, text past either edge and at any size, lines and sample runs
// between the texts, the surface is all background after it.
TEST(DisplayPainting, ClearLeavesAllBackgroundWhateverWasPainted) {
  constexpr Rgb cream = 0xFFF0D0;
  struct Row {
    std::vector<std::string> steps;  // "print T", "text X Y T", "size P", "line", "run", "clear"
    const char* note;
  };
  const Row rows[] = {
      {{"print Hg|_jq", "print second line"}, "the console's lines"},
      {{"size 23.5", "text 5 -9 Wjg", "text 200 80 Wjg"}, "past the top and the bottom edge"},
      {{"text 300 40 \xC3\x85\xE2\x82\xAC", "print abc"},
       "glyphs that are not prepared, two texts far apart"},
      {{"print ab", "line", "text 10 50 yq"}, "a line between texts"},
      {{"line", "clear", "text 10 70 yq"}, "a text after a line and its clear"},
      {{"print ab", "run", "print cd"}, "a sample run between texts"},
      {{"text 10 40 ab", "clear", "text 10 5 cd"}, "texts at other rows before the last clear"},
      {{"print \x01  \t"}, "nothing but blanks and control characters"},
  };
  for (const Row& r : rows) {
    DisplayOptions options;
    options.screenWidth = screenW;
    options.screenHeight = screenH;
    options.background = cream;
    Display display(std::move(options));
    display.openWindow();
    for (const std::string& step : r.steps) {
      std::istringstream words(step);
      std::string verb;
      words >> verb;
      std::string rest;
      // Skips the blanks after the verb and keeps those inside and at the end of the text. For a
      // step that is only a verb, the rest stays empty and is not used.
      std::getline(words >> std::ws, rest);
      if (verb == "print") {
        display.printText(rest);
        display.newLine();
      } else if (verb == "text") {
        std::istringstream at(rest);
        double x = 0;
        double y = 0;
        at >> x >> y >> std::ws;
        std::string text;
        std::getline(at, text);
        display.drawText(x, y, text);
      } else if (verb == "size") {
        display.setTextSize(std::stod(rest));
      } else if (verb == "line") {
        display.drawLine(3, 90, 390, 2);
      } else if (verb == "run") {
        const std::vector<double> values = {0, 5, 60, 12, 90, 1};  // index 0 unused
        // The samples serve as pixel rows themselves. Those used, 5, 60, 12, 90 and 1, all lie on
        // the surface, which has 97 rows.
        const auto rowOf = [](double v) { return static_cast<int32_t>(v); };
        display.drawSampleRun({3, 5}, {values.data(), 1, 5, 10, 40}, RowMap(rowOf));
      } else if (verb == "clear") {
        display.clearWindow();
      }
    }
    // Looked at before the last clear, so that the check after it means something: every row must
    // have left ink by now, except the one of blanks and control characters, which must have left
    // none.
    const bool blank = countInk(display.framebuffer(), cream) == int64_t{screenW} * screenH;
    EXPECT_EQ(blank, r.steps.size() == 1 && r.steps[0].find("print \x01") == 0) << "painted: " << r.note;
    display.clearWindow();
    EXPECT_EQ(countInk(display.framebuffer(), cream), int64_t{screenW} * screenH) << r.note;
  }
}

TEST(DisplayRecording, NumbersInTheShortestRoundTripForm) {
  struct Row {
    double value;
    const char* text;
    const char* note;
  };
  const Row rows[] = {
      {40, "40", "whole"},
      {-40, "-40", "negative whole"},
      {9999, "9999", "four digits"},
      {10000, "10000", "five digits: as short as 1e+04, so fixed"},
      {100000, "1e+05", "shorter in scientific form"},
      {-0.0, "-0", "negative zero as given"},
      {13.5, "13.5", "a half"},
      {15.208333333333334, "15.208333333333334", "all the digits it takes"},
      {0.0000001, "1e-07", "tiny"},
      {std::nan(""), "nan", "NaN"},
      {-HUGE_VAL, "-inf", "infinity"},
  };
  for (const auto& r : rows) {
    Recorded rec;
    // The x coordinate carries the value into the log, and its fixed partner 1 shows where the
    // number ends.
    rec.display.setTextPosition(r.value, 1);
    EXPECT_EQ(rec.logLines().back(), std::string("textPos ") + r.text + " 1") << r.note;
  }
  // The same text as std::to_chars over the range the integer shortcut covers.
  Recorded rec;
  // Steps of 0.5 are exact in binary, so this loop and the one below visit the same 40005 values
  // without drift. Starting at k = 1 passes over the "open" line and keeps line and value in step.
  for (double v = -10001; v <= 10001; v += 0.5) rec.display.drawLine(v, 0, 0, 0);
  const std::vector<std::string> lines = rec.logLines();
  std::size_t k = 1;
  for (double v = -10001; v <= 10001; v += 0.5, ++k) {
    char buffer[32];
    // std::to_chars writes no terminating zero, so the string is built from the start of the
    // buffer and the returned end pointer.
    const std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
    ASSERT_EQ(lines[k], "line " + text + " 0 0 0");
  }
}

TEST(DisplayPen, InitialStateAndColoursModulo16) {
  Recorded rec;
  // Before any set-up: colour 0, solid, width 1.
  rec.display.drawLine(1, 1, 9, 1);
  // Both end points are painted: from x = 1 to x = 9 is 9 pixels, with an untouched pixel on
  // either side and an untouched row above and below.
  EXPECT_EQ(picture(window(rec.display.framebuffer(), 0, 0, 11, 3), palette[0]),
            (std::vector<std::string>{"...........", ".#########.", "..........."}));

  // The result must lie in 0 to 15 for negative indices too, where the % of C++ alone would give
  // -1 for -1. INT32_MIN is a multiple of 16 and gives 0; INT32_MAX is one below such a multiple
  // and gives 15.
  struct Row {
    int32_t index;
    int32_t used;
    const char* note;
  };
  const Row rows[] = {
      {9, 9, "in range"},          {15, 15, "the last one"},     {16, 0, "16 is 0"},
      {17, 1, "17 is 1"},          {-1, 15, "-1 is 15"},         {-16, 0, "-16 is 0"},
      {INT32_MIN, 0, "INT32_MIN"}, {INT32_MAX, 15, "INT32_MAX"},
  };
  for (const auto& r : rows) {
    Recorded one;
    one.display.setColour(r.index);
    // A line whose ends coincide still paints its one pixel, which is all that is needed to read
    // the colour back.
    one.display.drawLine(3, 3, 3, 3);
    EXPECT_EQ(one.display.framebuffer().at(3, 3), palette[static_cast<std::size_t>(r.used)]) << r.note;
  }
}

TEST(DisplayRun, InfoValues) {
  Recorded rec;
  EXPECT_EQ(rec.display.infoText(), "kalvane 1.0.0");
  // "YYYY-MM-DD HH:MM:SS": digits everywhere but the separators.
  const std::string value = rec.display.infoValue();
  const std::string shape = "dddd-dd-dd dd:dd:dd";
  // Must stop the test on a mismatch, because the loop below indexes value by the length of shape.
  ASSERT_EQ(value.size(), shape.size()) << value;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd') {
      EXPECT_TRUE(value[i] >= '0' && value[i] <= '9') << value;
    } else {
      EXPECT_EQ(value[i], shape[i]) << value;
    }
  }
  EXPECT_EQ(rec.display.framebuffer().width(), screenW);
  EXPECT_EQ(rec.display.framebuffer().height(), screenH);
}

// Captures what is written to std::cerr while it lives.
struct CapturedErrors {
  std::ostringstream text;
  std::streambuf* saved = std::cerr.rdbuf(text.rdbuf());
  ~CapturedErrors() { std::cerr.rdbuf(saved); }
};

TEST(DisplayRun, StopRunEndsWithStatusOneAndLogsStopLast) {
  Recorded rec;
  CapturedErrors errors;
  const int status = runGuarded(rec.display, [&] {
    rec.display.printText(" Data file 1/2: a.dat");
    rec.display.printZone();
    rec.display.printText("   NOT FOUND");
    rec.display.newLine();
    rec.display.stopRun();
  });
  // The first text has 21 characters, so the zone adds 7 blanks to reach cell 28. With the 3 that
  // begin the second text, that makes 10.
  const std::string message = " Data file 1/2: a.dat" + std::string(10, ' ') + "NOT FOUND";
  EXPECT_EQ(status, 1);
  EXPECT_EQ(errors.text.str(), message + "\n") << "the message on standard error";
  EXPECT_EQ(rec.transcript.str(), message + "\n");
  // Nothing is logged after stop, even if a caller goes on.
  rec.display.newLine();
  rec.display.drawLine(0, 0, 1, 1);
  const std::vector<std::string> lines = rec.logLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "stop");
  // The line before "stop" is the newLine made inside the run, not the one called after it, which
  // shows that the late calls were dropped.
  EXPECT_EQ(lines[lines.size() - 2], "newLine");
}

// The three ways out of a run all come back as a return value: a plain return gives 0, stopRun
// gives 1, and a thrown RunEnd gives the status it carries. The test does not call finishRecording
// itself, so the line end in the transcript comes from runGuarded.
TEST(DisplayRun, RunGuardedReturnsTheStatusAndFinishesTheRecording) {
  struct Row {
    int kind;  // 0: returns, 1: stopRun, 2: RunEnd{0} as the window's quit throws it
    int status;
    const char* note;
  };
  const Row rows[] = {{0, 0, "a normal end"}, {1, 1, "a fatal stop"}, {2, 0, "the user quit"}};
  for (const auto& r : rows) {
    Recorded rec;
    CapturedErrors errors;
    const int status = runGuarded(rec.display, [&] {
      rec.display.printText(" type <return> to exit: ");
      if (r.kind == 1) rec.display.stopRun();
      if (r.kind == 2) throw RunEnd{0};
    });
    EXPECT_EQ(status, r.status) << r.note;
    EXPECT_EQ(rec.transcript.str(), " type <return> to exit: \n")
        << r.note << ": the unfinished line is written";
    // With no finished line to report, stopRun takes the text printed so far. Standard error is
    // compared for this row only.
    if (r.kind == 1) {
      EXPECT_EQ(errors.text.str(), " type <return> to exit: \n") << "an unfinished line is the message";
    }
  }
}

}  // namespace
}  // namespace plot
