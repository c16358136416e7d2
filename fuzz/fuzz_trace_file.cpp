// readTraceFile over arbitrary bytes, with a headless display for its messages.
//
// Input: byte 0 chooses the buffer (bits 0-1: kalvane's 1000000 samples, duvesk's
// two columns of 600000, or a small column of 64) and whether the same file is
// read a second time as the next trace (bit 2: into column 2, or again into
// column 1, with n2 and the sample limit that the first read left); byte 1
// gives n1, bytes 2-3 n2; the rest is the file. A fatal stop (RunEnd) is an
// expected outcome: its message must be one of the reader's three.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "convert.h"
#include "display.h"
#include "fuzz_support.h"
#include "messages.h"
#include "trace_file.h"

namespace {

struct Buffers {
  plot::TraceBuffer kalvane = plot::makeTraceBuffer(plot::kalvaneMaxSamples, 1);
  plot::TraceBuffer duvesk = plot::makeTraceBuffer(plot::duveskMaxSamples, 2);
  plot::TraceBuffer small = plot::makeTraceBuffer(64, 2);
};

// n1 from one byte: mostly small, sometimes at the buffer's end or beyond.
int32_t firstSample(uint8_t code, int32_t maxSamples) {
  switch (code) {
    case 255: return plot::int32Max - 1;
    case 254: return maxSamples;
    case 253: return maxSamples - 1;
    case 252: return maxSamples + 1;
    default: return 1 + code % 40;
  }
}

// n2 (greater than n1) from two bytes.
int32_t lastSample(uint16_t code, int32_t n1, int32_t maxSamples) {
  switch (code) {
    case 0xFFFF: return plot::int32Max;
    case 0xFFFE: return maxSamples;
    case 0xFFFD: return maxSamples + 1;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return -1;
  fuzz::quietStandardError();
  static Buffers buffers;
  static const std::filesystem::path dir = fuzz::scratchDir();
  static constexpr std::string_view name = "trace.dat";
  fuzz::writeFile(dir / name, std::string_view(reinterpret_cast<const char*>(data) + 4, size - 4));

  plot::TraceBuffer& buffer = (data[0] & 3) == 0 ? buffers.kalvane : (data[0] & 3) == 1 ? buffers.duvesk : buffers.small;
  const bool secondRead = (data[0] & 4) != 0;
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

  int32_t n2 = n2Asked;
  int32_t sampleLimit = buffer.maxSamples;
  const int status = plot::runGuarded(display, [&] {
    const int reads = secondRead ? 2 : 1;
    for (int read = 1; read <= reads; ++read) {
      const int32_t column = read == 2 && buffer.columns >= 2 ? 2 : 1;
      const plot::TraceColumn trace = plot::columnOf(buffer, column);
      const int32_t n2Before = n2;
      const int32_t limitBefore = sampleLimit;
      const plot::TraceHeader header = plot::readTraceFile(display, dir, name, trace, n1, n2, sampleLimit);
      // What the reader promises on return.
      FUZZ_CHECK(n2 <= n2Before && n2 > n1);
      FUZZ_CHECK(sampleLimit == n2 && sampleLimit <= limitBefore && sampleLimit <= trace.maxSamples);
      FUZZ_CHECK(n2 <= header.sampleCount);
      FUZZ_CHECK(header.valuesPerLine >= 1);
      FUZZ_CHECK(header.formatField.size() <= 20);
      // Every sample is a number as numericValue reads it: never NaN.
      for (int32_t i = 1; i <= n2; ++i) FUZZ_CHECK(!std::isnan(trace.samples[i]));
    }
  });
  FUZZ_CHECK(status == 0 || status == 1);
  if (status == 1) checkStopMessage(transcript.view(), name);
  return 0;
}
