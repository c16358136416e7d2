// What the readers bring in: channels named by their FDSN codes and the pieces of
// samples read for them, and the --select patterns that pick channels.
//
// The road of a channel through the import tool:
//   file -> scanInputFile (input.h: miniSEED or SAC, gzip or not) -> Piece records
//   -> assembleTraces (assemble.h: merged, checked, cut to the common window;
//      only then are the samples of the window read, through a SampleReader)
//   -> trace files and quorvel.par (output.h), written together (files/staged_files.h).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seismic/utc_time.h"

namespace plot::import {

// NET.STA.LOC.CHA; an empty location stays empty ("BW.FFB1..HHZ").
struct ChannelCode {
  std::string network, station, location, channel;
  bool operator==(const ChannelCode&) const = default;
};

std::string codeText(const ChannelCode& code);

// True when every code holds only letters, digits, '-' and '_', so that
// NET.STA.LOC.CHA.asc is one plain file name with no blank in it.
bool isPlainCode(const ChannelCode& code);

// Where a miniSEED record of a piece lies in its file (uncompressed bytes).
struct RecordPlace {
  uint64_t offset = 0;     // byte offset of the record
  int64_t first = 0;       // index in the piece of its first sample
  Microseconds start = 0;  // time of its first sample
  int32_t length = 0;      // bytes
};

// What a SAC header tells of its channel besides the samples: the sensor's
// orientation, the back-azimuth, the station's and the event's position
// (degrees; NaN where the header leaves them undefined) and the samples' unit.
struct Geometry {
  static constexpr double unknown = std::numeric_limits<double>::quiet_NaN();
  double azimuth = unknown;                                      // CMPAZ: clockwise from north
  double inclination = unknown;                                  // CMPINC: from the vertical (90: horizontal)
  double backAzimuth = unknown;                                  // BAZ
  double stationLatitude = unknown, stationLongitude = unknown;  // STLA, STLO
  double eventLatitude = unknown, eventLongitude = unknown;      // EVLA, EVLO
  std::string unit;  // of the samples, from IDEP ("nm/s"); empty when unknown
};

// Equally sampled samples of one channel in one input file: a SAC file, or
// miniSEED records of one rate and sample type in time order, each starting
// within half a sample of where the one before it ends or later (a gap between
// them: sample k + 1 of the piece then follows sample k after the gap, and the
// records' start times say where). A record that starts earlier begins a new
// piece. The readers give where the samples lie; a SampleReader reads them when
// the window is known. The pieces of a channel take room by their records, not
// by their gaps.
struct Piece {
  ChannelCode code;
  Microseconds start = 0;  // time of the first sample
  Microseconds end = 0;    // time after the last sample, as the last record gives it
  double rate = 0;         // samples per second
  int64_t count = 0;       // samples
  bool integers = false;   // the samples were recorded as integers
  bool float32 = false;    // the samples were recorded as 32-bit floats
  bool cut = false;        // the file ends before its last record or its announced samples
  std::string source;      // the input file, as named on the command line
  Geometry geometry;       // SAC only
  // SAC: the samples are 4-byte floats from byte sacOffset in that byte order;
  // miniSEED: the records, in time order (empty: one run of count samples from start).
  bool sac = false;
  bool bigEndian = false;
  uint64_t sacOffset = 0;
  std::vector<RecordPlace> records;
};

// Reads samples of pieces: first .. first + count - 1 (0-based) of piece into
// out[0 .. count - 1], as recorded (32-bit integers and floats are exact in a
// double). An error names the file and what is wrong; empty on success.
class SampleReader {
 public:
  virtual ~SampleReader() = default;
  virtual std::string read(const Piece& piece, int64_t first, int64_t count, double* out) = 0;
};

// A --select pattern: four dot-separated parts matched against network, station,
// location and channel, whatever the case of their letters; each part a
// comma-separated list of alternatives, as FDSN web services take them
// (IU.ANMO,COLA.00.BHE,BHN), each with '?' (one character) and '*' (any run); a
// location alternative "--" stands for the empty location.
struct CodePattern {
  std::string text;
  std::string parts[4];
};

// parsePattern("BW.FFB1..HH?") has the parts BW, FFB1, "", HH?; a text without
// exactly three dots gives nothing. An empty alternative in a list matches the
// empty code only ("00,,10" takes 00, the empty location and 10).
std::optional<CodePattern> parsePattern(std::string_view text);

bool matches(const CodePattern& pattern, const ChannelCode& code);

// Wildcard match of one alternative, letters in either case:
// wildcardMatch("hh?", "HHZ") is true.
bool wildcardMatch(std::string_view pattern, std::string_view text);

}  // namespace plot::import
