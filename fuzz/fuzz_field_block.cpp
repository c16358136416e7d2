// The field reader's block path over arbitrary blocks: whenever readBlock takes
// a block, every value is bit for bit numericValue of its field and the value the
// line path gives for it, and nothing is written behind the block.
//
// Input: byte 0 gives the field width (1 .. 16), byte 1 the count (1 .. 32); the
// next count * width bytes are one data line (blanks where the input ends), the
// block is blockLines copies of it, each followed by '\n'; every further three
// bytes (a 16-bit position modulo the block's size, a byte) change one byte of
// the block. The reader takes its layout from the line's first field, read by the
// line path first. The block is copied into an allocation that ends
// fieldReadAhead bytes behind it (digits, so that a path that used them would
// read wrong values).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/field_reader.h"
#include "base/text.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!plot::blockPathAvailable())
    std::fprintf(stderr, "field block: this processor lacks AVX2 or FMA, the block path never runs\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t width = data[0] % 16 + 1;
  const std::size_t count = data[1] % 32 + 1;
  const std::size_t lineLength = count * width;
  std::string line(lineLength, ' ');
  std::size_t at = 2;
  for (std::size_t k = 0; k < lineLength && at < size; ++k, ++at) line[k] = static_cast<char>(data[at]);
  std::string block;
  for (std::size_t n = 0; n < plot::FieldReader::blockLines; ++n) block += line + '\n';
  for (; at + 2 < size; at += 3) {
    const std::size_t position = (std::size_t{data[at]} << 8 | data[at + 1]) % block.size();
    block[position] = static_cast<char>(data[at + 2]);
  }
  std::vector<char> bytes(block.begin(), block.end());
  bytes.resize(block.size() + plot::fieldReadAhead, '7');

  plot::FieldReader reader;
  std::vector<double> first(1);
  reader.readLine(std::string_view(line.data(), width), width, 1, first.data());
  const std::size_t valueCount = plot::FieldReader::blockLines * count;
  std::vector<double> values(valueCount + 1, -1234.5);
  const std::size_t taken = reader.readBlock(bytes.data(), block.size(), width, count, values.data());
  if (taken == 0) return 0;
  if (taken != plot::FieldReader::blockLines ||
      std::bit_cast<uint64_t>(values[valueCount]) != std::bit_cast<uint64_t>(-1234.5)) {
    std::fprintf(stderr, "field block: took %zu lines or wrote behind the block\n", taken);
    std::abort();
  }
  plot::FieldReader lines(plot::chosenLayoutStep(), plot::BlockPath::off);
  std::vector<double> lineValues(count);
  for (std::size_t n = 0; n < taken; ++n) {
    const std::string_view text(bytes.data() + n * (lineLength + 1), lineLength);
    if (bytes[n * (lineLength + 1) + lineLength] != '\n') {
      std::fprintf(stderr, "field block: line %zu does not end where the block path says\n", n);
      std::abort();
    }
    lines.readLine(text, width, count, lineValues.data());
    for (std::size_t j = 0; j < count; ++j) {
      const double v = values[n * count + j];
      const double expected = plot::numericValue(text.substr(j * width, width));
      if (std::bit_cast<uint64_t>(v) != std::bit_cast<uint64_t>(expected) ||
          std::bit_cast<uint64_t>(v) != std::bit_cast<uint64_t>(lineValues[j])) {
        std::fprintf(stderr, "field block: line %zu, field %zu differs from numericValue or the line path\n",
                     n, j);
        std::abort();
      }
    }
  }
  return 0;
}
