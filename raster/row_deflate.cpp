// The image data deflated as runs of zeros and literals (row_deflate.h).
#include "raster/row_deflate.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/cpu_features.h"

namespace plot {

namespace {

constexpr uint64_t adlerModulus = 65521;

// A Huffman code as the stream takes it: its bits reversed, so that the first
// bit of the code is bit 0, and its length.
struct Code {
  uint32_t bits = 0;
  uint32_t length = 0;
};

constexpr std::size_t literalCount = 286;  // literals 0 .. 255, the end 256, lengths 257 .. 285
constexpr uint32_t endOfBlock = 256;

// The lengths of the literal and length codes: 3 bits for the literals of a
// plot's changes (0, 1, 2, 255); 9 for other small changes, 10 for the rest;
// 4 for the longest match (258 bytes, most of a run of zeros), 8 for the other
// lengths. Together a complete code: the sum of 2^-length is 1.
std::array<uint8_t, literalCount> literalLengths() {
  std::array<uint8_t, literalCount> lengths{};
  for (std::size_t s = 0; s < 256; ++s) lengths[s] = (s >= 3 && s <= 43) || (s >= 213 && s <= 254) ? 9 : 10;
  for (const std::size_t s : {0, 1, 2, 255}) lengths[s] = 3;
  lengths[endOfBlock] = 10;
  for (std::size_t s = 257; s < 285; ++s) lengths[s] = 8;
  lengths[285] = 4;
  return lengths;
}

// The canonical codes of the lengths (the deflate format's rule: shorter codes
// first, then in symbol order).
template <std::size_t N>
std::array<Code, N> canonicalCodes(const std::array<uint8_t, N>& lengths) {
  uint32_t count[16] = {};
  for (const uint8_t length : lengths) ++count[length];
  count[0] = 0;
  uint32_t next[16] = {};
  for (uint32_t bits = 1, code = 0; bits < 16; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  std::array<Code, N> codes{};
  for (std::size_t s = 0; s < N; ++s) {
    const uint32_t length = lengths[s];
    if (length == 0) continue;
    const uint32_t code = next[length]++;
    uint32_t reversed = 0;
    for (uint32_t i = 0; i < length; ++i) reversed |= ((code >> i) & 1U) << (length - 1 - i);
    codes[s] = {reversed, length};
  }
  return codes;
}

// Everything the stream is written with, made once.
struct Tables {
  std::array<Code, literalCount> literal;
  // Runs of 3 .. 258 bytes: a match of that length at distance 1, its length
  // code, extra bits and distance code as one code.
  std::array<Code, 259> match;
  // The block header and its code tables, as bytes and the bits of a last,
  // partial byte.
  uint8_t header[160] = {};
  std::size_t headerBytes = 0;
  Code headerTail;
};

// Bits put into a byte buffer, for the tables.
struct HeaderWriter {
  uint8_t* out;
  uint64_t bits = 0;
  uint32_t count = 0;
  void put(uint32_t value, uint32_t length) {
    bits |= static_cast<uint64_t>(value) << count;
    count += length;
    while (count >= 8) {
      *out++ = static_cast<uint8_t>(bits);
      bits >>= 8;
      count -= 8;
    }
  }
};

Tables makeTables() {
  Tables t;
  const std::array<uint8_t, literalCount> lengths = literalLengths();
  t.literal = canonicalCodes(lengths);
  // Distance codes 0 and 1, one bit each (a complete code); every match here is
  // of distance 1, code 0.
  const Code distanceOne{0, 1};
  constexpr uint32_t base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  constexpr uint32_t extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  for (uint32_t length = 3; length <= 258; ++length) {
    uint32_t c = length == 258 ? 28 : 27;
    while (base[c] > length) --c;
    const Code& code = t.literal[257 + c];
    const uint32_t bits =
        code.bits | (length - base[c]) << code.length | distanceOne.bits << (code.length + extra[c]);
    t.match[length] = {bits, code.length + extra[c] + distanceOne.length};
  }

  // The header of the one block: the last block, dynamic codes, 286 literal and
  // length codes, 2 distance codes, all 19 code length codes; then the code
  // lengths coded by the code length code, which has the lengths used: 9 and 10
  // in 2 bits, 1, 3, 4 and 8 in 3.
  std::array<uint8_t, 19> codeLengthLengths{};
  codeLengthLengths[9] = 2;
  codeLengthLengths[10] = 2;
  for (const std::size_t s : {1, 3, 4, 8}) codeLengthLengths[s] = 3;
  const std::array<Code, 19> codeLengthCodes = canonicalCodes(codeLengthLengths);
  HeaderWriter w{t.header};
  w.put(1, 1);  // the last block
  w.put(2, 2);  // dynamic codes
  w.put(literalCount - 257, 5);
  w.put(2 - 1, 5);
  w.put(19 - 4, 4);
  constexpr uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  for (const uint8_t s : order) w.put(codeLengthLengths[s], 3);
  for (const uint8_t length : lengths) w.put(codeLengthCodes[length].bits, codeLengthCodes[length].length);
  for (int d = 0; d < 2; ++d) w.put(codeLengthCodes[1].bits, codeLengthCodes[1].length);
  t.headerBytes = static_cast<std::size_t>(w.out - t.header);
  t.headerTail = {static_cast<uint32_t>(w.bits), w.count};
  return t;
}

const Tables& tables() {
  static const Tables made = makeTables();
  return made;
}

constexpr uint64_t lowBits = 0x0101010101010101ULL;
constexpr uint64_t highBits = 0x8080808080808080ULL;

// Whether every byte of w is 0, 1, 2 or 255, the literals of 3 bits: whether
// each byte plus 1 (modulo 256, no carry into the next byte) is below 4.
bool shortLiterals(uint64_t w) {
  const uint64_t plusOne = ((w & ~highBits) + lowBits) ^ (w & highBits);
  return (plusOne & ~(3 * lowBits)) == 0;
}

// The 3-bit codes of eight such bytes, the first byte's in bits 0 to 2. Their
// canonical codes are 000, 001, 010, 011 for 0, 1, 2, 255 (symbol order), which
// reversed are the byte's two low bits swapped: 0, 4, 2, 6.
uint64_t shortCodes(uint64_t w) {
  uint64_t c = ((w & lowBits) << 2) | (w & (2 * lowBits));  // each byte's code in its low 3 bits
  c = (c | c >> 5) & 0x003F003F003F003FULL;
  c = (c | c >> 10) & 0x00000FFF00000FFFULL;
  return (c | c >> 20) & 0xFFFFFF;
}

// The writer's state while it works, held in locals (the members could alias
// the bytes written, which would keep every one of them in memory).
struct Stream {
  uint64_t bits;
  uint32_t count;
  uint64_t zeros;
  bool lastZero;
  uint64_t sumA;
  uint64_t sumB;
  uint8_t* out;

  [[gnu::always_inline]] void put(uint32_t value, uint32_t length) {
    bits |= static_cast<uint64_t>(value) << count;
    count += length;
  }
  // The whole bytes written, the rest kept. count stays below 64: no code put
  // between two flushes is longer than 14 bits, and at most four are.
  [[gnu::always_inline]] void flush() {
    std::memcpy(out, &bits, sizeof bits);
    out += count >> 3;
    bits >>= count & ~7U;
    count &= 7;
  }
  void reduceCheck() {
    sumA %= adlerModulus;
    sumB %= adlerModulus;
  }

  // The waiting zeros: a literal 0 unless the last byte written is one, then
  // matches of distance 1.
  void putZeros(const Tables& t) {
    uint64_t n = zeros;
    zeros = 0;
    sumB += n % adlerModulus * sumA;
    const Code zero = t.literal[0];
    if (!lastZero) {
      put(zero.bits, zero.length);
      --n;
    }
    const Code longest = t.match[258];
    for (; n >= 258; n -= 258) {
      put(longest.bits, longest.length);
      flush();
    }
    if (n >= 3) {
      put(t.match[n].bits, t.match[n].length);
    } else {
      for (; n > 0; --n) put(zero.bits, zero.length);
    }
    lastZero = true;
    flush();
  }

  // A word of size bytes (1 .. 8, the first in bits 0 to 7, any beyond size
  // zero) with a byte that is not zero: the zeros before it, then its bytes as
  // literals.
  [[gnu::always_inline]] void putWord(const Tables& t, uint64_t w, std::size_t size) {
    if (zeros != 0) putZeros(t);
    // The check: sumA grows by the bytes, sumB by size times sumA and by each
    // byte times its distance from the word's end. The even bytes and the odd
    // ones are summed in four 16-bit lanes; lane 3 of a product adds them with
    // their weights (no lane of it carries into the next).
    const uint64_t even = w & 0x00FF00FF00FF00FFULL;
    const uint64_t odd = (w >> 8) & 0x00FF00FF00FF00FFULL;
    const uint64_t sum = ((even + odd) * 0x0001000100010001ULL) >> 48;
    const uint64_t weighted8 =
        ((even * 0x0008000600040002ULL) >> 48) + ((odd * 0x0007000500030001ULL) >> 48);  // weights 8 .. 1
    sumB += size * sumA + weighted8 - (8 - size) * sum;
    sumA += sum;
    if (size == 8 && shortLiterals(w)) {
      put(static_cast<uint32_t>(shortCodes(w)), 24);
    } else {
      for (std::size_t i = 0; i < size; ++i) {
        const Code& code = t.literal[(w >> (8 * i)) & 0xFF];
        put(code.bits, code.length);
        if (i == 3) flush();
      }
    }
    lastZero = ((w >> (8 * (size - 1))) & 0xFF) == 0;
    flush();
  }
};

}  // namespace

uint8_t* RowDeflate::begin(uint8_t* out) {
  const bool vector = vector_;
  *this = RowDeflate();
  vector_ = vector;
  // Deflate with a window of 32 KiB, the fastest level; 0x7801 is a multiple
  // of 31, as the format asks.
  *out++ = 0x78;
  *out++ = 0x01;
  const Tables& t = tables();
  std::memcpy(out, t.header, t.headerBytes);
  bits_ = t.headerTail.bits;
  count_ = t.headerTail.length;
  return out + t.headerBytes;
}

namespace {

// The end of the zero bytes from at on, whole steps of 64 bytes before size:
// the first step with a byte that is not zero, or the last whole step's end.
std::size_t zeroRunEndPlain(const uint8_t* bytes, std::size_t at, std::size_t size) {
  for (; at + 64 <= size; at += 64) {
    uint64_t w[8];
    std::memcpy(w, bytes + at, sizeof w);
    if ((w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) != 0) break;
  }
  return at;
}

#if defined(__x86_64__)
// The same in AVX2.
[[gnu::target("avx2")]] std::size_t zeroRunEndByAvx2(const uint8_t* bytes, std::size_t at, std::size_t size) {
  for (; at + 64 <= size; at += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 32));
    const __m256i both = _mm256_or_si256(a, b);
    if (!_mm256_testz_si256(both, both)) break;
  }
  return at;
}
#endif

}  // namespace

std::size_t RowDeflate::zeroRunEnd(const uint8_t* bytes, std::size_t at, std::size_t size) const {
#if defined(__x86_64__)
  static const bool avx2 = cpuHas(CpuFeature::avx2);
  if (vector_ && avx2) return zeroRunEndByAvx2(bytes, at, size);
#endif
  return zeroRunEndPlain(bytes, at, size);
}

uint8_t* RowDeflate::row(const uint8_t* bytes, std::size_t size, uint8_t* out) {
  const Tables& t = tables();
  Stream s{bits_, count_, zeros_, lastZero_, sumA_, sumB_, out};
  // The sums of the check stay far below 2^64 over 2^16 bytes between reductions.
  constexpr std::size_t between = std::size_t{1} << 16;
  std::size_t i = 0;
  bool zeroBlockBefore = false;
  for (std::size_t next = between; i + 32 <= size; i += 32) {
    uint64_t w0, w1, w2, w3;
    std::memcpy(&w0, bytes + i, 8);
    std::memcpy(&w1, bytes + i + 8, 8);
    std::memcpy(&w2, bytes + i + 16, 8);
    std::memcpy(&w3, bytes + i + 24, 8);
    if ((w0 | w1 | w2 | w3) == 0) {
      // From the second block of zeros in a row on, the rest of the run taken
      // 64 bytes a step (a call: not for a block of zeros alone); the loop's
      // step then goes on from the first 32 bytes that may hold another byte.
      if (!zeroBlockBefore) {
        zeroBlockBefore = true;
        s.zeros += 32;
        continue;
      }
      const std::size_t end = zeroRunEnd(bytes, i + 32, size);
      s.zeros += end - i;
      i = end - 32;
      continue;
    }
    zeroBlockBefore = false;
    for (const uint64_t v : {w0, w1, w2, w3}) {
      if (v == 0) {
        s.zeros += 8;
      } else {
        s.putWord(t, v, 8);
      }
    }
    if (i + 32 >= next) {
      s.reduceCheck();
      next += between;
    }
  }
  for (; i < size; i += 8) {
    const std::size_t n = size - i < 8 ? size - i : 8;
    uint64_t v = 0;
    std::memcpy(&v, bytes + i, n);
    if (v == 0) {
      s.zeros += n;
    } else {
      s.putWord(t, v, n);
    }
  }
  s.reduceCheck();
  bits_ = s.bits;
  count_ = s.count;
  zeros_ = s.zeros;
  lastZero_ = s.lastZero;
  sumA_ = s.sumA;
  sumB_ = s.sumB;
  return s.out;
}

uint8_t* RowDeflate::finish(uint8_t* out) {
  const Tables& t = tables();
  Stream s{bits_, count_, zeros_, lastZero_, sumA_, sumB_, out};
  if (s.zeros != 0) s.putZeros(t);
  s.put(t.literal[endOfBlock].bits, t.literal[endOfBlock].length);
  s.flush();
  if (s.count > 0) *s.out++ = static_cast<uint8_t>(s.bits);
  s.reduceCheck();
  const auto value = static_cast<uint32_t>(s.sumB << 16 | s.sumA);
  const bool vector = vector_;
  *this = RowDeflate();
  vector_ = vector;
  out = s.out;
  *out++ = static_cast<uint8_t>(value >> 24);
  *out++ = static_cast<uint8_t>(value >> 16);
  *out++ = static_cast<uint8_t>(value >> 8);
  *out++ = static_cast<uint8_t>(value);
  return out;
}

}  // namespace plot
