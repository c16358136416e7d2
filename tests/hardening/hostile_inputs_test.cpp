// Hostile inputs, one table row each: a working directory built in a temporary
// folder, a whole headless run of kalvane or duvesk over it, and the outcome the
// project's rules give for it. A fatal stop is checked by its exact last console
// line and exit status 1; a run that ends normally by status 0, the exit prompt
// as the last console line and one key property of the picture.
//
// The fixtures at the default screen (1024 x 768):
// - kalvane, "0 2 25 16 0 0 -10": box x 20 .. 1020, y 40 .. 648, centre row 344,
//   half height 304, full scale 10; trace 2 is drawn in palette colour 12.
// - duvesk, "0 2 25 16 0 0 1": box x 20 .. 1020, y 40 .. 680, centre (520, 360).
// Both trace files hold 200 samples of a zigzag between -8 and 8 in (5f10.3).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/line_reader.h"
#include "core/messages.h"
#include "tests/hardening/hardening_support.h"

namespace hardening {
namespace {

namespace m = plot::message;

// The caption and the exit prompt share the last console line, because the programs put no line
// end between them. The test body therefore compares the prompt with the end of that line, while
// lastLineIs rows compare the whole line, caption included.
constexpr std::string_view kalvaneExitPrompt = "      type <return> to exit: ";
constexpr std::string_view duveskExitPrompt = "      type <return> to exit: ";
// Seven fields, counted from 0 by withField: 0 is i1, 1 is nseis, 2 and 3 are the plot size, 4 is
// n1, 5 is n2 and 6 is scal. Exactly one blank must stand between them, since withField splits at
// each blank and a double one would shift the indexes. Here scal is -10, a fixed full scale of 10,
// because kalvane refuses 0.
constexpr std::string_view kalvaneNumbers = "0 2 25 16 0 0 -10";
constexpr std::string_view duveskNumbers = "0 2 25 16 0 0 1";
constexpr int trace2Colour = 12;  // kalvane's colour of trace 2
// At full scale 10 one unit is 304 / 10 = 30.4 pixels, so +10 falls on 344 - 304 = 40, 0 on 344
// and -10 on 648. Rows that test positions use samples landing on these three values, because the
// comparison with the logged coordinates is exact.
constexpr double kalvaneTop = 40, kalvaneBottom = 648, kalvaneCentre = 344;

// ---------------------------------------------------------------------------
// Working directories

struct Files {
  // The member order matters: the builders below use brace initialisation, and {text} alone sets
  // the parameters and leaves both traces well formed. A row can then spoil one file and know that
  // the other two are not the cause of the outcome.
  std::string parameters;
  std::string a = goodTrace();
  std::string b = goodTrace();
};

// quorvel.par with the numbers, the two file lines and a caption.
std::string parameterFile(std::string_view numbers, std::string_view caption = "a caption") {
  // With nseis 2 the lines are used as numbers, entry 1, entry 2, caption. Another nseis shifts
  // these roles: at 0 the line "a.dat  trace one" becomes the caption, which noTrace in
  // integerFieldRows relies on.
  return std::string(numbers) + "\na.dat  trace one\nb.dat  trace two\n" + std::string(caption) + "\n";
}

// The names match the entries that parameterFile writes. Rows needing something other than a plain
// file under such a name call this first, then remove the file and create the directory, link or
// pipe in its place.
void writeAll(const WorkDir& dir, const Files& files) {
  writeFile(dir / "quorvel.par", files.parameters);
  writeFile(dir / "a.dat", files.a);
  writeFile(dir / "b.dat", files.b);
}

// The numbers line with field `field` (0-based) replaced by text.
std::string withField(std::string_view numbers, int field, std::string_view text) {
  // Splits at the blanks, swaps one word and joins again: field 4 with "nan" turns "0 2 25 16 0 0
  // -10" into "0 2 25 16 nan 0 -10". The index is not checked, so field must lie in 0 .. 6 for the
  // fixture lines.
  std::vector<std::string> words;
  std::string word;
  for (const char c : numbers) {
    if (c == ' ') {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // No blank follows the last word, so the loop leaves it in word and it has to be added here;
  // without this step scal would be lost.
  words.push_back(word);
  words[static_cast<std::size_t>(field)] = std::string(text);
  std::string line;
  for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
  return line;
}

// A trace whose every field holds text (a number form the reader may or may not
// take).
std::string traceOfFields(int32_t count, std::string_view field, std::string_view format = "(5f10.3)") {
  // Unlike traceFile, which formats doubles, this writes the text untouched, so the caller pads it
  // to the field width. For (5f10.3) that means a multiple of 10 characters; a text of 20
  // characters fills two fields.
  std::string out = "test trace\n";
  char head[64];
  std::snprintf(head, sizeof head, "%10d%-20.*s%10s\n", count, static_cast<int>(format.size()), format.data(),
                "0.01");
  out += head;
  for (int32_t i = 0; i < count; ++i) {
    out += field;
    // A line ends after five copies of the text, so count should be a multiple of 5 if the last
    // line is to be closed, as the 200 used by the rows is.
    if ((i + 1) % 5 == 0) out += '\n';
  }
  return out;
}

// ---------------------------------------------------------------------------
// Key properties of a picture

using Check = std::function<void(const Recording&)>;

// Every end point of trace 2 lies on one of the rows.
Check trace2OnRows(std::vector<double> rows, std::size_t segments = 199) {
  // The lambda holds its own copies, because it runs during the test, long after the function that
  // built the table has returned.
  return [rows, segments](const Recording& run) {
    const std::vector<Segment> trace = segmentsInColour(run.ops, trace2Colour);
    // The count is checked first for a reason: a run that drew no trace 2 at all would pass the
    // loop below without a single comparison. The default of 199 follows from 200 samples joined
    // by lines.
    EXPECT_EQ(trace.size(), segments);
    for (const Segment& s : trace) {
      EXPECT_NE(std::find(rows.begin(), rows.end(), s.y1), rows.end()) << s.y1;
      EXPECT_NE(std::find(rows.begin(), rows.end(), s.y2), rows.end()) << s.y2;
    }
  };
}

// The number of segments tells how many samples were in the window, as n samples give n - 1 lines:
// 199 for the full fixture, 19 when the count reads 20, 0 when no trace is drawn.
Check trace2Segments(std::size_t segments) {
  return [segments](const Recording& run) {
    EXPECT_EQ(segmentsInColour(run.ops, trace2Colour).size(), segments);
  };
}

// The ordinary picture of the fixture: trace 2 as 199 segments between the
// rows of +8 and -8 (344 -+ 8 * 30.4).
Check ordinaryKalvane() { return trace2Segments(199); }

// Counts the lines after the last return to solid style, so the dotted centre cross drawn before
// it does not add to the number. As with kalvane, 200 sample pairs give 199.
Check curveSegmentCount(std::size_t segments) {
  return [segments](const Recording& run) { EXPECT_EQ(curveSegments(run.ops).size(), segments); };
}

// Every point of duvesk's curve is the same pixel.
Check curveAt(double x, double y) {
  // Segments of zero length are logged too, so a curve collapsed to one pixel still has 199
  // entries, and both ends of each are compared with the same point.
  return [x, y](const Recording& run) {
    const std::vector<Segment> curve = curveSegments(run.ops);
    EXPECT_EQ(curve.size(), 199u);
    for (const Segment& s : curve) {
      EXPECT_EQ(s.x1, x);
      EXPECT_EQ(s.y1, y);
      EXPECT_EQ(s.x2, x);
      EXPECT_EQ(s.y2, y);
    }
  };
}

// Compares the entire last line, so leading blanks, caption and prompt must all match; a caption
// cut one character too early or late shows up.
Check lastLineIs(std::string expected) {
  return [expected](const Recording& run) { EXPECT_EQ(lastLine(run), expected); };
}

// The checks run in the given order, and a failure in one does not keep the next from running:
// EXPECT macros carry on, and an ASSERT leaves just the lambda it stands in.
Check all(std::vector<Check> checks) {
  return [checks](const Recording& run) {
    for (const Check& check : checks) check(run);
  };
}

Check framebufferIs(int32_t width, int32_t height) {
  return [width, height](const Recording& run) {
    EXPECT_EQ(run.picture.width(), width);
    EXPECT_EQ(run.picture.height(), height);
  };
}

// The same console transcript (start-up date aside) and the same pixels as the
// run over the reference directory.
Check sameAs(Program program, std::function<void(const WorkDir&)> reference) {
  // The reference run happens inside the test, in a second directory of its own that must live
  // until runProgram returns. It uses the default screen, so a row with this check must keep that
  // screen too.
  return [program, reference](const Recording& run) {
    const WorkDir dir;
    reference(dir);
    const Recording expected = runProgram(program, dir.path());
    // This has to be an ASSERT: the loop indexes both transcripts with the length of the first,
    // which would read past the end of a shorter reference.
    ASSERT_EQ(run.transcript.size(), expected.transcript.size());
    for (std::size_t i = 0; i < run.transcript.size(); ++i) {
      if (program == Program::kalvane && i == 1) continue;  // the local date and time
      EXPECT_EQ(run.transcript[i], expected.transcript[i]) << "line " << i + 1;
    }
    // Comparing to a bool first keeps gtest from printing pixel values when the pictures differ.
    EXPECT_TRUE(run.picture.pixels() == expected.picture.pixels());
  };
}

// ---------------------------------------------------------------------------
// The table

struct Row {
  // Becomes part of the gtest name, so it must be unique in the whole table and consist of
  // letters, digits and underscores.
  std::string name;   // the test's name
  std::string shows;  // what the row shows
  Program program = Program::kalvane;
  // Fills the working directory. It is called in the test body, so building the table touches no
  // files and each row starts from an empty directory.
  std::function<void(const WorkDir&)> make;
  // Selects which expectation counts: with 1 the test compares fatal and ignores picture, with 0
  // it runs picture and ignores fatal.
  int status = 0;
  std::string fatal;  // status 1: the exact last console line
  Check picture;      // status 0: the key property of the picture
  int32_t screenWidth = 1024;
  int32_t screenHeight = 768;
  bool unlessRoot = false;  // depends on file permissions, which root passes over
};

// Builds a row that must stop with status 1. The picture check stays empty, since the exact last
// console line is what decides such a row.
Row fatalRow(std::string name, std::string shows, Program program, std::function<void(const WorkDir&)> make,
             std::string fatal) {
  Row row;
  row.name = std::move(name);
  row.shows = std::move(shows);
  row.program = program;
  row.make = std::move(make);
  row.status = 1;
  row.fatal = std::move(fatal);
  return row;
}

// Builds a row that must end with status 0. The screen stays at 1024 x 768 unless the caller
// changes the returned row, as the screen rows in sizeRows do.
Row normalRow(std::string name, std::string shows, Program program, std::function<void(const WorkDir&)> make,
              Check picture) {
  Row row;
  row.name = std::move(name);
  row.shows = std::move(shows);
  row.program = program;
  row.make = std::move(make);
  row.status = 0;
  row.picture = std::move(picture);
  return row;
}

// The lambda takes a copy of the contents. That lets the row builders below change one Files
// object again and again: a row keeps what f held when files(f) was called, so every change must
// come before that call.
std::function<void(const WorkDir&)> files(Files f) {
  return [f](const WorkDir& dir) { writeAll(dir, f); };
}

Files kalvaneFiles(std::string_view numbers = kalvaneNumbers) { return {parameterFile(numbers)}; }
Files duveskFiles(std::string_view numbers = duveskNumbers) { return {parameterFile(numbers)}; }

// The line expected when entry i cannot be used. For notFound(2, 2, "b.dat") the text " Data file
// 2/2: b.dat" has 21 characters, so 7 blanks bring the verdict to the print zone starting after
// 28.
std::string notFound(int32_t i, int32_t nseis, std::string_view name) {
  return dataFileLine(i, nseis, name, m::notFound);
}

// Empty files, title lines only, binary garbage and NUL bytes.
std::vector<Row> emptyAndGarbageRows() {
  const Program K = Program::kalvane;
  const Program D = Program::duvesk;
  std::vector<Row> rows;
  Files f = kalvaneFiles();

  // Both traces remain good, so the stop can come from the parameters alone. The same zeros end
  // the programs differently: kalvane accepts nseis 0 and stops at scal, duvesk already refuses
  // nseis 0.
  f.parameters = "";
  rows.push_back(fatalRow("kalvane_empty_parameter_file", "every number reads 0, so scal 0 is refused", K,
                          files(f), std::string(m::fixedScalingRequired)));
  rows.push_back(fatalRow("duvesk_empty_parameter_file", "every number reads 0, so nseis 0 is refused", D,
                          files(f), std::string(m::twoSeismogramsRequired)));
  f.parameters = "Only a title line\n";
  rows.push_back(fatalRow("kalvane_parameter_file_title_only", "words read as 0, missing items as 0", K,
                          files(f), std::string(m::fixedScalingRequired)));
  rows.push_back(fatalRow("duvesk_parameter_file_title_only", "words read as 0", D, files(f),
                          std::string(m::twoSeismogramsRequired)));

  f = kalvaneFiles();
  // Without a format line no count is read, and the run ends with the same message as an announced
  // count of 0 in windowAndFormatRows. The next rows reach that end by other ways: a title without
  // a line end, and comment lines up to the end of the file.
  f.b = "";
  rows.push_back(fatalRow("kalvane_empty_trace_file", "a file ending before its format line", K, files(f),
                          std::string(m::impossibleWindow)));
  Files g = duveskFiles();
  g.b = "";
  rows.push_back(fatalRow("duvesk_empty_trace_file", "a file ending before its format line", D, files(g),
                          std::string(m::impossibleWindow)));
  f.b = "title only, no line end";
  rows.push_back(fatalRow("kalvane_trace_title_only", "the title is the only line", K, files(f),
                          std::string(m::impossibleWindow)));
  g.b = "title\n% comment\n% another comment\n";
  rows.push_back(fatalRow("duvesk_trace_title_and_comments_only", "the file ends among its comment lines", D,
                          files(g), std::string(m::impossibleWindow)));

  // The garbage does contain line ends, so there are lines after the title; they hold no digit,
  // and the count stays without a value.
  f.b = garbage(4096);
  rows.push_back(fatalRow("kalvane_trace_binary_garbage", "no count can be read from garbage", K, files(f),
                          std::string(m::impossibleWindow)));
  // An empty value list makes traceFile write just the title and format line, and the garbage
  // follows as data. The 200 samples need 40 lines of about 61 bytes, some 2500 bytes, so 20000
  // bytes make sure the zeros come from garbage and not from the end of the file.
  f.b = traceFile(200, "(5f10.3)", {}) + garbage(20000);
  rows.push_back(normalRow("kalvane_garbage_data_lines", "fields without a number read 0: a flat trace", K,
                           files(f), trace2OnRows({kalvaneCentre})));
  // The explicit length 10 keeps the two NUL bytes, which a plain literal would drop, and fills
  // the field exactly: 8 characters and 2 NULs. Each sample is then 10, on row 40.
  f.b = traceOfFields(200, std::string("    10.0\0\0", 10), "(5f10.3)");
  rows.push_back(normalRow("kalvane_nul_bytes_behind_numbers",
                           "a number ends at a NUL byte; 10 is full scale", K, files(f),
                           trace2OnRows({kalvaneTop})));
  // Columns 1-10 "       20" and a NUL: the count reads 20, the format field
  // in columns 11-30 is untouched.
  f.b = std::string("test trace\n       20\0(5f10.3)                  0.01\n", 52) +
        traceFile(200, "(5f10.3)", zigzag(200)).substr(52);
  rows.push_back(normalRow("kalvane_nul_byte_in_format_line",
                           "the count ends at the NUL; the field is still read", K, files(f),
                           trace2Segments(19)));

  f = kalvaneFiles();
  // The NUL is appended as a string of length 1, because a literal would end at it. The name runs
  // to the first blank, so it is "a.dat", NUL, "hidden": 12 bytes, the length given in the
  // expected line below.
  f.parameters = std::string(kalvaneNumbers) + "\na.dat" + std::string(1, '\0') + "hidden comment\nb.dat\n";
  rows.push_back(fatalRow("kalvane_nul_byte_in_file_name",
                          "a name holding NUL is not cut to the existing a.dat", K, files(f),
                          notFound(1, 2, std::string("a.dat\0hidden", 12))));
  g = duveskFiles();
  // Here the NUL is the last byte of the second name. Entry 1 is found and the stop comes at entry
  // 2, with the NUL still part of the printed name.
  g.parameters = std::string(duveskNumbers) + "\na.dat\nb.dat" + std::string(1, '\0') + "\n";
  rows.push_back(fatalRow("duvesk_nul_byte_in_file_name",
                          "a name holding NUL is not cut to the existing b.dat", D, files(g),
                          notFound(2, 2, std::string("b.dat\0", 6))));
  return rows;
}

// Lines of several megabytes and the line ends.
std::vector<Row> longLineAndLineEndRows() {
  const Program K = Program::kalvane;
  const Program D = Program::duvesk;
  const std::size_t fiveMb = std::size_t{5} << 20;
  // Taken from the line reader itself, so the expected captions and legends below follow if the
  // limit changes.
  const std::size_t cut = plot::LineReader::defaultMaxLineLength;
  std::vector<Row> rows;

  Files f = kalvaneFiles();
  // The call substr(11, 41) skips "test trace" with its line end and takes the format line with
  // its own. Five fields of 10 columns follow, then 5 MB of digits in columns that (5f10.3) does
  // not use. Five samples of 10 give 4 segments on the top row.
  f.b = std::string(fiveMb, 't') + "\n%" + std::string(fiveMb, 'c') + "\n" +
        traceFile(5, "(5f10.3)", {10, 10, 10, 10, 10}).substr(11, 41) +
        "    10.000    10.000    10.000    10.000    10.000" + std::string(fiveMb, '7') + "\n";
  rows.push_back(normalRow("kalvane_trace_lines_of_5_mb",
                           "5 MB title, comment and data lines; the data fields at the start still read", K,
                           files(f), trace2OnRows({kalvaneTop}, 4)));

  const std::string longCaption(fiveMb, 'c');
  f = kalvaneFiles();
  f.parameters = parameterFile(kalvaneNumbers, longCaption);
  // The cut applies to the line as read from the file. The 7 blanks in front and the prompt behind
  // are added on output and do not count towards it; duvesk puts 4 blanks there.
  rows.push_back(
      normalRow("kalvane_caption_of_5_mb", "a caption line is kept up to the line reader's cut", K, files(f),
                lastLineIs("       " + longCaption.substr(0, cut) + std::string(kalvaneExitPrompt))));
  Files g = duveskFiles();
  g.parameters = parameterFile(duveskNumbers, longCaption);
  rows.push_back(normalRow("duvesk_caption_of_5_mb", "a caption line is kept up to the line reader's cut", D,
                           files(g),
                           lastLineIs("    " + longCaption.substr(0, cut) + std::string(duveskExitPrompt))));

  f = kalvaneFiles();
  // The name ends at the blank after b.dat, far before the cut, so the file is still found. The
  // legend is the whole line: 6 characters for "b.dat " and cut - 6 of the x make up the kept
  // length.
  f.parameters =
      std::string(kalvaneNumbers) + "\na.dat  one\nb.dat " + std::string(fiveMb, 'x') + "\ncaption\n";
  rows.push_back(normalRow("kalvane_entry_line_of_5_mb",
                           "the name of a 5 MB file line is found; its legend is cut", K, files(f),
                           all({ordinaryKalvane(), [cut](const Recording& run) {
                                  const auto& t = run.transcript;
                                  const std::string legend = "b.dat " + std::string(cut - 6, 'x');
                                  EXPECT_NE(std::find(t.begin(), t.end(), legend), t.end());
                                }})));
  g = duveskFiles();
  // The comment follows the seven numbers on the same line. The file lines after it must still be
  // found, so the rest of the long line has to be skipped and not taken for the next line.
  g.parameters = std::string(duveskNumbers) + " " + std::string(fiveMb, 'x') + "\na.dat\nb.dat\n";
  rows.push_back(normalRow("duvesk_first_line_of_5_mb", "the numbers before a 5 MB comment are read", D,
                           files(g), curveSegmentCount(199)));

  // CR LF: the same run as with LF.
  auto crlf = [](std::string text) {
    // Puts a CR before every LF and leaves the other bytes alone.
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  };
  f = kalvaneFiles();
  Files fCrlf{crlf(f.parameters), crlf(f.a), crlf(f.b)};
  // Comparing whole transcripts and pixels is stricter than a key property: a CR left at the end
  // of a name, legend or caption would change a console line and fail the row.
  rows.push_back(normalRow("kalvane_crlf_line_ends", "CR LF files read like LF files", K, files(fCrlf),
                           sameAs(K, files(f))));
  g = duveskFiles();
  Files gCrlf{crlf(g.parameters), crlf(g.a), crlf(g.b)};
  rows.push_back(normalRow("duvesk_crlf_line_ends", "CR LF files read like LF files", D, files(gCrlf),
                           sameAs(D, files(g))));

  // A lone CR is no line end: the whole file is one line.
  f = kalvaneFiles();
  // The seven numbers still read, nseis 2 among them, so the run gets as far as its file list. No
  // further line exists, entry 1 has an empty name, and the stop names 1/2.
  f.parameters = std::string(kalvaneNumbers) + "\ra.dat\rb.dat\r";
  rows.push_back(fatalRow("kalvane_lone_cr_parameter_file", "one line: the file list is empty lines", K,
                          files(f), notFound(1, 2, "")));
  g = duveskFiles();
  g.parameters = std::string(duveskNumbers) + "\ra.dat\rb.dat\r";
  rows.push_back(fatalRow("duvesk_lone_cr_parameter_file", "one line: the file list is empty lines", D,
                          files(g), notFound(1, 2, "")));
  f = kalvaneFiles();
  std::string lone = goodTrace();
  // The title swallows the whole file, which makes this the same situation as
  // kalvane_trace_title_only above.
  std::replace(lone.begin(), lone.end(), '\n', '\r');
  f.b = lone;
  rows.push_back(fatalRow("kalvane_lone_cr_trace_file", "one line: the file ends before its format line", K,
                          files(f), std::string(m::impossibleWindow)));
  return rows;
}

// Numbers that do not fit: every integer field of both readers.
std::vector<Row> integerFieldRows() {
  // One changed field of the numbers line. As in Row, status decides whether fatal or picture is
  // used; fieldName and valueName go into the test's name.
  struct Case {
    Program program;
    int field;  // 0 i1, 1 nseis, 4 n1, 5 n2
    const char* fieldName;
    const char* value;
    const char* valueName;
    int status;
    std::string fatal;  // status 1
    Check picture;      // status 0
    const char* shows;
  };
  const Program K = Program::kalvane;
  const Program D = Program::duvesk;
  const std::string window(m::impossibleWindow);
  const std::string two(m::twoSeismogramsRequired);
  // A wide pen covers the whole screen in the colour of the last trace.
  const Check screenCovered = [](const Recording& run) {
    // At 1024 x 768 this asks for more than 707788 of the 786432 pixels. Palette entry 12 is the
    // colour of trace 2, which is drawn last and so covers trace 1.
    EXPECT_GT(countPixels(run.picture, plot::palette[12]), run.picture.pixels().size() * 9 / 10);
  };
  // With no entry to read, the first file line is taken as the caption, legend text included, and
  // printed in front of the prompt.
  const Check noTrace =
      all({trace2Segments(0), lastLineIs("       a.dat  trace one" + std::string(kalvaneExitPrompt))});
  const Check ordinary = ordinaryKalvane();
  const Check curve = curveSegmentCount(199);
  // A huge nseis uses up all remaining lines as entries, so no line is left for the caption and
  // the prompt follows the 4 blanks directly.
  const Check emptyCaption = lastLineIs("    " + std::string(duveskExitPrompt));
  // Two programs, four fields and five values make 40 rows. 1e400 exceeds a double, 99999999999
  // and -2147483649 exceed 32 bits; all end at the nearest integer limit, as the printed
  // 2147483647 shows. In duvesk the text nan fills three places: "nan 2 25 16 0 0 1" reads 0 0 0 2
  // 25 16, so n1 becomes 25 and n2 16, an impossible window. nseis is 0 there too, but the window
  // message is the one expected.
  const std::vector<Case> cases = {
      {K, 0, "i1", "1e400", "inf", 0, "", screenCovered, "i1 saturates: lw 214748364 draws, clipped"},
      {K, 0, "i1", "-1e400", "minus_inf", 0, "", ordinary, "i1 saturates low: lw 1"},
      {K, 0, "i1", "nan", "nan", 0, "", ordinary, "nan is no number: 0"},
      {K, 0, "i1", "99999999999", "eleven_digits", 0, "", screenCovered, "saturates like inf"},
      {K, 0, "i1", "-2147483649", "below_int_min", 0, "", ordinary, "saturates at the lowest integer"},
      {K, 1, "nseis", "1e400", "inf", 1, notFound(3, 2147483647, "a"), nullptr,
       "entry 3 is the caption line"},
      {K, 1, "nseis", "-1e400", "minus_inf", 0, "", noTrace, "no entry: the first file line is the caption"},
      {K, 1, "nseis", "nan", "nan", 0, "", noTrace, "nseis 0: no entry"},
      {K, 1, "nseis", "99999999999", "eleven_digits", 1, notFound(3, 2147483647, "a"), nullptr, "like inf"},
      {K, 1, "nseis", "-2147483649", "below_int_min", 0, "", noTrace, "no entry"},
      {K, 4, "n1", "1e400", "inf", 1, window, nullptr, "n1 beyond n2 = 1000000"},
      {K, 4, "n1", "-1e400", "minus_inf", 1, window, nullptr, "a negative n1 is refused"},
      {K, 4, "n1", "nan", "nan", 0, "", ordinary, "n1 0 stands for 1"},
      {K, 4, "n1", "99999999999", "eleven_digits", 1, window, nullptr, "n1 beyond n2"},
      {K, 4, "n1", "-2147483649", "below_int_min", 1, window, nullptr, "a negative n1 is refused"},
      {K, 5, "n2", "1e400", "inf", 0, "", ordinary, "n2 saturates; the files lower it to 200"},
      {K, 5, "n2", "-1e400", "minus_inf", 1, window, nullptr, "n2 below n1"},
      {K, 5, "n2", "nan", "nan", 0, "", ordinary, "n2 0 stands for 1000000"},
      {K, 5, "n2", "99999999999", "eleven_digits", 0, "", ordinary, "n2 saturates"},
      {K, 5, "n2", "-2147483649", "below_int_min", 1, window, nullptr, "n2 below n1"},
      // duvesk reads the line number by number: a text that is no number drops
      // one character only, so "nan" shifts the numbers after it.
      {D, 0, "i1", "1e400", "inf", 0, "", curve, "i1 saturates; mode 7 plots as read"},
      {D, 0, "i1", "-1e400", "minus_inf", 0, "", curve, "i1 saturates low"},
      {D, 0, "i1", "nan", "nan", 1, window, nullptr, "the shift makes n1 25, n2 16"},
      {D, 0, "i1", "99999999999", "eleven_digits", 0, "", curve, "saturates"},
      {D, 0, "i1", "-2147483649", "below_int_min", 0, "", curve, "saturates"},
      {D, 1, "nseis", "1e400", "inf", 0, "", all({curve, emptyCaption}),
       "the list is passed over to the end"},
      {D, 1, "nseis", "-1e400", "minus_inf", 1, two, nullptr, "nseis below 2"},
      {D, 1, "nseis", "nan", "nan", 1, window, nullptr, "the shift makes n1 25, n2 16"},
      {D, 1, "nseis", "99999999999", "eleven_digits", 0, "", all({curve, emptyCaption}), "like inf"},
      {D, 1, "nseis", "-2147483649", "below_int_min", 1, two, nullptr, "nseis below 2"},
      {D, 4, "n1", "1e400", "inf", 1, window, nullptr, "n1 beyond n2 = 600000"},
      {D, 4, "n1", "-1e400", "minus_inf", 1, window, nullptr, "a negative n1 is refused"},
      {D, 4, "n1", "nan", "nan", 0, "", curve, "the shift leaves six numbers: n2 0, scal 0"},
      {D, 4, "n1", "99999999999", "eleven_digits", 1, window, nullptr, "n1 beyond n2"},
      {D, 4, "n1", "-2147483649", "below_int_min", 1, window, nullptr, "a negative n1 is refused"},
      {D, 5, "n2", "1e400", "inf", 0, "", curve, "n2 saturates; the files lower it to 200"},
      {D, 5, "n2", "-1e400", "minus_inf", 1, window, nullptr, "n2 below n1"},
      {D, 5, "n2", "nan", "nan", 0, "", curve, "the shift leaves six numbers: n2 0, scal 0"},
      {D, 5, "n2", "99999999999", "eleven_digits", 0, "", curve, "n2 saturates"},
      {D, 5, "n2", "-2147483649", "below_int_min", 1, window, nullptr, "n2 below n1"},
  };
  std::vector<Row> rows;
  for (const Case& c : cases) {
    // The base line must belong to the same program, since the two differ in scal: kalvane would
    // refuse duvesk's line only for a scal of 0, but its pictures are worked out for -10.
    const std::string numbers = withField(c.program == K ? kalvaneNumbers : duveskNumbers, c.field, c.value);
    const std::string name = std::string(nameOf(c.program)) + "_" + c.fieldName + "_" + c.valueName;
    Files f{parameterFile(numbers)};
    rows.push_back(c.status == 1 ? fatalRow(name, c.shows, c.program, files(f), c.fatal)
                                 : normalRow(name, c.shows, c.program, files(f), c.picture));
  }
  return rows;
}

// Sample windows at and beyond the buffer, announced counts, format fields.
std::vector<Row> windowAndFormatRows() {
  const Program K = Program::kalvane;
  const Program D = Program::duvesk;
  const std::string window(m::impossibleWindow);
  std::vector<Row> rows;

  rows.push_back(fatalRow("kalvane_n1_negative", "a negative n1 ends the run like n2 <= n1", K,
                          files(kalvaneFiles("0 2 25 16 -5 0 -10")), window));
  rows.push_back(fatalRow("duvesk_n1_negative", "a negative n1 ends the run like n2 <= n1", D,
                          files(duveskFiles("0 2 25 16 -5 0 1")), window));
  rows.push_back(normalRow("kalvane_n1_zero", "n1 0 stands for 1", K,
                           files(kalvaneFiles("0 2 25 16 0 200 -10")), ordinaryKalvane()));

  // Files that announce the whole buffer but hold 200 samples: the rest reads 0.
  Files f = kalvaneFiles("0 2 25 16 999999 0 -10");
  // The count is announced as 1000000 while 200 values are written. Both files need it, because
  // the smaller count lowers n2: with b.dat left at 200 the window from 999999 would be
  // impossible.
  f.a = traceFile(1000000, "(5f10.3)", zigzag(200));
  f.b = f.a;
  // Samples 999999 and 1000000 are the last two of the buffer and give one segment. Neither is in
  // the file, so both are 0 and lie on the centre row.
  rows.push_back(normalRow("kalvane_n1_at_buffer_end", "n1 999999, n2 1000000: one segment of zeros", K,
                           files(f), trace2OnRows({kalvaneCentre}, 1)));
  rows.push_back(fatalRow("kalvane_n1_is_buffer_size", "n1 1000000 leaves no window", K,
                          files(kalvaneFiles("0 2 25 16 1000000 0 -10")), window));
  // Here n2 and the count both exceed the buffer. Cut to 1000000, the window from 999990 holds 11
  // samples and thus 10 segments; more would mean reading past the buffer's end.
  f.parameters = parameterFile("0 2 25 16 999990 2000000 -10");
  f.a = traceFile(5000000, "(5f10.3)", zigzag(200));
  f.b = f.a;
  rows.push_back(normalRow("kalvane_n2_beyond_buffer", "n2 and the count beyond the buffer stop at 1000000",
                           K, files(f), trace2OnRows({kalvaneCentre}, 10)));
  // duvesk's buffer ends at 600000, so its rows repeat the kalvane ones with that limit: 599999
  // leaves one segment, 600000 none, and 599990 leaves ten.
  Files g = duveskFiles("0 2 25 16 599999 0 1");
  g.a = traceFile(600000, "(5f10.3)", zigzag(200));
  g.b = g.a;
  rows.push_back(normalRow("duvesk_n1_at_buffer_end", "n1 599999, n2 600000: one segment", D, files(g),
                           curveSegmentCount(1)));
  rows.push_back(fatalRow("duvesk_n1_is_buffer_size", "n1 600000 leaves no window", D,
                          files(duveskFiles("0 2 25 16 600000 0 1")), window));
  g.parameters = parameterFile("0 2 25 16 599990 900000 1");
  g.a = traceFile(5000000, "(5f10.3)", zigzag(200));
  g.b = g.a;
  rows.push_back(normalRow("duvesk_n2_beyond_buffer", "n2 and the count beyond the buffer stop at 600000", D,
                           files(g), curveSegmentCount(10)));

  f = kalvaneFiles();
  // The 200 values are really there; the announced count alone decides, and 0 leaves no sample for
  // the window.
  f.b = traceFile(0, "(5f10.3)", zigzag(200));
  rows.push_back(fatalRow("kalvane_count_zero", "an announced count of 0", K, files(f), window));
  f.b = traceFile(-5, "(5f10.3)", zigzag(200));
  rows.push_back(fatalRow("kalvane_count_negative", "a negative announced count", K, files(f), window));
  g = duveskFiles();
  g.a = traceFile(-2147483647, "(5f10.3)", zigzag(200));
  rows.push_back(fatalRow("duvesk_count_negative", "the lowest announced count", D, files(g), window));
  f = kalvaneFiles("0 2 25 16 999995 0 -10");
  f.a = traceFile(2147483647, "(5f10.3)", zigzag(200));
  f.b = f.a;
  // The window runs from 999995 to 1000000, six samples and five segments, even though the count
  // is the largest 32-bit integer.
  rows.push_back(normalRow("kalvane_count_beyond_buffer",
                           "a count of 2147483647 is read up to the buffer's end", K, files(f),
                           trace2OnRows({kalvaneCentre}, 5)));

  // Format fields. Trace 2 holds +10 (full scale, row 40) in its first field
  // and -10 (row 648) in the others.
  const std::vector<double> plusThenMinus = [] {
    std::vector<double> v;
    // The index modulo 5 matches the default of five fields a line, so every line starts with +10.
    // A format that takes only a line's first number then yields +10 and, once the lines run out,
    // 0; a point on row 648 would show that a later field was read.
    for (int i = 0; i < 200; ++i) v.push_back(i % 5 == 0 ? 10 : -10);
    return v;
  }();
  f = kalvaneFiles();
  // With one number a line the 40 lines give 40 samples of +10, and the other 160 read 0. That is
  // why the top and centre rows are allowed and the bottom row is not.
  f.b = traceFile(200, "(5f999999999.1)", plusThenMinus);
  rows.push_back(normalRow("kalvane_field_width_999999999",
                           "one field takes the whole line: its first number", K, files(f),
                           trace2OnRows({kalvaneTop, kalvaneCentre})));
  // The text has 18 characters and so fits the 20 columns of the format field without its closing
  // bracket. The expected picture is the same as for the width before it.
  f.b = traceFile(200, "(5f999999999999999", plusThenMinus);
  rows.push_back(normalRow("kalvane_field_width_saturates", "a width of 1e15 saturates: one field per line",
                           K, files(f), trace2OnRows({kalvaneTop, kalvaneCentre})));
  // One value a line, the first field (+10); the 40 lines end before sample
  // 200, so the rest reads 0. -10 never shows.
  f.b = traceFile(200, "(0f10.3)", plusThenMinus, 5);
  rows.push_back(normalRow("kalvane_repeat_count_zero", "a count of 0 is one value per line: the first field",
                           K, files(f), trace2OnRows({kalvaneTop, kalvaneCentre})));
  f.b = traceFile(200, "(5f0.0)", plusThenMinus);
  rows.push_back(normalRow("kalvane_field_width_zero", "a width of 0: every sample 0", K, files(f),
                           trace2OnRows({kalvaneCentre})));
  f.b = traceFile(200, "(5f-3.1)", plusThenMinus);
  rows.push_back(normalRow("kalvane_field_width_negative", "a negative width: every sample 0", K, files(f),
                           trace2OnRows({kalvaneCentre})));
  // Lines of 99 fields: read as 99 a line, every sample comes from the file;
  // read as more, fields past a line's end would read 0 (the centre row).
  f.b = traceFile(200, "(99999f10.3)", plusThenMinus, 99);
  // Leaving the centre row out of the list is the point of this row: a single sample read as 0
  // would fail it.
  rows.push_back(normalRow("kalvane_repeat_count_five_digits", "only the last two digits count: 99 a line", K,
                           files(f), trace2OnRows({kalvaneTop, kalvaneBottom})));
  // Two fields of 999999 characters, each holding 10 at its right end: the
  // lines are 1999998 characters long, longer than the reader's 1 MiB cut.
  // Every field is read from the characters that are there, so all four
  // samples are 10 (full scale, row 40).
  f = kalvaneFiles();
  f.b = "wide fields\n         4(2f999999.0)                0.01\n";
  for (int line = 0; line < 2; ++line) {
    // 999997 blanks and "10" fill one field of 999999 characters. The second field starts after
    // that and its digits end at 1999998, well past 1048576, so a line cut there would make every
    // second sample 0.
    f.b += std::string(999997, ' ') + "10" + std::string(999997, ' ') + "10\n";
  }
  rows.push_back(normalRow("kalvane_field_beyond_1_mib_of_its_line",
                           "a field past the first MiB of a line is read", K, files(f),
                           all({trace2OnRows({kalvaneTop}, 3)})));
  return rows;
}

// Files that are no files, cannot be read, or have strange names.
std::vector<Row> fileRows() {
  const Program K = Program::kalvane;
  const Program D = Program::duvesk;
  std::vector<Row> rows;
  const Files base = kalvaneFiles();

  rows.push_back(fatalRow(
      "kalvane_trace_file_is_a_directory", "a directory does not count as a file", K,
      [base](const WorkDir& dir) {
        writeAll(dir, base);
        // The plain file has to go first, as a directory cannot be created under a name that is
        // taken. The same order holds for the links and the pipe below.
        fs::remove(dir / "b.dat");
        fs::create_directory(dir / "b.dat");
      },
      notFound(2, 2, "b.dat")));
  rows.push_back(fatalRow(
      "duvesk_parameter_file_is_a_directory", "a directory does not count as a file", D,
      [](const WorkDir& dir) { fs::create_directory(dir / "quorvel.par"); },
      std::string(m::duveskNoParameterFile)));
  rows.push_back(fatalRow(
      "kalvane_dangling_link", "a link to nothing does not exist", K,
      [base](const WorkDir& dir) {
        writeAll(dir, base);
        fs::remove(dir / "b.dat");
        // Nothing creates gone.dat, so the link itself exists but its target does not. The program
        // is expected to judge the target.
        fs::create_symlink(dir / "gone.dat", dir / "b.dat");
      },
      notFound(2, 2, "b.dat")));
  // Neither would ever deliver the end of the file (a pipe blocks at open, the
  // zero device has no line end): only regular files count.
  rows.push_back(fatalRow(
      "kalvane_trace_file_is_a_named_pipe", "a named pipe does not count as a file", K,
      [base](const WorkDir& dir) {
        writeAll(dir, base);
        fs::remove(dir / "b.dat");
        // If the pipe could not be made, b.dat would not exist and the expected "not found" line
        // would appear for the wrong reason. The ASSERT turns that into a failure.
        ASSERT_EQ(::mkfifo((dir / "b.dat").c_str(), 0600), 0);
      },
      notFound(2, 2, "b.dat")));
  rows.push_back(fatalRow(
      "duvesk_trace_file_links_to_dev_zero", "a device does not count as a file", D,
      [base](const WorkDir& dir) {
        writeAll(dir, base);
        fs::remove(dir / "a.dat");
        fs::create_symlink("/dev/zero", dir / "a.dat");
      },
      notFound(1, 2, "a.dat")));
  Row unreadable = fatalRow(
      "kalvane_trace_without_read_permission", "a file that exists but cannot be opened", K,
      [base](const WorkDir& dir) {
        writeAll(dir, base);
        // Taking the permissions away must follow the writing. The file can still be deleted
        // afterwards, because that depends on the directory's permissions.
        fs::permissions(dir / "b.dat", fs::perms::none);
      },
      std::string(m::cannotReadFile) + "b.dat");
  // Root may open the file regardless, and the expected stop would not come, so the test body
  // skips the row for that user.
  unreadable.unlessRoot = true;
  rows.push_back(unreadable);
  // /proc/self/mem is a regular file that opens but fails to read at offset 0,
  // for every user, root included.
  rows.push_back(fatalRow(
      "kalvane_trace_read_error", "a file that opens but cannot be read", K,
      [base](const WorkDir& dir) {
        writeAll(dir, base);
        fs::remove(dir / "b.dat");
        // The link leads to a regular file, so the run gets past the check that gives "not found"
        // and stops at the reading itself. The message names the entry b.dat, not the link's
        // target.
        fs::create_symlink("/proc/self/mem", dir / "b.dat");
      },
      std::string(m::cannotReadFile) + "b.dat"));
  rows.push_back(fatalRow(
      "duvesk_trace_read_error", "a file that opens but cannot be read", D,
      [base](const WorkDir& dir) {
        writeAll(dir, base);
        fs::remove(dir / "a.dat");
        fs::create_symlink("/proc/self/mem", dir / "a.dat");
      },
      std::string(m::cannotReadFile) + "a.dat"));
  // No trace files are written, as the run must stop before it reaches the file list.
  rows.push_back(fatalRow(
      "kalvane_parameter_file_read_error", "quorvel.par opens but cannot be read", K,
      [](const WorkDir& dir) { fs::create_symlink("/proc/self/mem", dir / "quorvel.par"); },
      std::string(m::cannotReadFile) + "quorvel.par"));
  rows.push_back(fatalRow(
      "duvesk_parameter_file_read_error", "quorvel.par opens but cannot be read", D,
      [](const WorkDir& dir) { fs::create_symlink("/proc/self/mem", dir / "quorvel.par"); },
      std::string(m::cannotReadFile) + "quorvel.par"));

  rows.push_back(fatalRow(
      "kalvane_file_name_with_blank", "the name ends at the blank, even if the whole one exists", K,
      [](const WorkDir& dir) {
        // One file line is enough for nseis 2, since the run stops at entry 1. The file "my
        // file.dat" is there so that taking the whole line as the name would succeed and fail this
        // row.
        writeFile(dir / "quorvel.par", std::string(kalvaneNumbers) + "\nmy file.dat\n");
        writeFile(dir / "my file.dat", goodTrace());
      },
      notFound(1, 2, "my")));
  // Two file lines, the first with a comment unless it begins with a blank
  // (duvesk then takes the whole line as the name).
  auto namedFiles = [](std::string numbers, std::string first, std::string second) {
    return [numbers, first, second](const WorkDir& dir) {
      // The call front() needs a first name that is not empty. For a name with a leading blank the
      // comment is left out, because duvesk would make it part of the name and look for a file
      // that was never written.
      const std::string comment = first.front() == ' ' ? "" : "  comment";
      writeFile(dir / "quorvel.par", numbers + "\n" + first + comment + "\n" + second + "\ncaption\n");
      writeFile(dir / first, goodTrace());
      writeFile(dir / second, goodTrace());
    };
  };
  // The second name mixes a two-byte UTF-8 letter with a lone byte that is not valid UTF-8, so it
  // is found only if the bytes pass through unchanged.
  rows.push_back(normalRow(
      "kalvane_file_names_with_tab_and_non_ascii", "a tab and any bytes are part of a name", K,
      namedFiles(std::string(kalvaneNumbers), "tab\tname.dat", "\xc3\xa9t\xe9.dat"), ordinaryKalvane()));
  rows.push_back(normalRow(
      "duvesk_file_names_with_tab_and_non_ascii", "a tab and any bytes are part of a name", D,
      namedFiles(std::string(duveskNumbers), "tab\tname.dat", "\xc3\xa9t\xe9.dat"), curveSegmentCount(199)));
  rows.push_back(normalRow("duvesk_file_name_with_leading_blank", "duvesk keeps a leading blank in the name",
                           D, namedFiles(std::string(duveskNumbers), " lead.dat", "b.dat"),
                           curveSegmentCount(199)));
  return rows;
}

// nseis, captions, samples that are not finite, plot sizes and screens.
std::vector<Row> sizeRows() {
  const Program K = Program::kalvane;
  const Program D = Program::duvesk;
  const std::string two(m::twoSeismogramsRequired);
  std::vector<Row> rows;

  auto listing = [](std::string numbers, int lines, std::string caption) {
    std::string list;
    // The entries alternate, starting with a.dat, so entry 2 is b.dat whatever the number of
    // lines. That number is separate from nseis in the numbers text, which lets a list be shorter
    // or longer than announced.
    for (int i = 0; i < lines; ++i) list += i % 2 == 0 ? "a.dat\n" : "b.dat\n";
    Files f{numbers + "\n" + list + caption + "\n"};
    return files(f);
  };
  const std::string kPrompt(kalvaneExitPrompt);
  const std::string dPrompt(duveskExitPrompt);
  rows.push_back(normalRow("kalvane_nseis_minus_1", "no entry: the first file line is the caption", K,
                           listing("0 -1 25 16 0 0 -10", 2, "cap"),
                           all({trace2Segments(0), lastLineIs("       a.dat" + kPrompt)})));
  rows.push_back(normalRow("kalvane_nseis_0", "no entry", K, listing("0 0 25 16 0 0 -10", 2, "cap"),
                           all({trace2Segments(0), lastLineIs("       a.dat" + kPrompt)})));
  // The thirteenth entry is an a.dat line. If it were not consumed, it would be printed as the
  // caption in place of "cap", so the last line shows that it was passed over.
  rows.push_back(
      normalRow("kalvane_nseis_13", "twelve traces; the thirteenth line is passed over", K,
                listing("0 13 25 16 0 0 -10", 13, "cap"),
                all({trace2Segments(199), lastLineIs("       cap" + kPrompt), [](const Recording& run) {
                       // trace 12's colour, palette index 2
                       EXPECT_EQ(segmentsInColour(run.ops, 2).size(), 199u);
                     }})));
  // Twelve entries are plotted, and the line "cap" is consumed as one more entry. The passing over
  // must stop at the end of the file, or it would go on for some two thousand million steps.
  rows.push_back(normalRow("kalvane_nseis_int_max", "the rest of the file is passed over: no caption", K,
                           listing("0 2147483647 25 16 0 0 -10", 12, "cap"),
                           lastLineIs("       " + kPrompt)));
  rows.push_back(
      fatalRow("duvesk_nseis_minus_1", "nseis below 2", D, listing("0 -1 25 16 0 0 1", 2, "cap"), two));
  rows.push_back(fatalRow("duvesk_nseis_0", "nseis below 2", D, listing("0 0 25 16 0 0 1", 2, "cap"), two));
  rows.push_back(normalRow("duvesk_nseis_13", "two traces; eleven lines passed over", D,
                           listing("0 13 25 16 0 0 1", 13, "cap"),
                           all({curveSegmentCount(199), lastLineIs("    cap" + dPrompt)})));
  rows.push_back(normalRow("duvesk_nseis_int_max", "the rest of the file is passed over", D,
                           listing("0 2147483647 25 16 0 0 1", 12, "cap"), lastLineIs("    " + dPrompt)));

  // Far below the line reader's cut, so unlike the captions of 5 MB this one must appear in full.
  const std::string caption(100000, 'k');
  rows.push_back(normalRow("kalvane_caption_100000_characters", "a long caption is printed whole", K,
                           files({parameterFile(kalvaneNumbers, caption)}),
                           lastLineIs("       " + caption + kPrompt)));
  rows.push_back(normalRow("duvesk_caption_100000_characters", "a long caption is printed whole", D,
                           files({parameterFile(duveskNumbers, caption)}),
                           lastLineIs("    " + caption + dPrompt)));

  // Samples that are not finite: "nan" and "inf" are no numbers (they read 0);
  // 1e400 reads as infinity.
  Files f = kalvaneFiles();
  f.b = traceOfFields(200, "     1e400");
  rows.push_back(normalRow("kalvane_infinite_samples", "mode 0: +inf is clipped to the top edge", K, files(f),
                           trace2OnRows({kalvaneTop})));
  // The text holds two fields, so five copies make a line of ten, of which (5f10.3) takes the
  // first five: +, -, +, -, +. Forty lines still supply 200 samples, and both edges are reached.
  f.b = traceOfFields(200, "     1e400    -1e400");
  rows.push_back(normalRow("kalvane_infinite_samples_both_signs", "mode 0: +-inf on the top and bottom edges",
                           K, files(f), trace2OnRows({kalvaneTop, kalvaneBottom})));
  // The trace file still holds the infinities of both signs from the row before; just the mode
  // changes.
  f.parameters = parameterFile("1 2 25 16 0 0 -10");
  rows.push_back(normalRow("kalvane_infinite_samples_mode_1",
                           "mode 1: inf - inf is NaN, drawn on the centre line", K, files(f),
                           trace2OnRows({kalvaneCentre})));
  f.b = traceOfFields(200, "       nan       inf");
  rows.push_back(normalRow("kalvane_nan_and_inf_texts", "nan and inf are no numbers: 0", K, files(f),
                           trace2OnRows({kalvaneCentre})));
  Files g = duveskFiles();
  // Both traces are infinite because duvesk plots one against the other. With scal 1 the full
  // scale comes from the samples and is infinite too, which brings every point to the centre (520,
  // 360).
  g.a = traceOfFields(200, "     1e400");
  g.b = g.a;
  rows.push_back(normalRow("duvesk_infinite_samples",
                           "full scale inf: pixel factor 0, every point at the centre", D, files(g),
                           curveAt(520, 360)));
  g.parameters = parameterFile("1 2 25 16 0 0 1");
  rows.push_back(normalRow("duvesk_infinite_samples_mode_1", "mode 1: NaN samples at the centre", D, files(g),
                           curveAt(520, 360)));
  // A negative scal fixes the full scale at 2, so the pixel factor is no longer 0. Both
  // coordinates are then clipped to the box: x to the right edge 1020, y to the top edge 40.
  g.parameters = parameterFile("0 2 25 16 0 0 -2");
  rows.push_back(normalRow("duvesk_infinite_samples_fixed_scale",
                           "fixed scale: +inf in the upper right corner", D, files(g), curveAt(1020, 40)));

  // Plot sizes. A box a billion pixels wide is clipped to the framebuffer.
  for (const auto& [label, numbers] : std::vector<std::pair<std::string, std::string>>{
           {"1e9_cm", "0 2 1e9 1e9 0 0 "}, {"zero", "0 2 0 0 0 0 "}, {"negative", "0 2 -25 -16 0 0 "}}) {
    // The shared text ends in a blank, and each program's own scal is appended to it. The check
    // counts segments, which depend on the samples and not on the size of the box, so it holds for
    // an empty or reversed box as well.
    rows.push_back(normalRow("kalvane_plot_size_" + label, "the run ends normally", K,
                             files(kalvaneFiles(numbers + "-10")), trace2Segments(199)));
    rows.push_back(normalRow("duvesk_plot_size_" + label, "the run ends normally", D,
                             files(duveskFiles(numbers + "1")), curveSegmentCount(199)));
  }

  // Screens.
  for (const auto& [width, height] :
       std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {16, 16}, {4000, 3000}}) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    Row k =
        normalRow("kalvane_screen_" + size, "the picture is drawn into a framebuffer of the screen's size", K,
                  files(kalvaneFiles()), all({trace2Segments(199), framebufferIs(width, height)}));
    // The row builders know nothing of screens, so the size is set on the finished row before it
    // is copied into the table.
    k.screenWidth = width;
    k.screenHeight = height;
    rows.push_back(k);
    Row d = normalRow("duvesk_screen_" + size, "the picture is drawn into a framebuffer of the screen's size",
                      D, files(duveskFiles()), all({curveSegmentCount(199), framebufferIs(width, height)}));
    d.screenWidth = width;
    d.screenHeight = height;
    rows.push_back(d);
  }
  return rows;
}

std::vector<Row> allRows() {
  std::vector<Row> rows;
  // The builders share one signature, which lets the list hold them as function pointers. A new
  // group runs only once it is added here.
  for (auto part : {emptyAndGarbageRows, longLineAndLineEndRows, integerFieldRows, windowAndFormatRows,
                    fileRows, sizeRows}) {
    for (Row& row : part()) rows.push_back(std::move(row));
  }
  return rows;
}

// gtest shows a failing row by its name.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class HostileInput : public testing::TestWithParam<Row> {};

// The order is fixed: skip if the row cannot apply, fill the directory, run the program, then
// check. The directory must outlive the run and is removed when the test ends.
TEST_P(HostileInput, EndsAsDecided) {
  const Row& row = GetParam();
  if (row.unlessRoot && ::geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
  SCOPED_TRACE(row.shows);
  const WorkDir dir;
  row.make(dir);
  const Recording run = runProgram(row.program, dir.path(), row.screenWidth, row.screenHeight);
  // A wrong status ends the test here, because everything below depends on which kind of end was
  // expected. The console line is shortened to 300 characters, as some rows print lines of a
  // megabyte.
  ASSERT_EQ(run.status, row.status) << "last console line: " << lastLine(run).substr(0, 300);
  if (row.status == 1) {
    EXPECT_EQ(lastLine(run), row.fatal);
    // The log of a fatal stop ends with "stop" and that of a normal run with "close". The size
    // test comes first, since size() - 5 would wrap around on a shorter log and compare would
    // throw.
    EXPECT_TRUE(run.ops.size() >= 5 && run.ops.compare(run.ops.size() - 5, 5, "stop\n") == 0);
  } else {
    const std::string prompt(row.program == Program::kalvane ? kalvaneExitPrompt : duveskExitPrompt);
    const std::string last = lastLine(run);
    EXPECT_TRUE(last.size() >= prompt.size() &&
                last.compare(last.size() - prompt.size(), prompt.size(), prompt) == 0)
        << last.substr(0, 300);
    EXPECT_TRUE(run.ops.size() >= 6 && run.ops.compare(run.ops.size() - 6, 6, "close\n") == 0);
    // Calling an empty std::function throws, so a row without a picture check is tested by its
    // prompt and log alone.
    if (row.picture) row.picture(run);
  }
}

// The table is built when gtest registers the tests, before the first one runs. The lambda gives
// each test its row's name in place of a number, which allows picking a single row with a filter.
INSTANTIATE_TEST_SUITE_P(Table, HostileInput, testing::ValuesIn(allRows()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
}  // namespace hardening
