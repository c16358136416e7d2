// The image data of a PNG (raster/png.h) deflated as a zlib stream, row by row,
// for rows that are mostly zeros: a plot filtered Up (each byte less the one
// above it) is zeros but for the few bytes where a line or a letter begins or
// ends. The stream is one deflate block with one fixed set of codes written
// here (no search for matches, no count of the symbols first): each run of zero
// bytes a few matches of distance 1, each other byte a literal. The literals 0,
// 1, 2 and 255 (no change, black under white and back, the Up filter's own
// byte) take 3 bits, eight of them in a word of such bytes put out at once;
// every other byte 9 or 10 bits, so a row never takes more than 10 bits a byte.
// zlib's inflate reads the stream back to the very bytes given
// (tests/raster/row_deflate_test.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plot {

class RowDeflate {
 public:
  // vector: the runs of zeros skipped with the processor's vector instructions
  // where it has them (AVX2), else by plain words (the same stream).
  explicit RowDeflate(bool vector = true) : vector_(vector) {}

  // The most bytes that begin(), row() of size bytes, or finish() after rows of
  // at most size bytes each, write.
  static std::size_t mostBytes(std::size_t size) { return 2 * size + 128; }

  // The zlib header and the block's code tables at out; returns the end of what
  // was written. Starts a new stream.
  uint8_t* begin(uint8_t* out);
  // The bytes of one row (size >= 1), its filter byte first. Returns the end of
  // the whole bytes written; up to 8 bytes behind it may be overwritten, and
  // some bits of the row may still wait for the next call (the room for them is
  // in mostBytes).
  uint8_t* row(const uint8_t* bytes, std::size_t size, uint8_t* out);
  // The zeros still waiting, the end of the block and the Adler-32 check of
  // every byte given; returns the end of the stream.
  uint8_t* finish(uint8_t* out);

 private:
  std::size_t zeroRunEnd(const uint8_t* bytes, std::size_t at, std::size_t size) const;

  bool vector_ = true;
  uint64_t bits_ = 0;      // the bits not yet written, the first in bit 0
  uint32_t count_ = 0;     // how many
  uint64_t zeros_ = 0;     // zero bytes given and not yet written
  bool lastZero_ = false;  // the last byte written is a zero: a match of distance 1 may follow
  uint64_t sumA_ = 1;      // the two sums of the Adler-32 check, reduced now and then
  uint64_t sumB_ = 0;
};

}  // namespace plot
