// quorvel-import over arbitrary bytes: the SAC reader, the readers behind the
// format detection with the assembly and the trace files read back through the
// plotters' reader, and whole runs of the command.
//
// Input: byte 0 chooses (bits 0-1) what runs and how:
//   0  scanInputFile of the rest, then every sample of every piece: an error, or
//      the samples each piece announces (a SAC file's: npts of them);
//   1  scanInputFile of the rest, assembleTraces (bit 2: duvesk; bit 3: fill gaps
//      linearly, bit 4: with zeros, both: with the mean; bit 5: narrowed by --start and --end taken
//      from bytes 1-2), then every trace file written and read back through
//      readTraceFile: the same samples, bit for bit, and the same count;
//   2, 3  runImport on the rest cut at "\n@@\n" into up to three files, with the
//      options of bits 2-5 and the processing of bits 6 (pad, detrend, taper, a
//      bandpass, normalize) and 7 (rotate ne, spectrum): status 0, 1 or 2; quorvel.par exists after status 0
//      only, and then every file it lists reads back without a fatal stop.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameters.h"
#include "core/trace_file.h"
#include "display/display.h"
#include "fuzz/fuzz_support.h"
#include "seismic/assemble.h"
#include "seismic/input.h"
#include "tools/quorvel-import/import.h"
#include "tools/quorvel-import/output.h"

namespace {

namespace fs = std::filesystem;
using namespace plot::import;

plot::TraceBuffer& buffer() {
  static plot::TraceBuffer b = plot::makeTraceBuffer(plot::kalvaneMaxSamples, 1);
  return b;
}

// Reads a written trace file back; false after a fatal stop.
bool readBack(const fs::path& dir, const std::string& name, std::vector<double>* samples, int32_t* count) {
  std::ostringstream transcript;
  plot::DisplayOptions options;
  options.headless = true;
  options.transcript = &transcript;
  plot::Display display(options);
  int32_t n2 = plot::kalvaneMaxSamples, limit = plot::kalvaneMaxSamples;
  try {
    const plot::TraceHeader header =
        plot::readTraceFile(display, dir, name, plot::columnOf(buffer(), 1), 1, n2, limit);
    if (count != nullptr) *count = header.sampleCount;
  } catch (const plot::RunEnd&) {
    return false;
  }
  if (samples != nullptr) {
    const double* s = plot::columnOf(buffer(), 1).samples;
    samples->assign(s + 1, s + n2 + 1);
  }
  return true;
}

// The scan of a file and then every sample of every piece: an error, or exactly
// the samples each piece announces.
void fuzzScan(std::string_view bytes) {
  const fs::path file = fuzz::freshWorkDir() / "in";
  fuzz::writeFile(file, bytes);
  const InputResult r = scanInputFile(file);
  FUZZ_CHECK(r.error.empty() || r.pieces.empty());
  for (const Piece& p : r.pieces) {
    FUZZ_CHECK(p.count > 0 || p.sac);
    std::string error;
    const std::vector<double> samples = samplesOf(p, error);
    FUZZ_CHECK(static_cast<int64_t>(samples.size()) == p.count);
    if (!p.sac) continue;
    FUZZ_CHECK(error.empty() && p.rate > 0);
    const bool gzip = bytes.size() >= 2 && bytes[0] == '\x1f' && bytes[1] == '\x8b';
    if (!gzip) FUZZ_CHECK(p.count == static_cast<int64_t>((bytes.size() - sacHeaderBytes) / 4));
  }
}

void fuzzAssembly(uint8_t control, std::string_view bytes) {
  const fs::path file = fuzz::freshWorkDir() / "in";
  fuzz::writeFile(file, bytes);
  InputResult input = scanInputFile(file);
  if (!input.error.empty()) return;
  AssembleOptions options;
  options.program = (control & 4) != 0 ? Program::duvesk : Program::kalvane;
  options.fill = (control & 24) == 24  ? GapFill::mean
                 : (control & 8) != 0  ? GapFill::linear
                 : (control & 16) != 0 ? GapFill::zero
                                       : GapFill::none;
  if ((control & 32) != 0 && !input.pieces.empty()) {
    const Microseconds start = input.pieces.front().start;
    options.start = start + static_cast<Microseconds>(bytes.size() > 1 ? uint8_t(bytes[1]) : 0) * 100000;
    options.end =
        *options.start + static_cast<Microseconds>(bytes.size() > 2 ? uint8_t(bytes[2]) : 0) * 1000000;
  }
  InputSamples samples;
  const Assembly assembly = assembleTraces(input.pieces, options, samples);
  FUZZ_CHECK(assembly.refusal.empty() != assembly.traces.empty());
  if (!assembly.refusal.empty()) return;
  const fs::path dir = fuzz::freshWorkDir();
  for (const Trace& t : assembly.traces) {
    FUZZ_CHECK(t.samples.size() >= 2);
    FUZZ_CHECK(t.samples.size() <= static_cast<std::size_t>(kalvaneSampleLimit));
    fuzz::writeFile(dir / t.name, traceFileText(t, options.fill));
    std::vector<double> back;
    int32_t count = 0;
    FUZZ_CHECK(readBack(dir, t.name, &back, &count));
    FUZZ_CHECK(count == static_cast<int32_t>(t.samples.size()));
    FUZZ_CHECK(back.size() == t.samples.size());
    FUZZ_CHECK(std::memcmp(back.data(), t.samples.data(), back.size() * sizeof(double)) == 0);
  }
  if (options.program == Program::kalvane) {
    const std::string scal = kalvaneScal(assembly.traces);
    FUZZ_CHECK(scal.empty() || scal[0] == '-');
  }
}

void fuzzRun(uint8_t control, std::string_view bytes) {
  const fs::path work = fuzz::freshWorkDir();
  std::vector<std::string> args{"--dir", (work / "out").string()};
  if ((control & 4) != 0) args.insert(args.end(), {"--program", "duvesk"});
  if ((control & 8) != 0) args.insert(args.end(), {"--fill-gaps", "linear"});
  if ((control & 16) != 0) args.insert(args.end(), {"--select", "*.*.*.?H?"});
  if ((control & 32) != 0) args.insert(args.end(), {"--start", "2010-02-27T06:55:00"});
  if ((control & 64) != 0)
    args.insert(args.end(), {"--pad", "30", "--detrend", "linear", "--taper", "0.1", "--bandpass", "0.01,0.2",
                             "--corners", "3", "--zerophase", "--normalize"});
  if ((control & 128) != 0) args.insert(args.end(), {"--rotate", "ne", "--spectrum"});
  int k = 0;
  for (const std::string_view piece : fuzz::splitPieces(bytes, 3)) {
    const fs::path file = work / ("in" + std::to_string(k++));
    fuzz::writeFile(file, piece);
    args.push_back(file.string());
  }
  std::ostringstream out, err;
  const int status = runImport(args, out, err);
  FUZZ_CHECK(status == written || status == refused || status == usageError);
  const fs::path dir = work / "out";
  FUZZ_CHECK(fs::exists(dir / "quorvel.par") == (status == written));
  if (status != written) {
    FUZZ_CHECK(!fs::exists(dir));
    return;
  }
  // Every listed file reads back; no temporary file is left.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    FUZZ_CHECK(name == "quorvel.par" || (name.size() > 4 && name.compare(name.size() - 4, 4, ".asc") == 0));
    if (name != "quorvel.par") {
      FUZZ_CHECK(readBack(dir, name, nullptr, nullptr));
      ++files;
    }
  }
  FUZZ_CHECK(files >= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (fuzz::quietStandardError(), true);
  (void)quiet;
  if (size < 1) return 0;
  const uint8_t control = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (control & 3) {
    case 0:
      fuzzScan(bytes);
      break;
    case 1:
      fuzzAssembly(control, bytes);
      break;
    default:
      fuzzRun(control, bytes);
      break;
  }
  return 0;
}
