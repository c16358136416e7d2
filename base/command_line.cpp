// The table of rows to getopt_long's struct option array and back to messages.
#include "base/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <vector>

#include "base/text.h"

namespace plot {

namespace {

constexpr std::string_view helpShort = "-h";
constexpr std::string_view helpLong = "--help";
constexpr std::string_view versionLong = "--version";

// getopt_long's value for row i of the table is firstRowCode + i, above every
// character; --version and --help come after the rows (versionCode, helpCode).
constexpr int firstRowCode = 256;

// Codes follow the table's size: with three rows the rows take 256 to 258, --version 259 and
// --help 260, so no two options share a code.
int versionCode(const CommandLineSyntax& syntax) {
  return firstRowCode + static_cast<int>(syntax.options.size());
}
int helpCode(const CommandLineSyntax& syntax) { return versionCode(syntax) + 1; }

// getopt_long matches names without their leading dashes: "--dir" becomes "dir", and a name of
// dashes alone becomes empty.
std::string_view withoutDashes(std::string_view name) {
  const std::size_t first = name.find_first_not_of('-');
  return first == std::string_view::npos ? std::string_view() : name.substr(first);
}

// The first exact -h, --help or --version before "--".
std::optional<CommandRequest> infoRequest(std::span<const std::string> arguments) {
  // Words are compared whole, without regard to what precedes them, so --help standing where an
  // option's value would be counts as a request too.
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument == helpShort || argument == helpLong) return CommandRequest::help;
    if (argument == versionLong) return CommandRequest::version;
  }
  return std::nullopt;
}

ParsedCommandLine usageError(std::string problem) { return {CommandRequest::usageError, std::move(problem)}; }

// The message for an argument getopt_long refused without naming an option: a
// name no option begins with, or one that several begin with.
std::string unknownOrAmbiguous(const CommandLineSyntax& syntax, std::string_view argument) {
  // Cutting at '=' lets "--sc=2" be matched and reported as "--sc".
  const std::string_view name = argument.substr(0, argument.find('='));
  // A bare "--" is left out because every long name begins with it.
  if (name.size() > 2 && name.starts_with("--")) {
    std::vector<std::string_view> candidates;
    for (const CommandOption& option : syntax.options) {
      if (option.name.starts_with(name)) candidates.push_back(option.name);
    }
    for (const std::string_view info : {helpLong, versionLong}) {
      if (info.starts_with(name)) candidates.push_back(info);
    }
    // A single candidate is no ambiguity, so it falls through to the unknown message with an empty
    // list.
    if (candidates.size() > 1) {
      std::string text = "ambiguous option '" + std::string(name) + "' (";
      for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (i > 0) text += ", ";
        text += candidates[i];
      }
      return text + ")";
    }
  }
  return "unknown option '" + std::string(name) + "'";
}

// The inverse of the codes given in parseCommandLine. The code must be one of those, at least
// firstRowCode, or the subtraction indexes outside the table.
std::string_view optionName(const CommandLineSyntax& syntax, int code) {
  if (code == versionCode(syntax)) return versionLong;
  if (code == helpCode(syntax)) return helpLong;
  return syntax.options[static_cast<std::size_t>(code - firstRowCode)].name;
}

}  // namespace

ParsedCommandLine parseCommandLine(const CommandLineSyntax& syntax, std::span<const std::string> arguments,
                                   const OptionHandler& onOption, const OperandHandler& onOperand) {
  if (const auto info = infoRequest(arguments)) return {*info, {}};

  // The names and the argument vector live until the parse ends.
  std::vector<std::string> names;
  // longOptions keeps pointers into these strings. Without room for every row plus help and
  // version, a reallocation would move the strings and leave earlier pointers dangling.
  names.reserve(syntax.options.size() + 2);
  std::vector<option> longOptions;
  for (std::size_t i = 0; i < syntax.options.size(); ++i) {
    const CommandOption& row = syntax.options[i];
    names.emplace_back(withoutDashes(row.name));
    // With a null flag pointer getopt_long returns the last field, the row's code, instead of
    // storing it.
    longOptions.push_back({names.back().c_str(), row.value.empty() ? no_argument : required_argument, nullptr,
                           firstRowCode + static_cast<int>(i)});
  }
  names.emplace_back(withoutDashes(helpLong));
  longOptions.push_back({names.back().c_str(), no_argument, nullptr, helpCode(syntax)});
  names.emplace_back(withoutDashes(versionLong));
  longOptions.push_back({names.back().c_str(), no_argument, nullptr, versionCode(syntax)});
  // getopt_long finds the end of the table by this all-zero entry.
  longOptions.push_back({nullptr, 0, nullptr, 0});

  std::string programName(syntax.program);
  // getopt_long takes pointers to mutable characters, so it gets copies, and the caller's
  // arguments stay untouched.
  std::vector<std::string> copies(arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.push_back(programName.data());
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  // The closing null pointer is not counted.
  const int argc = static_cast<int>(argv.size() - 1);

  // '-': operands come back in their place (code 1), whatever POSIXLY_CORRECT
  // says; ':': a missing value comes back as ':'. No message of getopt's own.
  constexpr const char* shortOptions = "-:h";
  opterr = 0;
  optind = 0;  // a fresh parse
  for (;;) {
    // The argument getopt_long works on: optind stays on it while it is read.
    const int at = std::max(optind, 1);
    // Noted before the call, since optind may already point past the argument when an error about
    // it is reported.
    const std::string_view argument = at < argc ? std::string_view(argv[at]) : std::string_view();
    const int code = getopt_long(argc, argv.data(), shortOptions, longOptions.data(), nullptr);
    if (code == -1) break;
    std::optional<std::string> problem;
    if (code == 1) {
      problem = onOperand(optarg);
    } else if (code == 'h' || code == helpCode(syntax)) {
      return {CommandRequest::help, {}};
    } else if (code == ':') {
      return usageError(std::string(optionName(syntax, optopt)) + " needs a value");
    } else if (code == '?') {
      // A row's code in optopt means a known option was given a value it does not take:
      // "--figure=yes" yields 'yes', "--figure=" yields an empty value.
      if (optopt >= firstRowCode) {
        const std::size_t equals = argument.find('=');
        const std::string_view value = equals == std::string_view::npos ? "" : argument.substr(equals + 1);
        return usageError(std::string(optionName(syntax, optopt)) + " takes no value, not '" +
                          std::string(value) + "'");
      }
      // A nonzero optopt below the row codes is an unknown short option's character; zero means a
      // long name was refused.
      if (optopt != 0) return usageError("unknown option '" + std::string(argument) + "'");
      return usageError(unknownOrAmbiguous(syntax, argument));
    } else if (code == versionCode(syntax)) {
      return {CommandRequest::version, {}};
    } else {
      // optarg is null for an option without a value, and a string_view must not be built from
      // null.
      problem = onOption(static_cast<std::size_t>(code - firstRowCode), optarg != nullptr ? optarg : "");
    }
    if (problem) return usageError(std::move(*problem));
  }
  // Operands before "--" came back inside the loop as code 1, so what remains here is what follows
  // "--".
  for (int i = optind; i < argc; ++i) {
    if (auto problem = onOperand(argv[i])) return usageError(std::move(*problem));
  }
  return {};
}

namespace {

// An option as the usage and the help show it: "--dir DIR", "--figure".
std::string optionWords(const CommandOption& option) {
  std::string words(option.name);
  if (!option.value.empty()) words.append(" ").append(option.value);
  return words;
}

}  // namespace

std::string usageText(const CommandLineSyntax& syntax) {
  std::string text = "usage: ";
  text.append(syntax.program);
  if (!syntax.leadingOperands.empty()) text.append(" ").append(syntax.leadingOperands);
  // As wide as the text before the first option; the blank append puts before each item then lines
  // the items up.
  const std::string indent(text.size(), ' ');
  constexpr std::size_t widest = 90;
  std::size_t lineStart = 0;
  const auto append = [&](const std::string& item) {
    // The 1 is the blank before the item. At 80 columns, "[--dir DIR]" would make 92 and wraps,
    // while an item of nine characters makes exactly 90 and stays. An item is never split, even
    // when longer than a line.
    if (text.size() - lineStart + item.size() + 1 > widest) {
      text += '\n';
      lineStart = text.size();
      text += indent;
    }
    text.append(" ").append(item);
  };
  for (const CommandOption& option : syntax.options) {
    std::string item = "[";
    item.append(optionWords(option)).append(option.repeatable ? "]..." : "]");
    append(item);
  }
  if (!syntax.trailingOperands.empty()) append(std::string(syntax.trailingOperands));
  text += '\n';
  return text;
}

std::string optionsHelp(const CommandLineSyntax& syntax) {
  struct Entry {
    std::string head;
    std::string_view help;
  };
  std::vector<Entry> entries;
  for (const CommandOption& option : syntax.options) entries.push_back({optionWords(option), option.help});
  entries.push_back({std::string(helpShort) + ", " + std::string(helpLong), "this help"});
  entries.push_back({std::string(versionLong), "the version"});
  std::size_t longest = 0;
  for (const Entry& entry : entries) longest = std::max(longest, entry.head.size());
  // Two blanks before the head and two after the longest. "-h, --help" has ten characters, so the
  // column is at least 14.
  const std::size_t column = 2 + longest + 2;

  std::string text;
  for (const Entry& entry : entries) {
    std::string line = "  " + entry.head;
    line.resize(column, ' ');
    std::size_t from = 0;
    // The body runs at least once, so an entry with empty help still shows its head.
    for (;;) {
      const std::size_t end = entry.help.find('\n', from);
      text += line;
      text += entry.help.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
      text += '\n';
      if (end == std::string_view::npos) break;
      from = end + 1;
      // Only the first line carries the head; further lines start with blanks up to the help
      // column.
      line.assign(column, ' ');
    }
  }
  return text;
}

std::string usageErrorText(const CommandLineSyntax& syntax, std::string_view problem) {
  std::string text(syntax.program);
  // The problem can quote an argument exactly as typed, and parseCommandLine returns it unescaped,
  // so the escaping happens here.
  text.append(": ").append(escapedText(problem)).append("\nTry '");
  text.append(syntax.program).append(" --help'.\n");
  return text;
}

}  // namespace plot
