// From the pieces scanned to the traces of one plot: the selected channels, each
// merged from its pieces, checked (one sample rate, no gap or overlap in the
// window, a plotter's limits) and cut to one common time window, so that sample k
// of every trace is the same moment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/trace_file.h"
#include "seismic/channels.h"

namespace plot::import {

enum class Program { kalvane, duvesk };
enum class GapFill { none, linear, mean, zero };

// The plotters' own capacity: samples per trace, and kalvane's traces.
inline constexpr int64_t kalvaneSampleLimit = kalvaneMaxSamples;
inline constexpr int64_t duveskSampleLimit = duveskMaxSamples;
inline constexpr std::size_t kalvaneChannelLimit = maxEntries;

struct AssembleOptions {
  Program program = Program::kalvane;
  std::vector<CodePattern> patterns;  // empty: every channel
  std::optional<Microseconds> start;  // narrows the window
  std::optional<Microseconds> end;    // the last moment in the window
  std::optional<double> duration;     // seconds: the window ends before its start + duration
  GapFill fill = GapFill::none;
  // Seconds by which the traces reach past the window on each side, where every
  // channel has data (for processing); Assembly::windowFirst tells where the
  // window begins in them.
  double pad = 0;
  // The traces are to be rotated: the note that names duvesk's axes' channels
  // waits for their rotated names (Assembly::pairTaken).
  bool rotated = false;
};

// The gaps filled that a trace names one by one; the rest it counts.
inline constexpr std::size_t filledGapsKept = 100;

// A gap inside the window that was filled.
struct FilledGap {
  Microseconds time = 0;  // of its first missing sample
  int64_t samples = 0;    // missing, in all
  int64_t inWindow = 0;   // of them inside the window (filled)
  // In a rotated component: the recorded channels that filled it, bit i for
  // Trace::recordedFills[i].
  unsigned recordedIn = 0;
};

// A recorded channel whose gaps a rotated component holds, and the value
// --fill-gaps mean filled them with.
struct RecordedFill {
  std::string channel;
  double value = 0;
};

// One trace of the plot, cut to the window.
struct Trace {
  ChannelCode code;
  std::string name;                  // NET.STA.LOC.CHA.asc
  Microseconds start = 0;            // time of sample 1 of the window (the pad's samples come before it)
  double rate = 0;                   // samples per second
  bool integers = false;             // every recorded sample was an integer
  std::vector<double> samples;       // sample k + 1 at start + k / rate
  std::vector<FilledGap> filled;     // the first filledGapsKept gaps filled, in time order
  int64_t filledGaps = 0;            // all of them
  int64_t filledSamples = 0;         // the samples of the window that fill gaps
  double fillValue = 0;              // --fill-gaps mean: the value filled in
  std::string fillWarning;           // --fill-gaps zero far from the samples: why and what else to do
  int64_t recordedTwice = 0;         // samples of the window recorded twice, taken once
  std::vector<std::string> sources;  // the input files, in order
  std::vector<std::string> cut;      // of them, those that end early (cut downloads)
  Geometry geometry;                 // from its first SAC piece
  // A rotated component mixes two recorded channels: their fills (FilledGap::
  // recordedIn), and the recorded channels that filled the gaps beyond those kept.
  std::vector<RecordedFill> recordedFills;
  unsigned moreRecordedIn = 0;
  // What processing did (seismic/processing.h): the trace file's comment lines,
  // the legend's short note, and for a spectrum its frequency step (Hz; the
  // samples are then amplitudes at 0, step, 2 step ...).
  std::vector<std::string> processing;
  std::string processingNote;
  double spectrumStep = 0;
};

// Of three components selected for duvesk, the horizontal pair taken: the
// selection's names, and the recorded names of the pair's x-axis and y-axis
// channels.
struct PairTaken {
  std::string selected, x, y;
};

struct Assembly {
  std::vector<Trace> traces;       // in plot order: by the first --select that takes them, then by code
  std::vector<std::string> notes;  // for standard error; the traces are still written
  std::string refusal;             // empty when the traces can be written
  // The window in the traces' samples: windowCount samples from windowFirst (all
  // of them unless AssembleOptions::pad widened the span).
  std::size_t windowFirst = 0, windowCount = 0;
  // duvesk's horizontal pair of three components, noted in notes unless
  // AssembleOptions::rotated (then the import notes it after the rotation).
  std::optional<PairTaken> pairTaken;
};

// Ordering: channels in the order of the first pattern they match, then by
// NET.STA.LOC.CHA; for duvesk a station's horizontal pair (E and N, 2 and 1) in
// map view, east first (x axis), unless two --select options fix the order. The
// window: the span every selected channel covers from its first to its last
// sample, narrowed by start and end; on the grid of the first channel, each other
// channel taking its sample nearest to each moment. Pieces that overlap must hold
// the same values at moments within a quarter of a sample (data recorded twice,
// merged with a note), a 32-bit float copy of integers the same to the float's
// rounding (the integer copy kept); otherwise a refusal. The gaps of every channel
// inside the window are refused together, with a window that avoids them, unless
// they are to be filled: linearly, with the mean of the channel's recorded samples
// in the window, or with 0; integer traces take the nearest integer. Every check
// that needs no sample comes first; then only the window's samples are read,
// through reader, and the gaps filled as they are met.
Assembly assembleTraces(const std::vector<Piece>& pieces, const AssembleOptions& options,
                        SampleReader& reader);

}  // namespace plot::import
