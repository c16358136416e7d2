// Text helpers of the plotting core: reading numbers out of fixed-column text and
// writing numbers as the console and the labels show them. Positions count from 1
// (conventions.h); a blank is the space character alone.
//
// Reading is exact and locale independent: the value is the correctly rounded
// double of the characters consumed. scanNumber is the general path of the trace
// reader's fields (field_reader.h), so these functions take string_views and never
// allocate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plot {

// The powers of ten that are exact in a double, 10^0 .. 10^22: scanNumber and the
// fast paths of the field reader (field_reader.h) divide or multiply by them.
inline constexpr std::array<double, 23> exactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The number at the start of a text, as numericValue and numericLength see it.
struct NumberScan {
  double value = 0;  // 0 when no number starts there
  int length = 0;    // characters consumed, leading blanks included; 0 when no number
};

// Leading blanks, then: optional sign, digits with an optional point and fraction
// ("5." and ".5" are numbers), then an exponent (e or E, optional sign) only when at
// least one digit follows it. "d", "inf", "nan" and hexadecimal forms are not
// numbers. A number too large for a double gives +-infinity.
// scanNumber("  -1.5e2x") is {-150, 8}; scanNumber("1e") is {1, 1}; scanNumber("  ") is {0, 0}.
NumberScan scanNumber(std::string_view text);

// numericValue(" 2.5, 3") is 2.5; numericValue("abc") is 0; numericValue("") is 0.
double numericValue(std::string_view text);

// numericLength(" 2.5, 3") is 4; numericLength("   ") is 0.
int numericLength(std::string_view text);

// Leading blanks, an optional sign and decimal digits; stops at the first other
// character; 0 when there are no digits; saturates ("9999999999" is 2147483647).
// integerValue("5f13.6)") is 5; integerValue("4e15.7)") is 4; integerValue("(5") is 0.
int32_t integerValue(std::string_view text);

// The first n characters; the whole text when shorter; empty when n <= 0.
// leftOf("abcdef", 2) is "ab".
std::string_view leftOf(std::string_view text, int n);

// From position start (1-based) to the end. Positions before 1 or past the end
// contribute nothing: midOf("abcdef", 0) is "abcdef", midOf("abcdef", 7) is "".
std::string_view midOf(std::string_view text, int start);

// count characters from position start; positions before 1 or past the end
// contribute nothing; count <= 0 gives "". midOf("abcdef", 0, 3) is "ab" (the
// position 0 is counted but holds nothing); midOf("abcdef", 5, 10) is "ef".
std::string_view midOf(std::string_view text, int start, int count);

// The last n characters; the whole text when shorter; empty when n <= 0.
std::string_view rightOf(std::string_view text, int n);

// Position of the first occurrence of pattern, 0 when absent; case-sensitive.
// findIn("(5f13.6)", "f") is 3. An empty pattern is found at position 1.
int findIn(std::string_view text, std::string_view pattern);

// The default text of a number: "NaN", "Inf", "-Inf"; -0 is "0"; a whole number
// with |x| < 1e15 as an integer ("1000000", "-40"); every other value as C's %.7g
// ("15.20833", "1.2", "0.0001234", "1.23e-05"). No blanks around it.
std::string formatNumber(double x);

// C's "%*.*f": formatFixed(8, 4, 1) is " 8.0". decimals below 0 count as 0.
std::string formatFixed(double x, int width, int decimals);

// x rounded half away from zero at digits decimal places; digits is 0 or more and
// can be large for tiny values. roundTo(15.20833, 2) is 15.21. Non-finite x and
// values with no fractional digits at that precision come back unchanged.
double roundTo(double x, int digits);

// Text from outside (a path, a code read from a file) made safe for one line of a
// message or a written file: each control character (below 32, and 127) is
// shown as \n, \r, \t or \xHH, so that it can neither end the line nor drive
// the terminal; everything else, UTF-8 included, stays as it is.
// escapedText("d/x\n\x1b[2J") is "d/x\\n\\x1b[2J".
std::string escapedText(std::string_view text);

}  // namespace plot
