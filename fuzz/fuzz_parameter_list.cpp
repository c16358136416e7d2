// kalvane's reading of quorvel.par over arbitrary bytes: the list-directed read
// of the seven numbers, the window defaults, the line-width split, the file list
// (blank-led lines passed over, extra file lines passed over) and the caption;
// then the stretch to a few screens and the plot box of the result.
//
// Everything read is compared with a model of kalvane's reading written from
// its rules over a plain list of lines (text_model.h for the numbers).
//
// The same bytes also check the line reader against a plain split of the input:
// every line, its CR removal and its cut, with a read buffer boundary placed
// inside the input when the first byte asks for it (a padding line of blanks,
// which the list-directed read passes over like an empty line).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/line_reader.h"
#include "core/parameters.h"
#include "core/plot_box.h"
#include "core/trace_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/text_model.h"

namespace {

// The line reader's read buffer (base/line_reader.cpp); a padding line of this length
// minus a few bytes puts the buffer's end inside the fuzzed bytes.
constexpr std::size_t readBufferSize = std::size_t{256} << 10;

// One reader for the process: its 256 KiB read buffer is made once (it is kept
// from file to file), which keeps an execution well below a millisecond.
plot::LineReader& sharedReader() {
  static plot::LineReader reader;
  return reader;
}

// The lines of bytes as LineReader must return them.
void checkLines(const std::filesystem::path& file, std::string_view bytes, std::size_t maxLength) {
  plot::LineReader& reader = sharedReader();
  reader.setMaxLineLength(maxLength);
  FUZZ_CHECK(reader.open(file));
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = line.substr(0, maxLength);
    FUZZ_CHECK(!reader.atEnd());
    FUZZ_CHECK(reader.nextLine() == line);
  }
  FUZZ_CHECK(reader.atEnd());
  FUZZ_CHECK(reader.nextLine().empty());
  FUZZ_CHECK(!reader.failed());
  reader.close();
}

int32_t nearestInteger(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);  // halves to even in the default rounding mode
  if (r <= -2147483648.0) return INT32_MIN;
  if (r >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(r);
}

// kalvane's reading: seven list-directed items (blanks, tabs, commas and line
// ends separate; each item is read as a number, 0 when it is none; the rest of
// the seventh item's line is passed over; missing items are 0), then the file
// lines (blank-led lines passed over), the lines beyond the twelfth passed
// over, and the caption.
struct ModelList {
  plot::PlotParameters parameters;
  std::vector<std::string> entryLines;
  std::string caption;
};

ModelList modelList(std::string_view bytes) {
  const std::vector<std::string_view> lines = fuzz::modelLinesOf(bytes);
  std::size_t next = 0;
  const auto read = [&]() { return next < lines.size() ? lines[next++] : std::string_view(); };
  double items[7] = {};
  int count = 0;
  while (count < 7 && next < lines.size()) {
    const std::string_view line = read();
    std::size_t p = 0;
    while (count < 7) {
      while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == ',')) ++p;
      if (p >= line.size()) break;
      std::size_t q = p;
      while (q < line.size() && line[q] != ' ' && line[q] != '\t' && line[q] != ',') ++q;
      items[count++] = fuzz::modelNumber(line.substr(p, q - p)).value;
      p = q;
    }
  }
  ModelList out;
  plot::PlotParameters& pp = out.parameters;
  pp.i1 = nearestInteger(items[0]);
  pp.nseis = nearestInteger(items[1]);
  pp.width = items[2];
  pp.height = items[3];
  pp.n1 = nearestInteger(items[4]);
  pp.n2 = nearestInteger(items[5]);
  pp.scal = items[6];
  const auto entryLine = [&]() {
    std::string_view line = read();
    while (!line.empty() && line.front() == ' ') line = read();
    return line;
  };
  const int64_t entries = std::clamp<int64_t>(pp.nseis, 0, 12);
  for (int64_t k = 0; k < entries; ++k) out.entryLines.emplace_back(entryLine());
  for (int64_t k = entries; k < pp.nseis && next < lines.size(); ++k) entryLine();
  out.caption = next < lines.size() ? std::string(read()) : std::string();
  return out;
}

std::string modelName(const std::string& line) {
  const std::size_t blank = line.find(' ');
  return blank != std::string::npos && blank > 0 ? line.substr(0, blank) : line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::filesystem::path file = fuzz::scratchDir() / "quorvel.par";
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // Byte 0: when its bits 0-2 are all set, a padding line goes in front, and
  // bits 3-7 give its shortfall against the read buffer (so the boundary falls
  // 0 .. 31 bytes into the rest). Padded inputs are slow; one in eight is.
  std::string bytes;
  if (!input.empty() && (data[0] & 7) == 7) {
    const std::size_t shortfall = data[0] >> 3;
    bytes.assign(readBufferSize - 1 - shortfall, ' ');
    bytes += '\n';
  }
  bytes.append(input.substr(std::min<std::size_t>(1, input.size())));
  fuzz::writeFile(file, bytes);

  // The line reader, with the default cut and with a short one from byte 1.
  checkLines(file, bytes, plot::LineReader::defaultMaxLineLength);
  if (size > 1) checkLines(file, bytes, std::size_t{1} + data[1] % 64);

  // The dialogue's reading, in its order.
  plot::LineReader& reader = sharedReader();
  reader.setMaxLineLength(plot::LineReader::defaultMaxLineLength);
  FUZZ_CHECK(reader.open(file));
  plot::PlotParameters read = plot::readParameterList(reader);
  const ModelList model = modelList(bytes);
  FUZZ_CHECK(read.i1 == model.parameters.i1 && read.nseis == model.parameters.nseis);
  FUZZ_CHECK(fuzz::sameDouble(read.width, model.parameters.width));
  FUZZ_CHECK(fuzz::sameDouble(read.height, model.parameters.height));
  FUZZ_CHECK(read.n1 == model.parameters.n1 && read.n2 == model.parameters.n2);
  FUZZ_CHECK(fuzz::sameDouble(read.scal, model.parameters.scal));

  plot::PlotParameters window = read;
  if (plot::applyWindowDefaults(window, plot::kalvaneMaxSamples)) {
    FUZZ_CHECK(window.n1 >= 1 && window.n2 > window.n1);
    FUZZ_CHECK(window.n1 == (read.n1 == 0 ? 1 : read.n1));
    FUZZ_CHECK(window.n2 == (read.n2 == 0 ? plot::kalvaneMaxSamples : read.n2));
  }

  plot::PlotParameters split = read;
  plot::splitLineWidth(split);
  FUZZ_CHECK(split.lw >= 1);
  FUZZ_CHECK(split.i1 > -10 && split.i1 < 10);
  FUZZ_CHECK(split.i1 == 0 || (split.i1 < 0) == (read.i1 < 0));

  const int32_t entryCount = std::clamp(read.nseis, 0, plot::maxEntries);
  for (int32_t k = 1; k <= entryCount; ++k) {
    const plot::PlotEntry entry = plot::readEntry(reader, true);
    FUZZ_CHECK(entry.line.empty() || entry.line.front() != ' ');
    FUZZ_CHECK(entry.name == plot::fileNameOf(entry.line));
    FUZZ_CHECK(entry.line.compare(0, entry.name.size(), entry.name) == 0);
    FUZZ_CHECK(entry.name.find(' ') == std::string::npos);
    FUZZ_CHECK(entry.line.size() <= plot::LineReader::defaultMaxLineLength);
    FUZZ_CHECK(entry.line == model.entryLines[static_cast<std::size_t>(k - 1)]);
    FUZZ_CHECK(entry.name == modelName(entry.line));
  }
  plot::passOverEntries(reader, int64_t{read.nseis} - entryCount, true);
  const std::string caption = plot::readCaption(reader);
  FUZZ_CHECK(caption == model.caption);
  FUZZ_CHECK(caption.size() <= plot::LineReader::defaultMaxLineLength);
  reader.close();

  // The stretch and the box, on screens from a single pixel to a large one.
  static constexpr double screens[][2] = {{1, 1}, {64, 48}, {1024, 768}, {4000, 3000}};
  for (const auto& screen : screens) {
    const plot::PlotSize size = plot::stretchToScreen(read.width, read.height, screen[0], screen[1]);
    double height = size.height;
    const plot::PlotBox box = plot::makePlotBox(size.width, height);
    fuzz::checkPlotBox(box, height);
  }
  return 0;
}
