// The input files: miniSEED (through libmseed) and SAC binary (read here), told
// apart by their content, never by their name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tools/quorvel-import/channels.h"

namespace plot::import {

// What one input gives: its pieces, notes for standard error, or the reason it
// cannot be read (then no piece of it is used).
struct InputResult {
  std::vector<Piece> pieces;
  std::vector<std::string> notes;
  std::string error;  // empty when the input was read
};

// The SAC header is 158 four-byte words: 70 floats, 40 integers, then 24 texts
// of 8 bytes (kevnm takes 16); 632 bytes in all, followed by npts floats.
inline constexpr std::size_t sacHeaderBytes = 632;

// A SAC binary file of header version 6 in either byte order (the order in which
// nvhdr reads 6). Only evenly sampled time series (iftype 1, leven 1) are read.
// The float header values delta and b are taken as the shortest decimal that
// gives back the same float (0.01, not 0.0099999998), as the writer meant them;
// the samples are the recorded floats. Errors name the header field at fault.
InputResult readSac(std::span<const unsigned char> bytes, const std::string& source);

// Every record of a miniSEED file, through libmseed: any record length, both byte
// orders, every encoding libmseed decodes. Records of text (log channels) are
// passed over with a note; an all-zero tail is padding. Errors give libmseed's
// reason and the byte offset of the record.
InputResult readMiniSeed(std::span<const unsigned char> bytes, const std::string& source);

// readMiniSeed when the bytes begin with a miniSEED record header, readSac when
// they hold a SAC header, else an error that says it is neither.
InputResult readInput(std::span<const unsigned char> bytes, const std::string& source);

// readInput of a file's contents; an error when it cannot be read.
InputResult readInputFile(const std::filesystem::path& path);

}  // namespace plot::import
