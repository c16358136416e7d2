// Trace data files: the sample buffer, the layout of the data fields and the
// reader.
//
// Sections: buffer -> field layout -> reader (header, window test, data lines).
#include "trace_file.h"

#include <algorithm>
#include <cassert>

#include "convert.h"
#include "display.h"
#include "files.h"
#include "messages.h"
#include "text.h"

namespace plot {

// ---- buffer ----------------------------------------------------------------

TraceBuffer makeTraceBuffer(int32_t maxSamples, int32_t columns) {
  TraceBuffer buffer;
  buffer.maxSamples = std::max(maxSamples, 0);
  buffer.columns = std::max(columns, 0);
  const auto size = static_cast<std::size_t>(buffer.columns) * (static_cast<std::size_t>(buffer.maxSamples) + 1);
  buffer.values.assign(size, 0.0);
  return buffer;
}

TraceColumn columnOf(TraceBuffer& buffer, int32_t k) {
  assert(k >= 1 && k <= buffer.columns);
  if (buffer.columns < 1 || buffer.values.empty()) return {};
  const int32_t column = std::clamp(k, 1, buffer.columns);
  const std::size_t stride = static_cast<std::size_t>(buffer.maxSamples) + 1;
  return {buffer.values.data() + static_cast<std::size_t>(column - 1) * stride, buffer.maxSamples};
}

// ---- field layout ----------------------------------------------------------

FieldLayout fieldLayoutOf(std::string_view formatField) {
  FieldLayout layout;
  const int p = std::max({findIn(formatField, "f"), findIn(formatField, "e"), findIn(formatField, "i")});
  layout.letterPosition = p;
  if (p == 0) return layout;
  // The repeat count: one digit right before the letter, or the two characters
  // before it (so of a longer count only its last two digits).
  layout.valuesPerLine =
      std::max({integerValue(midOf(formatField, p - 1)), integerValue(midOf(formatField, p - 2, 2)), 1});
  // The width: the text behind the letter up to column 18 of the field.
  layout.fieldWidth = floorToInt(numericValue(midOf(formatField, p + 1, 18 - p)));
  return layout;
}

// ---- reader ----------------------------------------------------------------

namespace {

// The format line is read in columns 1-40; of the title and the comment lines
// only the first character matters.
constexpr std::size_t headerLineLength = 40;

// Data lines are cut to valuesPerLine * fieldWidth characters, at most this.
constexpr int64_t longestDataLine = int64_t{1} << 20;

[[noreturn]] void cannotRead(Display& display, std::string_view name) {
  display.printText(message::cannotReadFile);
  fatalStop(display, name);
}

}  // namespace

TraceHeader readTraceFile(Display& display, const std::filesystem::path& dir, std::string_view name,
                          TraceColumn trace, int32_t n1, int32_t& n2, int32_t& sampleLimit) {
  assert(n1 >= 1);
  LineReader file(headerLineLength);
  if (!file.open(pathIn(dir, name))) cannotRead(display, name);

  // Line 1 is the title, whatever it holds; then comment lines. A file that ends
  // first reads as empty lines, so its format line is empty.
  file.nextLine();
  std::string_view formatLine;
  do {
    formatLine = file.nextLine();
  } while (!formatLine.empty() && formatLine.front() == '%');
  if (file.failed()) cannotRead(display, name);

  TraceHeader header;
  header.sampleCount = integerValue(leftOf(formatLine, 10));
  header.formatField = std::string(midOf(formatLine, 11, 20));
  header.interval = numericValue(midOf(formatLine, 31, 10));
  // The limit never exceeds the column, whatever the caller set it to.
  sampleLimit = std::min({sampleLimit, header.sampleCount, trace.maxSamples});

  const FieldLayout layout = fieldLayoutOf(header.formatField);
  n2 = std::min(n2, sampleLimit);
  if (n2 <= n1) fatalStop(display, message::impossibleWindow);
  if (layout.letterPosition == 0) fatalStop(display, message::formatNotRecognized);
  header.valuesPerLine = layout.valuesPerLine;
  header.fieldWidth = layout.fieldWidth;

  // Positions 1 .. sampleLimit start at 0, so samples that the file does not hold
  // (short lines, an early end) read 0, never the previous trace's values.
  double* const samples = trace.samples;
  if (sampleLimit >= 1) std::fill(samples + 1, samples + sampleLimit + 1, 0.0);
  sampleLimit = std::min(sampleLimit, n2);

  // A field width of 0 or less leaves every field empty: all samples are 0.
  if (header.fieldWidth <= 0) return header;

  const int64_t perLine = header.valuesPerLine;
  const int64_t width = header.fieldWidth;
  file.setMaxLineLength(static_cast<std::size_t>(std::min(perLine * width, longestDataLine)));
  const auto fieldWidth = static_cast<std::size_t>(width);
  const int64_t limit = sampleLimit;
  for (int64_t i = 1; i <= limit; i += perLine) {
    if (file.atEnd()) break;
    const std::string_view line = file.nextLine();
    // Fields that start within the line; the others stay 0. A line never yields
    // more fields than it has characters.
    const int64_t wanted = std::min(perLine, limit - i + 1);
    const auto started = static_cast<int64_t>((line.size() + fieldWidth - 1) / fieldWidth);
    const int64_t count = std::min(wanted, started);
    double* out = samples + i;
    const char* field = line.data();
    std::size_t remaining = line.size();
    for (int64_t j = 0; j < count; ++j) {
      const std::size_t length = std::min(fieldWidth, remaining);
      out[j] = numericValue(std::string_view(field, length));
      field += length;
      remaining -= length;
    }
  }
  if (file.failed()) cannotRead(display, name);
  return header;
}

}  // namespace plot
