// Helpers of the duvesk tests: the shared run helpers (run_support.h) with
// duvesk's program name, and the curve as the operation log shows it.
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "duvesk/duvesk.h"
#include "tests/programs/run_support.h"

namespace duvesk_test {

using namespace program_test;

// The plot stage of a log: from the clear on.
inline std::string plotStageOf(const std::string& ops) {
  const std::size_t pos = ops.find("\nclear\n");
  return pos == std::string::npos ? std::string() : ops.substr(pos + 1);
}

inline RunResult runHeadless(const std::function<void(plot::Display&)>& body, int32_t screenWidth = 1024,
                             int32_t screenHeight = 768) {
  return runHeadlessAs("duvesk", body, screenWidth, screenHeight);
}

inline RunResult runDuveskIn(const fs::path& dir, int32_t screenWidth = 1024, int32_t screenHeight = 768) {
  return runHeadless([&](plot::Display& display) { plot::runDuvesk(display, dir); }, screenWidth,
                     screenHeight);
}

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
