// The working directory's lock as a plot takes it (core/directory_lock.h),
// against an import's exclusive lock held from another open of the directory.
#include "core/directory_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <utility>

#include "tests/support/temp_folder.h"

namespace {

using Lock = plot::DirectoryReadLock;
using namespace std::chrono_literals;

// What an import holds: the directory opened and locked exclusively.
class ImportLock {
 public:
  // An flock belongs to the open file description, so this separate open conflicts with a plot's
  // lock even inside one process.
  explicit ImportLock(const std::filesystem::path& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY)) {}
  // Closing the only descriptor also drops the lock, so a test may end while it is held.
  ~ImportLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  ImportLock(const ImportLock&) = delete;
  ImportLock& operator=(const ImportLock&) = delete;
  // True when the exclusive lock could be taken at once.
  bool tryLock() { return ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }
  void unlock() { ::flock(fd_, LOCK_UN); }

 private:
  int fd_;
};

// Opening an existing path truncates the file but keeps its identity, which the case "written in
// place" relies on. The temporary stream is closed at the end of the statement, so the text is on
// file when write returns.
void write(const std::filesystem::path& path, const char* text) { std::ofstream(path) << text; }

TEST(DirectoryReadLock, SharedWithOtherReadersAndExcludingAnImport) {
  plot::TempFolder dir("directory-lock");
  Lock first;
  Lock second;
  // With a wait of 0ms take has to decide at once, so these calls cannot hide a delay.
  ASSERT_EQ(first.take(dir.path(), 0ms), Lock::Taken::held);
  EXPECT_EQ(second.take(dir.path(), 0ms), Lock::Taken::held) << "readers share the lock";
  ImportLock import(dir.path());
  EXPECT_FALSE(import.tryLock()) << "an import waits while a plot reads";
  first.release();
  EXPECT_FALSE(import.tryLock()) << "the second reader still holds it";
  second.release();
  EXPECT_TRUE(import.tryLock());
}

TEST(DirectoryReadLock, WaitsForAnImportAndGivesUpAfterTheWait) {
  plot::TempFolder dir("directory-lock");
  ImportLock import(dir.path());
  ASSERT_TRUE(import.tryLock());
  Lock lock;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(lock.take(dir.path(), 100ms), Lock::Taken::busy);
  // Only the lower bound is tested; an upper one could fail on a busy machine. The steady clock
  // does not jump when the system time is set.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  EXPECT_FALSE(lock.held());
  import.unlock();
  // The same object can try again after busy; nothing of the failed attempt stands in its way.
  EXPECT_EQ(lock.take(dir.path(), 100ms), Lock::Taken::held);
}

TEST(DirectoryReadLock, ADirectoryThatCannotBeOpenedIsReadUnlocked) {
  plot::TempFolder dir("directory-lock");
  Lock lock;
  // A directory that cannot be opened gives unlocked and not busy, so a caller can tell it from an
  // import at work.
  EXPECT_EQ(lock.take(dir / "missing", 0ms), Lock::Taken::unlocked);
  EXPECT_FALSE(lock.held());
}

// suspend lets the lock go for the wait for Return; resume tells whether
// quorvel.par is still the file that was read.
TEST(DirectoryReadLock, ResumeTellsAReplacedParameterFile) {
  plot::TempFolder dir("directory-lock");
  write(dir / "quorvel.par", "1 1 25 16 0 0 -1\n");
  struct Case {
    const char* what;
    void (*change)(const plot::TempFolder& dir);
    Lock::Resumed expected;
  };
  // What counts is which file the name leads to, not its text: writing -2 over -1 in place gives
  // same, while a renamed new file or a missing one gives replaced.
  const Case cases[] = {
      {"untouched", [](const plot::TempFolder&) {}, Lock::Resumed::same},
      {"written in place", [](const plot::TempFolder& d) { write(d / "quorvel.par", "1 1 25 16 0 0 -2\n"); },
       Lock::Resumed::same},
      {"replaced by a rename",
       [](const plot::TempFolder& d) {
         write(d / "new.par", "1 1 25 16 0 0 -3\n");
         std::filesystem::rename(d / "new.par", d / "quorvel.par");
       },
       Lock::Resumed::replaced},
      {"moved away",
       [](const plot::TempFolder& d) { std::filesystem::rename(d / "quorvel.par", d / "old.par"); },
       Lock::Resumed::replaced},
  };
  for (const Case& c : cases) {
    // The cases share one directory, and one that moves quorvel.par away would leave the next
    // without it.
    if (!std::filesystem::exists(dir / "quorvel.par")) write(dir / "quorvel.par", "1 1 25 16 0 0 -1\n");
    Lock lock;
    ASSERT_EQ(lock.take(dir.path(), 0ms), Lock::Taken::held) << c.what;
    lock.suspend();
    EXPECT_FALSE(lock.held()) << c.what;
    ImportLock import(dir.path());
    EXPECT_TRUE(import.tryLock()) << c.what << ": an import may write while the plot waits";
    // The change is made under the import's lock, which must be gone before resume(0ms), since
    // that call does not wait for it.
    c.change(dir);
    import.unlock();
    EXPECT_EQ(lock.resume(0ms), c.expected) << c.what;
    // The lock is held again after replaced too; the result only tells about the file.
    EXPECT_TRUE(lock.held()) << c.what;
  }
}

TEST(DirectoryReadLock, ResumeGivesUpOnAnImportThatKeepsTheLock) {
  plot::TempFolder dir("directory-lock");
  write(dir / "quorvel.par", "1 1 25 16 0 0 -1\n");
  Lock lock;
  ASSERT_EQ(lock.take(dir.path(), 0ms), Lock::Taken::held);
  lock.suspend();
  ImportLock import(dir.path());
  ASSERT_TRUE(import.tryLock());
  // Without the lock resume can tell nothing about the file, so it reports busy and leaves the
  // lock not held.
  EXPECT_EQ(lock.resume(50ms), Lock::Resumed::busy);
  EXPECT_FALSE(lock.held());
}

TEST(DirectoryReadLock, TheFailurePathReleasesEveryLockHeld) {
  plot::TempFolder dir("directory-lock");
  Lock first;
  Lock second;
  ASSERT_EQ(first.take(dir.path(), 0ms), Lock::Taken::held);
  ASSERT_EQ(second.take(dir.path(), 0ms), Lock::Taken::held);
  // The call names no lock, so it has to find both through state shared in the process. Afterwards
  // the two objects must know that they hold nothing, as their destructors still run.
  plot::releaseReadLocks();
  EXPECT_FALSE(first.held());
  EXPECT_FALSE(second.held());
  ImportLock import(dir.path());
  EXPECT_TRUE(import.tryLock());
}

}  // namespace
