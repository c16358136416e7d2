// The working directory's lock as a plot reads it (directory_lock.h).
#include "core/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "base/process.h"
#include "core/parameters.h"

namespace plot {

namespace {

// How often a waiting plot tries the lock again.
constexpr std::chrono::milliseconds retryStep{20};

// Head of a list linked through next_; an object is in it exactly while its fd_ is 0 or more.
DirectoryReadLock* heldLocks = nullptr;

}  // namespace

DirectoryReadLock::Taken DirectoryReadLock::take(const std::filesystem::path& dir,
                                                 std::chrono::milliseconds wait) {
  // A lock still held goes first; otherwise its descriptor would be overwritten and the object
  // linked twice.
  release();
  dir_ = dir;
  const int fd = retryInterrupted([&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return Taken::unlocked;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
      fd_ = fd;
      remember();
      return Taken::held;
    }
    if (errno == EINTR) continue;
    // Read before close, which may change errno.
    const bool contended = errno == EWOULDBLOCK;
    const auto now = std::chrono::steady_clock::now();
    if (!contended || now >= deadline) {
      ::close(fd);
      return contended ? Taken::busy : Taken::unlocked;
    }
    // The last sleep is cut to the time left: with 5 ms to go it asks for 5, not 20, and one more
    // try follows.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(retryStep, deadline - now));
  }
}

void DirectoryReadLock::suspend() {
  if (fd_ < 0) return;
  struct stat status {};
  // Looked up while the lock is still held, so that no import holding it exclusively can swap the
  // file first.
  parameterFileSeen_ = ::stat((dir_ / parameterFileName).c_str(), &status) == 0;
  device_ = status.st_dev;
  inode_ = status.st_ino;
  const std::filesystem::path dir = dir_;
  release();
  dir_ = dir;
  // Set last, because release clears it.
  suspended_ = true;
}

DirectoryReadLock::Resumed DirectoryReadLock::resume(std::chrono::milliseconds wait) {
  if (!suspended_) return Resumed::same;
  suspended_ = false;
  const bool seen = parameterFileSeen_;
  const dev_t device = device_;
  const ino_t inode = inode_;
  if (take(dir_, wait) == Taken::busy) return Resumed::busy;
  struct stat status {};
  const bool seenNow = ::stat((dir_ / parameterFileName).c_str(), &status) == 0;
  // Missing both times counts as same; missing on one side only counts as replaced.
  const bool same = seen == seenNow && (!seen || (status.st_dev == device && status.st_ino == inode));
  return same ? Resumed::same : Resumed::replaced;
}

void DirectoryReadLock::release() {
  // Cleared even without a descriptor, so a release after suspend makes a later resume return same
  // without locking.
  suspended_ = false;
  if (fd_ < 0) return;
  forget();
  ::close(std::exchange(fd_, -1));  // closing the last descriptor drops the lock
}

void DirectoryReadLock::remember() {
  next_ = heldLocks;
  heldLocks = this;
}

void DirectoryReadLock::forget() {
  // Walking the links rather than the objects lets the head be unlinked like any other entry.
  for (DirectoryReadLock** link = &heldLocks; *link != nullptr; link = &(*link)->next_) {
    if (*link == this) {
      *link = next_;
      break;
    }
  }
  next_ = nullptr;
}

// Ends because each release unlinks the current head.
void releaseReadLocks() {
  while (heldLocks != nullptr) heldLocks->release();
}

}  // namespace plot
