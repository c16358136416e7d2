// The parameter file quorvel.par: its numbers, its file list and its caption, and
// the adaptation of the plot size to the screen. First stop on the road of a
// trace (conventions.h): quorvel.par -> PlotJob.
//
// File layout: the numbers i1, nseis, width, height, n1, n2, scal; then one line
// per trace file (the name up to the first blank, then a comment); then an
// optional caption line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace plot {

class LineReader;

inline constexpr std::string_view parameterFileName = "quorvel.par";
inline constexpr int32_t maxEntries = 12;

// The numbers of quorvel.par.
struct PlotParameters {
  int32_t i1 = 0;     // mode: 1 removes each trace's mean; kalvane's file adds 10 * lw
  int32_t nseis = 0;  // number of listed trace files
  double width = 0;   // plot width, cm
  double height = 0;  // plot height, cm
  int32_t n1 = 0;     // first sample of the window, 1-based; 0 stands for 1
  int32_t n2 = 0;     // last sample of the window; 0 stands for maxSamples
  double scal = 0;    // < 0: fixed full scale |scal|; > 0: fraction of the half size the peak reaches
  int32_t lw = 1;     // kalvane: trace line width in pixels, set by splitLineWidth
};

// One file line of quorvel.par.
struct PlotEntry {
  std::string line;  // the whole line as read, comment included
  std::string name;  // fileNameOf(line)
};

// Everything the dialogue collects for the plot.
struct PlotJob {
  PlotParameters parameters;
  std::array<PlotEntry, maxEntries + 1> entries;  // entries[1] .. entries[entryCount]; [0] unused
  int32_t entryCount = 0;
  std::string caption;  // empty when the file has no line after the entries
};

// kalvane's list-directed read of the seven numbers from the start of the file.
// Items are separated by blanks, tabs, commas and line ends (a run of separators
// counts as one) and may stand on several lines; each item is read with
// numericValue (an item that is not a number reads 0); integer fields take the
// nearest integer, halves to even, saturating. The rest of the line holding the
// seventh item is passed over; items missing at the end of the file read 0.
PlotParameters readParameterList(LineReader& file);

// duvesk's reader of the first line: six numbers (i1 nseis width height n1 scal)
// or seven (i1 nseis width height n1 n2 scal). Each number is followed by exactly
// one separator character. parseParameterLine("1 2 25 16 0 1") has n2 0, scal 1.
PlotParameters parseParameterLine(std::string_view text);

// Replaces a 0 in n1 by 1 and a 0 in n2 by maxSamples; false when then n2 <= n1
// or n1 < 0 (a window that would begin before sample 1).
bool applyWindowDefaults(PlotParameters& parameters, int32_t maxSamples);

// kalvane: lw = max(1, floor(i1 / 10)); i1 = i1 remainder 10, toward zero
// (21 -> lw 2, i1 1; -13 -> lw 1, i1 -3).
void splitLineWidth(PlotParameters& parameters);

// The next file line; with skipIndented, lines that begin with a blank are passed
// over (an empty line ends the search and gives an empty name).
PlotEntry readEntry(LineReader& file, bool skipIndented);

// Passes over count further file lines as readEntry would read them (with
// skipIndented, blank-led lines do not count), stopping at the end of the file.
// Used when nseis names more files than a program reads, so that the caption is
// the line after the whole file list. A count of 0 or less reads nothing.
void passOverEntries(LineReader& file, int64_t count, bool skipIndented);

// The text before the first blank; the whole line when it has no blank or begins
// with one. fileNameOf("z.dat  vertical") is "z.dat".
std::string fileNameOf(std::string_view line);

// The next line when the file has one, else empty.
std::string readCaption(LineReader& file);

// A plot size in centimetres.
struct PlotSize {
  double width = 0;
  double height = 0;
};

// kalvane: width * screenWidth / 1024 and height * (screenHeight - 38) / 768.
PlotSize stretchToScreen(double width, double height, double screenWidth, double screenHeight);

// duvesk: both multiplied by min(screenWidth / 1024, screenHeight / 768).
PlotSize fitToScreen(double width, double height, double screenWidth, double screenHeight);

}  // namespace plot
