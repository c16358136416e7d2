// Tests of the field reader: every road (the kernel, the fast path of each
// layout two and four fields a step, the general path) against numericValue of
// each field, bit for bit, and the layout the reader keeps as its state.
#include "base/field_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/convert.h"
#include "base/text.h"

namespace plot {
namespace {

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
  FieldReader shared(chosenFieldKernel(), step());
  for (const Case& c : cases) {
    std::string padded = std::string(c.line) + std::string(fieldReadAhead, '9');
    std::vector<double> values(c.count, 99.0);
    FieldReader fresh(chosenFieldKernel(), step());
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
  FieldReader reader(chosenFieldKernel(), step());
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
  FieldReader reader(chosenFieldKernel(), step());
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
  FieldReader reader(chosenFieldKernel(), step());
  EXPECT_EQ(reader.layout(), NumberLayout{}) << "a new reader";
  for (const Case& c : cases) {
    const std::string padded = std::string(c.line) + std::string(fieldReadAhead, ' ');
    std::vector<double> values(c.count);
    reader.readLine(std::string_view(padded.data(), c.line.size()), c.width, c.count, values.data());
    const NumberLayout seen = reader.layout();
    EXPECT_EQ(seen, c.after) << c.note << ": width " << seen.width << ", point " << seen.point;
  }
}

// A kernel parses some leading fields and the reader finishes the line: whatever
// the kernel takes (nothing, one field, all, the cut field too), the values are
// those of a reader without one.
std::size_t generalFields(const char* line, std::size_t lineLength, std::size_t width, std::size_t count,
                          double* values, std::size_t most) {
  std::size_t j = 0;
  for (; j < count && j < most && j * width < lineLength; ++j) {
    values[j] = numericValue(std::string_view(line + j * width, std::min(width, lineLength - j * width)));
  }
  return j;
}

TEST(FieldReader, FinishesTheLinesThatAKernelBegins) {
  const FieldKernel kernels[] = {
      [](const char*, std::size_t, std::size_t, std::size_t, double*) -> std::size_t { return 0; },
      [](const char* l, std::size_t n, std::size_t w, std::size_t c, double* v) {
        return generalFields(l, n, w, c, v, 1);
      },
      [](const char* l, std::size_t n, std::size_t w, std::size_t c, double* v) {
        return generalFields(l, n, w, c, v, 3);
      },
      [](const char* l, std::size_t n, std::size_t w, std::size_t c, double* v) {
        return generalFields(l, n, w, c, v, c);
      },
  };
  const std::string_view lines[] = {
      "     0.361487    -0.315536     0.136664    -0.344137     0.398279",
      "     1.500000      -123456    +2.500000     -.250000",
      "     0.361487    -0.3",
  };
  for (std::size_t k = 0; k < std::size(kernels); ++k) {
    FieldReader withKernel(kernels[k]);
    FieldReader without(nullptr);
    for (const std::string_view line : lines) {
      const std::string padded = std::string(line) + std::string(fieldReadAhead, '8');
      std::vector<double> expected(6, 99.0);
      std::vector<double> values(6, 99.0);
      without.readLine(std::string_view(padded.data(), line.size()), 13, 6, expected.data());
      withKernel.readLine(std::string_view(padded.data(), line.size()), 13, 6, values.data());
      for (std::size_t j = 0; j < values.size(); ++j) {
        EXPECT_TRUE(sameDouble(values[j], expected[j]))
            << "kernel " << k << ", field " << j << " of " << line;
      }
    }
  }
}

}  // namespace
}  // namespace plot
