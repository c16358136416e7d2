// Trace data files and the sample buffer. Second stop on the road of a trace
// (conventions.h): PlotJob -> readTraceFile -> TraceBuffer.
//
// File layout: line 1 a title (ignored); lines beginning with "%" comments; then
// the format line: the sample count in columns 1-10, a Fortran edit descriptor
// such as (5f13.6) in columns 11-30, the sampling interval in columns 31-40; then
// data lines of valuesPerLine fixed-width fields of fieldWidth characters each.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/console.h"
#include "base/field_reader.h"
#include "base/large_buffer.h"

namespace plot {

inline constexpr int32_t kalvaneMaxSamples = 1000000;
inline constexpr int32_t duveskMaxSamples = 600000;

// The header of one trace file.
struct TraceHeader {
  int32_t sampleCount = 0;  // the announced number of samples (columns 1-10)
  std::string formatField;  // columns 11-30
  int32_t valuesPerLine = 1;
  int32_t fieldWidth = 0;  // characters per value field
  double interval = 0;     // sampling interval: seconds, or hertz for a spectrum
  // Samples n1 .. n2 (n2 as lowered) measured as they were read, in sample order,
  // each sample the file does not hold as 0: what scaleTrace would measure of the
  // same window (base/field_reader.h: its sum from 0 and range where the mean is
  // taken off, else its peak).
  ValueMeasure window;
};

// One trace of a TraceBuffer: samples[1] .. samples[maxSamples]; samples[0] unused.
struct TraceColumn {
  double* samples = nullptr;
  int32_t maxSamples = 0;
};

// The sample buffer: columns traces side by side, each of maxSamples samples,
// allocated once and never resized.
struct TraceBuffer {
  int32_t maxSamples = 0;
  int32_t columns = 0;
  ZeroedArray<double> values;  // columns * (maxSamples + 1), zeros at first
};

TraceBuffer makeTraceBuffer(int32_t maxSamples, int32_t columns);

// Column k (1-based) of the buffer.
TraceColumn columnOf(TraceBuffer& buffer, int32_t k);

// Reads the trace file named name (relative to dir) into trace.
// n1 is read only; n2 and sampleLimit are lowered (never raised) by the count
// the file announces. On return positions 1 .. n2 hold the file's samples, with 0
// wherever the file ended first. Ends the run (fatalStop on console) with
// " impossible time window - stop" when n2 <= n1 after the lowering, with
// "format not recognized" when the format field holds none of f, e, i, and with
// " cannot read file NAME" when the file cannot be opened or read.
// Before the first call of a run the caller sets sampleLimit = maxSamples.
// measure: what TraceHeader::window takes of the window (sumAndRange where the
// caller takes the mean off, else peak).
TraceHeader readTraceFile(Console& console, const std::filesystem::path& dir, std::string_view name,
                          TraceColumn trace, int32_t n1, int32_t& n2, int32_t& sampleLimit,
                          ValueMeasure::Kind measure = ValueMeasure::Kind::peak);

// The data lines' format: valuesPerLine and fieldWidth of a format field, as
// the reader derives them;
// p is the position of the kind letter (0 when none). (5f13.6) -> p 3, 5, 13.
struct DataFormat {
  int32_t letterPosition = 0;
  int32_t valuesPerLine = 1;
  int32_t fieldWidth = 0;
};
DataFormat dataFormatOf(std::string_view formatField);

}  // namespace plot
