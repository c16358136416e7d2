// The field reader's entries (field_reader.h): readLines, which tries the block
// path (field_block_path.cpp) where a block may follow, and readLine, whose usual
// line goes to the layout's fast path (field_layout_path.cpp) and every other
// one apart, to the fast paths of the layouts it meets and to the general path;
// then the measure of the values read.
#include "base/field_reader.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include "base/cpu_features.h"
#include "base/field_reader_detail.h"
#include "base/line_reader.h"

namespace plot {

using field_reader_detail::BlockPlan;
using field_reader_detail::fastFieldLength;
using field_reader_detail::generalValue;
using field_reader_detail::LayoutPath;

LayoutStep chosenLayoutStep() {
#if defined(__x86_64__) && defined(__SSE2__)
  if (cpuHas(CpuFeature::avx2)) return LayoutStep::fours;
#endif
  return LayoutStep::pairs;
}

FieldReader::FieldReader(LayoutStep step, BlockPath block)
    : blockOn_(block == BlockPath::automatic && blockPathAvailable()),
      block_(std::make_unique<BlockPlan>()),
      byFour_(step == LayoutStep::fours && chosenLayoutStep() == LayoutStep::fours),
      layout_(std::make_unique<LayoutPath>()) {}

FieldReader::~FieldReader() = default;

NumberLayout FieldReader::layout() const { return layout_->key; }

void FieldReader::takeLayout(const LayoutPath& layout) {
  *layout_ = layout;
  fields_ = byFour_ && layout.fieldsByFour != nullptr ? layout.fieldsByFour : layout.fields;
  fastWidth_ = fields_ != nullptr ? layout.key.width : noFastPath;
  field_reader_detail::prepareBlock(*block_, layout.key);
}

// The running values are locals the compiler keeps in registers; the peak and the
// range are taken apart from the measure's and joined once (the largest or
// smallest of a set does not depend on the order in which it is taken).
void measureValues(ValueMeasure& measure, const double* values, std::size_t count) {
  if (measure.kind == ValueMeasure::Kind::peak) {
    double peak = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const double magnitude = std::fabs(values[k]);
      peak = magnitude > peak ? magnitude : peak;
    }
    measure.peak = peak > measure.peak ? peak : measure.peak;
    return;
  }
  double sum = measure.sum;
  double low = measure.low;
  double high = measure.high;
  for (std::size_t k = 0; k < count; ++k) {
    const double v = values[k];
    sum += v;
    low = v < low ? v : low;
    high = v > high ? v : high;
  }
  measure.sum = sum;
  measure.low = low;
  measure.high = high;
}

std::size_t FieldReader::readLines(LineReader& file, std::size_t fieldWidth, std::size_t count,
                                   std::size_t maxLines, double* values, ValueMeasure* measure) {
  const std::size_t lineBytes = count * fieldWidth + 1;  // count * fieldWidth is at most the cut length
  std::size_t lines = 0;
  while (lines < maxLines) {
    // A block where one may follow; after a block the path did not take, the
    // line path reads a block's worth of lines before the next try, so that an
    // irregular file costs at most one more look at each line.
    if (blockOn_ && blockPause_ == 0 && maxLines - lines >= blockLines) {
      const std::string_view ahead = file.buffered();
      if (readBlock(ahead.data(), ahead.size(), fieldWidth, count, values + lines * count, measure) != 0) {
        file.consume(blockLines * lineBytes);
        lines += blockLines;
        continue;
      }
      if (ahead.size() >= blockLines * lineBytes) blockPause_ = blockLines;
    }
    if (file.atEnd()) break;
    readLine(file.nextLine(), fieldWidth, count, values + lines * count);
    if (measure != nullptr) measureValues(*measure, values + lines * count, count);
    ++lines;
    if (blockPause_ > 0) --blockPause_;
  }
  return lines;
}

void FieldReader::readLineApart(std::string_view line, std::size_t fieldWidth, std::size_t count,
                                double* values, std::size_t from) {
  if (fieldWidth == 0) {
    std::fill_n(values, count, 0.0);
    return;
  }
  // The fields the line holds whole, then one cut short by its end, then empty ones.
  std::size_t span = 0;
  const bool full = !__builtin_mul_overflow(count, fieldWidth, &span) && span <= line.size();
  const std::size_t whole = full ? count : line.size() / fieldWidth;
  std::size_t j = from;
  if (j < whole) {
    if (fieldWidth <= fastFieldLength) {
      j = layoutFields(line.data(), fieldWidth, j, whole, values);
    } else {
      for (; j < whole; ++j) values[j] = generalValue(line.data() + j * fieldWidth, fieldWidth);
    }
  }
  const std::size_t rest = line.size() - whole * fieldWidth;
  if (j == whole && j < count && rest > 0) {
    values[j] = generalValue(line.data() + whole * fieldWidth, std::min(rest, fieldWidth));
    ++j;
  }
  if (j < count) std::fill(values + j, values + count, 0.0);
}

}  // namespace plot
