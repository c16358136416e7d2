// The texts quorvel-import prints, exactly as the user sees them, in one place:
// the usage, the usage errors, the refusals, the notes, the summary and the
// failures of the commit. A text with parts is a small function that puts them
// together; the paths and codes it is given are shown as they are (the callers
// pass them through shown(), which escapes control characters). Every message
// on standard error goes out behind `prefix`; the texts the seismic layer builds
// (a file that cannot be read, the window's refusals) come from there as they are.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/text.h"
#include "base/version.h"

namespace plot::import::message {

inline constexpr std::string_view prefix = "quorvel-import: ";
inline constexpr std::string_view tryHelp = "Try 'quorvel-import --help'.\n";
inline constexpr std::string_view notePrefix = "note: ";

// A path for a message: control characters escaped.
inline std::string shown(const std::filesystem::path& path) { return escapedText(path.native()); }

inline std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// ---------------------------------------------------------------------------
// The command line
// ---------------------------------------------------------------------------

inline constexpr std::string_view version = "quorvel-import " PLOT_VERSION "\n";

// The parts of --help around the usage line and the options' help (options.cpp).
inline constexpr std::string_view helpIntroduction =
    "Reads miniSEED and SAC binary files (gzip-compressed or not) and writes a working directory for "
    "kalvane\n"
    "(the default) or duvesk: one trace file NET.STA.LOC.CHA.asc per channel and quorvel.par.\n";
inline constexpr std::string_view exitStatuses =
    "Exit status: 0 written; 1 refused or failed, DIR left as it was; 2 usage error, or an\n"
    "output that would overwrite an input; 3 failed after DIR began to change (the message\n"
    "says what DIR holds now).\n";

// The values the options do not take (the parser's own wording for unknown
// options and missing values is base/command_line.h's).
inline constexpr std::string_view dirNeedsDirectory = "--dir needs a directory";
inline std::string badProgram(std::string_view value) {
  return "--program takes kalvane or duvesk, not " + std::string(value);
}
inline std::string badPattern(std::string_view value) {
  return "--select takes NET.STA.LOC.CHA (three dots; ? and * as wildcards), not " + std::string(value);
}
inline std::string badTime(std::string_view option, std::string_view value) {
  return std::string(option) +
         " takes a UTC time such as 2010-02-27T06:45:00, \"2010-02-27 06:45\" or 2010-058T06:45:00, not '" +
         std::string(value) + "'";
}
// A time of the form whose date or time of day does not exist: "--start 2015-366
// is not a date: 2015 has 365 days, numbered 001 to 365".
inline std::string notADate(std::string_view option, std::string_view value, const std::string& why) {
  return std::string(option) + " " + std::string(value) + " is not a date: " + why;
}
inline std::string badDuration(std::string_view value) {
  return "--duration takes a number of seconds above 0 such as 600 or 0.5, not " + std::string(value);
}
inline std::string badFill(std::string_view value) {
  return "--fill-gaps takes linear, mean or zero, not " + std::string(value);
}
inline std::string badPad(std::string_view value) {
  return "--pad takes a number of seconds, 0 or more, such as 60, not " + std::string(value);
}
inline std::string badTaper(std::string_view value) {
  return "--taper takes a fraction above 0 and at most 0.5 such as 0.05, not " + std::string(value);
}
inline std::string badDegrees(std::string_view option, std::string_view value) {
  return std::string(option) + " takes degrees clockwise from north such as 210, not " + std::string(value);
}
inline std::string badDetrend(std::string_view value) {
  return "--detrend takes mean or linear, not " + std::string(value);
}
inline constexpr std::string_view oneFilter = "give one of --bandpass, --lowpass and --highpass";
inline std::string badBand(std::string_view value) {
  return "--bandpass takes two frequencies in hertz, the lower first, such as 0.1,1, not " +
         std::string(value);
}
inline std::string badCorner(std::string_view option, std::string_view value) {
  return std::string(option) + " takes a frequency in hertz above 0 such as 0.5, not " + std::string(value);
}
inline std::string badOrder(std::string_view value) {
  return "--corners takes a whole number from 1 to 10, not " + std::string(value);
}
inline std::string badRotation(std::string_view value) {
  return "--rotate takes ne or rt, not " + std::string(value);
}
inline std::string badAzimuth(std::string_view value) {
  return "--azimuth takes CODE=DEGREES such as HH1=12.5, not " + std::string(value);
}
inline std::string needsFilter(std::string_view option) {
  return std::string(option) + " sets the filter of --bandpass, --lowpass or --highpass: give one";
}
inline constexpr std::string_view bazWithoutRt = "--baz is the back-azimuth of --rotate rt: give that too";
inline constexpr std::string_view azimuthWithoutRotate =
    "--azimuth gives the orientation for --rotate: give that too";
inline constexpr std::string_view spectrumForDuvesk =
    "--spectrum writes spectra for kalvane's hertz axis; duvesk plots one time series against another";
inline constexpr std::string_view noInput = "no input FILE given";
inline constexpr std::string_view endBeforeStart = "--end must come after --start";
inline constexpr std::string_view endTwice = "--end and --duration both give the end: give one";

// ---------------------------------------------------------------------------
// The checks before anything is read, and after the window is assembled
// ---------------------------------------------------------------------------

// Behind "FILE: cannot be read: ..." when FILE looks like a time of day: what an
// unquoted "--start 2015-07-18 02:30:00" leaves as an input.
inline std::string quoteTheTime(const std::string& file) {
  return " (a time of day? quote a time with a blank in it, as in --start \"2015-07-18 " + file + "\")";
}

inline std::string notADirectory(const std::string& dir) { return dir + " is not a directory"; }
inline std::string alreadyHoldsImport(const std::string& dir) {
  return dir +
         " already holds a quorvel.par; it is left untouched: use --force to replace it, or another --dir";
}
inline std::string cannotMakeDirectory(const std::string& dir, const std::string& reason) {
  return "cannot make the directory " + dir + ": " + reason;
}
inline std::string cannotOpenDirectory(const std::string& dir, const std::string& reason) {
  return "cannot open the directory " + dir + ": " + reason;
}
// How long an import waits for the plots that read DIR (they hold its lock
// shared, core/directory_lock.h) or for another import, and how often it tries.
inline constexpr std::chrono::milliseconds lockWait{10000};
inline constexpr std::chrono::milliseconds lockRetryStep{20};
inline std::string directoryBusy(const std::string& dir) {
  return dir + " is being read by a plot (kalvane, duvesk, plotrender) or written by another " +
         "quorvel-import: waited " + std::to_string(lockWait.count() / 1000) +
         " s, and nothing was written; run this one again when it has finished";
}
inline std::string cannotLockDirectory(const std::string& dir, const std::string& reason) {
  return "cannot lock the directory " + dir + ": " + reason;
}
inline std::string directoryReplaced(const std::string& dir) {
  return cannotLockDirectory(dir, "it was removed and made again while this import ran");
}
inline std::string cannotScale(std::string_view program) {
  return "the samples are too large to add up for the mean: " + std::string(program) + " cannot scale them";
}
inline std::string sameFileName(const std::string& first, const std::string& second,
                                const std::string& name) {
  return "the channels " + first + " and " + second + " would both be written as " + name +
         ": leave one out with --select";
}
// duvesk's horizontal pair of three components after a rotation: x and y as
// plotted, each component made from both recorded ones (fromX and fromY, the
// recorded x-axis and y-axis channels).
inline std::string rotatedPairTaken(const std::string& selected, const std::string& x, const std::string& y,
                                    const std::string& fromX, const std::string& fromY) {
  return "duvesk plots 2 of the 3 components selected (" + selected + "): the horizontal pair rotated, " + x +
         " as the x-axis channel and " + y + " as the y-axis channel, each made from " + fromX + " and " +
         fromY + "; choose others with two --select, the x-axis channel first";
}
inline std::string planRefused(const std::string& problem) { return problem + "; nothing was written"; }
inline std::string removedTemporaries(int removed, const std::string& dir) {
  return std::string(notePrefix) + "removed " +
         plural(static_cast<std::size_t>(removed), "temporary file", "temporary files") + " left in " + dir +
         " by an import that was killed";
}
inline std::string removedOrphans(int removed, const std::string& dir) {
  return std::string(notePrefix) + "removed " +
         plural(static_cast<std::size_t>(removed), "trace file", "trace files") + " left in " + dir +
         " by an earlier import that failed: no quorvel.par lists them";
}

// ---------------------------------------------------------------------------
// The summary on standard output
// ---------------------------------------------------------------------------

// "wrote DIR/quorvel.par for kalvane (scal -1300) and 3 trace files:\n"
inline std::string summaryHead(const std::string& parameterFile, std::string_view program,
                               const std::string& scal, bool bothAxes, std::size_t traces) {
  return "wrote " + parameterFile + " for " + std::string(program) + " (scal " + scal +
         (bothAxes ? ", one full scale for both axes" : "") + ") and " +
         plural(traces, "trace file", "trace files") + ":\n";
}
// "  NAME  N samples from TIME" and, for duvesk, the axis; then the line end.
inline std::string summaryTrace(const std::string& name, std::size_t samples, const std::string& start,
                                std::string_view axis) {
  return "  " + name + "  " + std::to_string(samples) + " samples from " + start +
         (axis.empty() ? "" : "  (" + std::string(axis) + ")") + "\n";
}
// Behind a trace's line: its gaps filled with 0 far from its samples.
inline std::string summaryWarning(const std::string& warning) { return "  warning: " + warning + "\n"; }
// "  processed: BP 0.1-1 Hz 4 zph\n", what processing did.
inline std::string summaryProcessing(const std::string& line) { return "  " + line + "\n"; }
// A directory as a word the shell takes as it is, for a command to copy: in
// single quotes unless it holds only characters the shell leaves alone, and
// behind ./ when it would read as an option (-x).
inline std::string shellWord(std::string text) {
  if (!text.empty() && text.front() == '-') text = "./" + text;
  constexpr std::string_view plain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/+-,:@%=";
  if (!text.empty() && text.find_first_not_of(plain) == std::string::npos) return text;
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
inline std::string summaryPlotHint(const std::string& dir, std::string_view program) {
  return "plot them: cd " + shellWord(dir) + " && " + std::string(program) + "\n";
}

// ---------------------------------------------------------------------------
// Writing and the commit
// ---------------------------------------------------------------------------

// "; DIR is left as it was", behind a failure that changed nothing.
inline std::string leftAsItWas(const std::string& dir) { return "; " + dir + " is left as it was"; }
// "cannot write PATH: REASON".
inline std::string cannotWrite(const std::string& target, const std::string& reason) {
  return "cannot write " + target + ": " + reason;
}
inline constexpr std::string_view cannotWriteSummary = "cannot write the summary to standard output";
inline std::string parameterFileAppeared(const std::string& dir) {
  return dir +
         " now holds a quorvel.par, made while this import ran; it is left untouched and nothing was "
         "written: use --force to replace it, or another --dir";
}
inline std::string parameterFileIsLink(const std::string& parameterFile) {
  return parameterFile +
         " is a symbolic link, and the new trace files replace files its quorvel.par lists: remove the "
         "link or import into another --dir";
}
inline std::string cannotSetAside(const std::string& dir, const std::string& reason) {
  return "cannot move the previous quorvel.par out of the way in " + dir + ": " + reason;
}
inline std::string setAsideStuck(const std::string& dir, const std::string& asidePath) {
  return dir + " is left without a quorvel.par: it is " + asidePath + " now";
}
inline std::string previousPutBack(const std::string& dir) {
  return dir +
         " holds the previous import whole, its quorvel.par put back, but that may not be on the disk yet";
}
inline std::string newInPlace(const std::string& dir) { return "the new import is in place in " + dir; }
inline std::string cannotRename(const std::string& target, const std::string& reason) {
  return "cannot rename a file into " + target + ": " + reason;
}
inline std::string cannotSyncAfterRename(const std::string& target, const std::string& reason) {
  return "cannot sync the directory after renaming a file into " + target + ": " + reason;
}
inline std::string notOnDiskYet(const std::string& dir) {
  return "; the new import is in place in " + dir + " but may not be on the disk yet";
}
inline std::string previousNotRemoved(const std::string& dir, const std::string& files) {
  return "the new import is in place in " + dir +
         ", but these files of the previous one could not be removed: " + files;
}

// What DIR holds after a failure among the trace files' renames: placed of the
// new traces are in place.
inline std::string placedTraces(std::size_t placed, std::size_t traces) {
  return plural(placed, "trace file", "trace files") + " of the " + std::to_string(traces) + " new ones";
}
inline std::string withoutParameterFile(const std::string& dir, const std::string& traces) {
  return dir + " is left without a quorvel.par: the previous one was taken out of the way and " + traces +
         " are in place; import again to make it whole";
}
inline std::string previousStillWhole(const std::string& dir, const std::string& traces) {
  return dir + " still holds the previous import whole (its quorvel.par and trace files), and " + traces +
         " are in place beside it";
}
inline std::string noParameterFile(const std::string& dir, const std::string& traces) {
  return dir + " holds no quorvel.par, and " + traces + " are in place; import again";
}

}  // namespace plot::import::message
