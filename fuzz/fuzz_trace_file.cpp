// readTraceFile over arbitrary bytes, with a headless display for its messages.
//
// Input: byte 0 chooses the buffer (bits 0-1: kalvane's 1000000 samples, duvesk's
// two columns of 600000, or a small column of 64) and whether the same file is
// read a second time as the next trace (bit 2: into column 2, or again into
// column 1, with n2 and the sample limit that the first read left) and what the
// window's measure takes (bit 3: sum and range, else the peak); byte 1
// gives n1, bytes 2-3 n2; the rest is the file. A fatal stop (RunEnd) is an
// expected outcome: its message must be one of the reader's three.
//
// Every read is compared with a model of the reader written straight from its
// rules (a list of lines, the text helpers on whole lines, no cut lengths): the
// same header, the same n2 and sample limit, the same samples 1 .. n2, the same
// window measure (sum, range or peak), the same fatal message. Inputs stay far below the
// data-line cut of 1 MiB (-max_len), so the cut never changes a value here.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/convert.h"
#include "base/text.h"
#include "core/messages.h"
#include "core/trace_file.h"
#include "display/display.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/text_model.h"

namespace {

struct Buffers {
  plot::TraceBuffer kalvane = plot::makeTraceBuffer(plot::kalvaneMaxSamples, 1);
  plot::TraceBuffer duvesk = plot::makeTraceBuffer(plot::duveskMaxSamples, 2);
  plot::TraceBuffer small = plot::makeTraceBuffer(64, 2);
};

// n1 from one byte: mostly small, sometimes at the buffer's end or beyond.
int32_t firstSample(uint8_t code, int32_t maxSamples) {
  switch (code) {
    case 255:
      return plot::int32Max - 1;
    case 254:
      return maxSamples;
    case 253:
      return maxSamples - 1;
    case 252:
      return maxSamples + 1;
    default:
      return 1 + code % 40;
  }
}

// n2 (greater than n1) from two bytes.
int32_t lastSample(uint16_t code, int32_t n1, int32_t maxSamples) {
  switch (code) {
    case 0xFFFF:
      return plot::int32Max;
    case 0xFFFE:
      return maxSamples;
    case 0xFFFD:
      return maxSamples + 1;
    default: {
      const int64_t n2 = int64_t{n1} + 1 + code % 2000;
      return static_cast<int32_t>(std::min<int64_t>(n2, plot::int32Max));
    }
  }
}

// The transcript of a stopped read ends in exactly one of the reader's messages.
void checkStopMessage(std::string_view transcript, std::string_view name) {
  FUZZ_CHECK(!transcript.empty() && transcript.back() == '\n');
  transcript.remove_suffix(1);
  const std::size_t start = transcript.rfind('\n');
  const std::string_view last = start == std::string_view::npos ? transcript : transcript.substr(start + 1);
  const std::string cannotRead = std::string(plot::message::cannotReadFile) + std::string(name);
  FUZZ_CHECK(last == plot::message::impossibleWindow || last == plot::message::formatNotRecognized ||
             last == cannotRead);
}

// ---------------------------------------------------------------------------
// the model
// ---------------------------------------------------------------------------

struct ModelRead {
  std::string_view stop;  // the fatal message, empty when the read returns
  plot::TraceHeader header;
  int32_t n2 = 0;
  int32_t sampleLimit = 0;
  int32_t cleared = 0;          // positions 1 .. cleared are 0 unless read
  std::vector<double> samples;  // samples[1 ..] as far as the file holds them; the rest up to n2 are 0

  double sample(int32_t i) const {
    return static_cast<std::size_t>(i) < samples.size() ? samples[static_cast<std::size_t>(i)] : 0.0;
  }
};

// The file's lines: cut at each line feed, one trailing CR removed; text after
// the last line feed is a last line; past the end come empty lines.
struct ModelLines {
  std::vector<std::string_view> lines;
  std::size_t next = 0;

  explicit ModelLines(std::string_view bytes) : lines(fuzz::modelLinesOf(bytes)) {}
  bool atEnd() const { return next >= lines.size(); }
  std::string_view read() { return atEnd() ? std::string_view() : lines[next++]; }
};

ModelRead modelRead(std::string_view bytes, int32_t n1, int32_t n2, int32_t sampleLimit, int32_t maxSamples) {
  ModelRead out;
  ModelLines file(bytes);
  file.read();
  std::string_view formatLine;
  do {
    formatLine = file.read();
  } while (!formatLine.empty() && formatLine.front() == '%');
  plot::TraceHeader& h = out.header;
  h.sampleCount = fuzz::modelInteger(formatLine.substr(0, std::min<std::size_t>(10, formatLine.size())));
  h.formatField = std::string(formatLine.substr(std::min<std::size_t>(10, formatLine.size()), 20));
  h.interval = fuzz::modelNumber(formatLine.substr(std::min<std::size_t>(30, formatLine.size()), 10)).value;
  sampleLimit = std::min({sampleLimit, h.sampleCount, maxSamples});
  const std::string& field = h.formatField;
  const auto position = [&field](char letter) {
    const std::size_t at = field.find(letter);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
  };
  const int p = std::max({position('f'), position('e'), position('i')});
  n2 = std::min(n2, sampleLimit);
  out.n2 = n2;
  out.sampleLimit = sampleLimit;
  if (n2 <= n1) {
    out.stop = plot::message::impossibleWindow;
    return out;
  }
  if (p == 0) {
    out.stop = plot::message::formatNotRecognized;
    return out;
  }
  // Columns first .. last (1-based) of the format field; columns outside it
  // hold nothing.
  const std::string_view f(field);
  const auto columns = [f](int64_t first, int64_t last) {
    first = std::max<int64_t>(first, 1);
    last = std::min<int64_t>(last, static_cast<int64_t>(f.size()));
    if (first > last) return std::string_view();
    return f.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
  };
  const int32_t oneBefore = fuzz::modelInteger(columns(p - 1, static_cast<int64_t>(f.size())));
  const int32_t twoBefore = fuzz::modelInteger(columns(p - 2, p - 1));
  h.valuesPerLine = std::max({oneBefore, twoBefore, 1});
  h.fieldWidth = plot::floorToInt(fuzz::modelNumber(columns(p + 1, 18)).value);

  out.cleared = sampleLimit;
  sampleLimit = std::min(sampleLimit, n2);
  const int64_t perLineCount = h.valuesPerLine;
  const int64_t held =
      static_cast<int64_t>(file.lines.size() - std::min(file.next, file.lines.size())) * perLineCount;
  out.samples.assign(static_cast<std::size_t>(std::min<int64_t>(sampleLimit, held)) + 1, 0.0);
  out.sampleLimit = sampleLimit;
  const int64_t perLine = h.valuesPerLine;
  const int64_t width = h.fieldWidth;
  for (int64_t i = 1; i <= sampleLimit; i += perLine) {
    if (file.atEnd()) break;
    const std::string_view line = file.read();
    for (int64_t j = 0;
         j < perLine && i + j <= sampleLimit && i + j < static_cast<int64_t>(out.samples.size()); ++j) {
      const int64_t start = j * width;  // 0-based column of field j
      std::string_view text;
      if (width > 0 && start < static_cast<int64_t>(line.size())) {
        text = line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(width));
      }
      out.samples[static_cast<std::size_t>(i + j)] = fuzz::modelNumber(text).value;
    }
  }
  return out;
}

// The first position (1-based) where the trace differs from the model: samples
// 1 .. n2 as the model reads them, 0 from there up to the cleared limit; 0
// when none differs. Left out of the coverage instrumentation: it is the
// harness's own loop over up to a million samples.
__attribute__((no_sanitize("coverage"))) int32_t firstDifference(const plot::TraceColumn& trace,
                                                                 const ModelRead& model, int32_t n2) {
  const int32_t held = static_cast<int32_t>(model.samples.size()) - 1;
  for (int32_t i = 1; i <= std::min(n2, held); ++i) {
    if (!fuzz::sameDouble(trace.samples[i], model.samples[static_cast<std::size_t>(i)])) return i;
  }
  for (int32_t i = std::max(held, 0) + 1; i <= std::max(n2, model.cleared); ++i) {
    if (!fuzz::sameDouble(trace.samples[i], 0.0)) return i;
  }
  return 0;
}

// The window n1 .. n2 of the model's samples: their sum in sample order from 0,
// their smallest and largest and their largest magnitude from 0, NaN skipped (no
// field reads as NaN, but the rule is the scaling's). Left out of the coverage
// instrumentation, as above.
struct ModelWindow {
  double sum = 0;
  double low = INFINITY;
  double high = -INFINITY;
  double peak = 0;
};
__attribute__((no_sanitize("coverage"))) ModelWindow modelWindow(const ModelRead& model, int32_t n1,
                                                                 int32_t n2) {
  ModelWindow w;
  for (int32_t i = n1; i <= n2; ++i) {
    const double v = model.sample(i);
    w.sum += v;
    if (std::isnan(v)) continue;
    w.peak = std::max(w.peak, std::fabs(v));
    w.low = std::min(w.low, v);
    w.high = std::max(w.high, v);
  }
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return -1;
  fuzz::quietStandardError();
  static Buffers buffers;
  static const std::filesystem::path dir = fuzz::scratchDir();
  static constexpr std::string_view name = "trace.dat";
  fuzz::writeFile(dir / name, std::string_view(reinterpret_cast<const char*>(data) + 4, size - 4));

  plot::TraceBuffer& buffer = (data[0] & 3) == 0   ? buffers.kalvane
                              : (data[0] & 3) == 1 ? buffers.duvesk
                                                   : buffers.small;
  const bool secondRead = (data[0] & 4) != 0;
  const auto measure =
      (data[0] & 8) != 0 ? plot::ValueMeasure::Kind::sumAndRange : plot::ValueMeasure::Kind::peak;
  const int32_t n1 = firstSample(data[1], buffer.maxSamples);
  const int32_t n2Asked = lastSample(static_cast<uint16_t>(data[2] | data[3] << 8), n1, buffer.maxSamples);

  // One display for the whole process (its font is costly to make); the
  // transcript is emptied for each input.
  static std::ostringstream transcript;
  static plot::Display display([] {
    plot::DisplayOptions options;
    options.programName = "fuzz";
    options.screenWidth = 16;
    options.screenHeight = 16;
    options.transcript = &transcript;
    return options;
  }());
  transcript.str("");

  const std::string_view bytes(reinterpret_cast<const char*>(data) + 4, size - 4);
  int32_t n2 = n2Asked;
  int32_t sampleLimit = buffer.maxSamples;
  std::string_view expectedStop;
  const int status = plot::runGuarded(display, [&] {
    const int reads = secondRead ? 2 : 1;
    for (int read = 1; read <= reads; ++read) {
      const int32_t column = read == 2 && buffer.columns >= 2 ? 2 : 1;
      const plot::TraceColumn trace = plot::columnOf(buffer, column);
      const ModelRead model = modelRead(bytes, n1, n2, sampleLimit, trace.maxSamples);
      expectedStop = model.stop;
      // The positions the reader must clear hold NaN before it runs.
      if (model.cleared >= 1) {
        std::memset(trace.samples + 1, 0xFF, static_cast<std::size_t>(model.cleared) * sizeof(double));
      }
      const plot::TraceHeader header =
          plot::readTraceFile(display, dir, name, trace, n1, n2, sampleLimit, measure);
      FUZZ_CHECK(model.stop.empty());
      FUZZ_CHECK(header.sampleCount == model.header.sampleCount);
      FUZZ_CHECK(header.formatField == model.header.formatField);
      FUZZ_CHECK(header.valuesPerLine == model.header.valuesPerLine);
      FUZZ_CHECK(header.fieldWidth == model.header.fieldWidth);
      FUZZ_CHECK(fuzz::sameDouble(header.interval, model.header.interval));
      FUZZ_CHECK(n2 == model.n2 && sampleLimit == model.sampleLimit && n2 > n1);
      const int32_t differs = firstDifference(trace, model, n2);
      if (differs != 0) {
        std::fprintf(stderr, "sample %d is %.17g, the model reads %.17g\n", differs, trace.samples[differs],
                     model.sample(differs));
      }
      FUZZ_CHECK(differs == 0);
      const ModelWindow window = modelWindow(model, n1, n2);
      if (measure == plot::ValueMeasure::Kind::sumAndRange) {
        FUZZ_CHECK(fuzz::sameDouble(header.window.sum, window.sum));
        // -0 and +0 are the same extreme: the order of the comparisons picks one.
        FUZZ_CHECK(header.window.low == window.low && header.window.high == window.high);
      } else {
        FUZZ_CHECK(fuzz::sameDouble(header.window.peak, window.peak));
      }
    }
  });
  FUZZ_CHECK(status == 0 || status == 1);
  if (status == 1) {
    checkStopMessage(transcript.view(), name);
    FUZZ_CHECK(!expectedStop.empty());
    FUZZ_CHECK(transcript.view().find(expectedStop) != std::string_view::npos);
  }
  return 0;
}
