// A run that records the operation log and one that records nothing must leave
// the same picture, bit for bit: the log records the segments and never changes
// the road that draws them (the gathered column, whole-pixel end points, the
// kalvane loop's column runs). The traces are made to exercise
// every road: hundreds of samples a column, noise that spans the box, spikes
// beyond full scale, infinities, pens of width 1 and 3, a box drawn leftward.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "duvesk/duvesk.h"
#include "kalvane/kalvane.h"
#include "raster/framebuffer.h"
#include "tests/programs/run_support.h"

namespace {

using namespace program_test;

// A (5f13.6) trace file of the values; "inf" and "-inf" are written as 1e999.
void writeTrace(const fs::path& path, const std::vector<double>& values) {
  std::string text = "generated trace\n";
  char line[64];
  std::snprintf(line, sizeof line, "%10zu    (5f13.6)              0.01\n", values.size());
  text += line;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (std::isinf(values[i])) {
      text += values[i] > 0 ? "        1e999" : "       -1e999";
    } else {
      std::snprintf(line, sizeof line, "%13.6f", values[i]);
      text += line;
    }
    if (i % 5 == 4 || i + 1 == values.size()) text += '\n';
  }
  writeFile(path, text);
}

// Traces of n samples: kind 0 a slow wave with a small wiggle (hundreds of
// samples a column stay in it), 1 white noise over the whole box, 2 a quiet
// trace with spikes far beyond full scale and two infinities.
std::vector<double> traceOf(int kind, std::size_t n, uint64_t seed) {
  std::vector<double> v(n);
  uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
  const auto unit = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0 * 2 - 1;  // -1 .. 1
  };
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    switch (kind) {
      case 0:
        v[i] = 600 * std::sin(40 * t) + 30 * std::sin(3000 * t) + 5 * unit();
        break;
      case 1:
        v[i] = 999 * unit();
        break;
      default:
        v[i] = (i % 997 == 0 ? 50000 * unit() : 20 * unit());
        break;
    }
  }
  if (kind == 2 && n > 100) {
    v[n / 3] = INFINITY;
    v[n / 2] = -INFINITY;
  }
  return v;
}

// The picture of a run of program over dir, recorded or not.
plot::Framebuffer pictureOf(std::string_view program, const fs::path& dir, bool recorded, int32_t width,
                            int32_t height) {
  std::ostringstream transcript;
  plot::StringLog ops;
  plot::DisplayOptions options = headlessOptions(program, transcript, ops, width, height);
  if (!recorded) {
    options.transcript = nullptr;
    options.recorders.clear();
  }
  plot::Display display(options);
  const int status = plot::runGuarded(display, [&] {
    if (program == "kalvane") {
      plot::runKalvane(display, dir);
    } else {
      plot::runDuvesk(display, dir);
    }
  });
  EXPECT_EQ(status, 0);
  return display.framebuffer();
}

struct PictureCase {
  const char* program;
  const char* firstLine;        // of quorvel.par
  std::vector<int> traceKinds;  // one trace file each
  std::size_t samples;
  int32_t width, height;
  const char* note;
};

class UnrecordedPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(UnrecordedPicture, IsThePictureOfTheRecordedRun) {
  const PictureCase& c = GetParam();
  SCOPED_TRACE(c.note);
  const ScratchDir dir("kalvane-nseis-zero");
  std::string parameters = c.firstLine;
  parameters += '\n';
  for (std::size_t k = 0; k < c.traceKinds.size(); ++k) {
    const std::string name = std::to_string(k + 1) + ".dat";
    writeTrace(dir.path() / name, traceOf(c.traceKinds[k], c.samples, k + 1));
    parameters += name;
    parameters += "     trace ";
    parameters += std::to_string(k + 1);
    parameters += '\n';
  }
  parameters += "generated traces\n";
  writeFile(dir.path() / "quorvel.par", parameters);

  const plot::Framebuffer recorded = pictureOf(c.program, dir.path(), true, c.width, c.height);
  const plot::Framebuffer unrecorded = pictureOf(c.program, dir.path(), false, c.width, c.height);
  ASSERT_EQ(recorded.width(), unrecorded.width());
  ASSERT_EQ(recorded.height(), unrecorded.height());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < recorded.pixels().size(); ++i)
    differing += recorded.pixels()[i] != unrecorded.pixels()[i];
  EXPECT_EQ(differing, 0u);
  // Not a blank picture either way: the curves are there.
  std::size_t white = 0;
  for (const plot::Rgb p : unrecorded.pixels()) white += p == plot::white;
  EXPECT_LT(white, unrecorded.pixels().size() * 99 / 100);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, UnrecordedPicture,
    ::testing::Values(
        PictureCase{"kalvane",
                    "1 3 25 16 0 0 -1000",
                    {0, 1, 2},
                    200000,
                    1920,
                    1080,
                    "mean removed, pen 1, about 100 samples a column"},
        PictureCase{
            "kalvane", "30 3 18 12 0 0 -500", {2, 0, 1}, 60000, 1024, 768, "pen 3, the trace as read"},
        PictureCase{"kalvane",
                    "1 2 -20 10 0 0 -800",
                    {0, 1},
                    30000,
                    1024,
                    768,
                    "a negative width: the box drawn leftward, clipped"},
        PictureCase{"duvesk",
                    "0 2 25 16 0 1",
                    {0, 0},
                    100000,
                    1920,
                    1080,
                    "XY of two slow waves: mostly steps of one pixel and none"},
        PictureCase{"duvesk",
                    "1 2 12 12 0 2",
                    {1, 0},
                    20000,
                    1024,
                    768,
                    "XY of noise against a wave at twice its peak: long segments, clipped"}));

}  // namespace
