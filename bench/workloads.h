// The benchmark workloads: seeded synthetic traces and the working directories
// (quorvel.par plus trace files) that bench-gen writes and micro-bench reuses.
//
// Everything here is deterministic for a given seed: the random numbers come from
// our own generator (no std:: distributions), the signals from recursive filters,
// and the field texts are built digit by digit from integers, so the same seed
// gives the same bytes on every run of the same build.
//
// The edit descriptors of the workloads (Descriptor), as a Fortran program writes
// their fields:
//   f13.6       "  -123.456789"      values within +-999.999999
//   i7          " -12345"            integer counts within +-99999 (a blank always leads)
//   1p e15.7    "  1.2345678E+02"    one digit before the point, upper-case E
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// ---------------------------------------------------------------------------
// random numbers
// ---------------------------------------------------------------------------

// xoshiro256**, seeded through splitmix64 from a seed and a stream number, so
// every trace of a workload has its own reproducible stream.
class Random {
 public:
  Random(uint64_t seed, uint64_t stream);
  uint64_t next();
  double uniform();          // [0, 1)
  double symmetric();        // [-1, 1)
  int64_t below(int64_t n);  // 0 .. n - 1, n >= 1

 private:
  uint64_t s_[4];
};

// ---------------------------------------------------------------------------
// signals
// ---------------------------------------------------------------------------

// A seismogram-like trace of n samples at 0.01 s: a microseism background,
// P and S arrivals of a few events (the same events for every trace of a
// workload, delayed by station), a little sensor noise. Peak |value| is exactly
// 1 (the caller scales). station 0.., component 0 = Z, 1 = N, 2 = E.
std::vector<double> seismogram(int32_t n, uint64_t seed, int station, int component);

// Full-scale white noise: uniform in [-peak, peak], n samples.
std::vector<double> whiteNoise(int32_t n, uint64_t seed, uint64_t stream, double peak);

// Two horizontal components whose particle motion is an elliptical wave train:
// a few surface-wave packets, each with its own period, ellipse shape and
// orientation, over a small background. Peak |value| of the pair is 1.
void ellipticalPair(int32_t n, uint64_t seed, std::vector<double>& x, std::vector<double>& y);

// ---------------------------------------------------------------------------
// trace files
// ---------------------------------------------------------------------------

enum class Descriptor { f13_6, i7, e15_7 };

struct DescriptorInfo {
  std::string_view descriptor;  // as written in the format field, e.g. "(5f13.6)"
  int valuesPerLine;
  int fieldWidth;
};
DescriptorInfo descriptorInfo(Descriptor descriptor);

// Appends one field of the descriptor holding value (i7 rounds to the nearest
// count). Values beyond the descriptor's range are clamped to it.
void appendField(std::string& out, Descriptor descriptor, double value);

// A whole trace file through the trace format's writer (core/trace_file_writer.h):
// title line, comment lines (each gets a leading "% "), the format line (the
// descriptor from column 15, its letter well before column 18) and the data lines.
std::string traceFileText(std::string_view title, const std::vector<std::string>& comments,
                          Descriptor descriptor, double interval, const std::vector<double>& samples);

// ---------------------------------------------------------------------------
// workloads
// ---------------------------------------------------------------------------

struct Workload {
  std::string_view name;     // kalvane-smooth, ...
  std::string_view program;  // kalvane or duvesk
  std::string_view about;    // one line for --list and the README
};
std::span<const Workload> workloads();
const Workload* findWorkload(std::string_view name);

// Writes quorvel.par and the trace files of the workload into dir (created if
// needed), then bench-gen.stamp holding "<name> <seed> <version>" (written last,
// so an interrupted run leaves no stamp). Throws std::runtime_error on failure.
void writeWorkload(const std::filesystem::path& dir, std::string_view name, uint64_t seed);

// The stamp text writeWorkload leaves for (name, seed); bench/run compares it.
std::string stampText(std::string_view name, uint64_t seed);

}  // namespace bench
