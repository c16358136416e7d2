// Reals in the exponent form of nine significant digits, fast: the text
// std::to_chars(out, end, v, std::chars_format::scientific, 8) writes
// ("-4.61527512e+01", "1.00000000e-300", "inf"), at a fraction of its cost.
//
// The usual value goes one road: its decimal exponent from its binary one, the
// value scaled by a power of ten into [1e8, 1e9) and rounded to the nearest
// integer, whose nine digits are the text. The scaling is off by at most two
// units in the last place of a double (the product's rounding and the power's),
// under 2e-7 of a unit of the ninth digit: the rounding is the exact one unless
// the scaled value lies within 1e-6 of a half. Those values, and every value the
// scaling cannot take (zero, subnormal and near-subnormal magnitudes, infinities,
// NaN), go to std::to_chars itself. A test holds the two equal over every range
// of exponents, the halves, the carries (9.999999995 to 1.00000000e+01) and the
// powers of ten.
#pragma once

namespace plot {

// The longest text: "-4.94065646e-324".
inline constexpr int exponentText9Length = 16;

// Writes v's text at out (room for exponentText9Length characters) and returns
// its end.
char* exponentText9(char* out, double v);

}  // namespace plot
