// What the import writes: one trace file per trace in the format the plotters
// read (through the trace format's writer, core/trace_file_writer.h), and
// quorvel.par for kalvane or duvesk.
//
// A trace file: the title line (the codes and the UTC start time), comment lines
// ("%": the source, the rate, the sample type, filled gaps), the format line and
// the samples. Every sample reads back through the plotters' reader as exactly the
// recorded value:
//   - integers: "(6i12)", six fields of 12 characters, written as integers (an
//     int32 takes at most 11 characters with its sign);
//   - floats (32 and 64 bit alike): "(1p4e25.16)", four fields of 25 characters,
//     each the shortest decimal that reads back as the same double (at most 17
//     significant digits and 24 characters); the double of a 32-bit float is the
//     float itself, so the plotters get the recorded value, not a neighbour of it.
// Processed samples (detrended, filtered, rotated, spectra: computed, not recorded,
// whatever the recording's type) are reals of 9 significant digits: "(1p5e17.8)",
// five fields of 17 characters, each the exponent form d.dddddddde+XX rounded to
// nearest ("-4.61527512e+01"), the plotters reading it as that decimal's double.
// Nine digits keep every 32-bit float's worth of precision (a float's value reads
// back as the same float) and each value within 5e-9 of itself, far below what a
// filter's output means; seventeen would be noise that costs twice the text. The
// widest number, "-4.94065646e-324", takes 16 of the 17 columns, so a blank
// stands before every number: the plotters read the fields by their columns,
// other readers (a spreadsheet, numpy.loadtxt) by the blanks between them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seismic/assemble.h"

namespace plot::import {

// The first comment line of every trace file begins so (then the version and the
// sources): how a later --force tells the import's trace files from the user's.
inline constexpr std::string_view importMark = "written by quorvel-import ";

inline constexpr const char* integerFormat = "(6i12)";
inline constexpr int integerFieldWidth = 12;
inline constexpr int integersPerLine = 6;
inline constexpr const char* realFormat = "(1p4e25.16)";
inline constexpr int realFieldWidth = 25;
inline constexpr int realsPerLine = 4;
inline constexpr const char* processedFormat = "(1p5e17.8)";
inline constexpr int processedFieldWidth = 17;
inline constexpr int processedPerLine = 5;
inline constexpr int processedDigits = 9;  // significant digits: one before the point, 8 behind

// The trace file's name for a channel: NET.STA.LOC.CHA.asc, with an underscore
// in front when it would begin with a dot (an empty network code) or a dash, so
// that no name is hidden or read as an option: "_.CDV..Q.asc".
std::string traceFileName(const ChannelCode& code);

// The text of a trace file; fillText names the filling of its gaps.
std::string traceFileText(const Trace& trace, GapFill fill);

// The scal of both plotters: minus the largest |sample - mean| over all traces (the mean of
// each trace as kalvane takes it), rounded up to two significant digits, as the
// shortest text that reads back as that value: 1234.5 gives "-1300", 0.000123
// gives "-0.00013". "-1" when every trace is constant; empty when the peak is not
// finite (samples too large to add up). Spectra are plotted as they are (no mean
// taken off): their scal is minus their peak, rounded up alike.
std::string kalvaneScal(const std::vector<Trace>& traces);

// The notes of a trace's legend line: its gaps filled ("47 of 81 samples filled linearly"),
// its samples recorded twice and taken once ("120 samples recorded twice"), its
// processing (Trace::processingNote: "BP 0.1-1 Hz 4 zph").
std::vector<std::string> legendNotes(const Trace& trace, GapFill fill);

// A trace's legend line in quorvel.par: the trace file's name first (the plotters
// take the entry's file from the start of the line), the rate, the start when
// given, then each note, two blanks apart:
// "II.ANMO.00.BHZ.asc  50 Hz  47 of 81 samples filled linearly". The codes and the window
// are the caption's.
std::string legendLine(const std::string& fileName, double rate, const std::optional<Microseconds>& start,
                       const std::vector<std::string>& notes);

// quorvel.par: the numbers, one legend line per trace (legendLine; the start on
// each only when the traces do not all start at one moment), the caption (the
// stations and the time span). scal as kalvaneScal gives it: kalvane's one
// full scale, and duvesk's for both axes.
std::string parameterFileText(const std::vector<Trace>& traces, Program program, GapFill fill,
                              const std::string& scal);

}  // namespace plot::import
