// Large buffers: zeros at first, every byte usable, freed as they were made, and
// (where they are mapped) on a 2 MiB boundary so that they take whole huge pages.
#include "base/large_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace plot {
namespace {

TEST(LargeBuffer, ZerosThenEveryByteUsable) {
  const std::size_t sizes[] = {0,
                               1,
                               4096,
                               (std::size_t{1} << 20) - 1,
                               std::size_t{1} << 20,
                               (std::size_t{2} << 20) + 3,
                               8294400,
                               (std::size_t{6} << 20)};
  for (const std::size_t bytes : sizes) {
    auto* p = static_cast<unsigned char*>(allocateLarge(bytes));
    ASSERT_NE(p, nullptr) << bytes;
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < bytes; ++i) nonZero += p[i] != 0;
    EXPECT_EQ(nonZero, 0u) << bytes;
    if (bytes > 0) {
      std::memset(p, 0xA5, bytes);
      EXPECT_EQ(p[0], 0xA5);
      EXPECT_EQ(p[bytes - 1], 0xA5);
    }
    if (large_buffer::mapped && bytes >= large_buffer::smallest) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % large_buffer::hugePage, 0u) << bytes;
    }
    freeLarge(p, bytes);
  }
}

TEST(LargeBuffer, ZeroedArrayAndVectorOfPixels) {
  ZeroedArray<double> samples(1000001);
  ASSERT_EQ(samples.size(), 1000001u);
  EXPECT_EQ(samples[0], 0.0);
  EXPECT_EQ(samples[1000000], 0.0);
  samples[1000000] = 2.5;
  ZeroedArray<double> moved = std::move(samples);
  EXPECT_EQ(moved[1000000], 2.5);

  // Grown, copied and compared like any vector.
  std::vector<uint32_t, LargeAllocator<uint32_t>> pixels(1920 * 1080, 0xFFFFFF);
  pixels.push_back(7);
  const auto copy = pixels;
  EXPECT_EQ(copy, pixels);
  EXPECT_EQ(copy.back(), 7u);
  EXPECT_EQ(copy.front(), 0xFFFFFFu);
  std::vector<uint32_t, LargeAllocator<uint32_t>> small(3, 1);
  EXPECT_EQ(small.size(), 3u);
}

}  // namespace
}  // namespace plot
