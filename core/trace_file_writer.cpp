// Writing trace files (trace_file_writer.h).
#include "core/trace_file_writer.h"

#include <charconv>
#include <cstdio>

#include "base/text.h"

namespace plot {

namespace {

// Pads on the left only; a text wider than width goes in uncut, so the caller has to shorten it
// first.
void appendRight(std::string& out, std::string_view text, std::size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out.append(text);
}

}  // namespace

std::string traceFormatLine(int64_t count, std::string_view formatField, double interval) {
  char text[64];
  std::snprintf(text, sizeof text, "%10lld", static_cast<long long>(count));
  std::string line = text;
  line.append(formatField.substr(0, 20));
  // Pads or cuts to 30 characters so that the interval starts in column 31: "      4200(6i12)" has
  // 16 and gains 14 blanks.
  line.resize(30, ' ');
  // The shortest text of the interval; when that is wider than ten columns, the
  // most digits that fit.
  auto end = std::to_chars(text, text + sizeof text, interval).ptr;
  // One third takes 18 characters at its shortest; nine digits give 0.333333333, still 11, and
  // eight give 0.33333333, which fits.
  for (int digits = 9; end - text > 10 && digits >= 1; --digits)
    end = std::to_chars(text, text + sizeof text, interval, std::chars_format::general, digits).ptr;
  appendRight(line, std::string_view(text, static_cast<std::size_t>(end - text)), 10);
  return line;
}

void appendTraceHead(std::string& out, const TraceFileHead& head, int64_t count) {
  out += escapedText(head.title);
  out += '\n';
  for (const std::string& comment : head.comments) {
    out += "% ";
    out += escapedText(comment);
    out += '\n';
  }
  out += traceFormatLine(count, head.formatField, head.interval);
  out += '\n';
}

}  // namespace plot
