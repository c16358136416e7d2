// The trace format's writer: what it writes, the reader reads back, value for
// value and header for header; no title or comment can add a line.
#include "core/trace_file_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/trace_file.h"
#include "display/display.h"

namespace plot {
namespace {

namespace fs = std::filesystem;

// A line is 40 columns: the count right-aligned in 10, the format field left-aligned in 20, the
// interval right-aligned in 10. So 4200 follows six blanks, and "(6i12)" leaves 14 blanks before
// the interval's own columns.
TEST(TraceFileWriter, FormatLineColumns) {
  EXPECT_EQ(traceFormatLine(4200, "(6i12)", 1), "      4200(6i12)                       1");
  EXPECT_EQ(traceFormatLine(5, "    (5f13.6)", 0.01), "         5    (5f13.6)              0.01");
  // An interval whose shortest text is wider than ten columns: the most digits that fit.
  EXPECT_EQ(traceFormatLine(1, "(1p4e25.16)", 1.0 / 3), "         1(1p4e25.16)         0.33333333");
  EXPECT_EQ(traceFormatLine(1, "(6i12)", 1e-300), "         1(6i12)" + std::string(14 + 4, ' ') + "1e-300");
  // The field has 26 characters for 20 columns, and the line must still come to 40.
  EXPECT_EQ(traceFormatLine(1, "(a very long format field)", 1).size(), 40u);
}

TEST(TraceFileWriter, TheReaderReadsBackWhatItWrites) {
  // mkdtemp overwrites the X's in place, so the path must be a writable string, and dir is taken
  // from it only afterwards.
  std::string pattern = (fs::temp_directory_path() / "trace-writer.XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const std::vector<double> samples{1.5, -2.25, 3e10, 0, -7, 1e-300, 42.125};
  TraceFileHead head;
  head.title = "title\nwith a newline";
  head.comments = {"first", "second\r\x1b[2J"};
  head.formatField = "(1p3e25.16)";
  head.valuesPerLine = 3;
  head.interval = 0.025;
  std::string text;
  appendTraceFile(text, head, samples, [](std::string& out, double v) {
    char field[64];
    const auto end = std::to_chars(field, field + sizeof field, v, std::chars_format::scientific).ptr;
    // The shortest scientific form of a double has at most 24 characters, as in
    // "-2.2250738585072014e-308", so the unsigned subtraction from 25 can't wrap.
    out.append(25 - static_cast<std::size_t>(end - field), ' ');
    out.append(field, end);
  });
  EXPECT_EQ(text.substr(0, text.find("\n", text.find("(1p3e25.16)"))),
            "title\\nwith a newline\n% first\n% second\\r\\x1b[2J\n"
            "         7(1p3e25.16)" +
                std::string(9 + 5, ' ') + "0.025");
  // The title, two comments and the format line make the 4; a line break let through from the
  // title or a comment would raise the count.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4 + 3);  // three lines of samples: 3, 3, 1
  // The temporary stream is destroyed at the semicolon, which flushes and closes the file before
  // the reader opens it.
  std::ofstream(dir / "t.asc", std::ios::binary) << text;

  std::ostringstream transcript;
  DisplayOptions options;
  options.headless = true;
  options.transcript = &transcript;
  Display display(options);
  TraceBuffer buffer = makeTraceBuffer(100, 1);
  int32_t n2 = 100, limit = 100;
  const TraceHeader read = readTraceFile(display, dir, "t.asc", columnOf(buffer, 1), 1, n2, limit);
  EXPECT_EQ(read.sampleCount, 7);
  EXPECT_EQ(read.interval, 0.025);
  EXPECT_EQ(read.valuesPerLine, 3);
  ASSERT_EQ(n2, 7);
  // Samples start at index 1 in the buffer. Equality can be exact because to_chars writes enough
  // digits to give the same double back.
  for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(columnOf(buffer, 1).samples[i + 1], samples[i]);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace plot
