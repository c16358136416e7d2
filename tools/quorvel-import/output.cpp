// Trace files and quorvel.par.
#include "tools/quorvel-import/output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/convert.h"
#include "base/version.h"

namespace plot::import {

namespace {

// Minus the shortest text of v (built by appending: g++ 12 warns falsely about "-" + string).
std::string negated(double v);

std::string shortest(double v) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

std::string negated(double v) {
  std::string text = "-";
  text += shortest(v);
  return text;
}

std::string rateText(double rate) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, rate, std::chars_format::general, 10).ptr);
}

void appendRight(std::string& out, const char* text, std::size_t length, std::size_t width) {
  if (length < width) out.append(width - length, ' ');
  out.append(text, length);
}

std::string fillText(const Trace& trace, GapFill fill) {
  if (trace.filled.empty()) return {};
  const std::size_t n = trace.filled.size();
  return std::to_string(n) + (n == 1 ? " gap" : " gaps") +
         (fill == GapFill::linear ? " filled linearly" : " filled with zeros");
}

}  // namespace

std::string formatLine(int64_t count, const std::string& formatField, double interval) {
  char text[64];
  std::snprintf(text, sizeof text, "%10lld", static_cast<long long>(count));
  std::string line = text;
  line += formatField;
  line.resize(30, ' ');
  // The shortest text of the interval; when that is wider than ten columns, the
  // most digits that fit.
  std::string value = shortest(interval);
  for (int digits = 9; value.size() > 10 && digits >= 1; --digits)
    value = std::string(
        text, std::to_chars(text, text + sizeof text, interval, std::chars_format::general, digits).ptr);
  appendRight(line, value.data(), value.size(), 10);
  return line;
}

std::string traceFileText(const Trace& trace, GapFill fill) {
  const std::string code = codeText(trace.code);
  std::string out = code + "  " + formatUtc(trace.start) + " UTC\n";
  std::string sources;
  for (const auto& s : trace.sources) sources += (sources.empty() ? "" : ", ") + s;
  out += "% written by quorvel-import " PLOT_VERSION " from " + sources + "\n";
  out += "% " + std::to_string(trace.samples.size()) + " samples at " + rateText(trace.rate) + " Hz, " +
         (trace.integers ? "recorded as integers" : "recorded as floating point") + "\n";
  for (const FilledGap& g : trace.filled)
    out += "% gap of " + std::to_string(g.samples) + " samples at " + formatUtc(g.time) +
           (fill == GapFill::linear ? " filled linearly" : " filled with zeros") + "\n";
  const bool integers = trace.integers;
  out += formatLine(static_cast<int64_t>(trace.samples.size()), integers ? integerFormat : realFormat,
                    1 / trace.rate) +
         "\n";
  const std::size_t perLine = integers ? integersPerLine : realsPerLine;
  const std::size_t width = integers ? integerFieldWidth : realFieldWidth;
  out.reserve(out.size() + trace.samples.size() * width + trace.samples.size() / perLine + 2);
  char text[64];
  for (std::size_t i = 0; i < trace.samples.size(); ++i) {
    const double v = trace.samples[i];
    // Integer traces hold int32 values only (or integers filled in between them).
    const auto end = integers ? std::to_chars(text, text + sizeof text, roundToInt64(v)).ptr
                              : std::to_chars(text, text + sizeof text, v, std::chars_format::scientific).ptr;
    appendRight(out, text, static_cast<std::size_t>(end - text), width);
    if ((i + 1) % perLine == 0 || i + 1 == trace.samples.size()) out += '\n';
  }
  return out;
}

std::string kalvaneScal(const std::vector<Trace>& traces) {
  double peak = 0;
  for (const Trace& t : traces) {
    double sum = 0;  // in sample order, as kalvane adds it up
    for (const double v : t.samples) sum += v;
    const double mean = t.samples.empty() ? 0 : sum / static_cast<double>(t.samples.size());
    for (const double v : t.samples) peak = std::max(peak, std::fabs(v - mean));
  }
  if (!std::isfinite(peak)) return {};
  if (peak == 0) return "-1";
  // The smallest m * 10^e (m of two digits) whose double is not below the peak.
  const int start = floorToInt(std::log10(peak)) - 2;
  for (int e = start; e <= start + 3; ++e) {
    for (int m = 10; m <= 99; ++m) {
      const std::string text = std::to_string(m) + "e" + std::to_string(e);
      double value = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (error == std::errc() && value >= peak) return negated(value);
    }
  }
  return negated(peak);  // rounding up would leave the doubles
}

std::string parameterFileText(const std::vector<Trace>& traces, Program program, GapFill fill,
                              const std::string& scal) {
  std::string out;
  const std::string count = std::to_string(traces.size());
  if (program == Program::kalvane) {
    // Mean removed, line width 1 (11); 25 x 16 cm; the whole window; fixed full scale.
    out += "11 " + count + " 25 16 0 0 " + scal + "\n";
  } else {
    // Mean removed; a square box; the whole window; one fixed full scale for both
    // axes, so the curve keeps its true proportions.
    out += "1 " + count + " 16 16 0 " + scal + "\n";
  }
  std::vector<std::string> stations;
  for (const Trace& t : traces) {
    out +=
        t.name + "  " + codeText(t.code) + "  start " + formatUtc(t.start) + "  " + rateText(t.rate) + " Hz";
    const std::string filled = fillText(t, fill);
    if (!filled.empty()) out += "  " + filled;
    out += "\n";
    const std::string station = t.code.network + "." + t.code.station;
    if (std::find(stations.begin(), stations.end(), station) == stations.end()) stations.push_back(station);
  }
  std::string caption;
  for (const auto& s : stations) caption += (caption.empty() ? "" : ", ") + s;
  const Trace& first = traces.front();
  const Microseconds last =
      shifted(first.start, static_cast<double>(first.samples.size() - 1) * 1e6 / first.rate);
  out += caption + "  " + formatUtc(first.start) + " to " + formatUtc(last) + " UTC\n";
  return out;
}

}  // namespace plot::import
