// The readers keep memory bounded whatever a line's length: the line reader
// cuts each line at its cut length and passes over the rest without storing
// it. The trace reader cuts the title, comment and format lines at 40
// characters and the data lines at valuesPerLine * fieldWidth (at most 1 MiB);
// parameter-file lines are kept up to 1 MiB.
//
// Measured as the growth of the process's peak resident memory while the file
// is read, after the peak has been reset (Linux: "5" into /proc/self/clear_refs).
// A reader that held a whole 50 MB line would grow by at least 50 MB; the bound
// allows the read buffer and one cut line several times over.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "base/line_reader.h"
#include "core/parameters.h"
#include "core/trace_file.h"
#include "display/display.h"
#include "tests/hardening/hardening_support.h"

namespace hardening {
namespace {

constexpr std::size_t lineBytes = std::size_t{50} << 20;  // 50 MB
constexpr int64_t allowedGrowthKb = 16 * 1024;

// A field of /proc/self/status in kB, -1 when it cannot be read.
int64_t statusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  }
  return -1;
}

bool resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  return static_cast<bool>(clear) && statusKb("VmHWM") >= 0;
}

// Appends bytes of c in chunks of 1 MiB, so the test never holds the line.
void appendRun(std::ofstream& out, char c, std::size_t count) {
  const std::string chunk(std::size_t{1} << 20, c);
  for (std::size_t done = 0; done < count; done += chunk.size()) {
    out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), count - done)));
  }
}

// Runs read() and returns the growth of the peak resident memory in kB.
template <class Read>
int64_t peakGrowthKb(Read read) {
  const int64_t before = statusKb("VmRSS");
  read();
  return statusKb("VmHWM") - before;
}

TEST(MemoryBound, TraceLinesOf50MbAreReadInBoundedMemory) {
  const WorkDir dir;
  {
    std::ofstream out(dir / "long.dat", std::ios::binary);
    appendRun(out, 't', lineBytes);  // title
    out << "\n%";
    appendRun(out, 'c', lineBytes);  // comment
    out << "\n         5(5f10.3)                  0.01";
    appendRun(out, ' ', lineBytes);  // format line
    out << "\n     1.000     2.000     3.000     4.000     5.000";
    appendRun(out, '9', lineBytes);  // data line
    out << "\n";
  }
  std::ostringstream transcript;
  plot::DisplayOptions options;
  options.screenWidth = 16;
  options.screenHeight = 16;
  options.transcript = &transcript;
  plot::Display display(std::move(options));
  plot::TraceBuffer buffer = plot::makeTraceBuffer(1000, 1);
  const plot::TraceColumn trace = plot::columnOf(buffer, 1);
  if (!resetPeak()) GTEST_SKIP() << "the peak resident memory cannot be reset here";

  int32_t n2 = 1000;
  int32_t sampleLimit = 1000;
  plot::TraceHeader header;
  int status = -1;
  const int64_t growth = peakGrowthKb([&] {
    status = plot::runGuarded(display, [&] {
      header = plot::readTraceFile(display, dir.path(), "long.dat", trace, 1, n2, sampleLimit);
    });
  });
  ASSERT_EQ(status, 0) << transcript.str();
  EXPECT_EQ(header.sampleCount, 5);
  EXPECT_EQ(n2, 5);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(trace.samples[i], i);
  EXPECT_LT(growth, allowedGrowthKb) << "peak memory grew by " << growth << " kB";
}

TEST(MemoryBound, ParameterLineOf50MbIsReadInBoundedMemory) {
  const WorkDir dir;
  {
    std::ofstream out(dir / "quorvel.par", std::ios::binary);
    out << "0 2 25 16 0 0 -10\na.dat\nb.dat\n";
    appendRun(out, 'k', lineBytes);  // the caption
    out << "\n";
  }
  plot::LineReader file;
  ASSERT_TRUE(file.open(dir / "quorvel.par"));
  if (!resetPeak()) GTEST_SKIP() << "the peak resident memory cannot be reset here";
  std::size_t captionLength = 0;
  const int64_t growth = peakGrowthKb([&] {
    const plot::PlotParameters p = plot::readParameterList(file);
    EXPECT_EQ(p.nseis, 2);
    plot::readEntry(file, true);
    plot::readEntry(file, true);
    captionLength = plot::readCaption(file).size();
  });
  EXPECT_EQ(captionLength, plot::LineReader::defaultMaxLineLength);
  EXPECT_LT(growth, allowedGrowthKb) << "peak memory grew by " << growth << " kB";
}

}  // namespace
}  // namespace hardening
