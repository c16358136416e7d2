// Shared pieces of the fuzz targets: a scratch directory per process, files made
// from fuzz input, a simple carving of one input into several files, and the
// invariant checks that every target applies to the records it produces.
//
// The scratch directory is made with mkdtemp under $TMPDIR (or /tmp) when a
// target first needs it and removed at a normal exit. libFuzzer ends a timed
// run (-max_total_time) and a finding without exit handlers, so scripts/fuzz
// points TMPDIR at a directory of its own and removes that.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/parameters.h"
#include "core/plot_box.h"

namespace fuzz {

// A check that holds for every input; a failure is a finding (abort gives the
// reproducer to libFuzzer).
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

inline void removeScratch();

// The scratch directory of this process, made on first use.
inline const std::filesystem::path& scratchDir() {
  static const std::filesystem::path dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/plotfuzz.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit(removeScratch);
    return std::filesystem::path(pattern);
  }();
  return dir;
}

inline void removeScratch() {
  std::error_code error;
  std::filesystem::remove_all(scratchDir(), error);
}

// A fresh, empty working directory inside the scratch directory.
inline std::filesystem::path freshWorkDir() {
  const std::filesystem::path dir = scratchDir() / "work";
  std::error_code error;
  std::filesystem::remove_all(dir, error);
  std::filesystem::create_directory(dir, error);
  if (error) {
    std::fprintf(stderr, "cannot make %s: %s\n", dir.c_str(), error.message().c_str());
    std::abort();
  }
  return dir;
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

// stopRun repeats each fatal message on standard error; thousands of runs a
// second would drown libFuzzer's own output. Sanitizer reports use the file
// descriptor directly and still appear.
inline void quietStandardError() {
  static const bool done = [] {
    std::cerr.rdbuf(nullptr);
    return true;
  }();
  (void)done;
}

// The separator of the run targets' input format: the input is cut at each
// occurrence into quorvel.par, the first trace file and the second trace file
// (further pieces belong to the last file). Chosen so that it hardly occurs in
// real files and is short enough for the fuzzer to find.
inline constexpr std::string_view pieceSeparator = "\n@@\n";

// The pieces found, at most `pieces` of them: fewer when the input holds fewer
// separators (the files of the missing pieces are then not made at all).
inline std::vector<std::string_view> splitPieces(std::string_view input, std::size_t pieces) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < pieces) {
    const std::size_t at = input.find(pieceSeparator);
    if (at == std::string_view::npos) break;
    out.push_back(input.substr(0, at));
    input.remove_prefix(at + pieceSeparator.size());
  }
  out.push_back(input);
  return out;
}

// The box invariants that hold for every plot size, finite or not.
inline void checkPlotBox(const plot::PlotBox& box, double height) {
  FUZZ_CHECK(box.heightPx % 2 == 0);
  FUZZ_CHECK(box.x0 == 20);
  FUZZ_CHECK(box.halfHeight == box.heightPx / 2.0);
  FUZZ_CHECK(box.centreY == (static_cast<double>(box.y0) + box.y1) / 2.0);
  FUZZ_CHECK(box.centreX >= std::min(box.x0, box.x1) && box.centreX <= std::max(box.x0, box.x1));
  FUZZ_CHECK(height == box.heightPx / 40.0);
}

// The model's lines of bytes: cut at line feeds, one trailing CR removed (no line
// is longer than the readers' cuts here: inputs stay far below 1 MiB).
inline std::vector<std::string_view> modelLinesOf(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
  }
  return lines;
}

}  // namespace fuzz
