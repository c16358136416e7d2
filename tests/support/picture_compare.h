// Helpers of the tests that hold pictures drawn by different roads against each
// other (the framebuffer, its larger copy, SVG and PDF rasterized by the system's
// tools): ink, ink near ink, box averages, and running the rasterizers.
//
// Ink is a pixel whose darkest channel is at most 207: every palette colour but
// white, and an antialiased edge only where it is mostly covered, so that the
// comparisons leave antialiasing aside.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "raster/framebuffer.h"
#include "tests/support/read_png.h"

namespace plot {

inline bool isInk(Rgb p) {
  const Rgb r = (p >> 16) & 0xFF;
  const Rgb g = (p >> 8) & 0xFF;
  const Rgb b = p & 0xFF;
  return std::min({r, g, b}) <= 207;
}

inline bool inkAt(const Framebuffer& fb, int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && x < fb.width() && y < fb.height() &&
         isInk(fb.pixels()[static_cast<std::size_t>(y * fb.width() + x)]);
}

inline int64_t inkPixels(const Framebuffer& fb) {
  int64_t n = 0;
  for (const Rgb p : fb.pixels()) n += isInk(p) ? 1 : 0;
  return n;
}

struct InkAgreement {
  int64_t ink = 0;      // ink pixels of the first picture
  int64_t matched = 0;  // of them, with ink of the second within one pixel (any of the 3 x 3)
  double share() const { return ink == 0 ? 1.0 : static_cast<double>(matched) / static_cast<double>(ink); }
};

// How much of a's ink has b's ink within one pixel; pictures of the same size.
inline InkAgreement inkNear(const Framebuffer& a, const Framebuffer& b) {
  InkAgreement result;
  for (int64_t y = 0; y < a.height(); ++y) {
    for (int64_t x = 0; x < a.width(); ++x) {
      if (!inkAt(a, x, y)) continue;
      ++result.ink;
      bool near = false;
      for (int64_t dy = -1; dy <= 1 && !near; ++dy) {
        for (int64_t dx = -1; dx <= 1 && !near; ++dx) near = inkAt(b, x + dx, y + dy);
      }
      result.matched += near ? 1 : 0;
    }
  }
  return result;
}

// The share of a's ink with b's ink in the same pixel.
inline double inkInPlace(const Framebuffer& a, const Framebuffer& b) {
  int64_t ink = 0;
  int64_t same = 0;
  for (int64_t y = 0; y < a.height(); ++y) {
    for (int64_t x = 0; x < a.width(); ++x) {
      if (!inkAt(a, x, y)) continue;
      ++ink;
      same += inkAt(b, x, y) ? 1 : 0;
    }
  }
  return ink == 0 ? 1.0 : static_cast<double>(same) / static_cast<double>(ink);
}

// Each k x k block of fb as one pixel, the mean of each channel (rounded).
inline Framebuffer boxAverage(const Framebuffer& fb, int32_t k) {
  Framebuffer out(fb.width() / k, fb.height() / k);
  for (int32_t y = 0; y < out.height(); ++y) {
    for (int32_t x = 0; x < out.width(); ++x) {
      Rgb mean = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t sum = 0;
        for (int32_t dy = 0; dy < k; ++dy) {
          for (int32_t dx = 0; dx < k; ++dx) sum += (fb.at(k * x + dx, k * y + dy) >> shift) & 0xFF;
        }
        const auto n = static_cast<uint32_t>(k * k);
        mean |= ((sum + n / 2) / n) << shift;
      }
      out.set(x, y, mean);
    }
  }
  return out;
}

// Each pixel of fb as a k x k block: the picture a scale of k would give if it
// simply enlarged the pixels.
inline Framebuffer enlarged(const Framebuffer& fb, int32_t k) {
  Framebuffer out(fb.width() * k, fb.height() * k);
  for (int32_t y = 0; y < out.height(); ++y) {
    for (int32_t x = 0; x < out.width(); ++x) {
      out.set(x, y, fb.at(x / k, y / k));
    }
  }
  return out;
}

inline std::string shellQuoted(const std::string& text) {
  std::string q = "'";
  for (const char ch : text) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

// Runs a shell command; true when it exits with status 0.
inline bool runs(const std::string& command) {
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

// What a shell command writes to standard output (empty when it cannot start).
inline std::string commandOutput(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    ::pclose(pipe);
  }
  return text;
}

inline bool haveTool(const std::string& name) { return runs("command -v " + name + " >/dev/null 2>&1"); }

// The SVG rasterized by rsvg-convert at its own size (96 dpi, one pixel a pixel),
// on white.
inline bool rasterizeSvg(const std::filesystem::path& svg, const std::filesystem::path& png,
                         Framebuffer& fb) {
  return runs("rsvg-convert --background-color=white -o " + shellQuoted(png.string()) + " " +
              shellQuoted(svg.string())) &&
         readPng(png, fb);
}

// The PDF's first page rasterized by pdftoppm at 101.6 dpi, 40 pixels a centimetre.
inline bool rasterizePdf(const std::filesystem::path& pdf, const std::filesystem::path& png,
                         Framebuffer& fb) {
  std::filesystem::path stem = png;
  stem.replace_extension();
  return runs("pdftoppm -r 101.6 -png -singlefile " + shellQuoted(pdf.string()) + " " +
              shellQuoted(stem.string())) &&
         readPng(stem.string() + ".png", fb);
}

}  // namespace plot
