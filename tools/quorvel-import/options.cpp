// The option table and what each row sets.
#include "tools/quorvel-import/options.h"

#include <array>
#include <charconv>
#include <system_error>

#include "base/command_line.h"
#include "tools/quorvel-import/messages.h"

namespace plot::import {

namespace {

enum Row : std::size_t { dir, program, select, start, end, duration, fillGaps, force };

constexpr std::array<CommandOption, 8> rows{{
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
    {"--force", "", "replace the import that DIR already holds (its old trace files go)"},
}};

constexpr CommandLineSyntax syntax{"quorvel-import", "", "FILE...", rows};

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
      window.patterns.push_back(*pattern);
      break;
    }
    case Row::start:
    case Row::end: {
      const UtcReading time = readUtc(value);
      if (!time.notADate.empty()) return message::notADate(rows[row].name, value, time.notADate);
      if (!time.time) return message::badTime(rows[row].name, value);
      (row == Row::start ? window.start : window.end) = time.time;
      break;
    }
    case Row::duration: {
      double seconds = 0;
      const auto [last, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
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
    case Row::force:
      options.force = true;
      break;
    default:
      break;
  }
  return std::nullopt;
}

// The checks of the options together, once all are read.
std::optional<std::string> checkTogether(const ImportOptions& options) {
  const AssembleOptions& window = options.assemble;
  if (options.files.empty()) return std::string(message::noInput);
  if (window.start && window.end && *window.end <= *window.start) return std::string(message::endBeforeStart);
  if (window.end && window.duration) return std::string(message::endTwice);
  return std::nullopt;
}

}  // namespace

ParsedOptions parseImportOptions(std::span<const std::string> arguments) {
  ParsedOptions parsed;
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
      return parsed;
    case CommandRequest::version:
      parsed.request = OptionsRequest::version;
      return parsed;
    case CommandRequest::usageError:
      problem = line.problem;
      break;
    case CommandRequest::run:
      problem = checkTogether(options);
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
