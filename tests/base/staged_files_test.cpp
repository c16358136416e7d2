// StagedFiles: files appear together in opening order or not at all; the output
// plan refuses an output that is an input or another output.
#include "base/staged_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/output_plan.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory with a unique name for one test, deleted with its contents at the end, so that
// names() shows exactly what the code under test left there.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "staged-files.XXXXXX").string();
    // mkdtemp overwrites the six X in place, so it needs the writable buffer of a string and not a
    // literal.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~Folder() {
    // The overload with an error code does not throw when a removal fails; an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  fs::path operator/(const char* name) const { return path_ / name; }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& item : fs::directory_iterator(path_)) found.push_back(item.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to be comparable with a
    // written list.
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  fs::path path_;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool stage(plot::StagedFiles& files, const fs::path& target, const std::string& text) {
  // The file opened last has the index size() - 1. When open fails, && skips the write and stage
  // returns false.
  return files.open(target) && files.file(files.size() - 1).write(text.data(), text.size());
}

TEST(StagedFiles, AppearTogetherOnCommitAndNotAtAllWithout) {
  Folder folder;
  {
    plot::StagedFiles files;
    ASSERT_TRUE(stage(files, folder / "a.asc", "a\n"));
    ASSERT_TRUE(stage(files, folder / "index", "i\n"));
    EXPECT_EQ(folder.names().size(), 2u) << "two temporaries";
    // The temporaries lie in the same folder but under other names until commit, so the target
    // must not exist yet.
    EXPECT_FALSE(fs::exists(folder / "a.asc"));
  }  // not committed: removed
  EXPECT_TRUE(folder.names().empty());

  plot::StagedFiles files;
  ASSERT_TRUE(stage(files, folder / "a.asc", "a\n"));
  ASSERT_TRUE(stage(files, folder / "index", "i\n"));
  // commit returns an empty optional on success, so false means that both renames went through.
  EXPECT_FALSE(files.commit());
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.asc", "index"}));
  EXPECT_EQ(readFile(folder / "index"), "i\n");
}

TEST(StagedFiles, AFailureNamesItsFileAndStepAndLeavesNoTemporary) {
  Folder folder;
  {  // a file that cannot be opened: nothing is renamed
    plot::StagedFiles files;
    ASSERT_TRUE(stage(files, folder / "a.asc", "a\n"));
    EXPECT_FALSE(stage(files, folder / "missing" / "b.asc", "b\n"));
    // The failed open is remembered: commit reports it for index 1 and leaves the good a.asc
    // unrenamed as well.
    const auto failure = files.commit();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->index, 1u);
    EXPECT_EQ(failure->step, plot::StagedFiles::Step::write);
    EXPECT_EQ(failure->error, ENOENT);
    // The folder is examined while files is still alive, so commit itself has removed the
    // temporary, not the destructor.
    EXPECT_TRUE(folder.names().empty());
  }
  {  // a rename that fails (the target became a directory that is not empty):
     // the files before it are in place, the rest is gone
    plot::StagedFiles files;
    ASSERT_TRUE(stage(files, folder / "a.asc", "a\n"));
    ASSERT_TRUE(stage(files, folder / "b.asc", "b\n"));
    ASSERT_TRUE(stage(files, folder / "index", "i\n"));
    // The directory is made after staging, so the failure comes only at the rename of b.asc. By
    // then a.asc (index 0) is in place, while index (2) has not been renamed.
    fs::create_directory(folder / "b.asc");
    std::ofstream(folder / "b.asc" / "inside") << "x";
    const auto failure = files.commit();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->index, 1u);
    EXPECT_EQ(failure->step, plot::StagedFiles::Step::rename);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.asc", "b.asc"}));
  }
}

TEST(OutputPlan, RefusesAnOutputThatIsAnInputOrAnotherOutput) {
  Folder folder;
  std::ofstream(folder / "in.asc") << "x";
  fs::create_symlink(folder / "in.asc", folder / "link");
  // A hard link has a path of its own and no link to follow, so only the identity of the file
  // shows that it is in.asc.
  fs::create_hard_link(folder / "in.asc", folder / "hard");
  // Neither the link's target nor the second input exists yet, so the plan must follow the link
  // without a file at its end.
  fs::create_symlink(folder / "later", folder / "dangling");
  const std::vector<fs::path> inputs{folder / "in.asc", folder / "later"};
  struct Case {
    std::vector<plot::PlannedOutput> outputs;
    std::string message;  // empty: the plan holds
  };
  const fs::path in = folder / "in.asc";
  // A message names the later output first and quotes the path as it was given, "." included.
  // /dev/null may serve two outputs.
  const std::vector<Case> cases = {
      {{{"the picture", folder / "out.png"}}, ""},
      {{{"the picture", in}},
       "the picture '" + in.string() + "' would overwrite the input '" + in.string() + "'"},
      {{{"the picture", folder / "link"}},
       "the picture '" + (folder / "link").string() + "' would overwrite the input '" + in.string() + "'"},
      {{{"the picture", folder / "hard"}},
       "the picture '" + (folder / "hard").string() + "' would overwrite the input '" + in.string() + "'"},
      {{{"the log", folder / "dangling"}},
       "the log '" + (folder / "dangling").string() + "' would overwrite the input '" +
           (folder / "later").string() + "'"},
      {{{"the picture", folder / "out.png"}, {"the log", folder / "." / "out.png"}},
       "the log and the picture name the same file '" + (folder / "." / "out.png").string() + "'"},
      {{{"the picture", "/dev/null"}, {"the log", "/dev/null"}}, ""},
  };
  for (const Case& c : cases) {
    const auto message = plot::checkOutputPlan(c.outputs, inputs);
    EXPECT_EQ(message.value_or(""), c.message);
  }
}

}  // namespace
