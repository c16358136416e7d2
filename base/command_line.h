// The command line of a tool, as GNU tools read it: long options from a table of
// rows, parsed with the C library's getopt_long, and the usage and help texts
// made from the same rows.
//
// What the parser takes:
//   --name value and --name=value; a unique abbreviation of a name (--fig for
//   --figure); -- ends the options (every argument after it is an operand); an
//   argument that is no option (also '-' and '') is an operand, handed on in
//   the order it stands. -h, --help and --version (exact, anywhere before --)
//   are answered before anything else is looked at.
//
// The wording of a usage error is the same in every tool:
//   unknown option '--bogus'
//   ambiguous option '--sc' (--screen, --scale)
//   --dir needs a value
//   --figure takes no value, not 'yes'
// and usageErrorText adds the tool's name before it and its Try line after it.
//
// One parse at a time (getopt_long keeps its state in the C library's globals).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plot {

// One option: its long name with its dashes, the word for its value in the usage
// and the help (empty for an option without one), its help (lines separated by
// '\n'), and whether the usage shows it as one that may be given again.
// {"--dir", "DIR", "the working directory"}; {"--figure", "", "every picture as a figure"}.
struct CommandOption {
  std::string_view name;
  std::string_view value;
  std::string_view help;
  bool repeatable = false;
};

// A tool's command line: its name, the operands as the usage shows them before
// and after the options, and its options (-h, --help and --version are added by
// the parser and the help: they are no rows here).
struct CommandLineSyntax {
  std::string_view program;           // "plotrender"
  std::string_view leadingOperands;   // "kalvane|duvesk", or empty
  std::string_view trailingOperands;  // "FILE...", or empty
  std::span<const CommandOption> options;
};

// What the command line asks for.
enum class CommandRequest { run, help, version, usageError };

struct ParsedCommandLine {
  CommandRequest request = CommandRequest::run;
  std::string problem;  // for a usage error: the message, without the tool's name
};

// Called for each option in the order given, with its row's index in
// syntax.options and its value ("" for an option without one); a message for a
// bad value ends the parse as a usage error.
using OptionHandler = std::function<std::optional<std::string>(std::size_t option, std::string_view value)>;
// Called for each operand in the order given; a message ends the parse as a usage error.
using OperandHandler = std::function<std::optional<std::string>(std::string_view operand)>;

// Parses the arguments after the program's name. The first usage error found,
// from the parser or a handler, ends the parse; a help or version request
// comes back without any handler having been called.
ParsedCommandLine parseCommandLine(const CommandLineSyntax& syntax, std::span<const std::string> arguments,
                                   const OptionHandler& onOption, const OperandHandler& onOperand);

// "usage: plotrender kalvane|duvesk [--dir DIR] [--figure] ...\n", wrapped before
// 90 columns, continued lines under the first option.
std::string usageText(const CommandLineSyntax& syntax);

// One entry per option, then "-h, --help" and "--version": "  --dir DIR  the
// working ...\n", the help of every entry in one column two blanks right of the
// longest option, its further lines under its first.
std::string optionsHelp(const CommandLineSyntax& syntax);

// "plotrender: unknown option '--bogus'\nTry 'plotrender --help'.\n", the problem
// escaped (base/text.h: line ends and terminal escapes shown as text).
std::string usageErrorText(const CommandLineSyntax& syntax, std::string_view problem);

}  // namespace plot
