// The import's outputs: no input overwritten, the previous import replaced
// whole by --force, one import at a time, left-over temporary files removed,
// file names and written lines safe whatever the inputs' names and codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/version.h"
#include "tests/tools/quorvel-import/import_support.h"
#include "tools/quorvel-import/directory.h"
#include "tools/quorvel-import/import.h"

namespace {

using namespace import_test;
using plot::import::refused;
using plot::import::usageError;
using plot::import::written;

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(dir)) names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Every regular file's bytes, by name.

TEST(ImportOutput, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
  Scratch scratch;
  const fs::path dir = scratch / "same";
  fs::create_directory(dir);
  // The copy bears the very name the import gives to the trace inside it, so input and output are
  // one path.
  fs::copy_file(fixture("test.mseed"), dir / "IU.COLA.00.LHZ.asc");
  fs::copy_file(fixture("test.mseed"), scratch / "elsewhere.mseed");
  // Two links with different names lead to one file. The paths of input and output then differ as
  // text, and only asking which file they reach shows the clash.
  fs::create_symlink(scratch / "elsewhere.mseed", scratch / "link.mseed");
  fs::create_directory(scratch / "linked");
  fs::create_symlink(scratch / "elsewhere.mseed", scratch / "linked" / "IU.COLA.00.LHZ.asc");
  fs::create_directory(scratch / "par");
  fs::create_symlink(scratch / "elsewhere.mseed", scratch / "par" / "quorvel.par");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
  };
  const std::string input = (dir / "IU.COLA.00.LHZ.asc").string();
  // The messages are compared in full and name both paths as they were given or formed, not the
  // file a link leads to. The last case shows that --force, which may replace an earlier
  // quorvel.par, does not extend to one that is an input.
  const std::vector<Case> cases = {
      {"the input in DIR under the trace's name",
       {"--dir", dir.string(), input},
       "quorvel-import: the trace file '" + input + "' would overwrite the input '" + input +
           "'; nothing was written\n"},
      {"a link in DIR under the trace's name, to the input",
       {"--dir", (scratch / "linked").string(), (scratch / "link.mseed").string()},
       "quorvel-import: the trace file '" + (scratch / "linked" / "IU.COLA.00.LHZ.asc").string() +
           "' would overwrite the input '" + (scratch / "link.mseed").string() + "'; nothing was written\n"},
      {"--force, quorvel.par a link to the input",
       {"--force", "--dir", (scratch / "par").string(), (scratch / "elsewhere.mseed").string()},
       "quorvel-import: quorvel.par '" + (scratch / "par" / "quorvel.par").string() +
           "' would overwrite the input '" + (scratch / "elsewhere.mseed").string() +
           "'; nothing was written\n"},
  };
  const Bytes original = bytesOf(fixture("test.mseed"));
  for (const Case& c : cases) {
    // The last but one argument is the value of --dir, because every case ends with --dir, the
    // directory and the input. A new case must keep that order, or the wrong path is listed here.
    const auto before = namesIn(fs::path(c.args[c.args.size() - 2]));
    const RunResult run = importWith(c.args);
    EXPECT_EQ(run.status, usageError) << c.what;
    EXPECT_EQ(run.err, c.message) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(namesIn(fs::path(c.args[c.args.size() - 2])), before) << c.what;
  }
  // Equal name lists would not show an input rewritten in place, so the bytes are compared as
  // well, after all the cases have run.
  EXPECT_EQ(bytesOf(dir / "IU.COLA.00.LHZ.asc"), original);
  EXPECT_EQ(bytesOf(scratch / "elsewhere.mseed"), original);
}

TEST(ImportOutput, ForceReplacesThePreviousImportAndTouchesNothingElse) {
  Scratch scratch;
  const fs::path dir = scratch / "d";
  ASSERT_EQ(importWith({"--dir", dir.string(), fixture("three-components.mseed").string()}).status, written);
  ASSERT_EQ(namesIn(dir), (std::vector<std::string>{"XX.QRV..HHE.asc", "XX.QRV..HHN.asc", "XX.QRV..HHZ.asc",
                                                    "quorvel.par"}));
  std::ofstream(dir / "notes.txt") << "mine";

  // A narrower selection: the old E and N traces go, the rest stays.
  const RunResult run = importWith({"--force", "--dir", dir.string(), "--select", "*.*.*.HHZ",
                                    fixture("three-components.mseed").string()});
  ASSERT_EQ(run.status, written) << run.err;
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"XX.QRV..HHZ.asc", "notes.txt", "quorvel.par"}));
  EXPECT_EQ(textOf(dir / "quorvel.par").rfind("11 1 ", 0), 0u);

  // A quorvel.par edited by hand to list files outside DIR, a directory, an
  // input of this run and a file of the user's that no import wrote: none of
  // them is removed.
  fs::create_directory(dir / "sub");
  std::ofstream(scratch / "outside.asc") << "keep";
  fs::copy_file(fixture("test.mseed"), dir / "input.mseed");
  std::ofstream(dir / "quorvel.par") << "11 5 25 16 0 0 -1\n../outside.asc\nsub\ninput.mseed\nnotes.txt x\n"
                                        "XX.QRV..HHZ.asc\ncaption\n";
  const RunResult again = importWith({"--force", "--dir", dir.string(), (dir / "input.mseed").string()});
  ASSERT_EQ(again.status, written) << again.err;
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"IU.COLA.00.LHZ.asc", "input.mseed", "notes.txt",
                                                    "quorvel.par", "sub"}))
      << "notes.txt was listed, but no import wrote it";
  EXPECT_EQ(textOf(dir / "notes.txt"), "mine");
  EXPECT_EQ(textOf(scratch / "outside.asc"), "keep");
}

TEST(ImportOutput, ListedFilesAreTheFirstWordsOfTheFileLines) {
  Scratch scratch;
  // Each call writes the whole file anew, so one text leaves nothing behind for the next.
  const auto listed = [&](const std::string& text) {
    std::ofstream(scratch / "quorvel.par", std::ios::binary | std::ios::trunc) << text;
    return plot::import::listedFiles(scratch / "quorvel.par");
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(listed("11 2 25 16 0 0 -1\na.asc  XX\nb.asc\ncaption\n"), (Names{"a.asc", "b.asc"}));
  // The count is 2 and y.asc is still found, so the indented line does not use up one of the two
  // places. The carriage return is not part of the name x.asc either.
  EXPECT_EQ(listed("1 2 16 16 0 1\nx.asc\r\n  indented\ny.asc\n"), (Names{"x.asc", "y.asc"}));
  EXPECT_EQ(listed("11 3 25\na.asc\n"), (Names{"a.asc"})) << "the file ends early";
  // No value at all, as opposed to an empty list, is the answer for a first line that cannot be
  // used, an empty file and a missing one.
  EXPECT_EQ(listed("junk\n"), std::nullopt);
  EXPECT_EQ(listed(""), std::nullopt);
  EXPECT_EQ(plot::import::listedFiles(scratch / "missing"), std::nullopt);
}

// A plot reading DIR (its shared lock) or another import (the exclusive one)
// makes the import wait; once the lock is let go it writes. (Refused after the
// whole wait, DIR unchanged: the fault suite's import-waits-for-readers row.)
TEST(ImportOutput, WaitsWhileDirIsBeingRead) {
  Scratch scratch;
  for (const int kind : {LOCK_SH, LOCK_EX}) {
    const fs::path dir = scratch / (kind == LOCK_SH ? "read" : "written");
    fs::create_directory(dir);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, kind), 0);
    std::thread reader([fd] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ::close(fd);
    });
    const auto start = std::chrono::steady_clock::now();
    const RunResult run = importWith({"--dir", dir.string(), fixture("test.mseed").string()});
    const auto waited = std::chrono::steady_clock::now() - start;
    reader.join();
    EXPECT_EQ(run.status, written) << run.err;
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_TRUE(fs::exists(dir / "quorvel.par"));
  }
}

TEST(ImportOutput, ARefusalChangesNothing) {
  Scratch scratch;

  // --force where quorvel.par is a link and the new traces replace files it
  // lists: it cannot be set aside, so the import is refused before the summary.
  const fs::path linked = scratch / "linked";
  ASSERT_EQ(importWith({"--dir", (scratch / "real").string(), fixture("test.mseed").string()}).status,
            written);
  fs::create_directory(linked);
  fs::copy_file(scratch / "real" / "IU.COLA.00.LHZ.asc", linked / "IU.COLA.00.LHZ.asc");
  fs::create_symlink(scratch / "real" / "quorvel.par", linked / "quorvel.par");
  const std::string realPar = textOf(scratch / "real" / "quorvel.par");
  const RunResult link = importWith({"--force", "--dir", linked.string(), fixture("test.mseed").string()});
  EXPECT_EQ(link.status, refused);
  EXPECT_EQ(link.out, "");
  EXPECT_EQ(link.err, "quorvel-import: " + (linked / "quorvel.par").string() +
                          " is a symbolic link, and the new trace files replace files its quorvel.par lists: "
                          "remove the link or import into another --dir; " +
                          linked.string() + " is left as it was\n");
  EXPECT_EQ(namesIn(linked), (std::vector<std::string>{"IU.COLA.00.LHZ.asc", "quorvel.par"}));
  EXPECT_EQ(textOf(scratch / "real" / "quorvel.par"), realPar);

  // A refused input into a new DIR: the directory goes again.
  std::ofstream(scratch / "junk.mseed") << "not a seismogram";
  const RunResult run = importWith({"--dir", (scratch / "new").string(), (scratch / "junk.mseed").string()});
  EXPECT_EQ(run.status, refused);
  EXPECT_FALSE(fs::exists(scratch / "new"));
}

// A --force commit that failed after it set the previous quorvel.par aside keeps
// it as a list in DIR: the next import removes the traces that list names and no
// quorvel.par does (the one it writes anew among them), then the list.
TEST(ImportOutput, TracesListedByNoQuorvelParAreRemovedByTheNextImport) {
  Scratch scratch;
  const fs::path dir = scratch / "d";
  ASSERT_EQ(importWith({"--dir", dir.string(), fixture("three-components.mseed").string()}).status, written);
  const std::string kept = "quorvel.par.quorvel-import-999999-oldpar.tmp";
  fs::rename(dir / "quorvel.par", dir / kept);
  const RunResult run = importWith(
      {"--dir", dir.string(), "--select", "*.*.*.HHZ", fixture("three-components.mseed").string()});
  ASSERT_EQ(run.status, written) << run.err;
  EXPECT_EQ(run.err, "quorvel-import: note: removed 3 trace files left in " + dir.string() +
                         " by an earlier import that failed: no quorvel.par lists them\n");
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"XX.QRV..HHZ.asc", "quorvel.par"}));
}

// The clean-up removes only what an import could have written: temporary files
// of quorvel.par and of the trace names DIR's quorvel.par lists or the import
// writes, of the running user, whatever their process id (under DIR's lock no
// other import is writing; PID 1 lives on in every PID namespace).
TEST(ImportOutput, TemporaryFilesOfKilledImportsAreRemoved) {
  Scratch scratch;
  const fs::path dir = scratch / "d";
  ASSERT_EQ(importWith({"--dir", dir.string(), fixture("three-components.mseed").string()}).status, written);
  // A process that is gone: a child that has ended and been waited for.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  struct Case {
    std::string name;
    bool removed;
    const char* note;
  };
  const std::vector<Case> cases = {
      {"IU.COLA.00.LHZ.asc.quorvel-import-" + std::to_string(child) + "-abc123.tmp", true,
       "a trace the import writes, its process gone"},
      {"IU.COLA.00.LHZ.asc.quorvel-import-1-abc123.tmp", true, "PID 1: killed in a PID namespace"},
      {"XX.QRV..HHE.asc.quorvel-import-1-k9m2p0.tmp", true, "a trace quorvel.par lists"},
      {"quorvel.par.quorvel-import-999999-x1y2z3.tmp", true, "quorvel.par"},
      {"notes.quorvel-import-999999-abcdef.tmp", false, "a user's file that fits the pattern"},
      {"BW.FFB1..HHZ.asc.quorvel-import-1-abc123.tmp", false, "a trace name no import here writes"},
      {".XX.QRV..HHZ.asc.abc123.tmp", false, "another tool's kind"},
  };
  for (const Case& c : cases) std::ofstream(dir / c.name) << "left";
  const bool root = ::geteuid() == 0;
  const std::string foreign = "XX.QRV..HHN.asc.quorvel-import-1-f0r31g.tmp";  // another user's
  if (root) {
    std::ofstream(dir / foreign) << "theirs";
    ASSERT_EQ(::chown((dir / foreign).c_str(), 65534, 65534), 0);
  }
  const RunResult run = importWith({"--force", "--dir", dir.string(), fixture("test.mseed").string()});
  ASSERT_EQ(run.status, written) << run.err;
  EXPECT_EQ(run.err, "quorvel-import: note: removed 4 temporary files left in " + dir.string() +
                         " by an import that was killed\n");
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.note;
  if (root) {
    EXPECT_TRUE(fs::exists(dir / foreign)) << "another user's file";
  }
}

TEST(ImportOutput, NoNameBeginsWithADotOrADashAndTheLegendKeepsTheCodes) {
  Scratch scratch;
  Bytes sac = bytesOf(fixture("cola-little-endian.sac"));
  setText(sac, 608, "-12345");  // no network code
  writeBytes(scratch / "no-network.sac", sac);
  setText(sac, 608, "-X");
  writeBytes(scratch / "dash.sac", sac);
  for (const auto& [file, name, code] : {std::tuple{"no-network.sac", "_.COLA.00.LHZ.asc", ".COLA.00.LHZ"},
                                         std::tuple{"dash.sac", "_-X.COLA.00.LHZ.asc", "-X.COLA.00.LHZ"}}) {
    const fs::path dir = scratch / (std::string(file) + ".d");
    const RunResult run = importWith({"--dir", dir.string(), (scratch / file).string()});
    ASSERT_EQ(run.status, written) << run.err;
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{name, "quorvel.par"}));
    const std::string par = textOf(dir / "quorvel.par");
    EXPECT_NE(par.find(std::string("\n") + name + "  1 Hz\n"), std::string::npos) << par;
    const std::string station = std::string(code).substr(0, std::string(code).find(".00."));
    EXPECT_NE(par.find("\n" + station + "  2010-02-27T"), std::string::npos) << par;
    EXPECT_EQ(textOf(dir / name).rfind(std::string(code) + "  ", 0), 0u);
  }
}

TEST(ImportOutput, ControlCharactersFromOutsideAreEscaped) {
  Scratch scratch;
  // Written unescaped into the trace file's % line, this name would end the comment at its line
  // break, and the rest would stand as a line of its own among those a reader interprets.
  const fs::path input = scratch / "d\n       50(6i12)   x   99";
  fs::copy_file(fixture("test.mseed"), input);
  // These bytes are the terminal sequence that clears the screen, so a summary that printed them
  // raw would act on the terminal.
  const fs::path dir = scratch / "out\x1b[2J";
  const RunResult run = importWith({"--dir", dir.string(), input.string()});
  ASSERT_EQ(run.status, written) << run.err;
  const std::string trace = textOf(dir / "IU.COLA.00.LHZ.asc");
  const std::string escapedInput = (scratch / "d\\n       50(6i12)   x   99").string();
  EXPECT_NE(trace.find("\n% written by quorvel-import " PLOT_VERSION " from " + escapedInput + "\n"),
            std::string::npos)
      << trace.substr(0, 200);
  // Reading the trace back with its full 4200 samples shows that the input's name has not
  // disturbed the layout of the file.
  EXPECT_EQ(readBack(dir, "IU.COLA.00.LHZ.asc").samples.size(), 4200u);
  // Both checks are needed: the first would also pass if the summary left the directory out, and
  // the second if it printed the name both ways.
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "the summary names DIR escaped";
  EXPECT_NE(run.out.find("out\\x1b[2J"), std::string::npos);

  // The error path prints names from outside too, so it is held to the same rule with an input
  // that does not exist.
  const RunResult missing =
      importWith({"--dir", (scratch / "m").string(), (scratch / "no\x1b[31mfile").string()});
  EXPECT_EQ(missing.status, refused);
  EXPECT_EQ(missing.err.find('\x1b'), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("no\\x1b[31mfile"), std::string::npos) << missing.err;
}

}  // namespace
