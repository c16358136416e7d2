// Trace data files: the sample buffer, the format of the data lines and the
// reader.
//
// Sections: buffer -> data format -> reader (header, window test, data lines).
#include "core/trace_file.h"

#include <algorithm>
#include <cassert>

#include "base/convert.h"
#include "base/field_reader.h"
#include "base/large_buffer.h"
#include "base/line_reader.h"
#include "base/text.h"
#include "core/files.h"
#include "core/messages.h"

namespace plot {

// ---------------------------------------------------------------------------
// buffer
// ---------------------------------------------------------------------------

TraceBuffer makeTraceBuffer(int32_t maxSamples, int32_t columns) {
  TraceBuffer buffer;
  buffer.maxSamples = std::max(maxSamples, 0);
  buffer.columns = std::max(columns, 0);
  const auto size =
      static_cast<std::size_t>(buffer.columns) * (static_cast<std::size_t>(buffer.maxSamples) + 1);
  buffer.values = ZeroedArray<double>(size);
  return buffer;
}

TraceColumn columnOf(TraceBuffer& buffer, int32_t k) {
  assert(k >= 1 && k <= buffer.columns);
  if (buffer.columns < 1 || buffer.values.empty()) return {};
  const int32_t column = std::clamp(k, 1, buffer.columns);
  const std::size_t stride = static_cast<std::size_t>(buffer.maxSamples) + 1;
  return {buffer.values.data() + static_cast<std::size_t>(column - 1) * stride, buffer.maxSamples};
}

// ---------------------------------------------------------------------------
// data format
// ---------------------------------------------------------------------------

DataFormat dataFormatOf(std::string_view formatField) {
  DataFormat format;
  const int p = std::max({findIn(formatField, "f"), findIn(formatField, "e"), findIn(formatField, "i")});
  format.letterPosition = p;
  if (p == 0) return format;
  // The repeat count: one digit right before the letter, or the two characters
  // before it (so of a longer count only its last two digits).
  format.valuesPerLine =
      std::max({integerValue(midOf(formatField, p - 1)), integerValue(midOf(formatField, p - 2, 2)), 1});
  // The width: the text behind the letter up to column 18 of the field.
  format.fieldWidth = floorToInt(numericValue(midOf(formatField, p + 1, 18 - p)));
  return format;
}

// ---------------------------------------------------------------------------
// reader
// ---------------------------------------------------------------------------

namespace {

// The format line is read in columns 1-40; of the title and the comment lines
// only the first character matters.
constexpr std::size_t headerLineLength = 40;

// Data lines of layouts up to this wide (valuesPerLine * fieldWidth) are read
// whole, cut behind their last field; wider ones are read in pieces, field by
// field, so that no line is held.
constexpr int64_t longestDataLine = int64_t{1} << 20;

// The fields are parsed in the line reader's buffer: the room it leaves behind a
// line must cover what the field reader looks at.
static_assert(LineReader::linePadding >= fieldReadAhead);

// Of a field read in pieces, the characters kept behind its leading blanks: the
// number that starts there, unless it is longer than that.
constexpr std::size_t longestWideNumber = std::size_t{1} << 20;

// The next field of a line read in pieces, fieldWidth characters (fewer where the
// line ends), as numericValue reads it: the leading blanks are passed over, the
// number behind them is kept, the rest of the field is passed over.
double wideFieldValue(LineReader& file, std::size_t fieldWidth, std::string& number) {
  number.clear();
  const std::size_t blanks = file.passBlanks(fieldWidth);
  const std::size_t kept = file.appendPiece(std::min(fieldWidth - blanks, longestWideNumber), number);
  file.passPiece(fieldWidth - blanks - kept);
  return numericValue(number);
}

// Takes samples[first] .. samples[last] (one data line's part of the window)
// into the window's measure; nothing when first > last.
inline void measureWindowPart(ValueMeasure& window, const double* samples, int64_t first, int64_t last) {
  if (first <= last) measureValues(window, samples + first, static_cast<std::size_t>(last - first + 1));
}

}  // namespace

TraceHeader readTraceFile(Console& console, const std::filesystem::path& dir, std::string_view name,
                          TraceColumn trace, int32_t n1, int32_t& n2, int32_t& sampleLimit,
                          ValueMeasure::Kind measure) {
  assert(n1 >= 1);
  LineReader file(headerLineLength);
  if (!file.open(pathIn(dir, name))) cannotRead(console, name);

  // Line 1 is the title, whatever it holds; then comment lines. A file that ends
  // first reads as empty lines, so its format line is empty.
  file.nextLine();
  std::string_view formatLine;
  do {
    formatLine = file.nextLine();
  } while (!formatLine.empty() && formatLine.front() == '%');
  if (file.failed()) cannotRead(console, name);

  TraceHeader header;
  header.sampleCount = integerValue(leftOf(formatLine, 10));
  header.formatField = std::string(midOf(formatLine, 11, 20));
  header.interval = numericValue(midOf(formatLine, 31, 10));
  // The limit never exceeds the column, whatever the caller set it to.
  sampleLimit = std::min({sampleLimit, header.sampleCount, trace.maxSamples});

  const DataFormat format = dataFormatOf(header.formatField);
  n2 = std::min(n2, sampleLimit);
  if (n2 <= n1) fatalStop(console, message::impossibleWindow);
  if (format.letterPosition == 0) fatalStop(console, message::formatNotRecognized);
  header.valuesPerLine = format.valuesPerLine;
  header.fieldWidth = format.fieldWidth;

  // Positions 1 .. sampleLimit read 0 unless the file gives them a value, so
  // samples that the file does not hold (short lines, an early end) read 0, never
  // the previous trace's values. Positions up to n2 are written exactly once below
  // (a value or a 0); only those beyond n2 are cleared here.
  double* const samples = trace.samples;
  if (sampleLimit > n2) std::fill(samples + n2 + 1, samples + sampleLimit + 1, 0.0);
  sampleLimit = std::min(sampleLimit, n2);

  // A field width of 0 or less leaves every field empty: all samples are 0.
  const int64_t limit = sampleLimit;
  const int64_t windowStart = n1;
  ValueMeasure window = ValueMeasure::of(measure);
  int64_t i = 1;
  if (header.fieldWidth > 0) {
    const int64_t perLine = header.valuesPerLine;
    const int64_t width = header.fieldWidth;
    const auto fieldWidth = static_cast<std::size_t>(width);
    if (perLine * width <= longestDataLine) {
      // The usual layout: each line whole, cut behind its last field, the fields
      // read in place; fields that start past the line's end read 0.
      file.setMaxLineLength(static_cast<std::size_t>(perLine * width));
      // The lines that hold perLine samples of the limit are read a few at a time
      // (whole blocks of them straight from the read buffer, where the field
      // reader can), many blocks a call once they lie wholly in the window; the
      // last, shorter one, if any, alone.
      FieldReader fields;
      constexpr int64_t linesAtOnce = static_cast<int64_t>(FieldReader::blockLines);
      constexpr int64_t windowLinesAtOnce = 16 * linesAtOnce;
      while (i <= limit) {
        const int64_t fullLines = (limit - i + 1) / perLine;
        int64_t read = 0;
        // Lines wholly in the window are measured by the field reader as it reads
        // them (in order: the same sum and peak).
        const bool inWindow = i >= windowStart;
        if (fullLines > 0) {
          const auto lines =
              static_cast<std::size_t>(std::min(fullLines, inWindow ? windowLinesAtOnce : linesAtOnce));
          read = perLine *
                 static_cast<int64_t>(fields.readLines(file, fieldWidth, static_cast<std::size_t>(perLine),
                                                       lines, samples + i, inWindow ? &window : nullptr));
        } else if (!file.atEnd()) {
          fields.readLine(file.nextLine(), fieldWidth, static_cast<std::size_t>(limit - i + 1), samples + i);
          read = limit - i + 1;
        }
        if (read == 0) break;
        // The window's part of the lines not measured above, while their samples
        // are at hand.
        if (!inWindow || fullLines == 0)
          measureWindowPart(window, samples, std::max(i, windowStart), i + read - 1);
        i += read;
      }
    } else {
      std::string number;
      for (; i <= limit; i += perLine) {
        if (!file.beginPieces()) break;
        const int64_t count = std::min(perLine, limit - i + 1);
        for (int64_t j = 0; j < count; ++j) samples[i + j] = wideFieldValue(file, fieldWidth, number);
        measureWindowPart(window, samples, std::max(i, windowStart), i + count - 1);
        file.finishPieces();
      }
    }
  }
  if (i <= limit) {
    // The samples the file does not hold: zeros, measured as one (a second zero
    // changes neither the sum, the range nor the peak).
    std::fill(samples + i, samples + limit + 1, 0.0);
    if (std::max(i, windowStart) <= limit) {
      constexpr double zero = 0;
      measureValues(window, &zero, 1);
    }
  }
  if (file.failed()) cannotRead(console, name);
  header.window = window;
  return header;
}

}  // namespace plot
