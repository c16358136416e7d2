// Helpers of the import tests: runs of the import and the trace reader of the
// plotters, beside those of the seismic layer's tests (fixtures, SAC header
// edits, scratch directories).
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "core/trace_file.h"
#include "display/display.h"
#include "tests/seismic/seismic_support.h"
#include "tools/quorvel-import/import.h"

namespace import_test {

using namespace seismic_test;
namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string out, err;
};

inline RunResult importWith(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  RunResult run;
  run.status = plot::import::runImport(args, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// A trace file read back through the plotters' reader (kalvane's buffer, the
// whole window): samples 1 .. n2 and the header.
struct ReadBack {
  plot::TraceHeader header;
  std::vector<double> samples;
};

inline ReadBack readBack(const fs::path& dir, const std::string& name) {
  std::ostringstream transcript;
  plot::DisplayOptions options;
  options.headless = true;
  options.transcript = &transcript;
  plot::Display display(options);
  plot::TraceBuffer buffer = plot::makeTraceBuffer(plot::kalvaneMaxSamples, 1);
  int32_t n2 = plot::kalvaneMaxSamples, limit = plot::kalvaneMaxSamples;
  ReadBack result;
  result.header = plot::readTraceFile(display, dir, name, plot::columnOf(buffer, 1), 1, n2, limit);
  const double* samples = plot::columnOf(buffer, 1).samples;
  result.samples.assign(samples + 1, samples + n2 + 1);
  return result;
}

}  // namespace import_test
