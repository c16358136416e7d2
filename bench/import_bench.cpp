// import-bench: the import's assembly over pieces held in memory (no file is
// read), so that its own time shows: gap filling over many short gaps, and the
// check of data recorded twice. Google Benchmark; cases are named after their
// workload.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "seismic/assemble.h"

namespace {

using namespace plot::import;

// The samples of a piece are its index from the channel's start: value = index.
class CountingSamples : public SampleReader {
 public:
  std::string read(const Piece& piece, int64_t first, int64_t count, double* out) override {
    const int64_t base = (piece.start - origin) / 10000;  // 100 Hz
    for (int64_t i = 0; i < count; ++i) out[i] = static_cast<double>((base + first + i) % 1000);
    return {};
  }
  Microseconds origin = 1709251200000000;  // 2024-03-01T00:00:00
};

// gaps one-sample pieces, each followed by a one-sample gap.
std::vector<Piece> gappedPieces(int64_t gaps, int64_t copies) {
  std::vector<Piece> pieces;
  for (int64_t c = 0; c < copies; ++c) {
    for (int64_t k = 0; k <= gaps; ++k) {
      Piece p;
      p.code = {"XX", "BEN", "", "HHZ"};
      p.start = 1709251200000000 + k * 20000;
      p.end = p.start + 10000;
      p.rate = 100;
      p.count = 1;
      p.integers = true;
      p.source = c == 0 ? "a.mseed" : "b.mseed";
      pieces.push_back(p);
    }
  }
  return pieces;
}

// The same gaps as the scan of a miniSEED file gives them: one piece whose
// 300,001 one-sample records each start a sample after the last one ended.
std::vector<Piece> gappedRecords(int64_t gaps) {
  Piece p;
  p.code = {"XX", "BEN", "", "HHZ"};
  p.start = 1709251200000000;
  p.rate = 100;
  p.integers = true;
  p.source = "a.mseed";
  for (int64_t k = 0; k <= gaps; ++k)
    p.records.push_back({static_cast<uint64_t>(k) * 128, k, p.start + k * 20000, 128});
  p.count = gaps + 1;
  p.end = p.start + gaps * 20000 + 10000;
  return {p};
}

void run(benchmark::State& state, const std::vector<Piece>& pieces, GapFill fill) {
  CountingSamples samples;
  AssembleOptions options;
  options.fill = fill;
  for (auto _ : state) {
    const Assembly a = assembleTraces(pieces, options, samples);
    if (!a.refusal.empty()) state.SkipWithError(a.refusal.c_str());
    benchmark::DoNotOptimize(a.traces.data());
  }
}

// 300,000 one-sample gaps filled linearly in a window of 600,001 samples.
void BM_FillGaps300k(benchmark::State& state) { run(state, gappedPieces(300000, 1), GapFill::linear); }
BENCHMARK(BM_FillGaps300k)->Unit(benchmark::kMillisecond);

// The same gaps between the records of one piece.
void BM_FillGaps300kOnePiece(benchmark::State& state) { run(state, gappedRecords(300000), GapFill::linear); }
BENCHMARK(BM_FillGaps300kOnePiece)->Unit(benchmark::kMillisecond);

// The same 300,001 pieces given twice: every sample of the window compared and merged.
void BM_RecordedTwice300k(benchmark::State& state) { run(state, gappedPieces(300000, 2), GapFill::linear); }
BENCHMARK(BM_RecordedTwice300k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
