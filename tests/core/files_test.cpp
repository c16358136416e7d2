// The existence test of a listed name.
#include "core/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace plot {
namespace {

namespace fs = std::filesystem;

TEST(FileExists, RegularFilesOnlyAfterFollowingLinks) {
  const TempFolder folder("core-files");
  const fs::path& dir = folder.path();
  // The temporary stream is closed at the end of the statement, so the file is complete before it
  // is looked up.
  std::ofstream(dir / "z.dat", std::ios::binary) << "x\n";
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "z.dat", dir / "link-to-file");
  // Creating a link does not need its target. missing.dat is never made, so both its own row and
  // this link must give false.
  fs::create_symlink(dir / "missing.dat", dir / "dangling-link");
  fs::create_symlink(dir / "folder", dir / "link-to-folder");

  struct Row {
    // A std::string keeps the NUL byte in the last row. z.dat does exist, so a check that stopped
    // at the NUL would answer true there.
    std::string name;
    bool expected;
    const char* note;
  };
  const Row rows[] = {
      {"z.dat", true, "regular file"},
      {"link-to-file", true, "a link to a regular file"},
      {"missing.dat", false, "no such file"},
      {"folder", false, "a directory does not count"},
      {"dangling-link", false, "a link to nothing"},
      {"link-to-folder", false, "a link to a directory"},
      {"", false, "an empty name (the path is the directory itself)"},
      {std::string("z.dat\0tail", 10), false, "a NUL byte would cut the name to z.dat"},
  };
  for (const Row& row : rows) EXPECT_EQ(fileExists(pathIn(dir, row.name)), row.expected) << row.note;
  // Tested apart from the table because pathIn puts the folder before a name, and so its rows do
  // not pass an empty path.
  EXPECT_FALSE(fileExists(fs::path()));
}

}  // namespace
}  // namespace plot
