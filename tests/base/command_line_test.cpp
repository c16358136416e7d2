// The shared command-line parser: GNU option habits, one wording for every usage
// error, and the usage and help texts made from the rows.
#include "base/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using plot::CommandRequest;

// Runs the option table of a made-up tool through the shared parser and compares what comes out
// with rows of expected results. The helper parse supplies the two handlers, which write down each
// option and operand they accept, so that one string shows both the values and the order of the
// calls. The later tests pass the same table, or a longer one, to the functions that make the
// usage, help and error texts. The order of the rows matters: handlers get an option as its index
// in the table, and the expected texts list the options in this order.
constexpr std::array options = {
    plot::CommandOption{"--dir", "DIR", "the working directory\n(default: the current one)"},
    plot::CommandOption{"--screen", "WxH", "the screen size"},
    plot::CommandOption{"--scale", "K", "the scale"},
    plot::CommandOption{"--figure", "", "a figure"},
    plot::CommandOption{"--select", "CODE", "the channels", true},
};
constexpr plot::CommandLineSyntax syntax{"tool", "a|b", "FILE...", options};

// What one parse gave: the parser's own answer, and the trace left by the handlers. A refused
// value or operand is not in calls, because the handler returns before it appends.
struct Outcome {
  CommandRequest request;
  std::string problem;
  std::string calls;  // "--dir=x y " for the option --dir x, then the operand y
};

// Parses; an operand "bad" and a --scale of "0" are refused by the handlers.
Outcome parse(const std::vector<std::string>& arguments) {
  Outcome outcome{};
  const plot::ParsedCommandLine parsed = plot::parseCommandLine(
      syntax, arguments,
      [&](std::size_t option, std::string_view value) -> std::optional<std::string> {
        // A returned text refuses the value and becomes the problem of the whole parse; nullopt
        // accepts it.
        if (options[option].name == "--scale" && value == "0") return "bad scale '0'";
        // The name comes from the table, not from the argument, so "--di d" is recorded as
        // "--dir=d ". An option without a value leaves the same trace as one with an empty value:
        // "--figure= ".
        outcome.calls.append(options[option].name).append("=").append(value).append(" ");
        return std::nullopt;
      },
      [&](std::string_view operand) -> std::optional<std::string> {
        if (operand == "bad") return "unknown program 'bad'";
        outcome.calls.append(operand).append(" ");
        return std::nullopt;
      });
  outcome.request = parsed.request;
  outcome.problem = parsed.problem;
  return outcome;
}

TEST(CommandLine, ReadsOptionsAndOperandsAsGnuToolsDo) {
  struct Row {
    std::vector<std::string> arguments;
    std::string calls;
    const char* why;
  };
  // Each call ends with a blank, which makes empty operands visible: "-", "" and "f" give "-  f ",
  // with two blanks in the middle.
  const Row rows[] = {
      {{"a", "--dir", "d", "--figure"}, "a --dir=d --figure= ", "a value as the next argument"},
      {{"--dir=d", "a"}, "--dir=d a ", "a value after '=', operands in their place"},
      {{"--dir=", "a"}, "--dir= a ", "an empty value after '='"},
      {{"--di", "d", "--fig", "--scr=1x1"}, "--dir=d --figure= --screen=1x1 ", "unique abbreviations"},
      {{"--dir", "--figure"}, "--dir=--figure ", "a value that looks like an option"},
      {{"--select", "x", "--select", "y"}, "--select=x --select=y ", "an option given again"},
      {{"a", "--", "--figure", "-h"}, "a --figure -h ", "-- ends the options"},
      {{"-", "", "f"}, "-  f ", "'-' and an empty argument are operands"},
  };
  for (const Row& row : rows) {
    const Outcome outcome = parse(row.arguments);
    EXPECT_EQ(outcome.request, CommandRequest::run) << row.why << ": " << outcome.problem;
    EXPECT_EQ(outcome.calls, row.calls) << row.why;
  }
}

// Errors are reported in the order of the arguments, whether the parser or a handler finds them;
// the two rows that mix --bogus with --scale 0 hold that in both orders. The calls are not
// compared, since handlers may have accepted arguments ahead of the error.
TEST(CommandLine, OneWordingForEveryUsageError) {
  struct Row {
    std::vector<std::string> arguments;
    std::string problem;
    const char* why;
  };
  const Row rows[] = {
      {{"--bogus"}, "unknown option '--bogus'", "an unknown name"},
      {{"--bogus=1"}, "unknown option '--bogus'", "an unknown name with a value"},
      {{"--sc", "1"}, "ambiguous option '--sc' (--screen, --scale)", "an abbreviation of two"},
      {{"--s=1"}, "ambiguous option '--s' (--screen, --scale, --select)", "an abbreviation of three"},
      {{"--dir"}, "--dir needs a value", "no value at the end"},
      {{"--di"}, "--dir needs a value", "an abbreviation without its value names the option"},
      {{"--figure=yes"}, "--figure takes no value, not 'yes'", "a value for an option without one"},
      {{"--fig="}, "--figure takes no value, not ''", "an empty value for an option without one"},
      {{"--help=x"}, "--help takes no value, not 'x'", "a value for --help"},
      {{"--version=x"}, "--version takes no value, not 'x'", "a value for --version"},
      {{"-x"}, "unknown option '-x'", "an unknown short option"},
      {{"-figure"}, "unknown option '-figure'", "one dash too few"},
      {{"--scale", "0", "--bogus"}, "bad scale '0'", "the first error wins: a handler's"},
      {{"--bogus", "--scale", "0"}, "unknown option '--bogus'", "the first error wins: the parser's"},
      {{"bad", "--figure"}, "unknown program 'bad'", "an operand refused"},
      {{"--", "bad"}, "unknown program 'bad'", "an operand after -- refused"},
  };
  for (const Row& row : rows) {
    const Outcome outcome = parse(row.arguments);
    EXPECT_EQ(outcome.request, CommandRequest::usageError) << row.why;
    EXPECT_EQ(outcome.problem, row.problem) << row.why;
  }
}

// Parses one after another start afresh (getopt_long's state is global).
TEST(CommandLine, EachParseStartsAfresh) {
  // Failed and good parses alternate, so that anything left over from an error would show in the
  // next result.
  EXPECT_EQ(parse({"--figure=x"}).request, CommandRequest::usageError);
  EXPECT_EQ(parse({"--dir", "d", "a"}).calls, "--dir=d a ");
  EXPECT_EQ(parse({"--bogus"}).problem, "unknown option '--bogus'");
  EXPECT_EQ(parse({"a"}).calls, "a ");
}

// --help and --version win over errors that stand before them, and even over the place of a value:
// "--dir --version" asks for the version, while "--dir --figure" elsewhere takes "--figure" as the
// directory.
TEST(CommandLine, HelpAndVersionAnswerBeforeAnythingElse) {
  struct Row {
    std::vector<std::string> arguments;
    CommandRequest request;
    const char* why;
  };
  const Row rows[] = {
      {{"--help"}, CommandRequest::help, "alone"},
      {{"bad", "--bogus", "-h"}, CommandRequest::help, "-h after usage errors"},
      {{"--version", "--help"}, CommandRequest::version, "the first of the two"},
      {{"--dir", "--version"}, CommandRequest::version, "even where a value stands"},
      {{"--hel"}, CommandRequest::help, "an abbreviation"},
      {{"--vers"}, CommandRequest::version, "an abbreviation"},
      {{"--", "--help"}, CommandRequest::run, "after -- an operand"},
  };
  for (const Row& row : rows) {
    const Outcome outcome = parse(row.arguments);
    EXPECT_EQ(outcome.request, row.request) << row.why;
    // The row with "--" runs normally and records "--help " as an operand, so it is left out of
    // this check.
    if (row.request != CommandRequest::run) {
      EXPECT_EQ(outcome.calls, "") << row.why << ": no handler called";
    }
  }
}

TEST(CommandLine, UsageAndHelpComeFromTheRows) {
  // The first line has 84 characters, and " FILE..." would make it 92, so the operands wrap. They
  // are indented by 16, the length of "usage: tool a|b ". The true in the row of --select gives
  // the "..." behind its bracket.
  EXPECT_EQ(plot::usageText(syntax),
            "usage: tool a|b [--dir DIR] [--screen WxH] [--scale K] [--figure] [--select CODE]...\n"
            "                FILE...\n");
  // The longest entry, "--select CODE", sets the column of the descriptions, and a line break
  // inside a description continues in that column. The rows for --help and --version are not in
  // the table; optionsHelp adds them.
  EXPECT_EQ(plot::optionsHelp(syntax),
            "  --dir DIR      the working directory\n"
            "                 (default: the current one)\n"
            "  --screen WxH   the screen size\n"
            "  --scale K      the scale\n"
            "  --figure       a figure\n"
            "  --select CODE  the channels\n"
            "  -h, --help     this help\n"
            "  --version      the version\n");
}

// A long usage wraps before 90 columns, its continued lines under the first option.
TEST(CommandLine, UsageWrapsUnderTheFirstOption) {
  constexpr std::array many = {
      plot::CommandOption{"--first-long-option", "VALUE", ""},
      plot::CommandOption{"--second-long-option", "VALUE", ""},
      plot::CommandOption{"--third-long-option", "VALUE", ""},
  };
  // The first two options end at column 71, and the third would reach 99. The empty program and
  // operand texts must leave no stray blanks or lines.
  const std::string usage = plot::usageText({"program", "", "", many});
  EXPECT_EQ(usage,
            "usage: program [--first-long-option VALUE] [--second-long-option VALUE]\n"
            "               [--third-long-option VALUE]\n");
}

TEST(CommandLine, UsageErrorNamesTheToolAndPointsToItsHelp) {
  // The control byte in the argument must come out as the four visible characters \x1b, so that
  // the message cannot act on the terminal that shows it.
  EXPECT_EQ(plot::usageErrorText(syntax, "unknown option '--a\x1b[2J'"),
            "tool: unknown option '--a\\x1b[2J'\nTry 'tool --help'.\n");
}

}  // namespace
