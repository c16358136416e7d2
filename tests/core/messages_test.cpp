// The one failure path over a Console that is no Display: the plotting layer's
// reports need only print, line end and stop.
#include "core/messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/console.h"
#include "core/trace_file.h"

namespace plot {
namespace {

struct Stopped {};

// Writes the calls as text: print items as they are, a line end as '\n', the stop as "<stop>".
class RecordingConsole final : public Console {
 public:
  void printText(std::string_view text) override { calls += text; }
  void newLine() override { calls += '\n'; }
  [[noreturn]] void stopRun() override {
    calls += "<stop>";
    throw Stopped{};
  }
  std::string calls;
};

TEST(FailurePath, PrintsEndsTheLineAndStops) {
  RecordingConsole console;
  EXPECT_THROW(fatalStop(console, message::impossibleWindow), Stopped);
  EXPECT_EQ(console.calls, " impossible time window - stop\n<stop>");

  RecordingConsole reading;
  EXPECT_THROW(cannotRead(reading, "a.dat"), Stopped);
  EXPECT_EQ(reading.calls, " cannot read file a.dat\n<stop>");
}

TEST(FailurePath, TheTraceReaderReportsThroughAnyConsole) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "core-failure-path";
  std::filesystem::create_directories(dir);
  // Three samples announced, the window starting at sample 5.
  std::ofstream(dir / "short.dat") << "title\n         3    (5f13.6)              0.01\n 1 2 3\n";
  TraceBuffer buffer = makeTraceBuffer(100, 1);
  int32_t n2 = 100;
  int32_t limit = 100;
  RecordingConsole console;
  EXPECT_THROW(readTraceFile(console, dir, "short.dat", columnOf(buffer, 1), 5, n2, limit), Stopped);
  EXPECT_EQ(console.calls, " impossible time window - stop\n<stop>");
}

}  // namespace
}  // namespace plot
