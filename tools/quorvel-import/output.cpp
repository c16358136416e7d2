// Trace files and quorvel.par.
#include "tools/quorvel-import/output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/convert.h"
#include "base/exponent_text.h"
#include "base/text.h"
#include "base/version.h"
#include "core/trace_file_writer.h"

namespace plot::import {

namespace {

// Minus the text of v as people write a full scale: the shortest without an
// exponent (200000, not 2e+05) where that takes at most 17 characters, else the
// shortest (1.7e+308). Built by appending: g++ 12 warns falsely about "-" + string.
std::string negated(double v);

std::string shortest(double v) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

std::string negated(double v) {
  std::string text = "-";
  char plain[400];
  const auto [end, error] = std::to_chars(plain, plain + sizeof plain, v, std::chars_format::fixed);
  if (error == std::errc() && end - plain <= 17)
    text.append(plain, end);
  else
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

const char* fillWords(GapFill fill) {
  switch (fill) {
    case GapFill::linear:
      return "filled linearly";
    case GapFill::mean:
      return "filled with the mean";
    default:
      return "filled with zeros";
  }
}

}  // namespace

std::vector<std::string> legendNotes(const Trace& trace, GapFill fill) {
  std::vector<std::string> notes;
  if (!trace.filled.empty())  // how much of the trace fills gaps: "47 of 81 samples filled linearly"
    notes.push_back(std::to_string(trace.filledSamples) + " of " + std::to_string(trace.samples.size()) +
                    " samples " + fillWords(fill));
  if (const int64_t n = trace.recordedTwice; n > 0)
    notes.push_back(std::to_string(n) + (n == 1 ? " sample" : " samples") + " recorded twice");
  // What processing did, in a few characters: "BP 0.1-1 Hz 4 zph, /1234 counts".
  if (!trace.processingNote.empty()) notes.push_back(trace.processingNote);
  return notes;
}

std::string legendLine(const std::string& fileName, double rate, const std::optional<Microseconds>& start,
                       const std::vector<std::string>& notes) {
  std::string line = fileName + "  " + rateText(rate) + " Hz";
  if (start) line += "  start " + formatUtc(*start);
  for (const std::string& note : notes) line += "  " + note;
  return line;
}

std::string traceFileName(const ChannelCode& code) {
  std::string name = codeText(code) + ".asc";
  if (name.front() == '.' || name.front() == '-') name.insert(name.begin(), '_');
  return name;
}

std::string traceFileText(const Trace& trace, GapFill fill) {
  // Processed samples are reals, whatever was recorded.
  const bool integers = trace.integers && trace.processing.empty();
  const char* recorded = trace.integers ? "recorded as integers" : "recorded as floating point";
  TraceFileHead head;
  head.title = codeText(trace.code) + "  " + formatUtc(trace.start) + " UTC";
  // The paths as given; the writer escapes their control characters, so that no
  // path can end the comment line and write a line of its own.
  std::string sources;
  for (const auto& s : trace.sources) sources += (sources.empty() ? "" : ", ") + s;
  head.comments.push_back(std::string(importMark) + PLOT_VERSION " from " + sources);
  if (trace.spectrumStep > 0)
    head.comments.push_back(std::to_string(trace.samples.size()) + " amplitudes from 0 Hz every " +
                            shortest(trace.spectrumStep) + " Hz, of samples at " + rateText(trace.rate) +
                            " Hz " + recorded);
  else
    head.comments.push_back(std::to_string(trace.samples.size()) + " samples at " + rateText(trace.rate) +
                            " Hz, " + recorded);
  for (const std::string& cut : trace.cut)
    head.comments.push_back(cut + " ends early (a cut file?): the samples it holds are used");
  // How gaps were filled; a rotated component's were filled in the recorded
  // channels (recordedIn: which of them), each with its own mean.
  const auto how = [&](unsigned recordedIn) {
    std::string text = std::string(" ") + fillWords(fill);
    if (fill != GapFill::mean) return text;
    std::string in;
    for (std::size_t i = 0; i < trace.recordedFills.size(); ++i)
      if ((recordedIn >> i & 1u) != 0)
        in += (in.empty() ? " in " : " and in ") + trace.recordedFills[i].channel + " (" +
              shortest(trace.recordedFills[i].value) + ")";
    if (in.empty()) return text + " (" + shortest(trace.fillValue) + ")";
    return text + in + " before the rotation";
  };
  // Each gap filled up to filledGapsKept of them, then the rest summed up.
  for (const FilledGap& g : trace.filled) {
    head.comments.push_back("gap of " + std::to_string(g.samples) + " samples at " + formatUtc(g.time) +
                            how(g.recordedIn));
  }
  if (trace.filledGaps > static_cast<int64_t>(trace.filled.size())) {
    int64_t rest = trace.filledSamples;
    for (const FilledGap& g : trace.filled) rest -= g.inWindow;
    head.comments.push_back(
        "and " + std::to_string(trace.filledGaps - static_cast<int64_t>(trace.filled.size())) +
        " more gaps (" + std::to_string(rest) + " samples of the window)" + how(trace.moreRecordedIn));
  }
  for (const std::string& step : trace.processing) head.comments.push_back(step);
  // Three forms: recorded integers, recorded floats (exact), processed reals.
  const bool processed = !trace.processing.empty();
  head.formatField = integers ? integerFormat : processed ? processedFormat : realFormat;
  head.valuesPerLine = integers ? integersPerLine : processed ? processedPerLine : realsPerLine;
  // A spectrum's interval is its frequency step: kalvane's top axis reads in hertz.
  head.interval = trace.spectrumStep > 0 ? trace.spectrumStep : 1 / trace.rate;

  const std::size_t width = integers ? integerFieldWidth : processed ? processedFieldWidth : realFieldWidth;
  std::string out;
  std::size_t headBytes = 1024;
  for (const std::string& comment : head.comments) headBytes += comment.size() + 3;
  out.reserve(headBytes + trace.samples.size() * width + trace.samples.size() / head.valuesPerLine + 2);
  if (processed) {
    static_assert(processedDigits == 9 && exponentText9Length <= processedFieldWidth);
    // The text is written behind 16 blanks, and the field is the 16 characters
    // that end with it: one copy of a fixed size, right-aligned.
    char field[2 * processedFieldWidth];
    std::memset(field, ' ', processedFieldWidth);
    appendTraceFile(out, head, trace.samples, [&](std::string& text, double v) {
      const char* end = exponentText9(field + processedFieldWidth, v);
      text.append(end - processedFieldWidth, processedFieldWidth);
    });
    return out;
  }
  appendTraceFile(out, head, trace.samples, [&](std::string& text, double v) {
    char field[64];
    // Integer traces hold int32 values only (or integers filled in between them).
    const auto end = integers
                         ? std::to_chars(field, field + sizeof field, roundToInt64(v)).ptr
                         : std::to_chars(field, field + sizeof field, v, std::chars_format::scientific).ptr;
    appendRight(text, field, static_cast<std::size_t>(end - field), width);
  });
  return out;
}

bool meanRemoved(const std::vector<Trace>& traces) {
  return std::none_of(traces.begin(), traces.end(), [](const Trace& t) { return t.spectrumStep > 0; });
}

std::string kalvaneScal(const std::vector<Trace>& traces) {
  const bool removed = meanRemoved(traces);
  double peak = 0;
  for (const Trace& t : traces) {
    double sum = 0;  // in sample order, as kalvane adds it up
    if (removed)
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
    // Mean removed, line width 1 (11; spectra as they are, 10); 25 x 16 cm; the
    // whole window; fixed full scale.
    out += (meanRemoved(traces) ? "11 " : "10 ") + count + " 25 16 0 0 " + scal + "\n";
  } else {
    // Mean removed; a square box; the whole window; one fixed full scale for both
    // axes, so the curve keeps its true proportions.
    out += "1 " + count + " 16 16 0 " + scal + "\n";
  }
  // The caption gives the window; a line gives its start only when the traces
  // do not all start at one moment.
  const bool oneStart = std::all_of(traces.begin(), traces.end(),
                                    [&](const Trace& t) { return t.start == traces.front().start; });
  std::vector<std::string> stations;
  for (const Trace& t : traces) {
    out += legendLine(t.name, t.rate, oneStart ? std::nullopt : std::optional<Microseconds>(t.start),
                      legendNotes(t, fill)) +
           "\n";
    const std::string station = t.code.network + "." + t.code.station;
    if (std::find(stations.begin(), stations.end(), station) == stations.end()) stations.push_back(station);
  }
  std::string caption;
  for (const auto& s : stations) caption += (caption.empty() ? "" : ", ") + s;
  const Trace& first = traces.front();
  // A spectrum's window held rate / step samples.
  const double samples = first.spectrumStep > 0 ? std::round(first.rate / first.spectrumStep)
                                                : static_cast<double>(first.samples.size());
  const Microseconds last = shifted(first.start, (samples - 1) * 1e6 / first.rate);
  out += caption + "  " + formatUtc(first.start) + " to " + formatUtc(last) + " UTC\n";
  return out;
}

}  // namespace plot::import
