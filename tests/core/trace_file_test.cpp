// Trace data files: the field layout, the reader and its fatal stops.
#include "core/trace_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/convert.h"
#include "core/scaling.h"
#include "display/display.h"
#include "tests/support/same_scaling.h"

namespace plot {
namespace {

namespace fs = std::filesystem;

// Not zero, so that a sample the reader cleared can be told from one it never reached.
constexpr double untouched = 99;  // what the buffer holds before a read

// A format line: the count right-aligned in columns 1-10, the format field in
// 11-30, the interval right-aligned in 31-40, then anything after column 40.
std::string formatLine(const std::string& count, const std::string& field,
                       const std::string& interval = "0.01", const std::string& after = "") {
  // Text longer than n is not cut but pushes everything behind it to the right. The min keeps the
  // unsigned subtraction from wrapping around in that case.
  auto right = [](const std::string& s, std::size_t n) {
    return std::string(n - std::min(n, s.size()), ' ') + s;
  };
  std::string f = field;
  // resize pads a short field with blanks and cuts a long one, so the interval starts in column 31
  // unless the count is overlong.
  f.resize(20, ' ');
  return right(count, 10) + f + right(interval, 10) + after + "\n";
}

// A format field as the format line holds it: padded to 20 columns.
std::string padded(std::string field) {
  field.resize(20, ' ');
  return field;
}

// A data line of fields right-aligned in width columns.
std::string dataLine(std::size_t width, const std::vector<std::string>& fields) {
  std::string line;
  // A field wider than the column is added whole and would shift the fields behind it, so the
  // tests pass texts that fit.
  for (const std::string& f : fields) line += std::string(width - std::min(width, f.size()), ' ') + f;
  return line + "\n";
}

DisplayOptions headlessWith(std::ostream& transcript) {
  DisplayOptions options;
  options.headless = true;
  // The options hold only the address, so the stream must outlive the display made from them.
  options.transcript = &transcript;
  return options;
}

// A working directory, a headless display with its console transcript and a
// two-column buffer of 1000 samples per column filled with `untouched`.
struct TraceReading {
  // The order of the members matters: transcript has to exist before display takes its address,
  // and it is destroyed after it.
  fs::path dir;
  std::ostringstream transcript;
  Display display{headlessWith(transcript)};
  TraceBuffer buffer = makeTraceBuffer(1000, 2);
  // Starts at the capacity of a column and is carried from read to read, since readTraceFile
  // lowers it.
  int32_t sampleLimit = 1000;

  TraceReading() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name make the folder, so two tests never write into the same one. Rows of one
    // table do share it.
    dir = fs::path(::testing::TempDir()) / "core-trace-file" /
          (std::string(info->test_suite_name()) + "." + info->name());
    fs::create_directories(dir);
    // The fill covers index 0 of each column as well, so a write in front of the first sample
    // shows up too.
    std::fill(buffer.values.begin(), buffer.values.end(), untouched);
  }

  void write(const std::string& name, const std::string& bytes) {
    // Binary mode keeps CR LF exactly as given, and trunc replaces the file of the row before.
    std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << bytes;
  }

  // n2 is a reference because the reader lowers it to what the file holds. The default kind
  // measures the sum, which many tests compare with the stored samples.
  TraceHeader read(const std::string& name, int32_t n1, int32_t& n2, int32_t column = 1,
                   ValueMeasure::Kind measure = ValueMeasure::Kind::sumAndRange) {
    return readTraceFile(display, dir, name, columnOf(buffer, column), n1, n2, sampleLimit, measure);
  }

  // Positions from .. to of a column.
  std::vector<double> samples(int32_t from, int32_t to, int32_t column = 1) {
    const TraceColumn c = columnOf(buffer, column);
    // Both ends belong to the range, hence the + 1: from 1 to 3 copies three samples, and from 0
    // includes the unused slot in front.
    return {c.samples + from, c.samples + to + 1};
  }

  // Positions from .. to added up in order, as scaleTrace adds a window up.
  double sumOf(int32_t from, int32_t to, int32_t column = 1) {
    double sum = 0;
    for (const double v : samples(from, to, column)) sum += v;
    return sum;
  }

  std::string console() {
    // The recording is finished before the text is taken, so the transcript is complete.
    display.finishRecording();
    return transcript.str();
  }
};

using Samples = std::vector<double>;

TEST(DataFormatOf, DerivationRules) {
  struct Row {
    std::string formatField;
    int32_t p, valuesPerLine, fieldWidth;
    const char* note;
  };
  // The position counts from 1 and is that of the last lower-case f, e or i. In "(5f13.6)" the f
  // is third, at most two characters in front give the count 5, and the number behind gives the
  // width 13. "(100f8.2)" therefore sees only "00" and falls back to one value a line. The width
  // is read no further than column 18: with the f in column 17 only the 1 of "12" is left. Without
  // a letter the result is 0, 1, 0.
  const Row rows[] = {
      {"(5f13.6)", 3, 5, 13, "one-digit count"},
      {"(10i7)", 4, 10, 7, "two-digit count"},
      {"(4e15.7)", 3, 4, 15, "exponent"},
      {"(10e14.6)", 4, 10, 14, "two digits and exponent"},
      {"(1p5e14.6)", 5, 5, 14, "scale factor in front"},
      {"(f10.3)", 2, 1, 10, "no count"},
      {"(100f8.2)", 5, 1, 8, "of a longer count only the last two digits: 00"},
      {"(i5,5f13.6)", 6, 5, 13, "the letter furthest right counts"},
      {"(5f13.6) velocity", 15, 1, 0, "the i of the comment stands furthest right"},
      {std::string(15, ' ') + "5f12", 17, 5, 1, "letter in column 17: only column 18 is read"},
      {std::string(16, ' ') + "5f12", 18, 5, 0, "letter in column 18"},
      {std::string(17, ' ') + "5f1", 19, 5, 0, "letter in column 19"},
      {std::string(18, ' ') + "5f", 20, 5, 0, "letter in column 20"},
      {"(5f-3.2)", 3, 5, -4, "a negative width: the integer part downward"},
      {"(99f999999999.1)", 4, 99, 999999999, "huge count and width"},
      {"(5f1E99)", 3, 5, int32Max, "a width beyond int32 saturates (E is no kind letter)"},
      {"(5F13.6)", 0, 1, 0, "upper case is not found"},
      {"(6g12.5)", 0, 1, 0, "another letter"},
      {"", 0, 1, 0, "empty"},
  };
  for (const Row& row : rows) {
    const DataFormat layout = dataFormatOf(row.formatField);
    EXPECT_EQ(layout.letterPosition, row.p) << row.note;
    EXPECT_EQ(layout.valuesPerLine, row.valuesPerLine) << row.note;
    EXPECT_EQ(layout.fieldWidth, row.fieldWidth) << row.note;
  }
}

// Each layout of the derivation table with a data line written that way.
TEST(ReadTraceFile, DataLinesOfEachLayout) {
  // expected lists the samples from 1 on; its length also becomes the count that the file
  // announces.
  struct Row {
    std::string formatField;
    std::string data;
    Samples expected;
    const char* note;
  };
  // Each data line starts a new group of valuesPerLine samples, whether the line before was full
  // or not. In the last row a field has 700000 columns: 699998 blanks and -2 fill the first, 7.5
  // and the x the second, and the 4 is the third, cut short by the line end. The lines "1e2" and
  // "5" then give samples 4 and 7, with zeros between them.
  const Row rows[] = {
      {"(5f13.6)",
       dataLine(13, {"1.500000", "-2.250000", "250", "1.5e+02", "0.000001"}) + dataLine(13, {"7"}),
       {1.5, -2.25, 250, 150, 1e-6, 7},
       "values read as written, whatever the decimals say"},
      {"(10i7)",
       dataLine(7, {"1", "-2", "3", "-4", "5", "-6", "7", "-8", "9", "-10"}) + dataLine(7, {"11"}),
       {1, -2, 3, -4, 5, -6, 7, -8, 9, -10, 11},
       "integers"},
      {"(4e15.7)",
       dataLine(15, {"1.2345670e+02", "-1.0000000E-03", "0.0000000e+00", "5.5000000e+00"}) +
           dataLine(15, {"-2.0e1"}),
       {123.4567, -0.001, 0, 5.5, -20},
       "exponents"},
      {"(10e14.6)",
       dataLine(14, {"1e0", "2e0", "3e0", "4e0", "5e0", "6e0", "7e0", "8e0", "9e0", "1e1"}) +
           dataLine(14, {"1.1e1"}),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
       "ten exponents a line"},
      {"(1p5e14.6)",
       dataLine(14, {"1.0e+00", "2.0e+00", "3.0e+00", "4.0e+00", "5.0e+00"}) + dataLine(14, {"6"}),
       {1, 2, 3, 4, 5, 6},
       "the scale factor is no count"},
      {"(f10.3)",
       dataLine(10, {"1.250"}) + dataLine(10, {"-3.500"}) + dataLine(10, {"4"}),
       {1.25, -3.5, 4},
       "one value a line"},
      {"(100f8.2)",
       dataLine(8, {"1.00", "99.00"}) + dataLine(8, {"2.00", "98.00"}),
       {1, 2},
       "one 8-wide value a line; the rest of each line is ignored"},
      {"(i5,5f13.6)",
       "    7     1.500000     2.500000\n    8     3.500000\n",
       {7, 0, 0, 0, 0, 8},
       "13-wide fields from column 1: the i5 is not honoured"},
      {"(5f13.6) velocity",
       dataLine(13, {"1.5", "2.5"}) + dataLine(13, {"3.5"}),
       {0, 0, 0},
       "the i of velocity: width 0, every sample 0"},
      {std::string(16, ' ') + "5f12", dataLine(12, {"1.5", "2.5"}), {0, 0}, "letter in column 18: width 0"},
      {"(5f-3.2)", dataLine(13, {"1.5", "2.5"}), {0, 0}, "negative width: every sample 0"},
      {"(99f1)", "123\n4\n",
       [] {
         // The format promises 99 values a line, but "123" has only three one-column fields.
         // Samples 4 .. 99 are 0, and the second line begins with sample 100, the value added at
         // the end.
         Samples s(99, 0);
         s[0] = 1, s[1] = 2, s[2] = 3;
         s.push_back(4);
         return s;
       }(),
       "a line yields no more values than it has characters"},
      {"(99f999999999.1)", "  12345\n-6\n",
       [] {
         // One field takes the whole line, so the second line again begins with sample 100.
         Samples s(99, 0);
         s[0] = 12345;
         s.push_back(-6);
         return s;
       }(),
       "a huge width: one field, cut short by the line end"},
      {"(3f700000.1)",
       std::string(699998, ' ') + "-2" + "7.5" + std::string(699997, 'x') + "  4\r\n" + "  1e2\r\r\n" + "5",
       {-2, 7.5, 4, 100, 0, 0, 5, 0, 0},
       "lines longer than the cut, read in pieces: a field past the first MiB, text behind a number, a field "
       "cut "
       "short by CR LF, an inner CR, a last line without a line end"},
  };
  for (const Row& row : rows) {
    TraceReading reading;
    const auto count = static_cast<int32_t>(row.expected.size());
    reading.write("trace.dat", "title\n" + formatLine(std::to_string(count), row.formatField) + row.data);
    // Larger than any count in the table, so the reader has to lower it to the announced count.
    int32_t n2 = 1000;
    const TraceHeader header = reading.read("trace.dat", 1, n2);
    EXPECT_EQ(n2, count) << row.note;
    EXPECT_EQ(reading.samples(1, count), row.expected) << row.note;
    // Exact equality is right here, because both sums add the same doubles in the same order.
    EXPECT_EQ(header.window.sum, reading.sumOf(1, count)) << row.note;
  }
}

TEST(ReadTraceFile, HeaderLines) {
  struct Row {
    std::string file;
    int32_t sampleCount;
    std::string formatField;
    int32_t valuesPerLine, fieldWidth;
    double interval;
    Samples expected;
    const char* note;
  };
  // The first line is skipped unread, then the lines with % in column 1; the next one is the
  // format line. The interval 0.0123456789 has 12 characters, so it runs to column 42, and the cut
  // after column 40 leaves 0.01234567. In the CR LF row the insert at 40 puts the CR between the
  // last column and the line feed.
  const Row rows[] = {
      {formatLine("99", "(1f5.0)") + formatLine("2", "(2f5.1)") + "  1.0  2.0\n",
       2,
       padded("(2f5.1)"),
       2,
       5,
       0.01,
       {1, 2},
       "line 1 is ignored even when it looks like a format line"},
      {"% title\n" + formatLine("2", "(2f5.1)") + "  1.0  2.0\n",
       2,
       padded("(2f5.1)"),
       2,
       5,
       0.01,
       {1, 2},
       "a title that begins with % is still the title"},
      {"title\n% comment\n%\n%% more\n" + formatLine("2", "(2f5.1)") + "  1.0  2.0\n",
       2,
       padded("(2f5.1)"),
       2,
       5,
       0.01,
       {1, 2},
       "comment lines"},
      {"title\n" + formatLine("2", "(2f5.1)", "0.0123456789", "  extra 77") + "  1.0  2.0\n",
       2,
       padded("(2f5.1)"),
       2,
       5,
       0.01234567,
       {1, 2},
       "the interval is read in columns 31-40; nothing after column 40"},
      {"title\n         3(3f5.1)\n  1.0  2.0  3.0\n",
       3,
       "(3f5.1)",
       3,
       5,
       0,
       {1, 2, 3},
       "a short format line: no interval"},
      {"title\n" + formatLine("2", "  (2f5.1)", "1e-3") + "  1.0  2.0\n",
       2,
       padded("  (2f5.1)"),
       2,
       5,
       0.001,
       {1, 2},
       "the descriptor need not start in column 11"},
      {"title\r\n%c\r\n" + formatLine("3", "(2f5.1)", "0.5").insert(40, "\r") + "  1.0  2.0\r\n  3.0\r\n",
       3,
       padded("(2f5.1)"),
       2,
       5,
       0.5,
       {1, 2, 3},
       "CR LF line ends"},
  };
  for (const Row& row : rows) {
    TraceReading reading;
    reading.write("trace.dat", row.file);
    int32_t n2 = 1000;
    const TraceHeader header = reading.read("trace.dat", 1, n2);
    EXPECT_EQ(header.sampleCount, row.sampleCount) << row.note;
    // The field is kept as it stands in the line: 20 columns with their blanks, or fewer when the
    // line ends before column 30.
    EXPECT_EQ(header.formatField, row.formatField) << row.note;
    EXPECT_EQ(header.valuesPerLine, row.valuesPerLine) << row.note;
    EXPECT_EQ(header.fieldWidth, row.fieldWidth) << row.note;
    EXPECT_EQ(header.interval, row.interval) << row.note;
    EXPECT_EQ(reading.samples(1, static_cast<int32_t>(row.expected.size())), row.expected) << row.note;
  }
}

// Where the file does not hold a sample, the sample is 0: never a value of the
// trace read before.
TEST(ReadTraceFile, MissingSamplesReadZero) {
  struct Row {
    std::string data;
    int32_t count;
    Samples expected;
    const char* note;
  };
  // Samples have fixed places: with five fields a line, the second line starts at sample 6 even if
  // the first had three. In the second row the fields of width 5 are 1, 2.5, x and a short 7, so x
  // gives 0 and the 7 still counts. The buffer held 99 before, so each expected 0 was written by
  // the reader.
  const Row rows[] = {
      {dataLine(5, {"1", "2", "3"}) + dataLine(5, {"6", "7", "8", "9", "10"}),
       10,
       {1, 2, 3, 0, 0, 6, 7, 8, 9, 10},
       "a line with 3 of 5 fields: the next line starts with sample 6"},
      {"    1  2.5    x  7\n",
       5,
       {1, 2.5, 0, 7, 0},
       "a field that is no number, a field cut short by the line end"},
      {"\n" + dataLine(5, {"6"}), 6, {0, 0, 0, 0, 0, 6}, "an empty data line"},
      {dataLine(5, {"1", "2", "3", "4", "5", "6", "7"}),
       6,
       {1, 2, 3, 4, 5, 0},
       "text behind the last field is ignored"},
      {dataLine(5, {"1", "2", "3", "4", "5"}) + dataLine(5, {"6", "7"}),
       10,
       {1, 2, 3, 4, 5, 6, 7, 0, 0, 0},
       "the file ends before sample n2"},
      {"", 4, {0, 0, 0, 0}, "no data lines at all"},
  };
  for (const Row& row : rows) {
    TraceReading reading;
    reading.write("trace.dat", "title\n" + formatLine(std::to_string(row.count), "(5f5.1)") + row.data);
    int32_t n2 = 1000;
    const TraceHeader header = reading.read("trace.dat", 1, n2);
    EXPECT_EQ(n2, row.count) << row.note;
    EXPECT_EQ(reading.samples(1, row.count), row.expected) << row.note;
    EXPECT_EQ(header.window.sum, reading.sumOf(1, row.count)) << row.note;
  }
}

// The reader adds the window n1 .. n2 up as it reads, in sample order, so that
// the scaling need not: the same double as adding the stored window up afterwards
// (values whose sum depends on the order show it), with the window starting
// inside a line, in a later line, and in the field-by-field reading of wide lines.
TEST(ReadTraceFile, WindowSumInSampleOrder) {
  // Near 1e16 neighbouring doubles are 2 apart, so each added 1 is rounded away and -1e16 brings
  // the sum back to 0. Adding in another order could keep the ones and end with a different
  // double.
  const std::vector<std::string> values = {"1e16", "1", "1", "-1e16", "3", "0.1", "0.2", "0.3", "1e-17", "7"};
  struct Row {
    std::string formatField;
    std::size_t width;
    int32_t n1, n2;
    const char* note;
  };
  // With four values a line the second line holds samples 5 .. 8 and the third 9 and 10. The
  // window 6 .. 9 thus starts at the second field of one line and ends at the first field of the
  // next.
  const Row rows[] = {
      {"(4f12.1)", 12, 1, 10, "the whole trace"},
      {"(4f12.1)", 12, 2, 10, "from the second sample of the first line"},
      {"(4f12.1)", 12, 6, 9, "from inside the second line, to inside the third"},
      {"(2f700000.1)", 700000, 3, 8, "wide lines, read field by field"},
  };
  for (const Row& row : rows) {
    TraceReading reading;
    std::string data;
    // This must agree with the count in formatField, 4 or 2, as the row itself gives only the
    // width.
    const std::size_t perLine = row.width == 12 ? 4 : 2;
    for (std::size_t k = 0; k < values.size(); k += perLine) {
      // The last line may be short: ten values at four a line make lines of 4, 4 and 2.
      const auto end = std::min(values.size(), k + perLine);
      data +=
          dataLine(row.width, std::vector<std::string>(values.begin() + static_cast<std::ptrdiff_t>(k),
                                                       values.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    reading.write("trace.dat", "title\n" + formatLine("10", row.formatField) + data);
    int32_t n2 = row.n2;
    const TraceHeader header = reading.read("trace.dat", row.n1, n2);
    double expected = 0;
    // This sum is built from the texts and owes nothing to the reader. The check against sumOf
    // then covers the samples as stored.
    for (int32_t i = row.n1; i <= row.n2; ++i) expected += std::stod(values[static_cast<std::size_t>(i - 1)]);
    EXPECT_EQ(header.window.sum, expected) << row.note;
    EXPECT_EQ(header.window.sum, reading.sumOf(row.n1, row.n2)) << row.note;
  }
}

// The reader measures the window as it reads: its largest magnitude outside
// mode 1, its sum and range in mode 1; scaleTrace then takes the measure in place
// of its own pass, bit for bit the same scaling and samples. Larger samples
// outside the window, a negative largest, -0, zeros only, infinities (a number
// too large reads as one; no field reads as NaN), samples the file does not hold
// (zeros, which in mode 1 may lie farthest from the mean), CR LF, and the
// field-by-field reading of wide lines.
TEST(ReadTraceFile, WindowMeasureAsScaleTraceTakesIt) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    std::string formatField;
    std::string data;
    int32_t count, n1, n2;
    double peak, low, high;
    const char* note;
  };
  // low and high are the range that mode 1 needs, peak the largest magnitude for the others. In
  // the first row the window 2 .. 7 is 2, -3, 1, 4, -6, 5, which gives 6, -6 and 5; 900 and -950
  // lie outside. In the row with four tens the fifth sample is a missing 0: the mean is 8, so the
  // 0 is 8 away and the tens only 2.
  const Row rows[] = {
      {"(4f8.1)", dataLine(8, {"900", "2", "-3", "1"}) + dataLine(8, {"4", "-6", "5", "-950"}), 8, 2, 7, 6,
       -6, 5, "larger samples before and after the window (n1 > 1, n2 < count)"},
      {"(4f8.1)", dataLine(8, {"1", "-9.5", "9.25", "-0"}), 4, 1, 4, 9.5, -9.5, 9.25,
       "the largest is negative"},
      {"(4f8.1)", dataLine(8, {"-0", "0", "-0", "-0"}) + dataLine(8, {"0"}), 5, 1, 5, 0, 0, 0,
       "zeros only, -0 among them"},
      {"(4f8.1)", dataLine(8, {"-0", "-0", "-0"}), 3, 2, 3, 0, 0, 0, "-0 only"},
      {"(4f8.1)", dataLine(8, {"3", "1e400", "-2", "7"}), 4, 1, 4, inf, -2, inf, "+infinity"},
      {"(4f8.1)", dataLine(8, {"3", "4", "-2", "-1e400"}), 4, 2, 4, inf, -inf, 4, "-infinity last"},
      {"(4f8.1)", dataLine(8, {"-1e400", "4"}), 2, 1, 2, inf, -inf, 4, "-infinity first"},
      {"(4f8.1)", dataLine(8, {"1e400", "-1e400"}), 2, 1, 2, inf, -inf, inf, "both infinities: a NaN mean"},
      {"(4f8.1)", dataLine(8, {"-5", "-4"}) + dataLine(8, {"-3"}), 8, 1, 8, 5, -5, 0,
       "short lines and an early end: the missing samples read 0 and do not raise the peak"},
      {"(4f8.1)", dataLine(8, {"10", "10", "10", "10"}), 5, 1, 5, 10, 0, 10,
       "the file ends before the window: the zero lies farthest from the mean"},
      {"(2f6.1)", "  -2.5   1.0\r\n   3.0  -4.0\r\n", 4, 1, 3, 3, -2.5, 3, "CR LF; n2 inside a line"},
      {"(2f700000.1)", dataLine(700000, {"8", "-20"}) + dataLine(700000, {"-30", "1"}), 4, 2, 3, 30, -30, -20,
       "wide lines, read field by field"},
  };
  for (const Row& row : rows) {
    TraceReading reading;
    reading.write("trace.dat", "title\n" + formatLine(std::to_string(row.count), row.formatField) + row.data);
    int32_t n2 = row.n2;
    // The same file is read twice into the same column, once for each kind of measure, so both
    // describe the same samples.
    const TraceHeader peak = reading.read("trace.dat", row.n1, n2, 1, ValueMeasure::Kind::peak);
    // The second read starts from this n2. Had the first lowered it, the two measures would cover
    // different windows.
    ASSERT_EQ(n2, row.n2) << row.note;
    // The bits are compared so that a window of -0 must give a peak of +0.
    EXPECT_EQ(std::bit_cast<uint64_t>(peak.window.peak), std::bit_cast<uint64_t>(row.peak)) << row.note;
    const TraceHeader range = reading.read("trace.dat", row.n1, n2, 1, ValueMeasure::Kind::sumAndRange);
    // Here -0 and 0 count as equal, so the sign of a zero at the end of the range is left open.
    EXPECT_EQ(range.window.low, row.low) << row.note;
    EXPECT_EQ(range.window.high, row.high) << row.note;
    // Taken from index 0 to 1000, so the copy has the layout of a column, with the unused slot in
    // front.
    const std::vector<double> read = reading.samples(0, 1000);
    for (const int32_t i1 : {0, 1, 2}) {
      // The kind has to suit the mode. With the wrong one scaleTrace would measure the window
      // itself, and the comparison below would show nothing.
      const TraceHeader& header = i1 == 1 ? range : peak;
      // scaleTrace moves the window inside its column, so each of the two calls needs its own
      // copy.
      std::vector<double> own = read;
      std::vector<double> given = read;
      const TraceScaling a = scaleTrace({own.data(), 1000}, row.n1, n2, i1, 0.5, 200);
      const TraceScaling b = scaleTrace({given.data(), 1000}, row.n1, n2, i1, 0.5, 200, &header.window);
      const std::string note = std::string(row.note) + ", i1 " + std::to_string(i1);
      expectSameScaling(a, b, note);
      // The whole column is compared, not just the window, so a write outside it would show as
      // well.
      for (std::size_t k = 0; k < own.size(); ++k) {
        ASSERT_EQ(std::bit_cast<uint64_t>(own[k]), std::bit_cast<uint64_t>(given[k])) << note << " at " << k;
      }
    }
  }
}

// valuesPerLine 5 and n2 12: three data lines, and of the third only its first
// two fields. The file announces 20 samples, so positions 13 .. 20 are cleared
// first; they stay 0 because nothing past sample 12 is read.
TEST(ReadTraceFile, StopsAtTheLineThatHoldsSampleN2) {
  TraceReading reading;
  std::string file = "title\n" + formatLine("20", "(5f5.1)");
  for (int line = 0; line < 4; ++line) {
    std::vector<std::string> fields;
    for (int j = 1; j <= 5; ++j) fields.push_back(std::to_string(5 * line + j));
    file += dataLine(5, fields);
  }
  reading.write("trace.dat", file + "garbage that is never reached\n");
  int32_t n2 = 12;
  reading.read("trace.dat", 1, n2);
  EXPECT_EQ(n2, 12);
  // The limit drops to the new n2, here 12, although the file announces 20.
  EXPECT_EQ(reading.sampleLimit, 12);
  EXPECT_EQ(reading.samples(1, 12), (Samples{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // 13, 14 and 15 do stand in the third data line, yet they read 0 because the reader stops after
  // its second field.
  EXPECT_EQ(reading.samples(13, 20), Samples(8, 0));
  EXPECT_EQ(reading.samples(21, 22), Samples(2, untouched)) << "beyond the announced count";
}

// n2 is lowered to the shortest count so far, and sampleLimit with it; the first
// file's window stays as it was read.
TEST(ReadTraceFile, RunningLimitOverSeveralFiles) {
  TraceReading reading;
  // The base marks the file and the rest the sample: 203 is the third sample of short.dat.
  auto trace = [](int32_t count, int32_t base) {
    std::string file = "title\n" + formatLine(std::to_string(count), "(1f8.1)");
    for (int32_t i = 1; i <= count; ++i) file += dataLine(8, {std::to_string(base + i)});
    return file;
  };
  reading.write("long.dat", trace(10, 100));
  reading.write("short.dat", trace(6, 200));
  reading.write("longer.dat", trace(20, 300));

  // This one variable passes through the three reads, as sampleLimit does, so each file starts
  // from the limit left by the one before.
  int32_t n2 = 1000;
  reading.read("long.dat", 1, n2, 1);
  EXPECT_EQ(n2, 10);
  EXPECT_EQ(reading.sampleLimit, 10);
  reading.read("short.dat", 1, n2, 2);
  EXPECT_EQ(n2, 6);
  EXPECT_EQ(reading.sampleLimit, 6);
  EXPECT_EQ(reading.samples(1, 10, 1), (Samples{101, 102, 103, 104, 105, 106, 107, 108, 109, 110}))
      << "the first trace keeps its longer window";
  EXPECT_EQ(reading.samples(1, 7, 2), (Samples{201, 202, 203, 204, 205, 206, untouched}))
      << "later files clear exactly up to the new n2";
  reading.read("longer.dat", 1, n2, 1);
  EXPECT_EQ(n2, 6) << "a longer file never raises n2";
  // The file announces 20 samples, but the limit is 6 by now. Position 7 is neither read nor
  // cleared and keeps 107 from long.dat.
  EXPECT_EQ(reading.samples(1, 7, 1), (Samples{301, 302, 303, 304, 305, 306, 107}));

  // The first file of a run clears up to its count, beyond a smaller n2.
  TraceReading first;
  first.write("long.dat", trace(10, 100));
  // No file has lowered sampleLimit yet, so clearing reaches the announced 10 although the window
  // ends at 4. Samples 5 .. 10 become 0 and position 11 is untouched.
  int32_t window = 4;
  first.read("long.dat", 1, window);
  EXPECT_EQ(first.samples(1, 11), (Samples{101, 102, 103, 104, 0, 0, 0, 0, 0, 0, untouched}));
}

// A count beyond the column's capacity is read only up to it, and the next
// column is never written, even when the caller's limit is too large.
TEST(ReadTraceFile, CountBeyondMaxSamples) {
  // 8 is the true capacity. 1000 is more than a column holds, so the reader has to go by the
  // column's own capacity as well as the caller's limit.
  for (const int32_t callerLimit : {8, 1000}) {
    TraceReading reading;
    reading.buffer = makeTraceBuffer(8, 2);
    // The new buffer has to be filled again, or a stray write could not be told from its first
    // contents.
    std::fill(reading.buffer.values.begin(), reading.buffer.values.end(), untouched);
    reading.sampleLimit = callerLimit;
    std::string file = "title\n" + formatLine("20", "(5f5.1)");
    for (int line = 0; line < 4; ++line) file += dataLine(5, {"1", "2", "3", "4", "5"});
    reading.write("trace.dat", file);
    int32_t n2 = 1000;
    reading.read("trace.dat", 1, n2);
    EXPECT_EQ(n2, 8);
    EXPECT_EQ(reading.samples(1, 8), (Samples{1, 2, 3, 4, 5, 1, 2, 3}));
    // Nine values, index 0 included: nothing of the second column may change while the first is
    // read.
    EXPECT_EQ(reading.samples(0, 8, 2), Samples(9, untouched)) << "caller limit " << callerLimit;
  }
}

TEST(ReadTraceFile, FatalStops) {
  const std::string impossible = " impossible time window - stop\n";
  const std::string unrecognized = "format not recognized\n";
  struct Row {
    std::string file;  // empty name: the row names a directory instead
    int32_t n1;
    std::string console;
    const char* note;
  };
  // The count must be greater than n1, so 5 with n1 = 5 already stops the run. A count that is
  // blank or no number reads as 0 and ends the same way, as does a missing format line. The window
  // is tested first: a count of 0 with "(5F5.1)" reports the window and not the format. Only a %
  // in column 1 makes a comment, so " % comment" is taken as the format line.
  const Row rows[] = {
      {"title\n" + formatLine("0", "(5f5.1)"), 1, impossible, "count 0"},
      {"title\n" + formatLine("", "(5f5.1)"), 1, impossible, "blank count"},
      {"title\n" + formatLine("abc", "(5f5.1)"), 1, impossible, "a count that is no number"},
      {"title\n" + formatLine("-7", "(5f5.1)"), 1, impossible, "negative count"},
      {"title\n" + formatLine("5", "(5f5.1)"), 5, impossible, "count = n1"},
      {"title\n" + formatLine("0", "(5F5.1)"), 1, impossible, "the window is tested before the format"},
      {"title\n\n" + formatLine("5", "(5f5.1)"), 1, impossible, "an empty format line"},
      {"title\n % comment\n" + formatLine("5", "(5f5.1)"), 1, impossible,
       "a blank-led % line is the format line"},
      {"title\n%c1\n%c2\n", 1, impossible, "the file ends before its format line"},
      {"title only", 1, impossible, "a title and nothing else"},
      {"", 1, impossible, "an empty file"},
      {"title\n" + formatLine("5", "(5F13.6)"), 1, unrecognized, "upper case"},
      {"title\n" + formatLine("5", "(6g12.5)"), 1, unrecognized, "another letter"},
      {"title\n" + formatLine("5", ""), 1, unrecognized, "an empty format field"},
  };
  for (const Row& row : rows) {
    TraceReading reading;
    reading.write("trace.dat", row.file);
    int32_t n2 = 1000;
    try {
      reading.read("trace.dat", row.n1, n2);
      // Reached only if the reader returns; without this line such a row could pass unnoticed.
      ADD_FAILURE() << row.note << ": the run did not end";
    } catch (const RunEnd& end) {
      EXPECT_EQ(end.status, 1) << row.note;
    }
    // The whole transcript is compared, so a second message would fail the test too.
    EXPECT_EQ(reading.console(), row.console) << row.note;
    // Both stops come before the column is cleared: even the zeros for the announced samples must
    // not have been written.
    EXPECT_EQ(reading.samples(0, 10), Samples(11, untouched)) << row.note << ": no sample changed";
  }
}

TEST(ReadTraceFile, CannotReadFile) {
  struct Row {
    std::string name;
    const char* note;
  };
  const Row rows[] = {
      {"folder.dat", "a directory opens but cannot be read"},
      {"vanished.dat", "the file no longer exists"},
  };
  for (const Row& row : rows) {
    TraceReading reading;
    // Made for both rows; when it already exists the call does nothing. Opening a directory for
    // reading can succeed on Linux and only the read fails, so testing the open alone would miss
    // it. vanished.dat is never created.
    fs::create_directory(reading.dir / "folder.dat");
    int32_t n2 = 1000;
    EXPECT_THROW(reading.read(row.name, 1, n2), RunEnd) << row.note;
    // The message shows the name as the caller gave it, without the directory.
    EXPECT_EQ(reading.console(), " cannot read file " + row.name + "\n") << row.note;
  }
}

}  // namespace
}  // namespace plot
