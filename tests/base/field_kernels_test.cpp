// The field kernels against numericValue, bit for bit, each kernel forced (where
// the processor has it): a table of lines at the edges of the layouts, then seeded
// random lines of every layout with blanks, signs, exponents, garbage and short
// lines. The fields a kernel must read come from a checker written straight from
// the rules in field_kernels.h.
#include "base/field_kernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace plot {
namespace {

// Compares character codes directly, so the locale has no say and a negative char is simply no
// digit.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// ---- the rules, plainly --------------------------------------------------------

struct LineLayout {
  // False means that no field of the line may be read, whatever the later fields look like.
  bool exists = false;
  bool exponent = false;
  // One past the last mantissa character: the width, or the width minus 4 with an exponent.
  std::size_t mantissaEnd = 0;
  // Column of the point within the field; npos stands for a layout of integers.
  std::size_t point = std::string_view::npos;
};

// The first field alone fixes the layout for the whole line. "     0.361487" (width 13) gives
// point 6 and mantissaEnd 13; "  5.6802755e+01" (width 15) gives point 3, mantissaEnd 11 and an
// exponent.
LineLayout layoutOfFirst(std::string_view field) {
  LineLayout l;
  const std::size_t w = field.size();
  if (w < 1 || w > 16) return l;
  // The width test comes first, so w - 4 cannot wrap for narrow fields. It also keeps "1e+05" at
  // width 5 an integer layout, which then fails on its letter.
  l.exponent = w >= 6 && (field[w - 4] == 'e' || field[w - 4] == 'E');
  l.mantissaEnd = l.exponent ? w - 4 : w;
  l.point = field.substr(0, l.mantissaEnd).find('.');
  // A point needs at least one mantissa character behind it: "         361." has its point at 12
  // and mantissaEnd 13, so there is no layout and nothing is read.
  l.exists = l.point == std::string_view::npos || l.point + 1 < l.mantissaEnd;
  return l;
}

// Tests one field against the layout of the first. The layout must exist, which makes the mantissa
// non-empty and leaves something behind a point.
bool fits(std::string_view field, const LineLayout& l) {
  if (l.exponent) {
    const std::string_view e = field.substr(l.mantissaEnd);
    // The letter's case is checked per field, so E and e may be mixed on one line.
    if ((e[0] != 'e' && e[0] != 'E') || (e[1] != '+' && e[1] != '-') || !isDigit(e[2]) || !isDigit(e[3]))
      return false;
  }
  const std::string_view mantissa = field.substr(0, l.mantissaEnd);
  std::string_view lead = mantissa;
  if (l.point != std::string_view::npos) {
    if (mantissa[l.point] != '.') return false;
    // Only digits may follow the point, which also rejects a second point and a trailing blank.
    for (const char c : mantissa.substr(l.point + 1))
      if (!isDigit(c)) return false;
    lead = mantissa.substr(0, l.point);
  } else if (!isDigit(mantissa.back())) {
    // Without a point the last mantissa character has to be a digit; this rejects a blank field or
    // a lone sign, which the checks on the leading part would let pass.
    return false;
  }
  while (!lead.empty() && lead.front() == ' ') lead.remove_prefix(1);
  // At most one sign, directly before the digits or the point. After it a blank is no longer
  // skipped, so "   - 0.315536" fails, while "        -.500" passes with no integer digits at all.
  if (!lead.empty() && (lead.front() == '-' || lead.front() == '+')) lead.remove_prefix(1);
  for (const char c : lead)
    if (!isDigit(c)) return false;
  return true;
}

std::size_t expectedCount(std::string_view line, std::size_t width, std::size_t count) {
  // Width 0 must leave before the division below.
  if (width == 0 || width > 16) return 0;
  // A field cut short by the end of the line is not counted: 34 characters at width 13 make 2
  // whole fields.
  const std::size_t whole = std::min(count, line.size() / width);
  if (whole == 0) return 0;
  const LineLayout l = layoutOfFirst(line.substr(0, width));
  if (!l.exists) return 0;
  // Reading ends at the first misfit, even if later fields would fit again. For "1 2 3" at width 1
  // the second field is a blank, so the count is 1.
  for (std::size_t j = 0; j < whole; ++j)
    if (!fits(line.substr(j * width, width), l)) return j;
  return whole;
}

// ---- one kernel on one line ------------------------------------------------------

// A kernel's view of the line: kernelReadAhead bytes of noise behind it and then the
// end of the allocation, so that a read further on is a sanitizer error.
void checkLine(FieldKernel kernel, std::string_view line, std::size_t width, std::size_t count,
               std::minstd_rand& noise, const std::string& note) {
  std::vector<char> bytes(line.begin(), line.end());
  bytes.resize(line.size() + kernelReadAhead);
  // The noise is made of characters that numbers consist of, so a kernel that took bytes behind
  // the line for a field could find a plausible number there and return too high a count.
  for (std::size_t k = line.size(); k < bytes.size(); ++k) bytes[k] = "0123456789 .-+eE"[noise() % 16];
  constexpr double untouched = -1234.5;
  // Nine extra slots behind count show stores that run past the end of the requested values.
  std::vector<double> values(count + 9, untouched);

  const std::size_t read = kernel(bytes.data(), line.size(), width, count, values.data());
  // A failed ASSERT returns from checkLine only, so the callers test HasFatalFailure after each
  // line.
  ASSERT_EQ(read, expectedCount(line, width, count)) << note << "\n  line \"" << line << "\"";
  for (std::size_t j = 0; j < read; ++j) {
    const std::string_view field = line.substr(j * width, width);
    const double expected = numericValue(field);
    // Bits are compared because == holds for 0.0 and -0.0, and the sign of zero has to survive.
    ASSERT_EQ(std::bit_cast<uint64_t>(values[j]), std::bit_cast<uint64_t>(expected))
        << note << "\n  field " << j << " \"" << field << "\": " << values[j] << " instead of " << expected;
  }
  // The slots between read and count are covered too: a kernel may not leave values behind for
  // fields it does not report.
  for (std::size_t j = read; j < values.size(); ++j)
    ASSERT_EQ(values[j], untouched) << note << ": value " << j << " written, " << read << " read";
}

class FieldKernels : public testing::TestWithParam<FieldKernelKind> {
 protected:
  // A skip in SetUp keeps the test body from running, so the bodies can call kernel_ without a
  // null test.
  void SetUp() override {
    kernel_ = fieldKernel(GetParam());
    if (kernel_ == nullptr)
      GTEST_SKIP() << "the " << nameOf(GetParam()) << " kernel is not built here or this processor lacks it";
  }
  FieldKernel kernel_ = nullptr;
  // The fixture is built anew for each test, so the noise starts from the same seed each time and
  // a failure can be repeated.
  std::minstd_rand noise_{7};
};

INSTANTIATE_TEST_SUITE_P(Each, FieldKernels, testing::ValuesIn(allFieldKernels),
                         [](const testing::TestParamInfo<FieldKernelKind>& info) {
                           // The name becomes part of the test name, so nameOf may yield only
                           // letters, digits and underscores.
                           return std::string(nameOf(info.param));
                         });

TEST_P(FieldKernels, LinesAtTheEdgesOfTheLayouts) {
  struct Case {
    std::string_view line;
    std::size_t width;
    std::size_t count;
    const char* note;
  };
  // The expected counts are not in the table; checkLine derives them. The d of "  1.0000000d+00"
  // is no exponent letter, so the layout has its point at 3 and no exponent, the d stands among
  // the decimals, and 0 fields are expected. The values far beyond 10^22 matter because larger
  // powers of ten are not exact doubles, so a single multiplication or division may round
  // differently from numericValue.
  const Case cases[] = {
      {"     0.361487    -0.315536     0.136664    -0.344137     0.398279", 13, 5, "(5f13.6)"},
      {"   -147   -145   -140   -137   -138   -137   -135   -138   -141   -141", 7, 10, "(10i7)"},
      {"  5.6802755e+01  6.0049444e+01 -6.0652599E-01  6.1571618e+01", 15, 4, "(4e15.7)"},
      {" -3.540077e+01 -3.554036e+01 -3.398884e+01 -3.231349e+01 -2.886134e+01", 14, 5, "(1p5e14.6)"},
      {"     0.361487    -0.315536", 13, 5, "fewer fields than count"},
      {"     0.361487    -0.315536     0.1", 13, 5, "a field cut short"},
      {"     0.361487    -0.315536     0.136664", 13, 2, "count below the fields of the line"},
      {"    -0.000000     0.000000    +0.000000", 13, 3, "zeros keep their signs"},
      {"        -.500         +.5", 13, 2, "no integer digits"},
      {"   1.5   2.5", 6, 2, "another point place"},
      {"  1.5  2.50", 5, 2, "the point moves"},
      {"     0.361487   1-0.315536", 13, 2, "a sign inside"},
      {"     0.361487   - 0.315536", 13, 2, "a blank behind the sign"},
      {"     0.361487    0.315536 ", 13, 2, "a trailing blank"},
      {"     0.361487             ", 13, 2, "a blank field"},
      {"     0.361487    --0.31553", 13, 2, "two signs"},
      {"     0.361487   0.3155.36", 13, 2, "two points"},
      {"     0.3614870.3155360000", 13, 2, "no blank between fields"},
      {"         361.", 13, 1, "no digit behind the point"},
      {"  1.0000000d+00", 15, 1, "d is no exponent letter"},
      {"  1.0000000E+0x  2.0000000E+00", 15, 2, "a letter in the exponent"},
      {"  1.0000000E 00", 15, 1, "no exponent sign"},
      {"  1.2345678E-25  1.2345678E+30 -9.9999999E+99  1.0000000E-99", 15, 4, "beyond 10^22 both ways"},
      {"  12345E+02 -12345E-02", 11, 2, "exponent without a point"},
      {"9007199254740993", 16, 1, "above 2^53: numericValue itself"},
      {"9007199254740992 9999999999999999", 16, 1, "2^53 and 16 nines"},
      {"-900719925474099", 16, 1, "15 digits and a sign"},
      {"0.12345678901234", 16, 1, "14 decimals"},
      {"123456789012345.", 16, 1, "a point at the end"},
      {"1234567890123456", 16, 1, "16 digits, no point"},
      {"12345678901234567", 17, 1, "too wide"},
      {"1 2 3 4 5 6 7 8 9", 1, 17, "width 1"},
      {"123", 0, 3, "width 0"},
      {"", 13, 5, "an empty line"},
      {"     0.361487", 13, 0, "count 0"},
      {"1e+05", 5, 1, "too narrow for an exponent: a letter in an integer"},
      {"  1.5E+05", 9, 1, "the narrowest exponent field is 6"},
      {" 1E+05", 6, 1, "an exponent field of 6"},
      {"\t1.5", 4, 1, "a tab is no blank"},
  };
  for (const Case& c : cases) {
    checkLine(kernel_, c.line, c.width, c.count, noise_, c.note);
    if (HasFatalFailure()) return;
  }
}

// ---- seeded random lines ---------------------------------------------------------

// One field of width w in the line's layout: blanks, maybe a sign, digits, the
// point where the layout has it, an exponent; now and then with its own point place,
// fewer or more digits, or a character changed.
std::string randomField(std::mt19937_64& random, std::size_t width, int point, bool exponent) {
  // Gives 0 .. n - 1; n must be positive.
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::string f;
  const int mantissaEnd = static_cast<int>(width) - (exponent ? 4 : 0);
  // At least 1, because the caller keeps the point at or before mantissaEnd - 2.
  const int fraction = point < 0 ? 0 : mantissaEnd - 1 - point;
  const int room = (point < 0 ? mantissaEnd : point);
  const int intDigits = pick(room + 1);  // 0 .. room
  // The sign goes one column left of the first digit. With width 13, point 6 and 2 integer digits,
  // room is 6 and signAt 3: three blanks, the sign, two digits, the point and six decimals. When
  // the digits fill the room this is -1 and there is no place for a sign. With no digits and no
  // point the field is blank or ends in its sign, which must stop the reading.
  const int signAt = pick(4) == 0 ? -1 : room - intDigits - 1;
  for (int k = 0; k < room; ++k) {
    if (k < room - intDigits) {
      f += k == signAt ? (pick(3) == 0 ? '+' : '-') : ' ';
    } else {
      // Mostly small leading digits, sometimes nines (the biggest mantissas).
      f += pick(8) == 0 ? '9' : static_cast<char>('0' + pick(10));
    }
  }
  if (point >= 0) {
    f += '.';
    for (int k = 0; k < fraction; ++k) f += static_cast<char>('0' + pick(10));
  }
  if (exponent) {
    f += pick(2) == 0 ? 'E' : 'e';
    f += pick(2) == 0 ? '-' : '+';
    // Four in five exponents stay below 20; the rest range over 0 .. 99 and so reach the large
    // powers of ten as well.
    const int e = pick(5) == 0 ? pick(100) : pick(20);
    f += static_cast<char>('0' + e / 10);
    f += static_cast<char>('0' + e % 10);
  }
  f.resize(width, ' ');
  // The new character may equal the old one or still fit the layout, so a changed field is not
  // necessarily a bad one; the checker decides.
  if (pick(20) == 0) f[static_cast<std::size_t>(pick(static_cast<int>(width)))] = " .-+eEdx0\t"[pick(10)];
  return f;
}

TEST_P(FieldKernels, SeededRandomLinesOfEveryLayout) {
  // The fixed seed makes every run see the same lines, so the round number in a failure note
  // identifies the line.
  std::mt19937_64 random(20261222);
  for (int round = 0; round < 60000; ++round) {
    const std::size_t width = 1 + random() % 17;  // 17: too wide for every kernel
    const bool exponent = width >= 6 && random() % 3 == 0;
    const int mantissaEnd = static_cast<int>(width) - (exponent ? 4 : 0);
    // No point in a third of the rounds, or when the mantissa is a single character. Otherwise the
    // column is 0 .. mantissaEnd - 2, which leaves room for a decimal: a mantissa of 2 can only
    // have its point at 0.
    const int point = random() % 3 == 0 || mantissaEnd < 2
                          ? -1
                          : static_cast<int>(random() % static_cast<unsigned>(mantissaEnd - 1));
    const std::size_t fields = random() % 12;
    std::string line;
    for (std::size_t j = 0; j < fields; ++j) line += randomField(random, width, point, exponent);
    // Short lines: cut anywhere, now and then.
    if (random() % 8 == 0 && !line.empty()) line.resize(random() % line.size());
    // A quarter of the rounds ask for 0 .. 13 values regardless of the line, so count falls both
    // below and above the number of fields.
    const std::size_t count = random() % 4 == 0 ? random() % 14 : fields;
    checkLine(kernel_, line, width, count, noise_,
              "round " + std::to_string(round) + ", width " + std::to_string(width));
    if (HasFatalFailure()) return;
  }
}

// The widest kernel there is.
TEST(FieldKernelChoice, TheWidestKernelThisProcessorHas) {
  // The loop keeps the last kernel that is available, so this relies on allFieldKernels being
  // ordered from narrowest to widest; a new kind has to be inserted at its place in that order.
  FieldKernelKind widest = FieldKernelKind::portable;
  for (const FieldKernelKind kind : allFieldKernels)
    if (fieldKernel(kind) != nullptr) widest = kind;
  // The portable kernel must exist on every processor, as the fallback when no other does.
  ASSERT_NE(fieldKernel(FieldKernelKind::portable), nullptr);
  EXPECT_EQ(bestFieldKernelKind(), widest);
  EXPECT_EQ(bestFieldKernel(), fieldKernel(bestFieldKernelKind()));
  // The list in the log tells which kernels were really tested, since the others are skipped
  // rather than failed.
  std::printf("field kernels here:");
  for (const FieldKernelKind kind : allFieldKernels) {
    if (fieldKernel(kind) != nullptr) std::printf(" %s", std::string(nameOf(kind)).c_str());
  }
  std::printf("\n");
}

}  // namespace
}  // namespace plot
