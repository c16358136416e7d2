// Tests of the field reader: every road (the block path on and off, the fast
// path of each layout two and four fields a step, the general path) against
// numericValue of each field, bit for bit, and the layout the reader keeps as
// its state.
#include "base/field_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/convert.h"
#include "base/line_reader.h"
#include "base/text.h"

namespace plot {
namespace {

namespace fs = std::filesystem;

// Same double, bit for bit (tells -0 from 0).
bool sameDouble(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

std::string toChars(double x, std::chars_format format, int precision) {
  std::array<char, 128> buffer{};
  const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, format, precision);
  return std::string(buffer.data(), r.ptr);
}

// readLine against numericValue of each field, bit for bit. The line is
// followed by fieldReadAhead bytes of junk that must not count.
void expectFieldsAsNumericValue(FieldReader& reader, const std::string& line, std::size_t width,
                                std::size_t count) {
  std::string padded = line + std::string(fieldReadAhead, '7');
  std::vector<double> values(count, 99.0);
  reader.readLine(std::string_view(padded.data(), line.size()), width, count, values.data());
  for (std::size_t j = 0; j < count; ++j) {
    const std::string_view field = midOf(line, saturateToInt(static_cast<int64_t>(j * width + 1)),
                                         saturateToInt(static_cast<int64_t>(width)));
    ASSERT_TRUE(sameDouble(values[j], numericValue(field)))
        << "field " << j << " of width " << width << ": \"" << field << "\" in \"" << line << "\"";
  }
}

// Each test of a reader's own roads runs with the layout paths two fields a step
// and four (where the processor has AVX2: else the reader takes pairs again).
class FieldReaderEachStep : public ::testing::TestWithParam<LayoutStep> {
 protected:
  FieldReaderEachStep() {
    if (GetParam() == LayoutStep::fours && chosenLayoutStep() != LayoutStep::fours) {
      std::printf("this processor has no AVX2: the four-field step runs as pairs\n");
    }
  }
  LayoutStep step() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Steps, FieldReaderEachStep, ::testing::Values(LayoutStep::pairs, LayoutStep::fours),
                         [](const ::testing::TestParamInfo<LayoutStep>& info) {
                           return std::string(info.param == LayoutStep::pairs ? "pairs" : "fours");
                         });

TEST_P(FieldReaderEachStep, Table) {
  struct Case {
    std::string_view line;
    std::size_t width;
    std::size_t count;
    std::vector<double> values;
    const char* note;
  };
  const Case cases[] = {
      {"     0.361487    -0.315536", 13, 2, {0.361487, -0.315536}, "f13.6"},
      {"  80000 -80000      0", 7, 3, {80000, -80000, 0}, "i7"},
      {"  1.2345678E+02 -9.8765432e-03", 15, 2, {123.45678, -9.8765432e-03}, "e15.7, both letters"},
      {" 1.5  -2", 4, 3, {1.5, -2, 0}, "a field past the end of the line reads 0"},
      {"   1.5   -2.", 6, 2, {1.5, -2}, "point without fraction"},
      {"   12", 4, 2, {1, 2}, "the end of the line cuts the second field short"},
      {"      ", 3, 2, {0, 0}, "blanks only"},
      {"  -   x  .", 3, 4, {0, 0, 0, 0}, "no number: sign, letter, point, empty"},
      {"1e5 1e  1E-2", 4, 3, {1e5, 1, 0.01}, "e without digits is no exponent"},
      {"  +7 -.5 5..", 4, 3, {7, -0.5, 5}, "plus sign, fraction only, second point"},
      {"123456789.5", 11, 1, {123456789.5}, "nine integer digits: the general path"},
      {"0.1234567891", 12, 1, {0.1234567891}, "ten fraction digits: the general path"},
      {"9999999999999999", 16, 1, {1e16}, "above 2^53: the general path"},
      {"  1e23  1e-23", 7, 2, {1e23, 1e-23}, "exponents beyond 22: the general path"},
      {"1e99999", 7, 1, {std::numeric_limits<double>::infinity()}, "overflow"},
      {"  -0.0000", 9, 1, {-0.0}, "negative zero keeps its sign"},
      {"\t5  \xC3\xA9"
       "5",
       3,
       3,
       {0, 0, 5},
       "a tab and bytes above 0x7F are no blanks"},
      {"                  1.25", 22, 1, {1.25}, "a field wider than 16 characters"},
      {"12345", 0, 3, {0, 0, 0}, "field width 0: every field empty"},
      {"90071992547409929007199254740993900719925474099199999999999999990000000000000001",
       16,
       5,
       {9007199254740992.0, 9007199254740992.0, 9007199254740991.0, 1e16, 1},
       "sixteen digits around 2^53"},
      {"  1.2345678E-15  1.2345678E-16  1.2345678E+07  1.2345678E+08",
       15,
       4,
       {1.2345678e-15, 1.2345678e-16, 12345678, 123456780},
       "exponents whose power of ten is 22, 23, 0, -1"},
      {"  1.2345678e+02  1.2345678E,02 -1.2345678E-02  1.2345678F+02",
       15,
       4,
       {123.45678, 1.2345678, -0.012345678, 1.2345678},
       "exponent letters and signs"},
      {"      -0.000000             -0 -0.0000000E+00",
       15,
       3,
       {-0.0, -0.0, -0.0},
       "negative zero in each layout"},
      {"     1.500000      -123456    +2.500000     -.250000                  -9.25",
       13,
       6,
       {1.5, -123456, 2.5, -0.25, 0, -9.25},
       "a line whose fields leave its layout"},
      {"     1.500000     -2.25000     -2.25000     3.500000     3.500000",
       13,
       5,
       {1.5, -2.25, -2.25, 3.5, 3.5},
       "the layout changes within a line"},
  };
  // Each line by a fresh reader, and all of them by one reader, whose layout
  // carries over from line to line.
  FieldReader shared(step());
  for (const Case& c : cases) {
    std::string padded = std::string(c.line) + std::string(fieldReadAhead, '9');
    std::vector<double> values(c.count, 99.0);
    FieldReader fresh(step());
    fresh.readLine(std::string_view(padded.data(), c.line.size()), c.width, c.count, values.data());
    for (std::size_t j = 0; j < c.count; ++j) {
      EXPECT_TRUE(sameDouble(values[j], c.values[j])) << c.note << ": field " << j << " is " << values[j];
    }
    expectFieldsAsNumericValue(shared, std::string(c.line), c.width, c.count);
  }
}

// Lines whose fields share a layout (an integer, a point at each place, a
// two-digit exponent) are read a line at a time. Every such line, and the line
// with any one character of a field replaced by one that matters to the grammar,
// must read as numericValue reads each field. Lines of many layouts follow each
// other, as different files would.
TEST_P(FieldReaderEachStep, LinesOfOneLayoutAndTheirNeighbours) {
  std::mt19937_64 random(41);
  FieldReader reader(step());
  constexpr std::string_view replacements = " -+.09eE,x";
  for (std::size_t width = 1; width <= 16; ++width) {
    for (const bool exponent : {false, true}) {
      if (exponent && width < 6) continue;
      const std::size_t mantissaWidth = exponent ? width - 4 : width;
      for (int point = -1; point < static_cast<int>(mantissaWidth); ++point) {
        for (const std::size_t count : {std::size_t{4}, std::size_t{5}, std::size_t{9}}) {
          std::string line;
          for (std::size_t f = 0; f < count; ++f) {
            // Digits from a random place on, a minus in front of them now and then.
            std::string field(width, ' ');
            const std::size_t first =
                std::uniform_int_distribution<std::size_t>(0, mantissaWidth - 1)(random);
            for (std::size_t k = first; k < mantissaWidth; ++k)
              field[k] = static_cast<char>('0' + random() % 10);
            if (point >= 0) field[static_cast<std::size_t>(point)] = '.';
            if (first > 0 && random() % 2 == 0) field[first - 1] = '-';
            if (exponent) {
              field[mantissaWidth] = random() % 2 == 0 ? 'E' : 'e';
              field[mantissaWidth + 1] = random() % 2 == 0 ? '+' : '-';
              field[width - 2] = static_cast<char>('0' + random() % 3);
              field[width - 1] = static_cast<char>('0' + random() % 10);
            }
            line += field;
          }
          expectFieldsAsNumericValue(reader, line, width, count);
          for (const std::size_t f : {std::size_t{0}, std::size_t{2}, count - 1}) {
            for (std::size_t k = 0; k < width; ++k) {
              for (const char c : replacements) {
                std::string changed = line;
                changed[f * width + k] = c;
                expectFieldsAsNumericValue(reader, changed, width, count);
              }
            }
          }
        }
      }
    }
  }
}

// Random lines over the characters that matter to the grammar, and fixed-point
// fields as Fortran writes them, in widths around the 16 characters of the fast
// path: every field must read as numericValue reads it.
TEST_P(FieldReaderEachStep, MatchesNumericValueOnRandomLines) {
  std::mt19937_64 random(29);
  FieldReader reader(step());
  constexpr std::string_view alphabet = "   0123456789012345678901234567890123456789+-..eEx\t";
  std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> width(1, 20);
  std::uniform_int_distribution<int> lineLength(0, 90);
  for (int k = 0; k < 20000; ++k) {
    std::string line;
    const int length = lineLength(random);
    for (int i = 0; i < length; ++i) line += alphabet[letter(random)];
    const std::size_t w = width(random);
    expectFieldsAsNumericValue(reader, line, w, (line.size() + w) / w + 1);
  }
  std::uniform_real_distribution<double> value(-99999.0, 99999.0);
  std::uniform_int_distribution<int> decimals(0, 12);
  for (int k = 0; k < 20000; ++k) {
    const std::size_t w = width(random);
    std::string line;
    for (int f = 0; f < 5; ++f) {
      const double x = value(random) * std::pow(10.0, std::uniform_int_distribution<int>(-6, 2)(random));
      std::string text = k % 3 == 0 ? toChars(x, std::chars_format::scientific, decimals(random) % 8)
                                    : toChars(x, std::chars_format::fixed, decimals(random));
      if (text.size() < w) text.insert(0, w - text.size(), ' ');
      line += text.substr(0, w);
    }
    expectFieldsAsNumericValue(reader, line, w, 5);
  }
}

// The layout the reader keeps: none at first, then that of the fields it read
// last by a fast path; a line of fields of no layout leaves it as it was.
TEST_P(FieldReaderEachStep, KeepsTheLayoutOfTheLastFieldsAsItsState) {
  using Kind = NumberLayout::Kind;
  struct Case {
    std::string_view line;
    std::size_t width;
    std::size_t count;
    NumberLayout after;
    const char* note;
  };
  const Case cases[] = {
      {"     0.361487    -0.315536", 13, 2, {13, Kind::fixed, 6}, "f13.6"},
      {"    -39     35", 7, 2, {7, Kind::integer, -1}, "i7"},
      {" -1.1486789E-01  3.7052616E-01", 15, 2, {15, Kind::exponent, 3}, "e15.7"},
      {"  5.  6.", 4, 2, {15, Kind::exponent, 3}, "a point in the last place is no layout"},
      {"                  1.25", 22, 1, {15, Kind::exponent, 3}, "wider than 16: the general path"},
      {"     1.500000      -123456", 13, 2, {13, Kind::integer, -1}, "the layout changes within a line"},
  };
  FieldReader reader(step());
  EXPECT_EQ(reader.layout(), NumberLayout{}) << "a new reader";
  for (const Case& c : cases) {
    const std::string padded = std::string(c.line) + std::string(fieldReadAhead, ' ');
    std::vector<double> values(c.count);
    reader.readLine(std::string_view(padded.data(), c.line.size()), c.width, c.count, values.data());
    const NumberLayout seen = reader.layout();
    EXPECT_EQ(seen, c.after) << c.note << ": width " << seen.width << ", point " << seen.point;
  }
}

// ---------------------------------------------------------------------------
// the block path
// ---------------------------------------------------------------------------

// Where the processor lacks AVX2 or FMA the block path never runs: its tests
// say so and skip.
#define SKIP_WITHOUT_BLOCK_PATH() \
  if (!blockPathAvailable()) GTEST_SKIP() << "this processor lacks AVX2 or FMA: no block path"

fs::path freshDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(::testing::TempDir()) / "base-field-reader" / info->name();
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Every data line of the text read by readLines (count fields a line, the line
// reader's cut at count * width, as the trace reader sets it), in steps of up to
// eight lines; the values measured as they are read into measure.
std::vector<double> readAllLines(const fs::path& path, std::size_t width, std::size_t count, BlockPath block,
                                 ValueMeasure& measure) {
  LineReader file(count * width);
  EXPECT_TRUE(file.open(path));
  FieldReader reader(chosenLayoutStep(), block);
  std::vector<double> values;
  for (;;) {
    const std::size_t at = values.size();
    values.resize(at + 8 * count, 1234.5);
    const std::size_t lines = reader.readLines(file, width, count, 8, values.data() + at, &measure);
    values.resize(at + lines * count);
    if (lines == 0) return values;
  }
}

// A field of the layout (width, point; -1: an integer), random digits from a
// random place, a minus now and then, zeros too.
std::string fieldOf(std::mt19937_64& random, std::size_t width, int point) {
  std::string field(width, ' ');
  const std::size_t first = std::uniform_int_distribution<std::size_t>(0, width - 1)(random);
  const bool zero = random() % 8 == 0;
  for (std::size_t k = first; k < width; ++k) field[k] = zero ? '0' : static_cast<char>('0' + random() % 10);
  if (point >= 0) field[static_cast<std::size_t>(point)] = '.';
  const std::size_t minusAt = std::min(first, point >= 0 ? static_cast<std::size_t>(point) : width - 1);
  if (minusAt > 0 && random() % 2 == 0) field[minusAt - 1] = '-';
  return field;
}

// Files of many layouts, the block path on and off: the same doubles bit for bit,
// each numericValue of its field, and the same measure of them; regular blocks, and blocks broken by one
// changed character, a line end out of place (CR LF, trailing blanks, a short
// line), or the end of the file; the read buffer ends inside a block too (the
// files are larger than it).
TEST(FieldReaderBlockPath, ReadsFilesAsTheLinePathDoes) {
  SKIP_WITHOUT_BLOCK_PATH();
  std::mt19937_64 random(7);
  const fs::path dir = freshDir();
  constexpr std::string_view replacements = " -+.09eEx\n\r";
  struct Shape {
    std::size_t width;
    int point;
  };
  const Shape layouts[] = {{13, 6}, {13, 0}, {13, 11}, {7, -1}, {15, -1}, {16, -1}, {1, -1},
                           {10, 3}, {12, 1}, {14, 6},  {16, 8}, {2, 0},   {5, 3}};
  for (const Shape& layout : layouts) {
    for (const std::size_t count : {std::size_t{1}, std::size_t{5}, std::size_t{10}}) {
      std::string text;
      std::vector<std::string> fields;
      const std::size_t lineCount = 1200 + random() % 900;
      for (std::size_t n = 0; n < lineCount; ++n) {
        std::string line;
        for (std::size_t j = 0; j < count; ++j) line += fieldOf(random, layout.width, layout.point);
        const uint64_t damage = random() % 40;
        if (damage == 0) line[random() % line.size()] = replacements[random() % replacements.size()];
        if (damage == 1) line += "\r";
        if (damage == 2) line += "  ";
        if (damage == 3) line.resize(random() % line.size());
        text += line + "\n";
      }
      if (random() % 2 == 0) text.pop_back();  // a last line without its line end
      const fs::path path = dir / ("w" + std::to_string(layout.width) + "c" + std::to_string(count));
      std::ofstream(path, std::ios::binary) << text;

      // Both kinds of measure, from a measure that already holds values.
      ValueMeasure start =
          ValueMeasure::of(random() % 2 == 0 ? ValueMeasure::Kind::peak : ValueMeasure::Kind::sumAndRange);
      start.sum = 0.25;
      start.low = -0.75;
      start.high = 0.5;
      start.peak = 0.5;
      ValueMeasure blockMeasure = start;
      ValueMeasure lineMeasure = start;
      const std::vector<double> block =
          readAllLines(path, layout.width, count, BlockPath::automatic, blockMeasure);
      const std::vector<double> line = readAllLines(path, layout.width, count, BlockPath::off, lineMeasure);
      ASSERT_EQ(block.size(), line.size());
      for (std::size_t k = 0; k < block.size(); ++k) {
        ASSERT_TRUE(sameDouble(block[k], line[k]))
            << "width " << layout.width << ", point " << layout.point << ", count " << count << ": value "
            << k << " is " << block[k] << " by the block path, " << line[k] << " by the line path";
      }
      // The measure: the sum in the order of the values, the range, the largest
      // magnitude; what the kind does not take stays as it was.
      ValueMeasure expected = start;
      for (const double v : line) {
        if (start.kind == ValueMeasure::Kind::peak) {
          expected.peak = std::max(expected.peak, std::fabs(v));
        } else {
          expected.sum += v;
          expected.low = std::min(expected.low, v);
          expected.high = std::max(expected.high, v);
        }
      }
      for (const ValueMeasure& m : {blockMeasure, lineMeasure}) {
        EXPECT_TRUE(sameDouble(m.sum, expected.sum))
            << "width " << layout.width << ", count " << count << ": sum " << m.sum << ", " << expected.sum;
        EXPECT_EQ(m.low, expected.low);
        EXPECT_EQ(m.high, expected.high);
        EXPECT_TRUE(sameDouble(m.peak, expected.peak));
      }
      // The line path against numericValue, field by field of the lines as cut.
      LineReader file(count * layout.width);
      ASSERT_TRUE(file.open(path));
      for (std::size_t n = 0; !file.atEnd(); ++n) {
        const std::string_view l = file.nextLine();
        for (std::size_t j = 0; j < count; ++j) {
          const std::string_view field =
              j * layout.width < l.size() ? l.substr(j * layout.width, layout.width) : std::string_view();
          ASSERT_TRUE(sameDouble(line[n * count + j], numericValue(field))) << "\"" << field << "\"";
        }
      }
    }
  }
}

// The block path takes a regular block of its layout, with the values
// numericValue gives, and leaves every other one to the line path: a layout it
// does not take, a field not of the layout, a line end out of place, a text
// shorter than a block, or the path switched off.
TEST(FieldReaderBlockPath, TakesOnlyWholeBlocksOfItsLayout) {
  SKIP_WITHOUT_BLOCK_PATH();
  const auto blockOf = [](std::string_view line) {
    std::string text;
    for (std::size_t n = 0; n < FieldReader::blockLines; ++n) text += std::string(line) + "\n";
    return text;
  };
  struct Case {
    std::string_view first;  // read by the line path first: the reader's layout
    std::string text;
    std::size_t width;
    std::size_t count;
    bool taken;
    const char* note;
  };
  const std::string smooth = "     0.361487    -0.315536    -0.000000     -.344137      .250000";
  const std::string tail = blockOf(smooth);
  const Case cases[] = {
      {smooth, tail, 13, 5, true, "f13.6, the layout of the bench's files"},
      {"     -7", blockOf("     -7      0     -0 123456"), 7, 4, true, "i7: -0 keeps its sign"},
      {"  1.2345678E+02", blockOf("  1.2345678E+02 -9.8765432e-03"), 15, 2, false, "an exponent layout"},
      {"    0.12345678", blockOf("    0.12345678"), 14, 1, false, "thirteen digits: not proven"},
      {"999999999999999.", blockOf("999999999999999."), 16, 1, false, "a point in the last place"},
      {"", blockOf(smooth), 13, 5, false, "a reader without a layout"},
      {smooth, blockOf(smooth).replace(200, 1, "+"), 13, 5, false, "a plus sign"},
      {smooth, blockOf(smooth).replace(72, 1, "1"), 13, 5, false, "a digit in the point's place"},
      {smooth, blockOf(smooth).replace(20, 1, " "), 13, 5, false, "a blank among the digits"},
      {smooth, blockOf(smooth).replace(65, 1, "\r"), 13, 5, false, "CR LF"},
      {smooth, blockOf(smooth + " "), 13, 5, false, "a blank behind the last field"},
      {smooth, blockOf(smooth).substr(0, 7 * 66 + 65), 13, 5, false, "the text ends inside the block"},
      {smooth, blockOf(smooth), 13, 6, false, "lines shorter than six fields"},
  };
  for (const BlockPath path : {BlockPath::automatic, BlockPath::off}) {
    for (const Case& c : cases) {
      FieldReader reader(chosenLayoutStep(), path);
      std::vector<double> values(FieldReader::blockLines * c.count + 1, 99.0);
      if (!c.first.empty()) {
        const std::string padded = std::string(c.first) + std::string(fieldReadAhead, ' ');
        reader.readLine(std::string_view(padded.data(), c.first.size()), c.width, 1, values.data());
      }
      const std::string padded = c.text + std::string(fieldReadAhead, '5');
      const std::size_t taken =
          reader.readBlock(padded.data(), c.text.size(), c.width, c.count, values.data());
      const bool expected = c.taken && path == BlockPath::automatic;
      ASSERT_EQ(taken, expected ? FieldReader::blockLines : 0) << c.note;
      for (std::size_t k = 0; expected && k < FieldReader::blockLines * c.count; ++k) {
        const std::size_t line = k / c.count;
        const std::size_t j = k % c.count;
        const std::string_view field =
            std::string_view(c.text).substr(line * (c.count * c.width + 1) + j * c.width, c.width);
        EXPECT_TRUE(sameDouble(values[k], numericValue(field))) << c.note << ": \"" << field << "\"";
      }
      EXPECT_EQ(values.back(), 99.0) << c.note << ": nothing written behind the block";
    }
  }
}

// The quotient of the block path at the edges of its mantissas: against the
// correctly rounded division (the whole range is tried by bench/quotient_check).
TEST(FieldReaderBlockPath, QuotientIsTheCorrectlyRoundedDivision) {
  for (int k = 1; k < static_cast<int>(std::size(blockProvenDigits)); ++k) {
    const double top = exactPowersOfTen[static_cast<std::size_t>(blockProvenDigits[k])];
    for (const double x : {0.0, 1.0, 3.0, 7.0, 999999.0, 361487.0, top - 1, top - 2, std::floor(top / 3)}) {
      EXPECT_TRUE(sameDouble(blockQuotient(x, k), x / exactPowersOfTen[static_cast<std::size_t>(k)]))
          << x << " / 10^" << k;
    }
  }
}

}  // namespace
}  // namespace plot
