// Writing trace files: the one writer of the format core/trace_file.h reads.
//
// A trace file: the title line, comment lines ("% " and the text), the format
// line (the sample count right-aligned in columns 1-10, the format field in
// columns 11-30, the sampling interval right-aligned in columns 31-40, in the
// shortest text that fits ten columns), then the samples, valuesPerLine fields
// a line, the last line possibly shorter. Control characters in the title and
// the comments are escaped (base/text.h: escapedText), so that no text a writer
// takes from outside can end its line and add one.
//
// The target plot_trace_format holds this writer alone and links only base/,
// so that tools without a display (quorvel-import, the benchmark generator)
// write through it without linking the Display.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plot {

struct TraceFileHead {
  std::string title;
  std::vector<std::string> comments;  // each written as "% " and the text
  std::string formatField;            // "(6i12)"; cut or padded to 20 columns
  int32_t valuesPerLine = 1;          // as formatField says
  double interval = 0;                // seconds between samples
};

// The format line: traceFormatLine(4200, "(6i12)", 1) is
// "      4200(6i12)                       1".
std::string traceFormatLine(int64_t count, std::string_view formatField, double interval);

// Appends the title, the comments and the format line for count samples.
void appendTraceHead(std::string& out, const TraceFileHead& head, int64_t count);

// The whole file: the head, then each sample through appendField(out, value),
// which appends the sample's field (of the format field's width), valuesPerLine
// a line.
template <class AppendField>
void appendTraceFile(std::string& out, const TraceFileHead& head, std::span<const double> samples,
                     AppendField&& appendField) {
  appendTraceHead(out, head, static_cast<int64_t>(samples.size()));
  const std::size_t perLine = head.valuesPerLine > 0 ? static_cast<std::size_t>(head.valuesPerLine) : 1;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    appendField(out, samples[i]);
    if ((i + 1) % perLine == 0 || i + 1 == samples.size()) out += '\n';
  }
}

}  // namespace plot
