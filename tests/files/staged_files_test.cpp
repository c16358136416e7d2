// StagedFiles: files appear together in opening order or not at all; the output
// plan refuses an output that is an input or another output.
#include "files/staged_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/output_plan.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Each test's own folder.
class Folder : public plot::TempFolder {
 public:
  Folder() : plot::TempFolder("staged-files") {}
};

// Reads in binary mode, so bytes compare exactly. A file that cannot be opened gives an empty
// string, the same as an empty file, so tests check the folder's names as well where that
// difference matters.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The entry just opened is the last one, hence size() - 1. The && keeps the write from running
// after a failed open, when that entry is not usable; false may mean either step failed.
bool stage(plot::StagedFiles& files, const fs::path& target, const std::string& text) {
  return files.open(target) && files.file(files.size() - 1).write(text.data(), text.size());
}

TEST(StagedFiles, AppearTogetherOnCommitAndNotAtAllWithout) {
  Folder folder;
  {
    plot::StagedFiles files;
    ASSERT_TRUE(stage(files, folder / "a.asc", "a\n"));
    ASSERT_TRUE(stage(files, folder / "index", "i\n"));
    // Both names in the folder belong to temporaries, since neither target has been placed yet.
    // They lie beside their targets, in the same folder.
    EXPECT_EQ(folder.names().size(), 2u) << "two temporaries";
    EXPECT_FALSE(fs::exists(folder / "a.asc"));
  }  // not committed: removed
  EXPECT_TRUE(folder.names().empty());

  plot::StagedFiles files;
  ASSERT_TRUE(stage(files, folder / "a.asc", "a\n"));
  ASSERT_TRUE(stage(files, folder / "index", "i\n"));
  // commit() returns an optional failure, so false here means that every file was placed.
  EXPECT_FALSE(files.commit());
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.asc", "index"}));
  EXPECT_EQ(readFile(folder / "index"), "i\n");
}

TEST(StagedFiles, AFailureNamesItsFileAndStepAndLeavesNoTemporary) {
  Folder folder;
  {  // a file that cannot be opened: nothing is renamed
    plot::StagedFiles files;
    ASSERT_TRUE(stage(files, folder / "a.asc", "a\n"));
    // The folder "missing" does not exist, so the open itself fails. The failed entry still takes
    // index 1, and the set remembers its error until commit().
    EXPECT_FALSE(stage(files, folder / "missing" / "b.asc", "b\n"));
    const auto failure = files.commit();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->index, 1u);
    EXPECT_EQ(failure->step, plot::StagedFiles::Step::write);
    EXPECT_EQ(failure->error, ENOENT);
    // a.asc was staged without error, yet it must not appear either: one bad entry holds back the
    // whole set.
    EXPECT_TRUE(folder.names().empty());
  }
  {  // a rename that fails (the target became a directory that is not empty):
     // the files placed before it are put back, a previous one from the file
     // kept aside, a new one removed; nothing else is left
    std::ofstream(folder / "a.asc") << "old a\n";
    plot::StagedFiles files;
    ASSERT_TRUE(stage(files, folder / "a.asc", "a\n"));
    ASSERT_TRUE(stage(files, folder / "new.asc", "n\n"));
    ASSERT_TRUE(stage(files, folder / "b.asc", "b\n"));
    ASSERT_TRUE(stage(files, folder / "index", "i\n"));
    // Made after b.asc was staged, so the open has already succeeded and the failure falls in the
    // rename step. Making the directory earlier would test a refused open instead.
    fs::create_directory(folder / "b.asc");
    std::ofstream(folder / "b.asc" / "inside") << "x";
    const auto failure = files.commit();
    ASSERT_TRUE(failure);
    // Files are placed in opening order: a.asc (0) and new.asc (1) are already in place when b.asc
    // (2) fails, and index (3) is not reached. That gives the rollback both a replaced file and a
    // new one to undo.
    EXPECT_EQ(failure->index, 2u);
    EXPECT_EQ(failure->step, plot::StagedFiles::Step::rename);
    EXPECT_TRUE(failure->asBefore);
    using State = plot::AtomicOutput::TargetState;
    // One state per file, in opening order. a.asc has its old content back, new.asc is removed
    // again, and index had no earlier file.
    EXPECT_EQ(failure->left,
              (std::vector<State>{State::previous, State::missing, State::previous, State::missing}))
        << "the directory in b.asc's way stays what it was";
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.asc", "b.asc"}));
    EXPECT_EQ(readFile(folder / "a.asc"), "old a\n");
  }
  {  // a whole commit over previous files leaves only the new ones
    // Builds on the block before: a.asc still holds "old a" and b.asc is still the directory,
    // which is why b.asc shows up in the names below.
    plot::StagedFiles files;
    ASSERT_TRUE(stage(files, folder / "a.asc", "new a\n"));
    EXPECT_FALSE(files.commit());
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.asc", "b.asc"}));
    EXPECT_EQ(readFile(folder / "a.asc"), "new a\n");
  }
}

TEST(OutputPlan, RefusesAnOutputThatIsAnInputOrAnotherOutput) {
  Folder folder;
  std::ofstream(folder / "in.asc") << "x";
  fs::create_symlink(folder / "in.asc", folder / "link");
  fs::create_hard_link(folder / "in.asc", folder / "hard");
  fs::create_symlink(folder / "later", folder / "dangling");
  // "later" is never created, so this input can be matched by its path alone, not by comparing
  // existing files.
  const std::vector<fs::path> inputs{folder / "in.asc", folder / "later"};
  struct Case {
    std::vector<plot::PlannedOutput> outputs;
    std::string message;  // empty: the plan holds
  };
  const fs::path in = folder / "in.asc";
  // Where two outputs clash, the message names the later one first and prints the path as that one
  // spells it; a newline in a path is shown as \n. The dangling link is reported as such, although
  // it points to an input. Two outputs may share /dev/null.
  const std::vector<Case> cases = {
      {{{"the picture", folder / "out.png"}}, ""},
      {{{"the picture", in}},
       "the picture '" + in.string() + "' would overwrite the input '" + in.string() + "'"},
      {{{"the picture", folder / "link"}},
       "the picture '" + (folder / "link").string() + "' would overwrite the input '" + in.string() + "'"},
      {{{"the picture", folder / "hard"}},
       "the picture '" + (folder / "hard").string() + "' would overwrite the input '" + in.string() + "'"},
      {{{"the log", folder / "." / "later"}},
       "the log '" + (folder / "." / "later").string() + "' would overwrite the input '" +
           (folder / "later").string() + "'"},
      {{{"the log", folder / "dangling"}},
       "the log '" + (folder / "dangling").string() + "' is a symbolic link to '" +
           (folder / "later").string() + "', which does not exist"},
      {{{"the log", folder / "new\nline"}, {"the picture", folder / "new\nline"}},
       "the picture and the log name the same file '" + (folder / "new\\nline").string() + "'"},
      {{{"the picture", folder / "out.png"}, {"the log", folder / "." / "out.png"}},
       "the log and the picture name the same file '" + (folder / "." / "out.png").string() + "'"},
      {{{"the picture", "/dev/null"}, {"the log", "/dev/null"}}, ""},
  };
  for (const Case& c : cases) {
    // A plan that holds gives no message, which value_or turns into the empty string used in the
    // table.
    const auto message = plot::checkOutputPlan(c.outputs, inputs);
    EXPECT_EQ(message.value_or(""), c.message);
  }
}

// The kernel's protected_symlinks rule, whatever the machine's setting: in a
// sticky, world-writable directory a link is followed only when its owner is the
// directory's owner or the running user.
TEST(OutputPlan, FollowsLinksOnlyAsProtectedSymlinksWould) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user (chown -h nobody)";
  Folder folder;
  const fs::path sticky = folder / "sticky";
  fs::create_directory(sticky);
  // Set separately because the umask may strip write bits from a newly created directory.
  fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
  std::ofstream(folder / "system") << "keep";
  fs::create_symlink(folder / "system", sticky / "foreign");
  // lchown changes the link itself. chown would follow it and give away "system", leaving the link
  // owned by root and therefore allowed.
  ASSERT_EQ(::lchown((sticky / "foreign").c_str(), 65534, 65534), 0);
  fs::create_symlink(folder / "system", sticky / "own");
  // Here the foreign link is a directory in the middle of the path, so a check of the last
  // component alone would miss it.
  fs::create_directory_symlink(folder.path(), sticky / "foreign-dir");
  ASSERT_EQ(::lchown((sticky / "foreign-dir").c_str(), 65534, 65534), 0);
  fs::create_symlink(sticky / "loop-b", sticky / "loop-a");
  fs::create_symlink(sticky / "loop-a", sticky / "loop-b");

  // Plans a single output with no inputs, so a message can come only from the path itself; an
  // empty string means it is accepted.
  const auto refusal = [](const fs::path& path) {
    return plot::checkOutputPlan({{"the picture", path}}, {}).value_or("");
  };
  const std::string notFollowed = "the picture '" + (sticky / "foreign").string() +
                                  "' leads through the symbolic link '" + (sticky / "foreign").string() +
                                  "' of another user in the sticky, world-writable directory '" +
                                  sticky.string() + "', which is not followed";
  EXPECT_EQ(refusal(sticky / "foreign"), notFollowed);
  // The message must name the link that blocks the way, not the full output path.
  EXPECT_NE(refusal(sticky / "foreign-dir" / "system")
                .find("leads through the symbolic link '" + (sticky / "foreign-dir").string() + "'"),
            std::string::npos);
  EXPECT_EQ(refusal(sticky / "own"), "");
  EXPECT_EQ(refusal(sticky / "loop-a"),
            "the picture '" + (sticky / "loop-a").string() + "' is a loop of symbolic links");

  // AtomicOutput itself refuses them too, and nothing is written.
  for (const char* name : {"foreign", "loop-a"}) {
    plot::AtomicOutput output;
    EXPECT_FALSE(output.open(sticky / name)) << name;
    EXPECT_EQ(output.error(), std::string(name) == "foreign" ? EACCES : ELOOP) << name;
  }
  plot::StagedFiles own;
  ASSERT_TRUE(stage(own, sticky / "own", "new"));
  EXPECT_FALSE(own.commit());
  // The content went through the link to its target outside the sticky directory, replacing
  // "keep".
  EXPECT_EQ(readFile(folder / "system"), "new");
  // Outside a sticky directory another user's link is followed as before.
  fs::create_symlink(folder / "system", folder / "plain-foreign");
  // Same owner and same target as sticky/foreign; the directory holding the link is what changes
  // the answer.
  ASSERT_EQ(::lchown((folder / "plain-foreign").c_str(), 65534, 65534), 0);
  EXPECT_EQ(refusal(folder / "plain-foreign"), "");
}

TEST(StagedFiles, AnOwnerNamesTheTemporaryFiles) {
  Folder folder;
  // Left uncommitted, so the temporary's name can be read from the folder.
  plot::StagedFiles files("quorvel-import");
  ASSERT_TRUE(stage(files, folder / "a.asc", "a"));
  const std::vector<std::string> names = folder.names();
  ASSERT_EQ(names.size(), 1u);
  long pid = 0;
  // pid is filled in from the file name, and must be this process's own.
  EXPECT_TRUE(plot::isOwnedTemporary(names[0], "quorvel-import", pid)) << names[0];
  EXPECT_EQ(pid, ::getpid());
  // rfind from position 0 can match only at the start, so this is a prefix test: the target's
  // name, a dot, the owner and a dash.
  EXPECT_EQ(names[0].rfind("a.asc.quorvel-import-", 0), 0u) << names[0];
  EXPECT_FALSE(plot::isOwnedTemporary(names[0], "plotrender", pid));
  // Near misses, in order: a plain target, a temporary without an owner, a wrong ending, an empty
  // process number, and capitals in the last part.
  for (const char* other : {"a.asc", ".a.asc.abcdef.tmp", "a.asc.quorvel-import-12-abcdef.tmpx",
                            "a.asc.quorvel-import--abcdef.tmp", "a.asc.quorvel-import-12-ABCDEF.tmp"}) {
    EXPECT_FALSE(plot::isOwnedTemporary(other, "quorvel-import", pid)) << other;
  }
}

}  // namespace
