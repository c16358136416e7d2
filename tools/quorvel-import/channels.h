// What the readers bring in: channels named by their FDSN codes and the pieces of
// samples read for them, and the --select patterns that pick channels.
//
// The road of a channel through the import tool:
//   file -> readInput (input.h: miniSEED or SAC) -> Piece records
//   -> assembleTraces (assemble.h: merged, checked, cut to the common window)
//   -> trace files and quorvel.par (output.h), written together (base/staged_files.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/quorvel-import/utc_time.h"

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

// Equally sampled samples of one channel from one record or file.
struct Piece {
  ChannelCode code;
  Microseconds start = 0;       // time of the first sample
  double rate = 0;              // samples per second
  std::vector<double> samples;  // as recorded (32-bit integers and floats are exact in a double)
  bool integers = false;        // the samples were recorded as integers
  std::string source;           // the input file, for messages
};

// A --select pattern: four dot-separated parts matched against network, station,
// location and channel, each with '?' (one character) and '*' (any run); a
// location part "--" stands for the empty location.
struct CodePattern {
  std::string text;
  std::string parts[4];
};

// parsePattern("BW.FFB1..HH?") has the parts BW, FFB1, "", HH?; a text without
// exactly three dots gives nothing.
std::optional<CodePattern> parsePattern(std::string_view text);

bool matches(const CodePattern& pattern, const ChannelCode& code);

// Wildcard match of one part: wildcardMatch("HH?", "HHZ") is true.
bool wildcardMatch(std::string_view pattern, std::string_view text);

}  // namespace plot::import
