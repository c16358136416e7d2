// Named, saturating conversions from reals to 32-bit integers (see conventions.h).
// Every real-to-integer change in the project goes through one of these; no
// inline casts. NaN gives 0; values beyond the range give INT32_MIN / INT32_MAX.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace plot {

inline constexpr int32_t int32Min = std::numeric_limits<int32_t>::min();
inline constexpr int32_t int32Max = std::numeric_limits<int32_t>::max();

// A real that is already whole (or any real, truncated toward zero by the cast
// after clamping) to int32, saturating. saturateToInt(3e10) is 2147483647.
inline int32_t saturateToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(int32Min)) return int32Min;
  if (v >= static_cast<double>(int32Max)) return int32Max;
  return static_cast<int32_t>(v);
}

// An int32 is already in range (this overload keeps calls with a plain int unambiguous).
inline constexpr int32_t saturateToInt(int32_t v) { return v; }

// A 64-bit integer to int32, saturating.
inline constexpr int32_t saturateToInt(int64_t v) {
  if (v < int32Min) return int32Min;
  if (v > int32Max) return int32Max;
  return static_cast<int32_t>(v);
}

// Nearest integer, halves to even: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2.
inline int32_t roundHalfEven(double v) { return saturateToInt(std::nearbyint(v)); }

// The integer part downward: floorToInt(-0.5) is -1.
inline int32_t floorToInt(double v) { return saturateToInt(std::floor(v)); }

// The integer part toward zero: truncToInt(-1.7) is -1.
inline int32_t truncToInt(double v) { return saturateToInt(std::trunc(v)); }

// A real position to its pixel: floor(v + 0.5), so 240.5 -> 241 and -0.5 -> 0.
// Without a call to floor (it runs for every sample of a plot): the saturating
// truncation of the same sum, one less where it rounded a negative sum up.
// INT32_MIN needs no correction: it is the saturated value already.
inline int32_t pixelOf(double v) {
  const double sum = v + 0.5;
  const int32_t truncated = saturateToInt(sum);
  return truncated -
         static_cast<int32_t>(static_cast<int>(truncated > sum) & static_cast<int>(truncated != int32Min));
}

// Half away from zero to the nearest integer, as a real: 2.5 -> 3, -2.5 -> -3.
inline double roundHalfAway(double v) { return std::round(v); }

inline constexpr int64_t int64Min = std::numeric_limits<int64_t>::min();
inline constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();

// A real to int64, truncated toward zero, saturating; NaN gives 0.
// saturateToInt64(1e30) is 9223372036854775807.
inline int64_t saturateToInt64(double v) {
  if (std::isnan(v)) return 0;
  if (v <= -0x1p63) return int64Min;
  if (v >= 0x1p63) return int64Max;
  return static_cast<int64_t>(v);
}

// The nearest int64, halves away from zero, saturating: -2.5 -> -3.
inline int64_t roundToInt64(double v) { return saturateToInt64(std::round(v)); }

// The quotient rounded down, toward minus infinity, for a divisor above 0 (where
// the quotient always fits): floorDiv(-7, 2) is -4, floorDiv(7, 2) is 3,
// floorDiv(-6, 3) is -2. Any signed integer type, 128 bits too.
template <class Int>
constexpr Int floorDiv(Int a, Int b) {
  const Int q = a / b;
  return a % b < 0 ? q - 1 : q;
}
constexpr int64_t floorDiv(int64_t a, int64_t b) { return floorDiv<int64_t>(a, b); }

}  // namespace plot
