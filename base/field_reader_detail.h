// The field reader's internals, shared by its three files and included by them
// alone (base/field_reader.h has the interface): field_reader.cpp (the entries:
// readLines and readLine, then the general path), field_layout_path.cpp (the
// fast path of each layout shape) and field_block_path.cpp (the block path).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/field_reader.h"
#include "base/text.h"

namespace plot::field_reader_detail {

// Fields up to this wide have a fast path.
inline constexpr std::size_t fastFieldLength = 16;

// The general path: a field of length characters at p.
inline double generalValue(const char* p, std::size_t length) {
  return scanNumber(std::string_view(p, length)).value;
}

// A layout prepared for its fast path (field_layout_path.cpp), made once for the
// layout: the constants its field loop loads into vector registers, and the loop
// itself. Without SSE2 there is no fast path: key alone is set.
struct LayoutPath {
  NumberLayout key;
  alignas(16) std::array<uint8_t, 16> low{};   // per byte: the least character allowed at its place
  alignas(16) std::array<uint8_t, 16> span{};  // per byte: how far above it the allowed ones reach
  // The weights that gather the digits into X, the point left out (see prepare).
  alignas(16) std::array<uint16_t, 8> pairWeights{};  // per 16-bit word, as multipliers: 2561, 2560, 256 or 0
  alignas(16) std::array<uint16_t, 8> fourWeights{};  // per 32-bit group of two pairs: (100 or 10, 1)
  alignas(16) std::array<uint16_t, 8> eightWeights{};  // per 32-bit group of two fours: (10^4 or 10^3, 1)
  alignas(16) std::array<uint64_t, 2> highWeight{};    // of the high eight digits, a lane each: 10^8 or 10^7
  uint32_t required = 0;                               // places that must hold what the layout allows there
  int power = 0;                                       // of ten that divides X, before the exponent
  const double* divisors = nullptr;                    // pairDivisors.divisors[power]
  // The fast path of this layout's shape (fieldsOfLayout<W, L>), and the one four
  // fields a step (integerFieldsByFour<W>; the same where there is none).
  LayoutFields fields = nullptr;
  LayoutFields fieldsByFour = nullptr;
};

// The block path's form of the reader's layout, prepared by prepareBlock, and
// the field offsets of a block (field_block_path.cpp).
struct BlockPlan {
  bool ready = false;     // the reader's layout is one the block path takes
  std::size_t width = 0;  // of its fields
  bool integer = false;   // no point: the value is X itself
  PowerSplit split;       // of 10^-k, k the digits behind the point
  // Per byte of two fields (one a 128-bit lane), 0xFF where it holds: the places
  // before the point (an integer: before its last digit), and those behind it
  // and the point's own (an integer: its last digit), where only what the layout
  // allows may stand.
  alignas(32) std::array<uint8_t, 32> lead{};
  alignas(32) std::array<uint8_t, 32> rest{};
  uint32_t leadBits = 0;  // lead as a bit a byte
  // Per byte of two fields: the least character allowed at its place and how far
  // above it the allowed ones reach (a digit; the point at its place).
  alignas(32) std::array<uint8_t, 32> low{};
  alignas(32) std::array<uint8_t, 32> span{};
  // A field's digits to the end of its lane, the point left out.
  alignas(32) std::array<uint8_t, 32> shuffle{};
  // The offsets of the fields of a block of lines of offsetsCount fields.
  std::size_t offsetsCount = 0;
  std::array<uint32_t, FieldReader::blockLines * FieldReader::blockFieldLimit> offsets{};
};

// Makes block the block path's form of layout; block.ready stays false for a
// layout the block path does not take.
void prepareBlock(BlockPlan& block, const NumberLayout& layout);

// Sign bits of four doubles: signMasks.masks[n] has lane k negative for bit k of n
// (both vector paths apply a field's sign with it).
struct SignMasks {
  alignas(32) std::array<std::array<uint64_t, 4>, 16> masks{};
  constexpr SignMasks() {
    for (std::size_t n = 0; n < 16; ++n) {
      for (std::size_t k = 0; k < 4; ++k) masks[n][k] = ((n >> k) & 1) != 0 ? uint64_t{1} << 63 : 0;
    }
  }
};
inline constexpr SignMasks signMasks;

}  // namespace plot::field_reader_detail
