// micro-bench: the hot paths of a plot, one at a time, named for their workload.
//
//   numericValue/WORKLOAD      one field text of the workload's layout per item
//   fieldReader/WORKLOAD       the trace reader's FieldReader over data lines, per field
//   fieldReader/STEP/WORKLOAD  the same with the layout paths two (pairs) or four
//                              (fours) fields a step
//   fieldBlock/WORKLOAD        the same lines through readBlock, blocks of eight lines
//                              (the line path for any it does not take), per field
//   readTraceFile/WORKLOAD     one trace file of the workload, per MB read
//   drawLine/WORKLOAD/lwN      one polyline segment per item, through Display
//                              (duvesk-600k: duvesk's XY curve of the workload)
//   rasterLine/WORKLOAD/lwN    the same segments straight into the framebuffer
//   drawSampleRun/WORKLOAD/lwN  kalvane's polyline of the workload drawn from column
//                              extremes, straight into the framebuffer, per sample
//   writePng/WxH               kalvane-smooth's twelve traces drawn on a WxH picture,
//                              encoded as a PNG into a sink that counts the bytes (no
//                              file, no sync), per picture
//   writePng/duvesk-600k       the same with duvesk's all-grey picture of the workload
//                              at 1920x1080 (black curve and text: a grey PNG)
//   recordedRun/WORKLOAD/REC   the same polyline through Display::drawSampleRun with
//                              one recorder, per sample: the operation log into a
//                              stream that keeps nothing (ops), or the picture at
//                              scale 2 (scaled2)
//   drawText/kalvane-legend    one 40-character legend line at 8.25 pt, through Display
//   fontDrawText/kalvane-legend  the same straight into the framebuffer
//
// The data come from the generator behind bench-gen (same seeds), so a case here
// sees the fields and segments of the whole-process workload of the same name.
// The polyline geometry is kalvane's on a 1920x1080 screen: a box of 1875 x 868
// pixels at (20, 40), full scale 1000, 1000000 samples across the width.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/convert.h"
#include "base/field_reader.h"
#include "base/text.h"
#include "bench/workloads.h"
#include "core/scaling.h"
#include "core/trace_file.h"
#include "display/display.h"
#include "display/operation_log.h"
#include "picture/scaled_picture.h"
#include "raster/column_batch.h"
#include "raster/font.h"
#include "raster/png.h"
#include "raster/raster.h"

namespace {

constexpr uint64_t seed = 1;  // bench-gen's default
constexpr int32_t screenWidth = 1920;
constexpr int32_t screenHeight = 1080;

// ---------------------------------------------------------------------------
// data of the workloads
// ---------------------------------------------------------------------------

// The samples of the first trace of a workload, already in the file's units.
struct Sample {
  bench::Descriptor descriptor;
  std::vector<double> values;
};

Sample firstTrace(std::string_view workload) {
  if (workload == "kalvane-noise")
    return {bench::Descriptor::f13_6, bench::whiteNoise(1000000, seed, 0, 999.999)};
  if (workload == "duvesk-600k") {
    std::vector<double> x, y;
    bench::ellipticalPair(600000, seed, x, y);
    for (double& v : x) v *= 900;
    return {bench::Descriptor::f13_6, x};
  }
  if (workload == "kalvane-i7") {
    auto v = bench::seismogram(1000000, seed, 0, 0);
    for (double& s : v) s *= 80000;
    return {bench::Descriptor::i7, v};
  }
  if (workload == "kalvane-e15") {
    auto v = bench::seismogram(1000000, seed, 1, 1);
    for (double& s : v) s *= 900;
    return {bench::Descriptor::e15_7, v};
  }
  auto v = bench::seismogram(1000000, seed, 0, 0);  // kalvane-smooth
  for (double& s : v) s *= 950;
  return {bench::Descriptor::f13_6, v};
}

// A scratch directory for the trace files, removed at exit.
struct ScratchDir {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("micro-bench-" + std::to_string(::getpid()));
  ScratchDir() { std::filesystem::create_directories(path); }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

ScratchDir& scratch() {
  static ScratchDir dir;
  return dir;
}

// The trace file of a workload in the scratch directory, written once; returns its size.
std::uintmax_t traceFile(const std::string& workload) {
  static std::map<std::string, std::uintmax_t> sizes;
  if (auto it = sizes.find(workload); it != sizes.end()) return it->second;
  const Sample s = firstTrace(workload);
  const std::string text = bench::traceFileText(workload + ": micro-bench trace", {"written by micro-bench"},
                                                s.descriptor, 0.01, s.values);
  std::ofstream(scratch().path / (workload + ".asc"), std::ios::binary).write(text.data(), text.size());
  return sizes[workload] = text.size();
}

plot::DisplayOptions headlessOptions() {
  plot::DisplayOptions options;
  options.programName = "micro-bench";
  options.headless = true;
  options.screenWidth = screenWidth;
  options.screenHeight = screenHeight;
  return options;
}

// ---------------------------------------------------------------------------
// numericValue
// ---------------------------------------------------------------------------

void numericValueCase(benchmark::State& state, std::string workload) {
  // 4096 field texts of the workload (a table, so branch patterns are the data's).
  const Sample s = firstTrace(workload);
  std::string text;
  for (std::size_t i = 0; i < 4096; ++i)
    bench::appendField(text, s.descriptor, s.values[i * 211 % s.values.size()]);
  const std::size_t width = static_cast<std::size_t>(bench::descriptorInfo(s.descriptor).fieldWidth);
  std::vector<std::string_view> fields;
  for (std::size_t at = 0; at < text.size(); at += width) fields.emplace_back(text.data() + at, width);

  for (auto _ : state) {
    double sum = 0;
    for (std::string_view f : fields) sum += plot::numericValue(f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fields.size()));
}

// ---------------------------------------------------------------------------
// fieldReader
// ---------------------------------------------------------------------------

// The data lines of a workload's first trace, as the line reader hands them
// over: one text with readable bytes behind every line.
struct DataLines {
  std::string text;
  std::vector<std::size_t> starts;  // where each line begins in text
  std::size_t perLine = 0;          // fields a line
  std::size_t width = 0;            // characters a field
  std::size_t samples = 0;
};

DataLines dataLinesOf(const std::string& workload) {
  const Sample s = firstTrace(workload);
  const bench::DescriptorInfo info = bench::descriptorInfo(s.descriptor);
  DataLines lines;
  lines.perLine = static_cast<std::size_t>(info.valuesPerLine);
  lines.width = static_cast<std::size_t>(info.fieldWidth);
  lines.samples = s.values.size();
  for (std::size_t i = 0; i < s.values.size(); ++i) {
    if (i % lines.perLine == 0) {
      if (i > 0) lines.text += '\n';
      lines.starts.push_back(lines.text.size());
    }
    bench::appendField(lines.text, s.descriptor, s.values[i]);
  }
  lines.text += '\n';
  lines.text.append(plot::fieldReadAhead, ' ');
  return lines;
}

// Every line read by one reader a round (one reader per trace file, as
// readTraceFile has), with the given step; the items are the samples.
void readLinesCase(benchmark::State& state, const DataLines& lines, plot::LayoutStep step) {
  std::vector<double> values(lines.perLine);
  for (auto _ : state) {
    plot::FieldReader reader(step);
    double sum = 0;
    for (const std::size_t start : lines.starts) {
      reader.readLine(std::string_view(lines.text.data() + start, lines.perLine * lines.width), lines.width,
                      lines.perLine, values.data());
      sum += values[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(lines.samples));
}

void fieldReaderCase(benchmark::State& state, std::string workload, plot::LayoutStep step) {
  readLinesCase(state, dataLinesOf(workload), step);
}

// ---------------------------------------------------------------------------
// fieldBlock
// ---------------------------------------------------------------------------

// The lines as readLines takes them from the read buffer: a block of eight at a
// time where the block path takes it, else a line by the line path.
void fieldBlockCase(benchmark::State& state, std::string workload) {
  if (!plot::blockPathAvailable()) {
    state.SkipWithError("this processor lacks AVX2 or FMA: no block path");
    return;
  }
  const DataLines lines = dataLinesOf(workload);
  const std::size_t blockValues = plot::FieldReader::blockLines * lines.perLine;
  std::vector<double> values(blockValues);
  std::size_t taken = 0;
  for (auto _ : state) {
    plot::FieldReader reader;
    double sum = 0;
    const std::size_t end = lines.text.size() - plot::fieldReadAhead;
    for (std::size_t n = 0; n < lines.starts.size();) {
      const std::size_t start = lines.starts[n];
      if (reader.readBlock(lines.text.data() + start, end - start, lines.width, lines.perLine,
                           values.data()) != 0) {
        n += plot::FieldReader::blockLines;
        ++taken;
      } else {
        reader.readLine(std::string_view(lines.text.data() + start, lines.perLine * lines.width), lines.width,
                        lines.perLine, values.data());
        ++n;
      }
      sum += values[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["blocks"] = static_cast<double>(taken) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(lines.samples));
}

// ---------------------------------------------------------------------------
// readTraceFile
// ---------------------------------------------------------------------------

void readTraceFileCase(benchmark::State& state, std::string workload) {
  const std::uintmax_t bytes = traceFile(workload);
  const int32_t maxSamples =
      workload.starts_with("duvesk") ? plot::duveskMaxSamples : plot::kalvaneMaxSamples;
  const int32_t columns = workload.starts_with("duvesk") ? 2 : 1;
  plot::TraceBuffer buffer = plot::makeTraceBuffer(maxSamples, columns);
  plot::Display display(headlessOptions());
  display.openWindow();
  const std::string name = workload + ".asc";

  int32_t n2 = maxSamples;
  for (auto _ : state) {
    n2 = maxSamples;
    int32_t sampleLimit = maxSamples;
    const plot::TraceHeader header =
        plot::readTraceFile(display, scratch().path, name, plot::columnOf(buffer, 1), 1, n2, sampleLimit);
    benchmark::DoNotOptimize(header.sampleCount);
    benchmark::DoNotOptimize(buffer.values.data());
    benchmark::ClobberMemory();
  }
  const double megabytes = static_cast<double>(bytes) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n2);
  state.counters["s_per_MB"] = benchmark::Counter(
      megabytes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---------------------------------------------------------------------------
// polyline
// ---------------------------------------------------------------------------

// The workload's first trace as kalvane draws it on the benchmarks' screen (25 x 16
// cm adapted to it, scal -1000): the values from index 1, the box's x0 and the
// step dx from sample to sample, and the row of a value.
struct KalvaneTrace {
  std::vector<double> values;
  int32_t ntot = 0;
  double x0 = 20, dx = 0, pixelFactor = 0, halfHeight = 0, centreY = 0;
  auto row(double v) const {
    return plot::toPixel(v, pixelFactor, halfHeight, centreY, plot::Direction::vertical);
  }
};

KalvaneTrace kalvaneTrace(std::string_view workload) {
  const Sample s = firstTrace(workload);
  KalvaneTrace t;
  t.values.resize(s.values.size() + 1);
  std::copy(s.values.begin(), s.values.end(), t.values.begin() + 1);
  const double width = 25.0 * screenWidth / 1024, height = 16.0 * (screenHeight - 38) / 768;
  const int32_t widthPx = plot::roundHalfEven(width * 40);
  const int32_t heightPx = 2 * plot::floorToInt(height * 20 + 0.5);
  t.halfHeight = heightPx / 2;
  t.centreY = 40 + t.halfHeight;
  t.pixelFactor = t.halfHeight / 1000.0;
  t.ntot = static_cast<int32_t>(s.values.size());
  t.dx = widthPx / static_cast<double>(t.ntot);
  return t;
}

struct Point {
  int32_t x = 0, y = 0;
};

// kalvane's polyline points for the first segments samples of the workload's
// first trace, as plotted in full (1000000 samples across 1875 pixels).
std::vector<Point> polyline(const std::string& workload, std::size_t count) {
  const KalvaneTrace t = kalvaneTrace(workload);
  std::vector<Point> points;
  for (std::size_t i = 1; i <= count && i < t.values.size(); ++i) {
    const double v = std::clamp(t.values[i] * t.pixelFactor, -t.halfHeight, t.halfHeight);
    const double x = i == 1 ? t.x0 : t.x0 + static_cast<double>(i) * t.dx;
    points.push_back({plot::pixelOf(x), plot::pixelOf(t.centreY - v)});
  }
  return points;
}

// duvesk's XY curve of the workload on a 1920x1080 screen: the box of 1406 x 900
// pixels at (20, 40) that its 25 x 16 cm become, each component scaled to its own
// peak (scal 1).
std::vector<Point> xyCurve() {
  std::vector<double> x, y;
  bench::ellipticalPair(600000, seed, x, y);
  const auto peakOf = [](const std::vector<double>& v) {
    double peak = 0;
    for (const double s : v) peak = std::max(peak, std::fabs(s));
    return peak;
  };
  const double halfWidth = 703, halfHeight = 450, centreX = 20 + halfWidth, centreY = 40 + halfHeight;
  const double factorX = halfWidth / peakOf(x), factorY = halfHeight / peakOf(y);
  std::vector<Point> points;
  for (std::size_t i = 0; i < x.size(); ++i) {
    points.push_back({plot::pixelOf(centreX + x[i] * factorX), plot::pixelOf(centreY - y[i] * factorY)});
  }
  return points;
}

std::size_t segmentsFor(const std::string& workload) {
  // Noise segments span hundreds of pixels each: fewer per iteration.
  return workload == "kalvane-noise" ? 100000 : 1000000;
}

void drawLineCase(benchmark::State& state, std::string workload, int32_t lineWidth) {
  const std::vector<Point> points =
      workload == "duvesk-600k" ? xyCurve() : polyline(workload, segmentsFor(workload));
  plot::Display display(headlessOptions());
  display.openWindow();
  display.clearWindow();
  display.setColour(1);
  display.setLineWidth(lineWidth);
  for (auto _ : state) {
    for (std::size_t i = 1; i < points.size(); ++i)
      display.drawLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    benchmark::DoNotOptimize(display.framebuffer().data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(points.size() - 1));
}

void rasterLineCase(benchmark::State& state, std::string workload, int32_t lineWidth) {
  const std::vector<Point> points = polyline(workload, segmentsFor(workload));
  plot::Framebuffer fb(screenWidth, screenHeight);
  const plot::Pen pen{plot::palette[1], lineWidth, plot::LineStyle::solid};
  for (auto _ : state) {
    for (std::size_t i = 1; i < points.size(); ++i)
      plot::rasterLine(fb, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, pen);
    benchmark::DoNotOptimize(fb.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(points.size() - 1));
}

// kalvane's polyline of the workload's first trace drawn from column extremes, with
// the geometry of polyline() above: sample 1 on x0, sample i >= 2 at x0 + i dx.
void drawSampleRunCase(benchmark::State& state, std::string workload, int32_t lineWidth) {
  const KalvaneTrace t = kalvaneTrace(workload);
  const std::vector<double>& values = t.values;
  const double x0 = t.x0, dx = t.dx;
  const int32_t ntot = t.ntot;
  const auto rowOf = [&t](double v) { return t.row(v); };
  plot::Framebuffer fb = plot::Framebuffer(screenWidth, screenHeight);
  const plot::Pen pen{plot::palette[1], lineWidth, plot::LineStyle::solid};
  for (auto _ : state) {
    const plot::PixelPoint from{plot::pixelOf(x0), rowOf(values[1])};
    benchmark::DoNotOptimize(plot::drawSampleRun(fb, from, {values.data(), 2, ntot, x0, dx}, rowOf, pen));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (ntot - 1));
}

// Bytes that go nowhere, counted so that nothing is optimised away.
struct NowhereBuffer : std::streambuf {
  std::size_t bytes = 0;
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<std::size_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    ++bytes;
    return c;
  }
};

// The polyline of drawSampleRunCase through the Display, recorded by one recorder.
void recordedRunCase(benchmark::State& state, std::string workload, std::string recorder) {
  const KalvaneTrace t = kalvaneTrace(workload);
  const std::vector<double>& values = t.values;
  const double x0 = t.x0, dx = t.dx;
  const int32_t ntot = t.ntot;
  const auto rowOf = [&t](double v) { return t.row(v); };
  NowhereBuffer nowhere;
  std::ostream stream(&nowhere);
  plot::OperationLog log(stream);
  plot::ScaledPicture scaled(screenWidth, screenHeight, 2);
  plot::DisplayOptions options = headlessOptions();
  options.recorders = {recorder == "ops" ? static_cast<plot::Recorder*>(&log) : &scaled};
  plot::Display display(std::move(options));
  display.openWindow();
  display.setColour(1);
  for (auto _ : state) {
    const plot::PixelPoint from{plot::pixelOf(x0), rowOf(values[1])};
    benchmark::DoNotOptimize(
        display.drawSampleRun(from, {values.data(), 2, ntot, x0, dx}, plot::RowMap(rowOf)));
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(nowhere.bytes);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (ntot - 1));
}

// ---------------------------------------------------------------------------
// PNG
// ---------------------------------------------------------------------------

// kalvane-smooth's picture at another size: its twelve traces in kalvane's colours
// across a box of the screen's width, a frame around it.
plot::Framebuffer smoothPicture(int32_t w, int32_t h) {
  plot::Framebuffer fb = plot::Framebuffer(w, h);
  const double x0 = 20, x1 = w - 25, top = 40, bottom = h - 172;
  const double halfHeight = (bottom - top) / 2, centreY = top + halfHeight;
  for (const double y : {top, bottom})
    plot::rasterLine(fb, plot::pixelOf(x0), plot::pixelOf(y), plot::pixelOf(x1), plot::pixelOf(y), {});
  for (const double x : {x0, x1})
    plot::rasterLine(fb, plot::pixelOf(x), plot::pixelOf(top), plot::pixelOf(x), plot::pixelOf(bottom), {});
  constexpr int32_t colours[] = {0, 12, 9, 4, 10, 8, 1, 2, 3, 5, 6, 13};
  for (int k = 0; k < 12; ++k) {
    std::vector<double> values = bench::seismogram(1000000, seed, k / 3, k % 3);
    values.insert(values.begin(), 0.0);
    const double peak = 950 - 30 * k;
    const auto rowOf = [=](double v) {
      return plot::toPixel(v * peak, halfHeight / 1000.0, halfHeight, centreY, plot::Direction::vertical);
    };
    const auto ntot = static_cast<int32_t>(values.size() - 1);
    const double dx = (x1 - x0) / ntot;
    plot::drawSampleRun(fb, {plot::pixelOf(x0), rowOf(values[1])}, {values.data(), 2, ntot, x0, dx}, rowOf,
                        {plot::palette[static_cast<std::size_t>(colours[k])], 1, plot::LineStyle::solid});
  }
  return fb;
}

// duvesk-600k's picture on the 1920x1080 screen, all grey: its XY curve in black,
// the box around it and the antialiased text of its labels and its last prompt.
plot::Framebuffer xyPicture() {
  const std::vector<Point> points = xyCurve();
  plot::Display display(headlessOptions());
  display.openWindow();
  display.clearWindow();
  display.setColour(0);
  for (std::size_t i = 1; i < points.size(); ++i)
    display.drawLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
  display.drawLine(20, 40, 1426, 40);
  display.drawLine(1426, 40, 1426, 940);
  display.drawLine(1426, 940, 20, 940);
  display.drawLine(20, 940, 20, 40);
  display.setTextSize(8.25);
  display.drawText(28, 52, "^    north.asc   N component     Ymax=900     F.S.=+-900");
  display.drawText(28, 926, ">    east.asc   E component     Xmax=741     F.S.=+-741");
  display.drawText(50, 980, "Particle motion of an elliptical wave train, 600000 samples (seed 1)");
  return display.framebuffer();
}

// The picture encoded as a PNG into a ByteSink that counts the bytes.
void writePngCase(benchmark::State& state, const plot::Framebuffer& fb) {
  std::size_t bytes = 0;
  const plot::ByteSink counter{&bytes, [](void* closure, const void*, std::size_t size) {
                                 *static_cast<std::size_t*>(closure) += size;
                                 return true;
                               }};
  for (auto _ : state) {
    bytes = 0;
    if (plot::writePng(fb, counter) != plot::WriteOutcome::written)
      state.SkipWithError("the PNG was not written");
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// ---------------------------------------------------------------------------
// text
// ---------------------------------------------------------------------------

// A legend line as kalvane writes it: the parameter file's whole entry line.
constexpr std::string_view legend = "kv01z.asc   KV01 Z  synthetic seismogram";
static_assert(legend.size() == 40);

void drawTextCase(benchmark::State& state) {
  plot::Display display(headlessOptions());
  display.openWindow();
  display.clearWindow();
  display.setTextSize(8.25);
  int32_t row = 0;
  for (auto _ : state) {
    display.drawText(40, 40 + 12 * row, legend);  // the legend rows of a plot
    row = (row + 1) % 80;
  }
  benchmark::DoNotOptimize(display.framebuffer().data());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["chars_per_s"] =
      benchmark::Counter(static_cast<double>(legend.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void fontDrawTextCase(benchmark::State& state) {
  plot::Framebuffer fb(screenWidth, screenHeight);
  plot::Font font;
  font.setSize(8.25);
  int32_t row = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(font.drawText(fb, 40, 40 + 12 * row, legend, plot::palette[1]));
    row = (row + 1) % 80;
  }
  benchmark::DoNotOptimize(fb.data());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["chars_per_s"] =
      benchmark::Counter(static_cast<double>(legend.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void registerAll() {
  for (const char* w : {"kalvane-smooth", "kalvane-noise", "kalvane-i7", "kalvane-e15"})
    benchmark::RegisterBenchmark((std::string("numericValue/") + w).c_str(), numericValueCase,
                                 std::string(w));
  for (const char* w : {"kalvane-smooth", "kalvane-noise", "kalvane-i7", "kalvane-e15"})
    benchmark::RegisterBenchmark((std::string("fieldReader/") + w).c_str(), fieldReaderCase, std::string(w),
                                 plot::chosenLayoutStep())
        ->Unit(benchmark::kMillisecond);
  for (const auto& [step, name] :
       {std::pair{plot::LayoutStep::pairs, "pairs"}, std::pair{plot::LayoutStep::fours, "fours"}})
    for (const char* w : {"kalvane-smooth", "kalvane-noise", "kalvane-i7", "kalvane-e15"})
      benchmark::RegisterBenchmark((std::string("fieldReader/") + name + "/" + w).c_str(), fieldReaderCase,
                                   std::string(w), step)
          ->Unit(benchmark::kMillisecond);
  for (const char* w : {"kalvane-smooth", "kalvane-noise", "kalvane-i7", "kalvane-e15"})
    benchmark::RegisterBenchmark((std::string("fieldBlock/") + w).c_str(), fieldBlockCase, std::string(w))
        ->Unit(benchmark::kMillisecond);
  for (const char* w : {"kalvane-smooth", "kalvane-noise", "kalvane-i7", "kalvane-e15", "duvesk-600k"})
    benchmark::RegisterBenchmark((std::string("readTraceFile/") + w).c_str(), readTraceFileCase,
                                 std::string(w))
        ->Unit(benchmark::kMillisecond);
  for (const char* w : {"kalvane-smooth", "kalvane-noise"})
    for (int32_t lw : {1, 3}) {
      const std::string suffix = std::string(w) + "/lw" + std::to_string(lw);
      benchmark::RegisterBenchmark(("drawLine/" + suffix).c_str(), drawLineCase, std::string(w), lw)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("rasterLine/" + suffix).c_str(), rasterLineCase, std::string(w), lw)
          ->Unit(benchmark::kMillisecond);
    }
  for (const char* w : {"kalvane-smooth", "kalvane-noise"})
    for (int32_t lw : {1, 3})
      benchmark::RegisterBenchmark(("drawSampleRun/" + std::string(w) + "/lw" + std::to_string(lw)).c_str(),
                                   drawSampleRunCase, std::string(w), lw)
          ->Unit(benchmark::kMillisecond);
  for (const char* recorder : {"ops", "scaled2"}) {
    benchmark::RegisterBenchmark((std::string("recordedRun/kalvane-smooth/") + recorder).c_str(),
                                 recordedRunCase, std::string("kalvane-smooth"), std::string(recorder))
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("drawLine/duvesk-600k/lw1", drawLineCase, std::string("duvesk-600k"), 1)
      ->Unit(benchmark::kMillisecond);
  for (const int32_t scale : {1, 2}) {
    const int32_t w = screenWidth * scale, h = screenHeight * scale;
    benchmark::RegisterBenchmark(("writePng/" + std::to_string(w) + "x" + std::to_string(h)).c_str(),
                                 [=](benchmark::State& state) { writePngCase(state, smoothPicture(w, h)); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("writePng/duvesk-600k", [](benchmark::State& state) {
    writePngCase(state, xyPicture());
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("drawText/kalvane-legend-40ch-8.25pt", drawTextCase);
  benchmark::RegisterBenchmark("fontDrawText/kalvane-legend-40ch-8.25pt", fontDrawTextCase);
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
