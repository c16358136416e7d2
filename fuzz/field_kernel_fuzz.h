// The body of the field kernel targets (fuzz_field_kernel_*.cpp): one kernel over
// one line, checked against numericValue and against a model of which fields it
// must read, written straight from the rules in field_kernels.h.
//
// Input: byte 0 gives the field width (0 .. 17, so 0 and 17 read nothing), byte 1
// the count (0 .. 31); the rest is the line. The line is copied into an allocation
// that ends kernelReadAhead bytes behind it (filled with digits, so that a kernel
// that used them would read wrong values), so a read beyond is a sanitizer error.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/field_kernels.h"
#include "base/text.h"

namespace fuzz {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// How many fields the kernel must read.
inline std::size_t modelCount(std::string_view line, std::size_t width, std::size_t count) {
  if (width == 0 || width > 16) return 0;
  const std::size_t whole = std::min(count, line.size() / width);
  if (whole == 0) return 0;
  const std::string_view first = line.substr(0, width);
  const bool exponent = width >= 6 && (first[width - 4] == 'e' || first[width - 4] == 'E');
  const std::size_t mantissaEnd = exponent ? width - 4 : width;
  const std::size_t point = first.substr(0, mantissaEnd).find('.');
  if (point != std::string_view::npos && point + 1 >= mantissaEnd) return 0;
  for (std::size_t j = 0; j < whole; ++j) {
    const std::string_view field = line.substr(j * width, width);
    if (exponent) {
      const std::string_view e = field.substr(mantissaEnd);
      if ((e[0] != 'e' && e[0] != 'E') || (e[1] != '+' && e[1] != '-') || !isDigit(e[2]) || !isDigit(e[3]))
        return j;
    }
    std::string_view lead = field.substr(0, mantissaEnd);
    if (point != std::string_view::npos) {
      if (lead[point] != '.') return j;
      for (const char c : lead.substr(point + 1))
        if (!isDigit(c)) return j;
      lead = lead.substr(0, point);
    } else if (!isDigit(lead.back())) {
      return j;
    }
    while (!lead.empty() && lead.front() == ' ') lead.remove_prefix(1);
    if (!lead.empty() && (lead.front() == '-' || lead.front() == '+')) lead.remove_prefix(1);
    for (const char c : lead)
      if (!isDigit(c)) return j;
  }
  return whole;
}

[[noreturn]] inline void fail(const char* what, std::size_t j) {
  std::fprintf(stderr, "field kernel: %s (field %zu)\n", what, j);
  std::abort();
}

inline int runFieldKernel(plot::FieldKernelKind kind, const uint8_t* data, std::size_t size) {
  const plot::FieldKernel kernel = plot::fieldKernel(kind);
  if (kernel == nullptr || size < 2) return 0;
  const std::size_t width = data[0] % 18;
  const std::size_t count = data[1] % 32;
  const std::string_view line(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::vector<char> bytes(line.begin(), line.end());
  bytes.resize(line.size() + plot::kernelReadAhead, '7');
  constexpr double untouched = -1234.5;
  std::vector<double> values(count + 8, untouched);

  const std::size_t read = kernel(bytes.data(), line.size(), width, count, values.data());
  if (read != modelCount(line, width, count)) fail("read another number of fields than the rules say", read);
  for (std::size_t j = 0; j < read; ++j) {
    const double expected = plot::numericValue(line.substr(j * width, width));
    if (std::bit_cast<uint64_t>(values[j]) != std::bit_cast<uint64_t>(expected))
      fail("a value differs from numericValue", j);
  }
  for (std::size_t j = read; j < values.size(); ++j) {
    if (values[j] != untouched) fail("a value written behind the fields read", j);
  }
  return 0;
}

// Says once, at start-up, when the processor lacks the kernel (the target then
// checks nothing).
inline void noteMissingKernel(plot::FieldKernelKind kind) {
  if (plot::fieldKernel(kind) == nullptr) {
    std::fprintf(stderr, "field kernel %s: not on this processor, nothing is fuzzed\n",
                 std::string(plot::nameOf(kind)).c_str());
  }
}

}  // namespace fuzz
