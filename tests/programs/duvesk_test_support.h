// Helpers of the duvesk tests: whole runs through a headless Display, the
// recordings they leave, golden files beside the fixtures and scratch copies of
// fixture folders.
//
// Golden files live in the fixture folder: expected.transcript (the console
// transcript) and expected.ops (the operation log from the first console
// operation on). With DUVESK_UPDATE_GOLDEN=1 in the environment a mismatch
// rewrites the file instead of failing, so that the change shows as a diff.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "display.h"
#include "duvesk.h"

namespace duvesk_test {

namespace fs = std::filesystem;

inline fs::path fixture(std::string_view name) { return fs::path(TEST_DATA_DIR) / name; }

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeFile(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The operation log from the first console operation on: the display's own
// set-up calls before it may be logged with any words.
inline std::string fromFirstConsoleOperation(const std::string& ops) {
  static const std::vector<std::string> consoleWords = {"print",    "zone",  "newLine",
                                                        "readLine", "clear", "textPos"};
  std::size_t pos = 0;
  while (pos < ops.size()) {
    const std::size_t end = ops.find('\n', pos);
    const std::string_view line(ops.data() + pos, (end == std::string::npos ? ops.size() : end) - pos);
    const std::string_view word = line.substr(0, line.find(' '));
    for (const std::string& w : consoleWords) {
      if (word == w) return ops.substr(pos);
    }
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return {};
}

// The plot stage of a log: from the clear on.
inline std::string plotStageOf(const std::string& ops) {
  const std::size_t pos = ops.find("\nclear\n");
  return pos == std::string::npos ? std::string() : ops.substr(pos + 1);
}

struct RunResult {
  int status = -1;
  std::string transcript;
  std::string ops;  // from the first console operation on
};

// Runs body(display) inside runGuarded on a headless display of the given screen
// size that answers every keyboard wait with an empty line.
inline RunResult runHeadless(const std::function<void(plot::Display&)>& body, int32_t screenWidth = 1024,
                             int32_t screenHeight = 768) {
  std::ostringstream transcript;
  std::ostringstream ops;
  plot::DisplayOptions options;
  options.programName = "duvesk";
  options.headless = true;
  options.screenWidth = screenWidth;
  options.screenHeight = screenHeight;
  options.transcript = &transcript;
  options.operationLog = &ops;
  plot::Display display(options);
  RunResult run;
  run.status = plot::runGuarded(display, [&] { body(display); });
  run.transcript = transcript.str();
  run.ops = fromFirstConsoleOperation(ops.str());
  return run;
}

inline RunResult runDuveskIn(const fs::path& dir, int32_t screenWidth = 1024, int32_t screenHeight = 768) {
  return runHeadless([&](plot::Display& display) { plot::runDuvesk(display, dir); }, screenWidth,
                     screenHeight);
}

// Compares actual with the golden file (or rewrites it, see above).
inline void expectGolden(const fs::path& golden, const std::string& actual) {
  const char* update = std::getenv("DUVESK_UPDATE_GOLDEN");
  if (update != nullptr && std::string_view(update) == "1") {
    if (!fs::exists(golden) || readFile(golden) != actual) writeFile(golden, actual);
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden;
  EXPECT_EQ(readFile(golden), actual) << "golden file " << golden;
}

// A scratch copy of a fixture folder, removed again at the end of the test.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view fixtureName) {
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() / ("duvesk-test-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(counter++) + "-" + std::string(fixtureName));
    fs::remove_all(path_);
    fs::create_directories(path_);
    for (const auto& item : fs::directory_iterator(fixture(fixtureName))) {
      const std::string name = item.path().filename().string();
      if (name.rfind("expected.", 0) == 0) continue;
      fs::copy_file(item.path(), path_ / name);
    }
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& path() const { return path_; }

  // Replaces the parameter file's first line, keeping the rest.
  void replaceFirstLine(std::string_view firstLine) const {
    const std::string text = readFile(path_ / "quorvel.par");
    const std::size_t end = text.find('\n');
    writeFile(path_ / "quorvel.par",
              std::string(firstLine) + (end == std::string::npos ? "\n" : text.substr(end)));
  }

 private:
  fs::path path_;
};

// A segment of the curve as the log shows it.
struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Point& p) {
  return out << '(' << p.x << ", " << p.y << ')';
}

// The points of the curve: the line operations that follow the centre cross (its
// closing "style solid", "width 1"), first point then every segment's end. A
// segment that does not start at the previous end shows as a point (-1, -1).
inline std::vector<Point> curveOf(const std::string& ops) {
  std::vector<Point> points;
  const std::vector<std::string> lines = linesOf(plotStageOf(ops));
  std::size_t i = 0;
  int dottedLines = 0;
  for (; i < lines.size(); ++i) {
    if (lines[i] == "style dotted") dottedLines = 1;
    if (dottedLines > 0 && lines[i] == "style solid") break;
  }
  i += 2;  // "style solid", "width 1"
  for (; i < lines.size() && lines[i].rfind("line ", 0) == 0; ++i) {
    std::istringstream in(lines[i].substr(5));
    Point from;
    Point to;
    in >> from.x >> from.y >> to.x >> to.y;
    if (points.empty()) points.push_back(from);
    if (!(points.back() == from)) points.push_back({-1, -1});
    points.push_back(to);
  }
  return points;
}

}  // namespace duvesk_test
