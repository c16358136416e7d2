// Tests of the text helpers: number reading (grammar, exactness, extremes),
// 1-based substrings, number texts and rounding, and locale independence.
#include "base/text.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/convert.h"

namespace plot {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int32_t int32MinValue = std::numeric_limits<int32_t>::min();
constexpr int32_t int32MaxValue = std::numeric_limits<int32_t>::max();

// Same double, bit for bit (tells -0 from 0).
bool sameDouble(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The reference value of a number text, by from_chars (without a leading '+').
double reference(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The text must be read to its end and lie in the range of a double. Callers therefore strip
  // leading blanks first and keep their exponents moderate.
  EXPECT_EQ(r.ec, std::errc()) << s;
  EXPECT_EQ(r.ptr, s.data() + s.size()) << s;
  return v;
}

// A negative precision selects the shortest text that reads back as the same double. to_chars
// ignores the locale, so these texts have a point whatever the process has set.
std::string toChars(double x, std::chars_format format, int precision = -1) {
  // Callers must stay within 128 characters, since the error code of to_chars is not looked at.
  // The longest forms used here have 17 significant digits and an exponent; a fixed 1e300 would
  // need 301 digits.
  std::array<char, 128> buffer{};
  const auto r = precision < 0
                     ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, format)
                     : std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, format, precision);
  return std::string(buffer.data(), r.ptr);
}

// ---------------------------------------------------------------------------
// Reading numbers
// ---------------------------------------------------------------------------

struct ScanCase {
  std::string_view text;
  double value;
  // Counted from the start of the text, leading blanks included, and 0 when there is no number. "
  // -1.5e2x" has 2 blanks and 6 characters of number, which gives 8.
  int length;
  const char* note;
};

TEST(TextScanNumber, GrammarTable) {
  // The row "9007199254740993.0000000001" has 26 digits. Its first 19 look like the exact tie and
  // would give ...992; the last digit lifts it over the tie to ...994, so digits beyond the
  // nineteenth may not be dropped.
  const ScanCase cases[] = {
      {"", 0, 0, "empty text"},
      {"   ", 0, 0, "blanks only: no number, length 0"},
      {"\t5", 0, 0, "a tab is not a blank"},
      {" \t5", 0, 0, "a tab after blanks"},
      {"5", 5, 1, "one digit"},
      {" 2.5, 3", 2.5, 4, "leading blank counted, stops at the comma"},
      {"  -1.5e2x", -150, 8, "sign, fraction, exponent"},
      {"+7", 7, 2, "plus sign"},
      {"-0.25", -0.25, 5, "minus sign"},
      {"- 5", 0, 0, "a sign must touch the digits"},
      {"+-5", 0, 0, "two signs"},
      {"5.", 5, 2, "point without fraction"},
      {".5", 0.5, 2, "point without integer part"},
      {"-.5", -0.5, 3, "sign and point"},
      {".", 0, 0, "point alone"},
      {"-", 0, 0, "sign alone"},
      {"-.", 0, 0, "sign and point alone"},
      {"5..", 5, 2, "second point ends the number"},
      {"1e", 1, 1, "e without digits is not an exponent"},
      {"1e+", 1, 1, "e and sign without digits"},
      {"1e-x", 1, 1, "e and sign then a letter"},
      {"1e5", 1e5, 3, "exponent"},
      {"1E-2", 0.01, 4, "upper-case E, negative exponent"},
      {"1e+05", 1e5, 5, "explicit plus and leading zero in the exponent"},
      {"5.e1", 50, 4, "point then exponent"},
      {".5e1", 5, 4, "fraction only, then exponent"},
      {"1d3", 1, 1, "d is no exponent letter"},
      {"1e5e3", 1e5, 3, "one exponent only"},
      {"inf", 0, 0, "inf is not a number"},
      {"-infinity", 0, 0, "nor is -infinity"},
      {"nan", 0, 0, "nor nan"},
      {"0x10", 0, 1, "hexadecimal: reads the 0 only"},
      {"1,5", 1, 1, "a comma is never a decimal point"},
      {"    -0.123456", -0.123456, 13, "an f13.6 field"},
      {"  1.2345678e+02", 123.45678, 15, "an e15.7 field"},
      {"   -1234", -1234, 8, "an i8 field"},
      {"0000000000000000000000001", 1, 25, "many leading zeros"},
      {"0.000000000000000000000000001", 1e-27, 29, "many zeros behind the point"},
      {"123456789012345678901234567890", 1.2345678901234568e29, 30, "30-digit mantissa"},
      {"0.123456789012345678901234567890", 0.12345678901234568, 32, "30-digit fraction"},
      {"9007199254740993", 9007199254740992, 16, "2^53 + 1: ties to even"},
      {"9007199254740993.0000000001", 9007199254740994, 27, "just above the tie"},
      {"1e400", inf, 5, "overflow gives +infinity"},
      {"-1e400", -inf, 6, "overflow gives -infinity"},
      {"1.7976931348623159e308", inf, 22, "rounds up past the largest double"},
      {"1.7976931348623157e308", 1.7976931348623157e308, 22, "the largest double"},
      {"1e-400", 0, 6, "underflow gives 0"},
      {"4.9406564584124654e-324", 4.9406564584124654e-324, 23, "smallest subnormal"},
      {"1e99999999999999999999", inf, 22, "an exponent beyond any integer type"},
      {"1e-99999999999999999999", 0, 23, "a negative exponent beyond any integer type"},
      {"0e99999", 0, 7, "zero with a huge exponent"},
  };
  for (const auto& c : cases) {
    const NumberScan scan = scanNumber(c.text);
    // The comparison is exact, without a tolerance, but == takes -0 and 0 as equal. The next test
    // looks at the sign.
    EXPECT_EQ(scan.value, c.value) << c.note << ": \"" << c.text << "\"";
    EXPECT_EQ(scan.length, c.length) << c.note << ": \"" << c.text << "\"";
    // numericValue and numericLength must give the two halves of what scanNumber gives, so a
    // caller may use either form.
    EXPECT_EQ(numericValue(c.text), scan.value) << c.note;
    EXPECT_EQ(numericLength(c.text), scan.length) << c.note;
  }
}

// These need sameDouble, because -0.0 == 0.0 holds. The sign must survive even when the value is
// too small to be held, as in -1e-400.
TEST(TextScanNumber, SignOfZeroAndUnderflowIsKept) {
  EXPECT_TRUE(sameDouble(numericValue("-0"), -0.0));
  EXPECT_TRUE(sameDouble(numericValue("-0.000e5"), -0.0));
  EXPECT_TRUE(sameDouble(numericValue("-1e-400"), -0.0));
  EXPECT_TRUE(sameDouble(numericValue("0"), 0.0));
}

TEST(TextScanNumber, ReadsOnlyTheViewNotBeyondIt) {
  // A field cut out of a longer line: the digits behind the view must not count.
  const std::string_view line = "  12345.678e9";
  // The view holds "  123" while "45.678e9" follows directly in memory. A reader that needs a
  // terminating NUL would run on into it.
  EXPECT_EQ(scanNumber(line.substr(0, 5)).value, 123);
  EXPECT_EQ(scanNumber(line.substr(0, 11)).value, 12345.678);
  EXPECT_EQ(scanNumber(line.substr(0, 11)).length, 11);
  // The twelfth character is the "e" and the 9 lies just behind the view. Taking it in would
  // multiply the value by 1e9; instead the number ends before the "e", at length 11.
  EXPECT_EQ(scanNumber(line.substr(0, 12)).value, 12345.678);  // "e" without digits
  EXPECT_EQ(scanNumber(line.substr(0, 12)).length, 11);
}

TEST(TextScanNumber, RoundTripsRandomDoubles) {
  // The seed is fixed, so a failing value comes back on the next run.
  std::mt19937_64 random(20240611);
  int checked = 0;
  while (checked < 4000) {
    // Random bits rather than a random range: the exponents are spread evenly, so huge, tiny and
    // subnormal values all turn up.
    const double x = std::bit_cast<double>(random());
    // An exponent field of all ones is an infinity or a NaN, which scanNumber does not read. Such
    // draws are not counted, so 4000 finite values are still checked.
    if (!std::isfinite(x)) continue;
    ++checked;
    // 17 significant digits are enough to tell any two doubles apart. Scientific form with
    // precision 16 has one digit before the point and 16 behind it, which makes 17 as well.
    for (const std::string& text :
         {toChars(x, std::chars_format::general), toChars(x, std::chars_format::general, 17),
          toChars(x, std::chars_format::scientific, 16)}) {
      const NumberScan scan = scanNumber(text);
      ASSERT_TRUE(sameDouble(scan.value, x)) << text;
      ASSERT_EQ(scan.length, static_cast<int>(text.size())) << text;
    }
  }
}

// Short decimal texts straddle the exact fast path (up to 19 digits, exponents
// around +-22, mantissas around 2^53); each must match from_chars bit for bit.
TEST(TextScanNumber, MatchesFromCharsOnRandomDecimalTexts) {
  // The standard fixes the engine's sequence but not how the distributions use it, so the same
  // texts come back only with the same standard library.
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> digitCount(1, 24);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> exponent(-40, 40);
  std::uniform_int_distribution<int> coin(0, 3);
  for (int k = 0; k < 20000; ++k) {
    std::string text;
    if (coin(random) == 0) text += '-';
    const int digits = digitCount(random);
    // With point equal to digits the loop below never reaches it and the text has no point. With 0
    // the text starts with the point, as in ".25".
    const int point = std::uniform_int_distribution<int>(0, digits)(random);
    for (int d = 0; d < digits; ++d) {
      if (d == point && coin(random) != 0) text += '.';
      text += static_cast<char>('0' + digit(random));
    }
    // Three texts in four get an exponent. With at most 24 digits and exponents up to 40 the size
    // stays below 1e64, and above 1e-64 unless zero, so reference() meets no range error.
    if (coin(random) != 0) text += 'e' + std::to_string(exponent(random));
    ASSERT_TRUE(sameDouble(numericValue(text), reference(text))) << text;
  }
}

TEST(TextScanNumber, MatchesFromCharsOnFixedPointFields) {
  std::mt19937_64 random(13);
  std::uniform_real_distribution<double> value(-99999.0, 99999.0);
  for (int k = 0; k < 5000; ++k) {
    for (const int decimals : {1, 6}) {
      std::string text = toChars(value(random), std::chars_format::fixed, decimals);
      // The longest text is one such as "-99999.000000", with 1 + 5 + 1 + 6 = 13 characters.
      // Padding therefore brings each text to exactly 13, the length expected below.
      if (text.size() < 13) text.insert(0, 13 - text.size(), ' ');
      // from_chars accepts no leading blanks, so the reference gets the field without its padding,
      // while numericValue has to skip it by itself.
      ASSERT_EQ(numericValue(text), reference(std::string_view(text).substr(text.find_first_not_of(' '))))
          << text;
      ASSERT_EQ(numericLength(text), 13) << text;
    }
  }
}

struct IntegerCase {
  std::string_view text;
  int32_t value;
  const char* note;
};

TEST(TextIntegerValue, Table) {
  // In "4e15.7)" an exponent would turn 4 into 4e15, which saturates to 2147483647. The row with
  // 30 digits and value 42 shows that the number of digits alone may not decide about saturation.
  const IntegerCase cases[] = {
      {"5f13.6)", 5, "stops at the format letter"},
      {"4e15.7)", 4, "e is not read as an exponent"},
      {"(5", 0, "no digits at the start"},
      {"  -12x", -12, "blanks, sign, stops at a letter"},
      {"+7", 7, "plus sign"},
      {"12.9", 12, "stops at the point, no rounding"},
      {"", 0, "empty"},
      {"   ", 0, "blanks only"},
      {"-", 0, "sign alone"},
      {"\t3", 0, "a tab is not a blank"},
      {"2147483647", int32MaxValue, "largest int32"},
      {"-2147483648", int32MinValue, "smallest int32"},
      {"2147483648", int32MaxValue, "one past the largest saturates"},
      {"9999999999", int32MaxValue, "saturates"},
      {"-99999999999", int32MinValue, "saturates downward"},
      {"000000000000000000000000000042", 42, "many leading zeros"},
      {"99999999999999999999999999999999999999", int32MaxValue, "far beyond int64"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(integerValue(c.text), c.value) << c.note << ": \"" << c.text << "\"";
  }
}

// ---------------------------------------------------------------------------
// Positions
// ---------------------------------------------------------------------------

struct SliceCase {
  // The helpers run while the table is being built and the loop only compares. The views stay
  // valid until then because they point into string literals.
  std::string_view result;
  std::string_view expected;
  const char* note;
};

TEST(TextPositions, LeftRightMid) {
  constexpr std::string_view s = "abcdef";
  // midOf with a count covers the positions start to start + count - 1, cut to those that exist.
  // Start -5 and count 7 cover -5 to 1, which leaves "a". For start 3 and count INT32_MAX the sum
  // is 2147483650, too large for an int32, so it may not be formed in that type.
  const SliceCase cases[] = {
      {leftOf(s, 2), "ab", "leftOf"},
      {leftOf(s, 10), "abcdef", "leftOf longer than the text"},
      {leftOf(s, 0), "", "leftOf 0"},
      {leftOf(s, -3), "", "leftOf negative"},
      {leftOf(s, int32MaxValue), "abcdef", "leftOf INT32_MAX"},
      {leftOf("", 3), "", "leftOf of empty"},
      {rightOf(s, 2), "ef", "rightOf"},
      {rightOf(s, 10), "abcdef", "rightOf longer than the text"},
      {rightOf(s, 0), "", "rightOf 0"},
      {rightOf(s, int32MinValue), "", "rightOf INT32_MIN"},
      {midOf(s, 3), "cdef", "midOf to the end"},
      {midOf(s, 1), "abcdef", "midOf from 1"},
      {midOf(s, 0), "abcdef", "midOf from before 1"},
      {midOf(s, int32MinValue), "abcdef", "midOf from INT32_MIN"},
      {midOf(s, 6), "f", "midOf from the last"},
      {midOf(s, 7), "", "midOf past the end"},
      {midOf(s, int32MaxValue), "", "midOf from INT32_MAX"},
      {midOf(s, 2, 3), "bcd", "midOf with count"},
      {midOf(s, 0, 3), "ab", "position 0 counts but holds nothing"},
      {midOf(s, -5, 7), "a", "mostly before the text"},
      {midOf(s, -5, 6), "", "wholly before the text"},
      {midOf(s, 5, 10), "ef", "count past the end"},
      {midOf(s, 7, 1), "", "start past the end"},
      {midOf(s, 2, 0), "", "count 0"},
      {midOf(s, 2, -1), "", "count negative"},
      {midOf(s, int32MinValue, int32MaxValue), "", "ends at position -1"},
      {midOf(s, 3, int32MaxValue), "cdef", "INT32_MAX count"},
      {midOf(s, int32MaxValue, int32MaxValue), "", "both INT32_MAX"},
      {midOf("", 1, 1), "", "midOf of empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.note;
}

TEST(TextPositions, FindIn) {
  struct Case {
    std::string_view text, pattern;
    // Positions count from 1, which leaves 0 free to mean "absent". In "file.dat comment" the name
    // has 8 characters, so the blank is at 9 and leftOf with 9 - 1 would give the name.
    int position;
    const char* note;
  };
  const Case cases[] = {
      {"(5f13.6)", "f", 3, "the format letter"},
      {"(5f13.6)", "e", 0, "absent"},
      {"abc", "a", 1, "at 1"},
      {"abc", "c", 3, "at the end"},
      {"abcabc", "bc", 2, "first occurrence"},
      {"(5F13.6)", "f", 0, "case-sensitive"},
      {"abc", "abcd", 0, "pattern longer than the text"},
      {"file.dat comment", " ", 9, "the first blank"},
      {"abc", "", 1, "empty pattern at 1"},
      {"", "", 1, "empty pattern in empty text"},
      {"", "a", 0, "empty text"},
  };
  for (const auto& c : cases) EXPECT_EQ(findIn(c.text, c.pattern), c.position) << c.note;
}

// ---------------------------------------------------------------------------
// Writing numbers
// ---------------------------------------------------------------------------

TEST(TextFormatNumber, Table) {
  struct Case {
    double x;
    std::string_view text;
    const char* note;
  };
  // Whole numbers below 1e15 in size are written as integers, the rest with 7 significant digits.
  // The split shows at 123456789, which %.7g would turn into 1.234568e+08, and at -0.0, which it
  // would write as "-0".
  const Case cases[] = {
      {1000000, "1000000", "whole number as an integer"},
      {-40, "-40", "negative whole number"},
      {0, "0", "zero"},
      {-0.0, "0", "negative zero"},
      {123456789, "123456789", "more than 7 digits, still whole"},
      {999999999999999, "999999999999999", "largest whole number below 1e15"},
      {1e15, "1e+15", "1e15 falls to %.7g"},
      {-1e15, "-1e+15", "and so does -1e15"},
      {15.208333333333334, "15.20833", "7 significant digits"},
      {1.2, "1.2", "no trailing zeros"},
      {0.0001234, "0.0001234", "fixed form down to 1e-4"},
      {1.23e-05, "1.23e-05", "exponent form below 1e-4, two exponent digits"},
      {0.1 + 0.2, "0.3", "0.30000000000000004"},
      {2.5, "2.5", "a half"},
      {-0.5, "-0.5", "negative fraction"},
      {1234567.5, "1234568", "%.7g rounds a non-whole number"},
      {1e300, "1e+300", "large"},
      {5e-324, "4.940656e-324", "smallest subnormal"},
      {std::nan(""), "NaN", "NaN"},
      {-std::nan(""), "NaN", "negative NaN"},
      {inf, "Inf", "infinity"},
      {-inf, "-Inf", "negative infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatNumber(c.x), c.text) << c.note;
}

TEST(TextFormatFixed, Table) {
  struct Case {
    double x;
    int width, decimals;
    std::string_view text;
    const char* note;
  };
  // Rounding works on the exact binary value. 0.25 is stored exactly and is a true tie, so it goes
  // to the even 0.2; 0.35 is stored slightly below the half and goes down to 0.3. The width is a
  // minimum and never cuts a text.
  const Case cases[] = {
      {8, 4, 1, " 8.0", "padded on the left"},
      {25, 4, 1, "25.0", "exactly the width"},
      {19.53125, 4, 1, "19.5", "rounded to one decimal"},
      {0.25, 4, 1, " 0.2", "a tie of the exact binary value goes to even, as C"},
      {0.35, 4, 1, " 0.3", "0.35 is just below the half"},
      {-3.25, 6, 2, " -3.25", "negative"},
      {-0.04, 5, 1, " -0.0", "C keeps the sign of a value rounded to zero"},
      {123456.75, 4, 1, "123456.8", "width smaller than the text"},
      {2.5, 0, 0, "2", "no decimals, ties to even"},
      {3.5, 1, 0, "4", "no decimals"},
      {7, 3, -2, "  7", "negative decimals count as 0"},
      {1.5, -5, 1, "1.5  ", "negative width pads on the right, as C"},
      {1e22, 1, 1, "10000000000000000000000.0", "large value, full digits"},
      {inf, 5, 1, "  inf", "infinity as C"},
      {-inf, 1, 1, "-inf", "negative infinity"},
      {std::nan(""), 4, 2, " nan", "NaN as C"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatFixed(c.x, c.width, c.decimals), c.text) << c.note;
  }
}

TEST(TextFormatFixed, ExtremeArguments) {
  const std::string big = formatFixed(-1.7976931348623157e308, 0, 2);
  // One sign, 309 digits before the point, and ".00". The result must not be limited by a buffer
  // of ordinary number size.
  EXPECT_EQ(big.size(), 1u + 309u + 3u);
  EXPECT_EQ(big.substr(0, 6), "-17976");
  EXPECT_EQ(big.substr(big.size() - 3), ".00");

  // More decimals than any double has: the exact expansion, then zeros.
  const std::string tiny = formatFixed(5e-324, 0, 1100);
  ASSERT_EQ(tiny.size(), 2u + 1100u);
  EXPECT_EQ(tiny.substr(0, 2), "0.");
  // The value is about 4.94e-324, so 323 zeros follow the point. Index 2 skips "0." and 2 + 323 is
  // the first digit that is not zero.
  EXPECT_EQ(tiny.substr(2 + 323, 5), "49406");
  // The smallest subnormal is 2 to the power -1074, whose decimal expansion ends at exactly the
  // 1074th place. The remaining 26 of the 1100 places must be zeros.
  EXPECT_EQ(tiny.find_first_not_of('0', 2 + 1074), std::string::npos);
}

TEST(TextRoundTo, Table) {
  struct Case {
    double x;
    int digits;
    double expected;
    const char* note;
  };
  // The value is scaled, rounded and scaled back: 0.125 at 2 places is 12.5, then 13, then 0.13.
  // Halves go away from zero, unlike in formatFixed, where 2.5 without decimals gives "2". For
  // 1.23456e-310 at 313 places the scaled value is only 1234.56, but 10 to the power 313 itself
  // does not fit a double.
  const Case cases[] = {
      {15.20833, 2, 15.21, "two places"},
      {2.5, 0, 3, "half away from zero"},
      {-2.5, 0, -3, "half away from zero, negative"},
      {0.125, 2, 0.13, "an exact half at two places"},
      {-0.125, 2, -0.13, "an exact half, negative"},
      {40, 2, 40, "whole number unchanged"},
      {0.05, 5, 0.05, "already exact at that precision"},
      {0.123456, 5, 0.12346, "five places"},
      {1e-30, 33, 1e-30, "tiny value, many places"},
      {1.23456e-30, 33, 1.235e-30, "tiny value rounded at 33 places"},
      {1.23456e-310, 313, 1.235e-310, "subnormal needs more than 308 places"},
      {1e300, 33, 1e300, "scaled form overflows: unchanged"},
      {-1e300, 33, -1e300, "negative, scaled form overflows"},
      {1e20, 2, 1e20, "no fractional digits at that precision"},
      {0, 400, 0, "zero at a huge precision"},
      {0.7, int32MaxValue, 0.7, "INT32_MAX places: unchanged"},
      {2.5, -3, 3, "negative places count as 0"},
      {inf, 2, inf, "infinity unchanged"},
      {-inf, 2, -inf, "negative infinity unchanged"},
  };
  for (const auto& c : cases) {
    // EXPECT_DOUBLE_EQ allows a difference of 4 units in the last place, since scaling up and down
    // again may disturb the last bits.
    EXPECT_DOUBLE_EQ(roundTo(c.x, c.digits), c.expected) << c.note;
  }
  // A NaN is not equal even to itself, so it cannot be a row of the table.
  EXPECT_TRUE(std::isnan(roundTo(std::nan(""), 2)));
  EXPECT_EQ(formatNumber(roundTo(15.208333333333334, 2)), "15.21");
}

// ---------------------------------------------------------------------------
// Locale independence
// ---------------------------------------------------------------------------

TEST(TextLocale, CommaLocaleChangesNothing) {
  // A null name only asks for the current locale and changes nothing.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied, because the string that setlocale returns may be overwritten by the calls below.
  const std::string restore = previous ? previous : "C";
  bool set = false;
  // Systems spell the names differently and install different ones. The first that setlocale
  // accepts is used and stays set for the checks.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      set = true;
      break;
    }
  }
  // When skipping, no setlocale call has succeeded, so the locale is unchanged and needs no
  // restoring.
  if (!set) GTEST_SKIP() << "no locale with a decimal comma is installed";

  // Copied while the comma locale is active, since the text behind localeconv may change when the
  // locale is restored.
  const std::string decimalPoint = std::localeconv()->decimal_point;
  // These checks are EXPECT and not ASSERT: a failing ASSERT would leave the function before the
  // locale is restored, and the tests after it would run with a decimal comma.
  EXPECT_EQ(numericValue(" 2.5, 3"), 2.5);
  EXPECT_EQ(numericLength(" 2.5, 3"), 4);
  // A reader that follows the locale would give 2.5 here; the comma must still end the number.
  EXPECT_EQ(numericValue("2,5"), 2);
  EXPECT_EQ(numericValue("1.2345678901234567890e-5"), 1.2345678901234567e-5);  // slow path
  // printf would write "15,20833" in this locale.
  EXPECT_EQ(formatNumber(15.208333333333334), "15.20833");
  EXPECT_EQ(formatNumber(1.23e-05), "1.23e-05");
  EXPECT_EQ(formatFixed(8, 4, 1), " 8.0");
  std::setlocale(LC_ALL, restore.c_str());
  EXPECT_EQ(decimalPoint, ",") << "the check ran in a locale without a decimal comma";
}

// Text from outside can neither end a line nor drive the terminal; UTF-8 and
// every printable byte stay as they are.
TEST(TextEscaped, ControlCharactersOnlyAreShownEscaped) {
  struct Row {
    // A std::string, because one row holds a NUL byte. Its length is passed explicitly there, as
    // the constructor would otherwise stop after the "a".
    std::string in;
    std::string expected;
    const char* note;
  };
  // Line end, carriage return and tab get their short names, other control bytes \x and two
  // hexadecimal digits. Bytes of UTF-8 are negative where char is signed, so a plain "less than
  // blank" test would wrongly escape them.
  const Row rows[] = {
      {"IU.COLA.00.LHZ", "IU.COLA.00.LHZ", "plain text unchanged"},
      {"d/x\n       50(6i12)", "d/x\\n       50(6i12)", "a line end cannot add a line"},
      {"a\rb\tc", "a\\rb\\tc", "carriage return and tab"},
      {"\x1b[2J", "\\x1b[2J", "escape: no terminal control"},
      {std::string("a\0b", 3), "a\\x00b", "a NUL byte"},
      {"\x1f\x7f", "\\x1f\\x7f", "the last control below blank, and DEL"},
      {"Station \xc3\xa9t\xc3\xa9 ~", "Station \xc3\xa9t\xc3\xa9 ~", "UTF-8 and the last printable byte"},
      {"", "", "empty"},
  };
  for (const Row& row : rows) EXPECT_EQ(escapedText(row.in), row.expected) << row.note;
}

}  // namespace
}  // namespace plot
