// The option table and what each row sets.
#include "tools/quorvel-import/options.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "base/command_line.h"
#include "tools/quorvel-import/messages.h"

namespace plot::import {

namespace {

// Turns the argument list into filled-in import options, a request for help or version, or the
// text of a usage error. One table describes the options; the parser hands back the index of the
// matching row, and the enumerators here name those indices, so they must stand in the same order
// as the table's rows. Each value is converted and stored as soon as it is met, and operands
// collect as input files. Checks that involve several options wait until the whole line is read,
// so the order of options on the line does not matter to them. A message returned at either stage
// becomes the usage error, and an empty optional means accepted.
enum Row : std::size_t {
  dir,
  program,
  select,
  start,
  end,
  duration,
  fillGaps,
  pad,
  detrend,
  taper,
  bandpass,
  lowpass,
  highpass,
  corners,
  zerophase,
  rotate,
  azimuth,
  baz,
  normalize,
  spectrum,
  force
};

// The empty second text marks a switch without a value, whose case ignores the value passed to it.
// The trailing true stands on the two rows whose cases append to a list instead of setting one
// field. The size must grow with a new row: too many rows do not compile, but too few leave empty
// ones at the end without a complaint.
constexpr std::array<CommandOption, 21> rows{{
    {"--dir", "DIR", "the working directory to write (default: the current one; made if\nmissing)"},
    {"--program", "kalvane|duvesk",
     "kalvane (up to 12 channels overlaid) or duvesk (2 channels: the x-axis\n"
     "channel, then the y-axis channel; a horizontal pair, also of three\n"
     "components, east then north unless two --select give the order)"},
    {"--select", "NET.STA.LOC.CHA",
     "take the channels that match, with ? and *, any case, each part a list\n"
     "a,b (repeatable; default: all); an empty location is written as\n"
     "nothing: BW.FFB1..HHZ",
     true},
    {"--start", "TIME",
     "begin the window no earlier (UTC: 2010-02-27T06:45:00,\n\"2010-02-27 06:45\" or 2010-058T06:45:00)"},
    {"--end", "TIME", "end the window no later"},
    {"--duration", "SECONDS", "end the window SECONDS after its start (that moment left out)"},
    {"--fill-gaps", "linear|mean|zero",
     "fill gaps inside the window: linear, mean (of the channel's samples)\nor zero"},
    {"--pad", "SECONDS",
     "process SECONDS more on each side of the window where every channel\nhas data (the files hold the "
     "window only)"},
    {"--detrend", "mean|linear", "subtract the mean, or the least-squares line"},
    {"--taper", "FRACTION", "a Hann taper over FRACTION (0 to 0.5) of the span at each end"},
    {"--bandpass", "FMIN,FMAX", "a Butterworth bandpass (Hz)"},
    {"--lowpass", "F", "a Butterworth lowpass (Hz)"},
    {"--highpass", "F", "a Butterworth highpass (Hz)"},
    {"--corners", "N", "the filter's order, 1 to 10 (default 4)"},
    {"--zerophase", "", "filter forward and backward: no delay, twice the order"},
    {"--rotate", "ne|rt",
     "turn a horizontal pair to north/east (from CMPAZ or --azimuth), or on\nto radial/transverse "
     "(with --baz, BAZ or the SAC coordinates)"},
    {"--azimuth", "CODE=DEGREES",
     "the orientation of the channels CODE matches (HH1, or\nNET.STA.LOC.CHA), clockwise from north", true},
    {"--baz", "DEGREES", "the back-azimuth for --rotate rt"},
    {"--normalize", "", "divide each channel by its peak (scal -1)"},
    {"--spectrum", "", "write amplitude spectra (kalvane only; the axis in hertz)"},
    {"--force", "", "replace the import that DIR already holds (its old trace files go)"},
}};

// Parsing, usage errors and --help all read this one object, so a changed row shows up in each of
// them.
constexpr CommandLineSyntax syntax{"quorvel-import", "", "FILE...", rows};

// A decimal number, the whole of text.
std::optional<double> numberOf(const std::string& text) {
  double v = 0;
  const auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Comparing last with the end refuses trailing text: "0.5s" stops at the s. from_chars also
  // reads "inf" and "nan", which isfinite turns away, so callers only need to check their range.
  if (error != std::errc() || last != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The value of row into options; a message for a value it does not take.
std::optional<std::string> takeOption(std::size_t row, const std::string& value, ImportOptions& options) {
  AssembleOptions& window = options.assemble;
  switch (row) {
    case Row::dir:
      if (value.empty()) return std::string(message::dirNeedsDirectory);
      options.dir = value;
      break;
    case Row::program:
      if (value == "kalvane") {
        window.program = Program::kalvane;
      } else if (value == "duvesk") {
        window.program = Program::duvesk;
      } else {
        return message::badProgram(value);
      }
      break;
    case Row::select: {
      const auto pattern = parsePattern(value);
      if (!pattern) return message::badPattern(value);
      // Patterns keep the order of the command line, which the help gives as the way to choose
      // duvesk's x-axis and y-axis channels.
      window.patterns.push_back(*pattern);
      break;
    }
    case Row::start:
    case Row::end: {
      const UtcReading time = readUtc(value);
      // Tested before the general message, so that a well-formed but impossible date such as
      // 2015-366 is answered with its own reason instead of a reminder of the accepted forms.
      if (!time.notADate.empty()) return message::notADate(rows[row].name, value, time.notADate);
      if (!time.time) return message::badTime(rows[row].name, value);
      (row == Row::start ? window.start : window.end) = time.time;
      break;
    }
    case Row::duration: {
      double seconds = 0;
      const auto [last, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      // Written as !(seconds > 0) so that NaN fails too; the upper bound also stops infinity, so
      // no separate finiteness test is needed.
      if (error != std::errc() || last != value.data() + value.size() || !(seconds > 0) || seconds > 1e11)
        return message::badDuration(value);
      window.duration = seconds;
      break;
    }
    case Row::fillGaps:
      if (value == "linear") {
        window.fill = GapFill::linear;
      } else if (value == "mean") {
        window.fill = GapFill::mean;
      } else if (value == "zero") {
        window.fill = GapFill::zero;
      } else {
        return message::badFill(value);
      }
      break;
    case Row::pad:
    case Row::taper:
    case Row::baz: {
      const auto number = numberOf(value);
      Processing& p = options.processing;
      if (row == Row::pad) {
        if (!number || !(*number >= 0) || *number > 1e9) return message::badPad(value);
        // Both copies are set in one statement because window assembly and processing each carry
        // the pad and must agree on it.
        p.pad = window.pad = *number;
      } else if (row == Row::taper) {
        // At 0.5 the tapers from the two ends meet in the middle of the span; a larger fraction
        // would make them overlap.
        if (!number || !(*number > 0 && *number <= 0.5)) return message::badTaper(value);
        p.taper = *number;
      } else {
        // Either sign is taken and the number is stored as given, so -90 and 270 remain different
        // values here.
        if (!number || !(std::fabs(*number) <= 360)) return message::badDegrees("--baz", value);
        p.backAzimuth = *number;
      }
      break;
    }
    case Row::detrend:
      if (value == "mean") {
        options.processing.detrend = Detrend::mean;
      } else if (value == "linear") {
        options.processing.detrend = Detrend::linear;
      } else {
        return message::badDetrend(value);
      }
      break;
    case Row::bandpass:
    case Row::lowpass:
    case Row::highpass: {
      FilterDesign& f = options.processing.filter;
      // The band doubles as the mark that a filter was already given, which is why it must be none
      // before any of the three options sets it.
      if (f.band != Band::none) return std::string(message::oneFilter);
      if (row == Row::bandpass) {
        const auto comma = value.find(',');
        // Split at the first comma: "0.1,1" gives 0.1 and 1, while "0.1,1,5" leaves "1,5" for the
        // second number, which numberOf refuses. Equal frequencies are refused as well.
        const auto low = comma == std::string::npos ? std::nullopt : numberOf(value.substr(0, comma));
        const auto high = comma == std::string::npos ? std::nullopt : numberOf(value.substr(comma + 1));
        if (!low || !high || !(*low > 0) || !(*high > *low)) return message::badBand(value);
        // The order and zeroPhase already in f are carried over, so --corners 6 given before
        // --bandpass is not lost.
        f = {Band::bandpass, *low, *high, f.order, f.zeroPhase};
      } else {
        const auto corner = numberOf(value);
        if (!corner || !(*corner > 0)) return message::badCorner(rows[row].name, value);
        // A lowpass keeps its corner in high and a highpass in low, the edge of the band that each
        // one passes.
        f.band = row == Row::lowpass ? Band::lowpass : Band::highpass;
        (row == Row::lowpass ? f.high : f.low) = *corner;
      }
      break;
    }
    case Row::corners: {
      const auto number = numberOf(value);
      // The value is read as a decimal, so "4.0" and "1e1" count as whole numbers and "2.5" does
      // not. The range check comes before the cast to int.
      if (!number || !(*number >= 1 && *number <= 10) || *number != std::floor(*number))
        return message::badOrder(value);
      options.processing.filter.order = static_cast<int>(*number);
      break;
    }
    case Row::zerophase:
      options.processing.filter.zeroPhase = true;
      break;
    case Row::rotate:
      if (value == "ne") {
        options.processing.rotation = Rotation::northEast;
      } else if (value == "rt") {
        options.processing.rotation = Rotation::radialTransverse;
      } else {
        return message::badRotation(value);
      }
      break;
    case Row::azimuth: {
      const auto equals = value.rfind('=');
      const auto degrees = equals == std::string::npos ? std::nullopt : numberOf(value.substr(equals + 1));
      // Without an equals sign degrees is empty, so the substr below only runs with a real
      // position. "HH1=12.5" is stored as HH1 and 12.5; an empty CODE is refused, but its form is
      // not checked here.
      if (equals == 0 || !degrees || !(std::fabs(*degrees) <= 360)) return message::badAzimuth(value);
      options.processing.azimuths.emplace_back(value.substr(0, equals), *degrees);
      break;
    }
    case Row::normalize:
      options.processing.normalize = true;
      break;
    case Row::spectrum:
      options.processing.spectrum = true;
      break;
    case Row::force:
      options.force = true;
      break;
    // row is a plain index, so the compiler does not point out a missing case: a row without one
    // would be accepted and change nothing.
    default:
      break;
  }
  return std::nullopt;
}

// The checks of the options together, once all are read.
std::optional<std::string> checkTogether(const ImportOptions& options) {
  const AssembleOptions& window = options.assemble;
  if (options.files.empty()) return std::string(message::noInput);
  // An end equal to the start is refused too, since the window would hold no time at all.
  if (window.start && window.end && *window.end <= *window.start) return std::string(message::endBeforeStart);
  if (window.end && window.duration) return std::string(message::endTwice);
  const Processing& p = options.processing;
  if (p.filter.band == Band::none && p.filter.zeroPhase) return message::needsFilter("--zerophase");
  if (p.filter.band == Band::none && p.filter.order != FilterDesign{}.order)
    return message::needsFilter("--corners");
  // The back-azimuth goes with rt alone, so --rotate ne with --baz is refused, whereas --azimuth
  // below is accepted with either rotation.
  if (p.rotation != Rotation::radialTransverse && p.backAzimuth) return std::string(message::bazWithoutRt);
  if (p.rotation == Rotation::none && !p.azimuths.empty()) return std::string(message::azimuthWithoutRotate);
  if (p.spectrum && window.program == Program::duvesk) return std::string(message::spectrumForDuvesk);
  return std::nullopt;
}

}  // namespace

ParsedOptions parseImportOptions(std::span<const std::string> arguments) {
  ParsedOptions parsed;
  // A reference into the result, so what the two callbacks store is already in place when parsed
  // is returned.
  ImportOptions& options = parsed.options;
  const ParsedCommandLine line = parseCommandLine(
      syntax, arguments,
      [&](std::size_t row, std::string_view value) { return takeOption(row, std::string(value), options); },
      [&](std::string_view operand) -> std::optional<std::string> {
        options.files.emplace_back(operand);
        return std::nullopt;
      });
  std::optional<std::string> problem;
  switch (line.request) {
    case CommandRequest::help:
      parsed.request = OptionsRequest::help;
      // Returning here skips the combined checks, so --help works without an input FILE.
      return parsed;
    case CommandRequest::version:
      parsed.request = OptionsRequest::version;
      return parsed;
    case CommandRequest::usageError:
      problem = line.problem;
      break;
    case CommandRequest::run:
      problem = checkTogether(options);
      // duvesk's pair is normalized by one divisor: the particle motion keeps its shape.
      options.processing.normalizeTogether = options.assemble.program == Program::duvesk;
      // Derived from the rotation only now, when --rotate can no longer change it; the assembly
      // options carry just the fact that there is one.
      options.assemble.rotated = options.processing.rotation != Rotation::none;
      break;
  }
  if (problem) {
    parsed.request = OptionsRequest::usageError;
    parsed.usageError = usageErrorText(syntax, *problem);
  }
  return parsed;
}

std::string importHelp() {
  return usageText(syntax) + "\n" + std::string(message::helpIntroduction) + "\n" + optionsHelp(syntax) +
         "\n" + std::string(message::exitStatuses);
}

}  // namespace plot::import
