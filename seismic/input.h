// The input files: miniSEED (through libmseed) and SAC binary (read here), told
// apart by their content, never by their name; either may be gzip-compressed
// (zlib tells that by the content too).
//
// Reading is in two passes, so that memory follows the window, not the input:
// scanInputFile reads the headers, one record at a time, and gives the pieces
// with where their samples lie; InputSamples reads the samples of the window only
// (assembleTraces asks for them once the selection and the window are known).
#pragma once

#include <libmseed.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "seismic/channels.h"
#include "seismic/input_stream.h"

namespace plot::import {

// What one input gives: its pieces (without samples), notes for standard error,
// or the reason it cannot be read (then no piece of it is used).
struct InputResult {
  std::vector<Piece> pieces;
  std::vector<std::string> notes;
  std::string error;  // empty when the input was read
};

// The SAC header is 158 four-byte words: 70 floats, 40 integers, then 24 texts
// of 8 bytes (kevnm takes 16); 632 bytes in all, followed by npts floats.
inline constexpr std::size_t sacHeaderBytes = 632;

// The longest sampling interval taken: one day. Anything longer (a SAC delta of
// 1e30) is a broken header, not a recording.
inline constexpr double longestIntervalSeconds = 86400;

// The headers of one file:
// - SAC binary of header version 6 in either byte order (the order in which nvhdr
//   reads 6). Only evenly sampled time series (iftype 1, leven 1); delta finite,
//   positive and at most one day. The float header values delta and b are taken
//   as the shortest decimal that gives back the same float (0.01, not
//   0.0099999998), as the writer meant them. Errors name the header field at fault.
// - miniSEED, every record through libmseed: any record length, both byte orders,
//   every encoding libmseed decodes; records that follow each other within half a
//   sample make one piece. Records of text (log channels) are passed over with a
//   note; an all-zero tail is padding; a file that ends inside a record after its
//   first gives the complete records and a note with the byte where it breaks.
//   Errors give libmseed's reason and the byte offset of the record.
// An error when the file cannot be read or is neither.
InputResult scanInputFile(const std::filesystem::path& path);

// scanInputFile of bytes held in memory, named source in messages (the pieces
// name source too, so InputSamples cannot read them back: for the readers' tests).
InputResult scanInput(std::span<const unsigned char> bytes, const std::string& source);

// The samples of the pieces scanInputFile gave, read from their files: a SAC
// file's window only, miniSEED records that touch the window only, each decoded
// as it says (Steim frames checked by libmseed). One file is open at a time.
class InputSamples : public SampleReader {
 public:
  InputSamples() = default;
  ~InputSamples() override;
  InputSamples(const InputSamples&) = delete;
  InputSamples& operator=(const InputSamples&) = delete;
  std::string read(const Piece& piece, int64_t first, int64_t count, double* out) override;

 private:
  // length bytes at offset of the piece's file into bytes_; empty, or the reason.
  std::string readBytes(const Piece& piece, uint64_t offset, std::size_t length);
  InputStream stream_;
  std::string path_;  // the file stream_ reads
  std::vector<unsigned char> bytes_;
  MSRecord* decoded_ = nullptr;  // the last record decoded, at decodedOffset_ of decodedPath_
  uint64_t decodedOffset_ = UINT64_MAX;
  std::string decodedPath_;
};

// Every sample of a piece (the readers' tests and the fuzz target); the error is
// set when they cannot be read.
std::vector<double> samplesOf(const Piece& piece, std::string& error);

}  // namespace plot::import
