// Helpers of the whole-run tests of both programs: runs through a headless
// Display, the recordings they leave, golden files in the fixture folders and
// scratch copies of fixture folders.
//
// Golden files live in the fixture folder beside quorvel.par: expected.transcript
// (the console transcript, kalvane's start-up date line written as
// YYYY-MM-DD HH:MM:SS) and expected.ops (the operation log from the first
// console operation on). With UPDATE_GOLDEN=1 in the environment a mismatch
// rewrites the file instead of failing, so that the change shows up in review as
// a diff.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "tests/support/string_log.h"

namespace program_test {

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

// kalvane's second start-up line is the local date and time; it becomes a fixed
// text.
inline std::string withoutDate(const std::string& transcript) {
  static const std::regex dateLine(R"(^([^\n]*\n)\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\n)");
  return std::regex_replace(transcript, dateLine, "$1YYYY-MM-DD HH:MM:SS\n",
                            std::regex_constants::format_first_only);
}

// The operation log from the first console operation on, without the lines
// whose first word the log table does not know (the display's own set-up); the
// print of the start-up date line becomes a fixed text.
inline std::string fromFirstConsoleOperation(const std::string& ops) {
  static const std::regex datePrint(R"(^print "\d{4}-\d\d-\d\d \d\d:\d\d:\d\d"$)");
  static const std::vector<std::string_view> known = {
      "open",    "close", "textSize", "print", "zone",  "newLine", "readLine",   "clear",
      "textPos", "text",  "line",     "style", "width", "colour",  "screenArea", "stop"};
  static const std::vector<std::string_view> console = {"print",    "zone",  "newLine",
                                                        "readLine", "clear", "textPos"};
  auto isIn = [](std::string_view word, const std::vector<std::string_view>& words) {
    for (std::string_view w : words) {
      if (word == w) return true;
    }
    return false;
  };
  std::string kept;
  bool started = false;
  std::istringstream in(ops);
  for (std::string line; std::getline(in, line);) {
    const std::string_view word = std::string_view(line).substr(0, line.find(' '));
    started = started || isIn(word, console);
    if (!started || !isIn(word, known)) continue;
    kept += std::regex_match(line, datePrint) ? "print \"YYYY-MM-DD HH:MM:SS\"" : line;
    kept += '\n';
  }
  return kept;
}

struct RunResult {
  int status = -1;
  std::string transcript;  // date line replaced (withoutDate)
  std::string ops;         // from the first console operation on
};

inline plot::DisplayOptions headlessOptions(std::string_view programName, std::ostream& transcript,
                                            plot::StringLog& ops, int32_t screenWidth, int32_t screenHeight) {
  plot::DisplayOptions options;
  options.programName = std::string(programName);
  options.headless = true;
  options.screenWidth = screenWidth;
  options.screenHeight = screenHeight;
  options.transcript = &transcript;
  options.recorders = {&ops.log};
  return options;
}

// Runs body(display) inside runGuarded on a headless display of the given screen
// size that answers every keyboard wait with an empty line.
inline RunResult runHeadlessAs(std::string_view programName, const std::function<void(plot::Display&)>& body,
                               int32_t screenWidth, int32_t screenHeight) {
  std::ostringstream transcript;
  plot::StringLog ops;
  plot::Display display(headlessOptions(programName, transcript, ops, screenWidth, screenHeight));
  RunResult run;
  run.status = plot::runGuarded(display, [&] { body(display); });
  run.transcript = withoutDate(transcript.str());
  run.ops = fromFirstConsoleOperation(ops.str());
  return run;
}

// Compares actual with the golden file (or rewrites it, see above).
inline void expectGolden(const fs::path& golden, const std::string& actual) {
  const char* update = std::getenv("UPDATE_GOLDEN");
  if (update != nullptr && std::string_view(update) == "1") {
    if (!fs::exists(golden) || readFile(golden) != actual) writeFile(golden, actual);
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden;
  EXPECT_EQ(readFile(golden), actual) << "golden file " << golden;
}

// A scratch copy of a fixture folder (golden files left out), removed again at
// the end of the test.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view fixtureName) {
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() / ("program-test-" + std::to_string(::getpid()) + "-" +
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

// The lines of a log that begin with a word (and a blank), in order.
inline std::vector<std::string> linesStartingWith(const std::string& ops, std::string_view word) {
  std::vector<std::string> found;
  for (const std::string& line : linesOf(ops)) {
    if (line.size() > word.size() && line.compare(0, word.size(), word) == 0 && line[word.size()] == ' ') {
      found.push_back(line);
    }
  }
  return found;
}

}  // namespace program_test
