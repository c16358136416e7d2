// plotrender as a process: its outputs (transcript on standard output, --ops,
// --png) and its exit status 0 / 1 / 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/version.h"
#include "raster/framebuffer.h"
#include "raster/png.h"
#include "tests/programs/kalvane_test_support.h"
#include "tests/support/manual_synopsis.h"
#include "tests/support/read_png.h"

namespace {

using namespace kalvane_test;

// One finished process. A status of -1 means that no exit status could be read, so it never
// matches the 0, 1 or 2 a test expects.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Makes one shell word of any text, so blanks and shell characters reach the program unchanged. A
// quote inside closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
// Empty text gives '', which keeps the empty --scale value of the usage cases as an argument of
// its own.
std::string quoted(const std::string& text) {
  std::string q = "'";
  for (char ch : text) {
    if (ch == '\'') {
      q += "'\\''";
    } else {
      q += ch;
    }
  }
  return q + "'";
}

// Runs plotrender with the arguments; standard output and error into files of
// the scratch folder.
Result plotrender(const std::vector<std::string>& args, const fs::path& scratch) {
  std::string command = quoted(PLOTRENDER_PATH);
  for (const std::string& arg : args) {
    command += ' ';
    command += quoted(arg);
  }
  const fs::path out = scratch / "stdout.txt";
  const fs::path err = scratch / "stderr.txt";
  // The redirections stay outside the quoting, since the shell has to act on them. Each call
  // truncates both files, so repeated calls in one scratch folder do not mix their output, and
  // input from /dev/null makes the closing prompt meet end of file instead of waiting for a key.
  command += " >" + quoted(out.string()) + " 2>" + quoted(err.string()) + " </dev/null";
  const int raw = std::system(command.c_str());
  Result result;
  // WEXITSTATUS has a meaning only after a normal exit. If the shell was killed or could not be
  // started, -1 is stored instead.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = readFile(out);
  result.err = readFile(err);
  return result;
}

// googletest builds a new fixture object for every test, so each one gets its own scratch folder
// and no output file is left over from another test. Outputs go there and not beside the golden
// files.
class Plotrender : public ::testing::Test {
 protected:
  ScratchDir scratch{"kalvane-no-parameter-file"};
  // Only forms the path; the file exists once plotrender or the shell has written it.
  fs::path in(const char* name) const { return scratch.path() / name; }
};

TEST_F(Plotrender, NormalRunWritesTranscriptOpsAndPicture) {
  const fs::path dir = fixture("kalvane-nseis-zero");
  const Result r = plotrender(
      {"kalvane", "--dir", dir.string(), "--ops", in("ops.txt").string(), "--png", in("plot.png").string()},
      scratch.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The start-up date differs from run to run, so it is taken out before the comparison with the
  // golden transcript.
  EXPECT_EQ(withoutDate(r.out), readFile(dir / "expected.transcript"));
  // The golden log begins at the first console operation; whatever the process logs ahead of that
  // has to be cut off first.
  EXPECT_EQ(fromFirstConsoleOperation(readFile(in("ops.txt"))), readFile(dir / "expected.ops"));
  plot::Framebuffer picture;
  ASSERT_TRUE(plot::readPng(in("plot.png"), picture));
  EXPECT_EQ(picture.width(), 1024);
  EXPECT_EQ(picture.height(), 768);
  EXPECT_EQ(picture.at(20, 40), plot::palette[0]) << "the frame's top-left corner";
}

// A fatal stop in the plot stage: status 1, the message last on standard
// output, and the picture as the stop left it (trace 1 drawn).
TEST_F(Plotrender, FatalStopStillWritesThePicture) {
  const fs::path dir = fixture("kalvane-second-trace-format-not-recognized");
  const Result r =
      plotrender({"kalvane", "--dir", dir.string(), "--png", in("stopped.png").string()}, scratch.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(withoutDate(r.out), readFile(dir / "expected.transcript"));
  // The stop message is expected on standard error as well as in the transcript compared above.
  EXPECT_NE(r.err.find("format not recognized"), std::string::npos) << r.err;
  plot::Framebuffer picture;
  ASSERT_TRUE(plot::readPng(in("stopped.png"), picture));
  // The frame is drawn before the traces, so its corner must be in the picture although the run
  // stopped at the second trace.
  EXPECT_EQ(picture.at(20, 40), plot::palette[0]);
}

// One option has two effects that must agree: the area the program is told about in the log, and
// the pixel size of the PNG.
TEST_F(Plotrender, ScreenSizeSetsScreenAreaAndPicture) {
  const Result r = plotrender({"kalvane", "--dir", fixture("kalvane-nseis-zero").string(), "--screen",
                               "800x600", "--ops", in("ops.txt").string(), "--png", in("small.png").string()},
                              scratch.path());
  EXPECT_EQ(r.status, 0) << r.err;
  // The newlines at both ends make this a match of the whole line, so a height of 6000 would not
  // pass for 600.
  EXPECT_NE(readFile(in("ops.txt")).find("\nscreenArea 0 0 800 600\n"), std::string::npos);
  plot::Framebuffer picture;
  ASSERT_TRUE(plot::readPng(in("small.png"), picture));
  EXPECT_EQ(picture.width(), 800);
  EXPECT_EQ(picture.height(), 600);
}

// The kalvane fixture serves here because it has no parameter file: duvesk looks for the same
// quorvel.par and stops with status 1.
TEST_F(Plotrender, RunsDuveskToo) {
  const Result r =
      plotrender({"duvesk", "--dir", fixture("kalvane-no-parameter-file").string()}, scratch.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(" No parameter file quorvel.par was found"), std::string::npos) << r.out;
}

// The cd happens in the child shell, so the test process keeps its own directory, and && prevents
// a run in the wrong place if cd fails. The program path and the output path are resolved after
// the cd and therefore must be absolute. Standard error joins the transcript, so a stray message
// there would break the golden comparison.
TEST_F(Plotrender, WithoutDirRunsInTheCurrentDirectory) {
  const fs::path dir = fixture("kalvane-nseis-zero");
  const std::string command = "cd " + quoted(dir.string()) + " && " + quoted(PLOTRENDER_PATH) + " kalvane >" +
                              quoted(in("out.txt").string()) + " 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  EXPECT_EQ(withoutDate(readFile(in("out.txt"))), readFile(dir / "expected.transcript"));
}

// --help and --version wherever they stand, also on a command line that is
// wrong otherwise: the text on standard output, status 0, and no run at all
// (no transcript, no output file).
TEST_F(Plotrender, HelpAndVersionAnswerWithoutARun) {
  struct Row {
    std::vector<std::string> args;
    bool help;
    const char* why;
  };
  const std::string dir = fixture("kalvane-nseis-zero").string();
  // All rows share these two paths, and nothing creates them beforehand. A row that did start a
  // run and write an output would be caught by the exists checks.
  const std::string png = in("plot.png").string();
  const std::string ops = in("ops.txt").string();
  const Row rows[] = {
      {{"--help"}, true, "alone"},
      {{"-h"}, true, "the short form"},
      {{"kalvane", "--dir", dir, "-h"}, true, "the short form after a command line"},
      {{"--version"}, false, "alone"},
      {{"kalvane", "--dir", dir, "--png", png, "--ops", ops, "--help"}, true, "after a whole command line"},
      {{"duvesk", "--version", "--png", png}, false, "before an output"},
      {{"kalvanes", "--screen", "0x0", "--help"}, true, "on a command line with usage errors"},
      {{"--version", "--help"}, false, "the first of the two wins"},
  };
  for (const Row& row : rows) {
    const Result r = plotrender(row.args, scratch.path());
    EXPECT_EQ(r.status, 0) << row.why;
    EXPECT_EQ(r.err, "") << row.why;
    if (row.help) {
      // rfind with position 0 tests for a prefix, so the usage text must come first on standard
      // output.
      EXPECT_EQ(r.out.rfind("usage: plotrender kalvane|duvesk [--dir DIR]", 0), 0u) << row.why << '\n'
                                                                                    << r.out;
      EXPECT_NE(r.out.find("\n  --version "), std::string::npos) << row.why;
    } else {
      EXPECT_EQ(r.out, "plotrender " PLOT_VERSION "\n") << row.why;
    }
    EXPECT_FALSE(fs::exists(png)) << row.why;
    EXPECT_FALSE(fs::exists(ops)) << row.why;
  }
}

// The options as GNU tools take them: a unique abbreviation, the value after
// '=', the program after the options.
TEST_F(Plotrender, TakesAbbreviationsAndValuesAfterEquals) {
  const fs::path dir = fixture("kalvane-nseis-zero");
  const Result r =
      plotrender({"--di=" + dir.string(), "--op", in("ops.txt").string(), "kalvane"}, scratch.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(withoutDate(r.out), readFile(dir / "expected.transcript"));
  EXPECT_EQ(fromFirstConsoleOperation(readFile(in("ops.txt"))), readFile(dir / "expected.ops"));
}

// The wording of the command line's errors, each followed by the Try line.
TEST_F(Plotrender, UsageErrorsSayWhatIsWrong) {
  struct Row {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string dir = fixture("kalvane-nseis-zero").string();
  const Row rows[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"kalvane", "--dri", dir}, "unknown option '--dri'"},
      {{"kalvane", "--s", "2"}, "ambiguous option '--s' (--screen, --scale, --svg)"},
      {{"kalvane", "--dir"}, "--dir needs a value"},
      {{"kalvane", "--figure=yes"}, "--figure takes no value, not 'yes'"},
      {{"kalvane", "duvesk"}, "extra argument 'duvesk' (one program only)"},
      {{"kalvanes"}, "unknown program 'kalvanes' (kalvane or duvesk)"},
      {{"--dir", dir}, "no program given (kalvane or duvesk)"},
      {{"kalvane", "--dir", dir + "/missing"}, "no directory '" + dir + "/missing'"},
  };
  for (const Row& row : rows) {
    const Result r = plotrender(row.args, scratch.path());
    EXPECT_EQ(r.status, 2) << row.message;
    EXPECT_EQ(r.err, "plotrender: " + row.message + "\nTry 'plotrender --help'.\n");
  }
}

// Blanks and line ends as one blank, none at either end.
std::string oneLine(const std::string& text) {
  std::string line;
  for (const char ch : text) {
    const bool blank = ch == ' ' || ch == '\n';
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : ch;
  }
  if (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string lowerCase(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// The usage that README.md and man/plotrender.1 show is the one --help makes
// from the option table: a new option, or one moved, fails here until both say
// it too.
TEST_F(Plotrender, ReadmeAndManualShowTheUsageOfHelp) {
  const Result help = plotrender({"--help"}, scratch.path());
  ASSERT_EQ(help.status, 0);
  const std::string usage = oneLine(help.out.substr(0, help.out.find("\n\n")));
  ASSERT_EQ(usage.rfind("usage: plotrender ", 0), 0u) << usage;
  const std::string synopsis = usage.substr(std::string_view("usage: ").size());

  // README: the indented block under "## plotrender", the usage and then the
  // line of -h, --help and --version.
  const std::string readme = readFile(SOURCE_DIR "/README.md");
  const std::size_t section = readme.find("\n## plotrender\n\n");
  ASSERT_NE(section, std::string::npos);
  const std::size_t block = section + std::string_view("\n## plotrender\n\n").size();
  const std::string readmeUsage = oneLine(readme.substr(block, readme.find("\n\n", block) - block));
  EXPECT_EQ(readmeUsage, synopsis + " plotrender -h | --help | --version");

  // The manual: its SYNOPSIS up to the first .br, each macro line's words joined
  // as roff sets them (fonts alternate, no blank between), the lines by a blank.
  const std::string manual = readFile(SOURCE_DIR "/man/plotrender.1");
  const std::string manualUsage = plot::test::manualSynopsis(manual);
  ASSERT_FALSE(manualUsage.empty()) << "no SYNOPSIS";
  EXPECT_EQ(lowerCase(manualUsage), lowerCase(synopsis)) << "the manual's words in any case";
}

// Help that cannot be written is no success.
TEST_F(Plotrender, HelpIntoAFullStandardOutputFails) {
  // Writes to this device fail as on a full disk. The help text is short enough to wait in a
  // stream buffer, so the failure may show only when the buffer is flushed, and the program has to
  // check for it then.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string command =
      quoted(PLOTRENDER_PATH) + " --help >/dev/full 2>" + quoted(in("err.txt").string());
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  EXPECT_NE(readFile(in("err.txt")).find("standard output"), std::string::npos);
}

// The refusal of two outputs on standard output says the rule whole.
TEST_F(Plotrender, TwoStandardOutputsRefusedWithTheRule) {
  const Result r =
      plotrender({"kalvane", "--dir", fixture("kalvane-nseis-zero").string(), "--png", "-", "--svg", "-"},
                 scratch.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "plotrender: --png and --svg both name standard output ('-'); one output at most may be '-'\n"
            "Try 'plotrender --help'.\n");
}

// Rows that leave out the last member are usage errors and expect two lines on standard error.
// Paths that cannot be opened or written set it to false and expect the message alone.
struct UsageCase {
  std::vector<std::string> args;
  const char* why;
  bool usage = true;  // a usage error: the pointer to --help follows the message
};

class PlotrenderUsage : public ::testing::TestWithParam<UsageCase> {};

// Every usage error and unwritable output: status 2, one line on standard error
// (for a usage error followed by the pointer to --help, as GNU tools write it),
// and no run at all (nothing on standard output).
TEST_P(PlotrenderUsage, ExitTwoWithAMessage) {
  const ScratchDir scratch("kalvane-no-parameter-file");
  const UsageCase& c = GetParam();
  const Result r = plotrender(c.args, scratch.path());
  EXPECT_EQ(r.status, 2) << c.why;
  // A started run would print its transcript here, so empty output shows that the refusal came
  // first.
  EXPECT_EQ(r.out, "") << c.why;
  const std::vector<std::string> lines = linesOf(r.err);
  // This must be an ASSERT: the checks below index lines[0] and lines[1], which would be out of
  // range with fewer lines.
  ASSERT_EQ(lines.size(), c.usage ? 2u : 1u) << c.why << '\n' << r.err;
  EXPECT_EQ(lines[0].rfind("plotrender: ", 0), 0u) << c.why << '\n' << r.err;
  // The prefix takes 12 characters, so at least 9 more must follow: a bare program name is not
  // enough as a message.
  EXPECT_GT(lines[0].size(), 20u) << c.why;
  if (c.usage) {
    EXPECT_EQ(lines[1], "Try 'plotrender --help'.") << c.why;
  }
}

// A fixture that runs to status 0 when nothing else is wrong, so a status of 2 comes from the
// fault each row adds.
const std::string dir = TEST_DATA_DIR "/kalvane-nseis-zero";

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotrenderUsage,
    ::testing::Values(
        UsageCase{{}, "no program"}, UsageCase{{"kalvanes"}, "unknown program"},
        UsageCase{{"--dir", dir}, "an option where the program belongs"},
        UsageCase{{"kalvane", "--dri", dir}, "unknown option"},
        UsageCase{{"kalvane", "--dir"}, "option without its value"},
        UsageCase{{"kalvane", "--dir", dir + "/missing"}, "no such directory"},
        UsageCase{{"kalvane", "--dir", dir + "/quorvel.par"}, "a file, not a directory"},
        UsageCase{{"kalvane", "--dir", dir, "--screen", "0x768"}, "zero width"},
        UsageCase{{"kalvane", "--dir", dir, "--screen", "-1024x768"}, "negative width"},
        UsageCase{{"kalvane", "--dir", dir, "--screen", "1024x-768"}, "negative height"},
        UsageCase{{"kalvane", "--dir", dir, "--screen", "+1024x768"}, "a sign"},
        UsageCase{{"kalvane", "--dir", dir, "--screen", "1024"}, "no height"},
        UsageCase{{"kalvane", "--dir", dir, "--screen", "1024x"}, "empty height"},
        UsageCase{{"kalvane", "--dir", dir, "--screen", "1024x768x2"}, "three sides"},
        UsageCase{{"kalvane", "--dir", dir, "--screen", "1024 x768"}, "a blank"},
        UsageCase{{"kalvane", "--dir", dir, "--screen", "16385x768"}, "absurdly wide"},
        UsageCase{{"kalvane", "--dir", dir, "--screen", "1024x99999999999"}, "beyond int32"},
        UsageCase{{"kalvane", "--dir", dir, "--ops", "/nonexistent-dir/ops.txt"}, "unwritable --ops", false},
        UsageCase{{"kalvane", "--dir", dir, "--ops", dir}, "--ops is a directory", false},
        UsageCase{{"kalvane", "--dir", dir, "--png", "/nonexistent-dir/p.png"}, "unwritable --png", false},
        UsageCase{{"kalvane", "--dir", dir, "--svg", "/nonexistent-dir/p.svg"}, "unwritable --svg", false},
        UsageCase{{"kalvane", "--dir", dir, "--pdf", dir}, "--pdf is a directory", false},
        UsageCase{{"kalvane", "--dir", dir, "--scale", "0"}, "scale 0"},
        UsageCase{{"kalvane", "--dir", dir, "--scale", "5"}, "scale beyond 4"},
        UsageCase{{"kalvane", "--dir", dir, "--scale", "2x"}, "scale with a letter"},
        UsageCase{{"kalvane", "--dir", dir, "--scale", "+2"}, "scale with a sign"},
        UsageCase{{"kalvane", "--dir", dir, "--scale", ""}, "empty scale"},
        UsageCase{{"kalvane", "--dir", dir, "--figure", "--png", "-", "--svg", "-"},
                  "two outputs to standard output"},
        UsageCase{{"kalvane", "--dir", dir, "-figure"}, "one dash too few"},
        UsageCase{{"kalvane", "--dir", dir, "--screen", "16384x16384", "--png", "/dev/null", "--scale", "2"},
                  "a picture too large at its scale, refused before the run"}));

}  // namespace
