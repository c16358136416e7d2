// Test helper: two scalings of the same window equal to the bit.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "core/scaling.h"

namespace plot {

// Every real of a and b equal bit for bit (so -0 and +0 differ, and NaNs must be
// the same NaN), and the label digits equal.
inline void expectSameScaling(const TraceScaling& a, const TraceScaling& b, const std::string& note) {
  EXPECT_EQ(a.ntot, b.ntot) << note;
  EXPECT_EQ(std::bit_cast<uint64_t>(a.peak), std::bit_cast<uint64_t>(b.peak)) << note;
  EXPECT_EQ(std::bit_cast<uint64_t>(a.mean), std::bit_cast<uint64_t>(b.mean)) << note;
  EXPECT_EQ(std::bit_cast<uint64_t>(a.fullScale), std::bit_cast<uint64_t>(b.fullScale)) << note;
  EXPECT_EQ(std::bit_cast<uint64_t>(a.pixelFactor), std::bit_cast<uint64_t>(b.pixelFactor)) << note;
  EXPECT_EQ(a.labelDigits, b.labelDigits) << note;
}

}  // namespace plot
