// The line layouts of the field kernels (field_kernels.h), shared by every kernel:
// a table of bit masks and byte shuffles per layout, and the scalar steps that all
// of them take the same way. Internal to base/.
//
// Positions count from 0 here, as bits of a mask over one field: bit k is the
// field's character k. A kernel that looks at several fields at once puts field i
// of the group in bits 16 i .. 16 i + 15 of one 64-bit word.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/field_kernels.h"

namespace plot::field_layout {

enum class Kind : uint8_t { none, integer, fixed, exponent };

// One layout: where each kind of character must stand in a field of it.
struct Layout {
  Kind kind = Kind::none;
  uint8_t width = 0;              // characters a field
  uint8_t mantissaEnd = 0;        // the mantissa is characters 0 .. mantissaEnd - 1
  int8_t fraction = 0;            // digits behind the point (0 without one)
  bool maybeBeyond2To53 = false;  // 16 mantissa digits: the mantissa may reach 2^53
  uint16_t leading = 0;           // blanks, a sign, digits: before the point, or the whole mantissa
  uint16_t digits = 0;            // digits only: behind the point, the exponent's two digits
  uint16_t lastDigit = 0;         // without a point, the mantissa's last character, a digit
  uint16_t fixed = 0;             // the point and the exponent letter
  uint16_t exponentSign = 0;      // the exponent's sign
  // A byte of the field, ORed with caseFold and compared with fixedChar, matches
  // where the layout has a point or an exponent letter ('e' or 'E').
  std::array<uint8_t, 16> caseFold{};
  std::array<uint8_t, 16> fixedChar{};
  // Byte k of the mantissa's digit values, right-aligned with the point squeezed
  // out: the value at index shuffle[k] of the field, or 0 where shuffle[k] is 0x80.
  std::array<uint8_t, 16> shuffle{};
  // The masks above as bytes (0xFF where the bit is set), for checks in vector
  // registers: leading, digits | lastDigit, fixed, exponentSign.
  std::array<uint8_t, 16> leadingBytes{};
  std::array<uint8_t, 16> digitBytes{};
  std::array<uint8_t, 16> fixedBytes{};
  std::array<uint8_t, 16> exponentSignBytes{};
};

constexpr Layout makeLayout(int width, bool exponent, int point) {
  Layout l;
  const int mantissaEnd = exponent ? width - 4 : width;
  if (width < 1 || width > 16 || (exponent && width < 6) || point >= mantissaEnd - 1) return l;
  l.width = static_cast<uint8_t>(width);
  l.mantissaEnd = static_cast<uint8_t>(mantissaEnd);
  const auto bits = [](int from, int to) {  // bits from .. to - 1
    return static_cast<uint16_t>(to <= from ? 0 : ((1u << to) - 1) & ~((1u << from) - 1));
  };
  if (point < 0) {
    l.kind = Kind::integer;
    l.leading = bits(0, mantissaEnd);
    l.lastDigit = bits(mantissaEnd - 1, mantissaEnd);
  } else {
    l.kind = Kind::fixed;
    l.fraction = static_cast<int8_t>(mantissaEnd - 1 - point);
    l.leading = bits(0, point);
    l.digits = bits(point + 1, mantissaEnd);
    l.fixed = bits(point, point + 1);
    l.fixedChar[static_cast<std::size_t>(point)] = '.';
  }
  if (exponent) {
    l.kind = Kind::exponent;
    l.fixed |= bits(mantissaEnd, mantissaEnd + 1);
    l.caseFold[static_cast<std::size_t>(mantissaEnd)] = 0x20;
    l.fixedChar[static_cast<std::size_t>(mantissaEnd)] = 'e';
    l.exponentSign = bits(mantissaEnd + 1, mantissaEnd + 2);
    l.digits |= bits(mantissaEnd + 2, mantissaEnd + 4);
  }
  for (std::size_t k = 0; k < 16; ++k) {
    const auto byteOf = [k](uint16_t mask) {
      return static_cast<uint8_t>(((mask >> k) & 1) != 0 ? 0xFF : 0);
    };
    l.leadingBytes[k] = byteOf(l.leading);
    l.digitBytes[k] = byteOf(static_cast<uint16_t>(l.digits | l.lastDigit));
    l.fixedBytes[k] = byteOf(l.fixed);
    l.exponentSignBytes[k] = byteOf(l.exponentSign);
  }
  const int digitCount = mantissaEnd - (point < 0 ? 0 : 1);
  l.maybeBeyond2To53 = digitCount >= 16;
  for (int k = 0; k < 16; ++k) l.shuffle[static_cast<std::size_t>(k)] = 0x80;
  int source = 0;
  for (int k = 16 - digitCount; k < 16; ++k, ++source) {
    if (source == point) ++source;
    l.shuffle[static_cast<std::size_t>(k)] = static_cast<uint8_t>(source);
  }
  return l;
}

// Every layout by width (0 .. 16), exponent (0, 1) and point (none, 0 .. 15).
// layoutAt(width, exponent, point) is its entry.
struct LayoutTable {
  std::array<std::array<std::array<Layout, 17>, 2>, 17> layouts{};
  constexpr LayoutTable() {
    for (int w = 0; w <= 16; ++w) {
      for (int e = 0; e < 2; ++e) {
        for (int p = -1; p < 16; ++p) {
          layouts[static_cast<std::size_t>(w)][static_cast<std::size_t>(e)][static_cast<std::size_t>(p + 1)] =
              makeLayout(w, e != 0, p);
        }
      }
    }
  }
};

inline constexpr LayoutTable layoutTable;

inline const Layout& layoutAt(std::size_t width, bool exponent, int point) {
  return layoutTable.layouts[width][exponent ? 1 : 0][static_cast<std::size_t>(point + 1)];
}

// The layout of a line from its first field, of width characters at field (1 ..
// 16, all readable). Kind::none when there is none (another width, a point with no
// digit behind it).
inline const Layout& layoutOf(const char* field, std::size_t width) {
  const bool exponent = width >= 6 && (field[width - 4] | 0x20) == 'e';
  const std::size_t mantissaEnd = exponent ? width - 4 : width;
  std::size_t point = 0;
  while (point < mantissaEnd && field[point] != '.') ++point;
  const std::size_t pointIndex = point == mantissaEnd ? 0 : point + 1;
  return layoutTable.layouts[width][exponent ? 1 : 0][pointIndex];
}

// The whole fields of a line, at most count: count itself for the usual line, which
// holds them all (no division on the way).
inline std::size_t wholeFields(std::size_t lineLength, std::size_t width, std::size_t count) {
  std::size_t span = 0;
  if (!__builtin_mul_overflow(count, width, &span) && span <= lineLength) return count;
  return lineLength / width < count ? lineLength / width : count;
}

// The 16-bit mask of a layout in each of the four fields of a 64-bit word.
constexpr uint64_t fourTimes(uint16_t mask) { return uint64_t{mask} * 0x0001000100010001ULL; }

// The masks of the character classes of four fields, as above.
struct ClassMasks {
  uint64_t digit = 0;
  uint64_t blank = 0;
  uint64_t minus = 0;
  uint64_t plus = 0;
  uint64_t fixed = 0;  // matches the layout's point or exponent letter where it has one
};

// The characters of four fields that break the layout; 0 when all four are of it.
// Fields beyond the layout's width are never looked at.
inline uint64_t misfits(const ClassMasks& m, const Layout& l) {
  const uint64_t leading = fourTimes(l.leading);
  const uint64_t signs = m.minus | m.plus;
  const uint64_t nonBlank = leading & ~m.blank;
  const uint64_t nonDigit = nonBlank & ~m.digit;  // in the leading part: may only be its sign
  // Bit k: character k - 1 of the same field is a non-blank of the leading part.
  const uint64_t afterNonBlank = (nonBlank << 1) & ~0x0001000100010001ULL;
  uint64_t bad = fourTimes(l.digits | l.lastDigit) & ~m.digit;
  bad |= fourTimes(l.fixed) & ~m.fixed;
  bad |= fourTimes(l.exponentSign) & ~signs;
  bad |= nonDigit & ~signs;
  // A blank or a sign behind a non-blank: "1 2", "1-2", "--1".
  bad |= afterNonBlank & (m.blank | nonDigit) & leading;
  return bad;
}

// Bit i set when field i of the word has a minus sign in its leading part.
inline unsigned negativeFields(const ClassMasks& m, const Layout& l) {
  uint64_t x = m.minus & fourTimes(l.leading);
  x |= x >> 8;
  x |= x >> 4;
  x |= x >> 2;
  x |= x >> 1;
  // Bits 0, 16, 32 and 48 to bits 48 .. 51, no two products meeting.
  return static_cast<unsigned>(((x & 0x0001000100010001ULL) * 0x0001000200040008ULL) >> 48) & 0xF;
}

// The exponent of one field of an exponent layout, its letter, sign and two digits
// checked already: the power of ten of its value (with the decimals behind the
// point). The digits of a field that is not of the layout give some value in
// -300 .. 300; it is never used.
inline int powerOf(const char* field, const Layout& l) {
  const char* e = field + l.mantissaEnd;
  const int magnitude = (e[2] - '0') * 10 + (e[3] - '0');
  return (e[1] == '-' ? -magnitude : magnitude) - l.fraction;
}

inline constexpr std::array<double, 23> exactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// By power p + 22 (p = -22 .. 22): the factor and the divisor of one exact
// operation, the one that is not used being 1 (which changes nothing).
struct PowerFactors {
  std::array<double, 45> factor{};
  std::array<double, 45> divisor{};
  constexpr PowerFactors() {
    for (int p = -22; p <= 22; ++p) {
      factor[static_cast<std::size_t>(p + 22)] = p > 0 ? exactPowersOfTen[static_cast<std::size_t>(p)] : 1;
      divisor[static_cast<std::size_t>(p + 22)] = p < 0 ? exactPowersOfTen[static_cast<std::size_t>(-p)] : 1;
    }
  }
};

inline constexpr PowerFactors powerFactors;

// Index into powerFactors, or -1 beyond 10^22 either way.
inline int powerIndex(int power) { return power < -22 || power > 22 ? -1 : power + 22; }

constexpr double twoTo53 = 9007199254740992.0;

// What numericValue gives for a field of the layout whose value needs more than
// one exact operation.
inline double slowField(const char* field, const Layout& l) {
  return numericValue(std::string_view(field, l.width));
}

// Sign patterns of four doubles by the bits of negativeFields.
struct SignPatterns {
  alignas(32) std::array<std::array<uint64_t, 4>, 16> patterns{};
  constexpr SignPatterns() {
    for (unsigned n = 0; n < 16; ++n) {
      for (unsigned i = 0; i < 4; ++i) patterns[n][i] = ((n >> i) & 1) != 0 ? uint64_t{1} << 63 : 0;
    }
  }
};

inline constexpr SignPatterns signPatterns;

}  // namespace plot::field_layout
