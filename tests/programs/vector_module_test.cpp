// plotrender's vector back end as a module of its own: loaded only by a run that
// asks for --svg or --pdf, from the one place beside the program where the build
// put it; a program without it still runs, and --svg says what is missing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/programs/kalvane_test_support.h"

namespace {

using namespace kalvane_test;

struct ProgramRun {
  int status = -1;
  std::string err;
};

// program with arguments, standard output thrown away, the dynamic loader's
// list of the files it loads (LD_DEBUG=files) on standard error with the
// program's own messages.
ProgramRun runListingLoads(const fs::path& program, const std::string& arguments, const fs::path& scratch) {
  const fs::path err = scratch / "stderr.txt";
  const std::string command = "LD_DEBUG=files '" + program.string() + "' " + arguments + " >/dev/null 2>'" +
                              err.string() + "' </dev/null";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(err)};
}

// Whether the loader's list names file (by its name or a path ending in it).
bool loads(const ProgramRun& run, const std::string& file) {
  for (std::size_t at = run.err.find("file="); at != std::string::npos; at = run.err.find("file=", at + 1)) {
    const std::string loaded = run.err.substr(at + 5, run.err.find(' ', at) - at - 5);
    if (loaded == file || loaded.ends_with("/" + file)) return true;
  }
  return false;
}

const std::string xy = "'" EXAMPLES_DIR "/xy'";

TEST(VectorModule, LoadedOnlyForSvgAndPdf) {
  ScratchDir scratch{"kalvane-no-parameter-file"};
  const ProgramRun plain = runListingLoads(
      PLOTRENDER_PATH, "duvesk --dir " + xy + " --png '" + (scratch.path() / "p.png").string() + "'",
      scratch.path());
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_TRUE(loads(plain, "libpng16.so.16")) << "the loader's list is not there: " << plain.err;
  EXPECT_FALSE(loads(plain, "plotrender-vector.so"));
  EXPECT_FALSE(loads(plain, "libcairo.so.2"));

  for (const char* option : {"--svg", "--pdf"}) {
    const fs::path out = scratch.path() / (std::string("picture") + option);
    const ProgramRun vector = runListingLoads(
        PLOTRENDER_PATH, "duvesk --dir " + xy + " " + option + " '" + out.string() + "'", scratch.path());
    ASSERT_EQ(vector.status, 0) << vector.err;
    EXPECT_TRUE(loads(vector, "plotrender-vector.so")) << option;
    EXPECT_TRUE(loads(vector, "libcairo.so.2")) << option;
    EXPECT_GT(fs::file_size(out), 1000u) << option;
  }
}

// A copy of the program away from the build tree finds no module: the plain run
// goes on, --svg stops with a message that names the back end and leaves no file.
TEST(VectorModule, AProgramWithoutItSaysSo) {
  ScratchDir scratch{"kalvane-no-parameter-file"};
  const fs::path copy = scratch.path() / "bin" / "plotrender";
  fs::create_directories(copy.parent_path());
  fs::copy_file(PLOTRENDER_PATH, copy);
  const ProgramRun plain = runListingLoads(copy, "duvesk --dir " + xy, scratch.path());
  EXPECT_EQ(plain.status, 0) << plain.err;

  const fs::path svg = scratch.path() / "picture.svg";
  const ProgramRun vector =
      runListingLoads(copy, "duvesk --dir " + xy + " --svg '" + svg.string() + "'", scratch.path());
  EXPECT_NE(vector.status, 0);
  EXPECT_NE(vector.err.find("plotrender: cannot load the vector back end for --svg and --pdf"),
            std::string::npos)
      << vector.err;
  EXPECT_FALSE(fs::exists(svg));
  for (const auto& entry : fs::directory_iterator(scratch.path()))
    EXPECT_EQ(entry.path().filename().string().rfind(".picture", 0), std::string::npos) << entry.path();
}

}  // namespace
