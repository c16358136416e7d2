// The field reader's layout paths two and four fields a step over arbitrary lines:
// every value bit for bit numericValue of its field, with a new reader and with
// one that holds the line's own layout from reading it before.
//
// Input: byte 0 gives the field width (0 .. 17), byte 1 the count (0 .. 31); the
// rest is the line, copied into an allocation that ends fieldReadAhead bytes
// behind it (digits, so that a path that used them would read wrong values).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/convert.h"
#include "base/field_reader.h"
#include "base/text.h"

namespace {

void check(plot::FieldReader& reader, const std::vector<char>& bytes, std::string_view line,
           std::size_t width, std::size_t count, const char* which) {
  std::vector<double> values(count + 1, -1234.5);
  reader.readLine(std::string_view(bytes.data(), line.size()), width, count, values.data());
  for (std::size_t j = 0; j < count; ++j) {
    const std::string_view field = plot::midOf(line, plot::saturateToInt(static_cast<int64_t>(j * width + 1)),
                                               plot::saturateToInt(static_cast<int64_t>(width)));
    if (std::bit_cast<uint64_t>(values[j]) != std::bit_cast<uint64_t>(plot::numericValue(field))) {
      std::fprintf(stderr, "field reader (%s): field %zu differs from numericValue\n", which, j);
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (plot::chosenLayoutStep() != plot::LayoutStep::fours) {
    std::fprintf(stderr, "field reader: no AVX2 on this processor, the four-field step runs as pairs\n");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t width = data[0] % 18;
  const std::size_t count = data[1] % 32;
  const std::string_view line(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::vector<char> bytes(line.begin(), line.end());
  bytes.resize(line.size() + plot::fieldReadAhead, '7');
  for (const plot::LayoutStep step : {plot::LayoutStep::pairs, plot::LayoutStep::fours}) {
    const char* which = step == plot::LayoutStep::pairs ? "pairs" : "fours";
    plot::FieldReader reader(step, plot::BlockPath::off);
    check(reader, bytes, line, width, count, which);  // a new reader
    check(reader, bytes, line, width, count, which);  // in the layout the line left
  }
  return 0;
}
