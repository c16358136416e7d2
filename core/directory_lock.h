// The working directory's lock as a plot reads it: shared, so that any number
// of plots read one directory at once, while quorvel-import takes the same lock
// (flock on the directory itself) exclusively for as long as it writes there.
// A plot holds it from opening quorvel.par to the last trace file it reads, so
// that it never draws a quorvel.par over trace files of another import. Taking
// it opens the directory itself, which reads no file.
//
// - take: waits for an import that is writing, up to a limit, and then gives up
//   (busy). An import that died holds nothing (the system drops a lock with its
//   process), so only a live one, stopped or slow, makes a plot wait. A
//   directory that cannot be opened or locked for any other reason (no read
//   permission on it, a file system without locks) is read without the lock,
//   as it always was: no import can lock it either.
// - suspend and resume: around a wait for the user (the Return between the
//   dialogue and the plot), so that a window left at its console holds no
//   import back. resume takes the lock again and tells whether quorvel.par is
//   still the file that was read: an import always puts a new quorvel.par in
//   place (a new inode) and moves the old one out of the way before it replaces
//   a trace file the old one lists, so the same device and inode mean that the
//   trace files listed are the ones that were checked.
// - release: after the last trace file; every lock held is also released on the
//   way to a fatal stop (releaseReadLocks, called by core/messages.h's failure
//   path), so that a message left on the screen holds no import back; and when
//   the object goes.
//
// The programs are one straight-line procedure on one thread: the list of held
// locks that releaseReadLocks walks is a plain one.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>

namespace plot {

class DirectoryReadLock {
 public:
  // How long a plot waits for an import that writes its directory.
  static constexpr std::chrono::milliseconds waitLimit{10000};

  enum class Taken {
    held,      // locked for reading
    unlocked,  // the directory cannot be locked: read without the lock
    busy,      // an import kept it locked for the whole wait
  };

  DirectoryReadLock() = default;
  ~DirectoryReadLock() { release(); }
  DirectoryReadLock(const DirectoryReadLock&) = delete;
  DirectoryReadLock& operator=(const DirectoryReadLock&) = delete;

  Taken take(const std::filesystem::path& dir, std::chrono::milliseconds wait = waitLimit);
  bool held() const { return fd_ >= 0; }

  // Notes which file dir/quorvel.par is and lets the lock go (nothing when none
  // is held).
  void suspend();
  // Takes the lock again after suspend(), waiting as take() does: same when
  // quorvel.par is still the file it was (also when no lock was suspended),
  // replaced when it was replaced or is gone, busy when an import kept the lock
  // for the whole wait.
  enum class Resumed { same, replaced, busy };
  Resumed resume(std::chrono::milliseconds wait = waitLimit);

  void release();

 private:
  void remember();
  void forget();

  int fd_ = -1;
  std::filesystem::path dir_;
  bool suspended_ = false;
  bool parameterFileSeen_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  DirectoryReadLock* next_ = nullptr;  // in the list of held locks
};

// Releases every DirectoryReadLock held (the failure path, before it waits on
// the screen).
void releaseReadLocks();

}  // namespace plot
