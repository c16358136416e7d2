// Helpers of the hostile-input table: a working directory per row, file
// builders, a whole headless run of either program and readers of what the run
// left (console transcript, operation log, framebuffer).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "duvesk/duvesk.h"
#include "kalvane/kalvane.h"
#include "raster/framebuffer.h"
#include "tests/support/string_log.h"

namespace hardening {

namespace fs = std::filesystem;

enum class Program { kalvane, duvesk };

inline const char* nameOf(Program program) { return program == Program::kalvane ? "kalvane" : "duvesk"; }

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class WorkDir {
 public:
  WorkDir() {
    std::string pattern = (fs::temp_directory_path() / "plot-hardening.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~WorkDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / fs::path(std::string(name)); }

 private:
  fs::path path_;
};

inline void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A trace file: a title, the format line (count in columns 1-10, the format
// field in 11-30, the interval in 31-40) and data lines of perLine fields of
// width characters, each value written with three decimals.
inline std::string traceFile(int32_t count, std::string_view format, const std::vector<double>& values,
                             int perLine = 5, int width = 10, std::string_view lineEnd = "\n") {
  std::ostringstream out;
  out << "test trace" << lineEnd;
  char head[64];
  std::snprintf(head, sizeof head, "%10d%-20.*s%10s", count, static_cast<int>(format.size()), format.data(),
                "0.01");
  out << head << lineEnd;
  for (std::size_t i = 0; i < values.size(); ++i) {
    char field[64];
    std::snprintf(field, sizeof field, "%*.3f", width, values[i]);
    out << field;
    if ((i + 1) % static_cast<std::size_t>(perLine) == 0 || i + 1 == values.size()) out << lineEnd;
  }
  return out.str();
}

// count samples of a zigzag between -8 and 8.
inline std::vector<double> zigzag(int count) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) values.push_back((i % 9) * 2.0 - 8.0);
  return values;
}

// A well-formed trace of 200 samples in (5f10.3).
inline std::string goodTrace() { return traceFile(200, "(5f10.3)", zigzag(200)); }

// Bytes that are neither digits, signs, points nor blanks, with NUL bytes and a
// line end every 61 bytes: garbage in which no number can start.
inline std::string garbage(std::size_t size) {
  std::string bytes;
  uint32_t state = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    char c = static_cast<char>(0x80 | ((state >> 16) & 0x7F));
    if (i % 61 == 60) c = '\n';
    if (i % 17 == 3) c = '\0';
    bytes += c;
  }
  return bytes;
}

struct Recording {
  int status = -1;
  std::vector<std::string> transcript;  // its lines
  std::string ops;                      // the operation log
  plot::Framebuffer picture;
};

inline std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The whole program over dir on a headless display of the given screen, every
// keyboard wait answered with an empty line.
inline Recording runProgram(Program program, const fs::path& dir, int32_t screenWidth = 1024,
                            int32_t screenHeight = 768) {
  std::ostringstream transcript;
  plot::StringLog ops;
  plot::DisplayOptions options;
  options.programName = nameOf(program);
  options.headless = true;
  options.screenWidth = screenWidth;
  options.screenHeight = screenHeight;
  options.transcript = &transcript;
  options.recorders = {&ops.log};
  plot::Display display(std::move(options));
  Recording run;
  run.status = plot::runGuarded(display, [&] {
    if (program == Program::kalvane) {
      plot::runKalvane(display, dir);
    } else {
      plot::runDuvesk(display, dir);
    }
  });
  run.transcript = linesOf(transcript.str());
  run.ops = ops.str();
  run.picture = display.framebuffer();
  return run;
}

inline std::string lastLine(const Recording& run) {
  return run.transcript.empty() ? "" : run.transcript.back();
}

struct Segment {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The "line" operations drawn while the colour was `colour`, in order
// (solid and dotted alike).
inline std::vector<Segment> segmentsInColour(const std::string& ops, int colour) {
  std::vector<Segment> found;
  int current = 0;
  for (const std::string& line : linesOf(ops)) {
    if (line.rfind("colour ", 0) == 0) {
      current = std::stoi(line.substr(7));
    } else if (line.rfind("line ", 0) == 0 && current == colour) {
      Segment s;
      double* fields[] = {&s.x1, &s.y1, &s.x2, &s.y2};
      const char* p = line.data() + 5;
      const char* end = line.data() + line.size();
      for (double* field : fields) {
        p = std::from_chars(p, end, *field).ptr;
        if (p < end) ++p;
      }
      found.push_back(s);
    }
  }
  return found;
}

// The "line" operations after the last change back to solid lines: duvesk's
// curve, which follows its dotted centre cross.
inline std::vector<Segment> curveSegments(const std::string& ops) {
  const std::size_t solid = ops.rfind("style solid\n");
  if (solid == std::string::npos) return {};
  return segmentsInColour("colour 0\n" + ops.substr(solid), 0);
}

inline std::size_t countPixels(const plot::Framebuffer& picture, plot::Rgb colour) {
  std::size_t n = 0;
  for (const plot::Rgb p : picture.pixels()) n += p == colour ? 1 : 0;
  return n;
}

// A console line as the dialogue prints a file's report: " Data file i/n: NAME",
// blanks to the next print zone (14 cells; names here are ASCII, one cell a
// byte), then the verdict.
inline std::string dataFileLine(int32_t i, int32_t nseis, std::string_view name, std::string_view verdict) {
  std::string line =
      " Data file " + std::to_string(i) + "/" + std::to_string(nseis) + ": " + std::string(name);
  line.append(14 - line.size() % 14, ' ');
  return line + std::string(verdict);
}

}  // namespace hardening
