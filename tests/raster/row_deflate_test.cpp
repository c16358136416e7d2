// Tests of the image data's deflate (raster/row_deflate.h): zlib's inflate gives
// back the very bytes, its check accepted, for rows of every kind, and no call
// writes more than mostBytes.
#include "raster/row_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/cpu_features.h"

namespace plot {
namespace {

// The rows deflated as one stream, each call's output checked against the bound.
std::vector<uint8_t> deflated(const std::vector<std::vector<uint8_t>>& rows, bool vector = true) {
  std::size_t most = 0;
  std::size_t total = 0;
  for (const auto& row : rows) {
    most = std::max(most, row.size());
    total += RowDeflate::mostBytes(row.size());
  }
  std::vector<uint8_t> out(total + 2 * RowDeflate::mostBytes(most) + 8);
  RowDeflate deflate(vector);
  uint8_t* at = deflate.begin(out.data());
  EXPECT_LE(static_cast<std::size_t>(at - out.data()), RowDeflate::mostBytes(0));
  for (const auto& row : rows) {
    uint8_t* const before = at;
    at = deflate.row(row.data(), row.size(), at);
    EXPECT_LE(static_cast<std::size_t>(at - before), RowDeflate::mostBytes(row.size()));
  }
  uint8_t* const before = at;
  at = deflate.finish(at);
  EXPECT_LE(static_cast<std::size_t>(at - before), RowDeflate::mostBytes(most));
  out.resize(static_cast<std::size_t>(at - out.data()));
  return out;
}

// zlib's inflate of stream, which must end where the stream ends and hold its
// check; empty and a failure when it does not.
std::vector<uint8_t> inflated(const std::vector<uint8_t>& stream, std::size_t expected) {
  std::vector<uint8_t> bytes(expected + 1);
  uLongf size = bytes.size();
  const int status = uncompress(bytes.data(), &size, stream.data(), stream.size());
  EXPECT_EQ(status, Z_OK);
  if (status != Z_OK) return {};
  bytes.resize(size);
  return bytes;
}

// The rows back from zlib's inflate, and the stream with the runs of zeros
// skipped in AVX2 the same as with the plain words (where the processor has
// AVX2: RowDeflate.SkipsZerosInAvx2 says so when it has not).
void expectRoundTrip(const std::vector<std::vector<uint8_t>>& rows, const std::string& note) {
  std::vector<uint8_t> all;
  for (const auto& row : rows) all.insert(all.end(), row.begin(), row.end());
  const std::vector<uint8_t> stream = deflated(rows);
  EXPECT_EQ(inflated(stream, all.size()), all) << note;
  EXPECT_EQ(deflated(rows, false), stream) << note << ": the plain words";
}

uint64_t nextRandom(uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

// Runs of zeros of every length from 0 to 600 between bytes of every value,
// in rows that start with a filter byte as a PNG's do, and rows that start
// with zeros; rows of 1 to 70 bytes (words and blocks cut anywhere).
TEST(RowDeflate, InflatesToTheBytesGiven) {
  std::vector<std::vector<uint8_t>> runs;
  std::vector<uint8_t> row{2};
  for (uint32_t run = 0; run <= 600; ++run) {
    row.insert(row.end(), run, 0);
    row.push_back(static_cast<uint8_t>(run * 7 + 1));
    if (row.size() > 5000) {
      runs.push_back(row);
      row.assign(1, 0);  // a row that starts with a zero
    }
  }
  runs.push_back(row);
  expectRoundTrip(runs, "runs of zeros 0 to 600");

  for (const uint8_t first : {uint8_t{0}, uint8_t{2}}) {
    std::vector<std::vector<uint8_t>> short_;
    for (std::size_t size = 1; size <= 70; ++size) {
      std::vector<uint8_t> r(size, 0);
      r[0] = first;
      if (size > 5) r[size - 2] = 255;
      short_.push_back(r);
    }
    expectRoundTrip(short_, "rows of 1 to 70 bytes, first " + std::to_string(first));
  }

  // Words of the 3-bit literals only (0, 1, 2, 255), and words with a 3 in them,
  // which is not one.
  std::vector<std::vector<uint8_t>> shorts;
  uint64_t state = 88172645463325252ULL;
  for (int k = 0; k < 200; ++k) {
    std::vector<uint8_t> r(8 * 40 + 1);
    r[0] = 2;
    constexpr uint8_t symbols[] = {0, 1, 2, 255, 3, 254};
    for (std::size_t i = 1; i < r.size(); ++i) r[i] = symbols[nextRandom(state) % (k % 2 == 0 ? 4 : 6)];
    shorts.push_back(r);
  }
  expectRoundTrip(shorts, "words of 0, 1, 2, 255 (and of 3, 254)");

  // Noise, sparse bytes and all zeros, in long rows (the check reduced inside a row).
  std::vector<std::vector<uint8_t>> mixed;
  for (const uint32_t density : {0U, 1U, 20U, 256U}) {
    std::vector<uint8_t> r(150000);
    r[0] = 2;
    for (std::size_t i = 1; i < r.size(); ++i) {
      const uint64_t v = nextRandom(state);
      if (density != 0 && v % 256 < density) r[i] = static_cast<uint8_t>(v >> 32);
    }
    mixed.push_back(r);
  }
  mixed.emplace_back(200000, 0);  // a row of zeros alone
  expectRoundTrip(mixed, "noise, sparse bytes, zeros");
}

TEST(RowDeflate, SkipsZerosInAvx2) {
  if (!cpuHas(CpuFeature::avx2)) GTEST_SKIP() << "the processor lacks AVX2: only the plain words were tried";
  // Runs of zeros ending at every place of a 64-byte step, after blocks of zeros.
  std::vector<std::vector<uint8_t>> rows;
  for (std::size_t end = 32; end < 32 + 3 * 64; ++end) {
    std::vector<uint8_t> row(end + 70, 0);
    row[0] = 2;
    row[end] = 9;
    rows.push_back(row);
  }
  expectRoundTrip(rows, "runs of zeros ending anywhere");
}

// One object writes one stream after another, each whole.
TEST(RowDeflate, StartsAnewAtEachBegin) {
  const std::vector<std::vector<uint8_t>> rows = {{2, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 9}, {2, 255, 1}};
  std::vector<uint8_t> first = deflated(rows);
  RowDeflate deflate;
  std::vector<uint8_t> out(4096);
  for (int k = 0; k < 2; ++k) {
    uint8_t* at = deflate.begin(out.data());
    for (const auto& row : rows) at = deflate.row(row.data(), row.size(), at);
    at = deflate.finish(at);
    EXPECT_EQ(std::vector<uint8_t>(out.data(), at), first) << "stream " << k;
  }
}

}  // namespace
}  // namespace plot
