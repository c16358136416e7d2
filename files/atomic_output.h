// Output files that are written whole or not at all.
//
// An AtomicOutput writes its target through a temporary file in the target's own
// directory (so on the same file system), ".NAME.XXXXXX.tmp", created with
// O_EXCL so that no other file is ever reused. A tool that names itself as the
// owner gets visible names that say whose they are, "NAME.OWNER-PID-XXXXXX.tmp"
// (isOwnedTemporary tells them apart, so that a later run can remove those of
// a process that was killed: removeStaleTemporaries). A temporary file is
// locked (flock) while it is written. The target itself is not opened,
// truncated or written while the output is being written: commit() syncs the
// temporary file to the disk, renames it over the target and syncs the
// directory, so that anyone who opens the target finds either the file that was
// there before or the whole new one, also after a crash. Two processes writing
// the same target each write their own temporary file; the last rename wins and
// leaves a whole file.
//
// The temporary file goes again when the output fails, is discarded or is
// destroyed without commit(), and when the process is ended by SIGINT, SIGTERM,
// SIGHUP or SIGPIPE: the first open() installs a handler for each of these four
// that is still at its default action (an ignored signal stays ignored, a handler
// of the program's own is left alone), which removes every temporary file still
// open (a fixed list that the handler reads without locks or allocation) and
// then lets the signal end the process with its default action.
//
// The target as named:
// - a symbolic link: the file it points to is replaced (as a plain open for
//   writing would have written it), the link stays; but links are followed as
//   the kernel's protected_symlinks rule has it, whatever the machine's setting
//   (linkProblem): a link in a sticky, world-writable directory only when its
//   owner is the directory's owner or the running user. Such a link, a loop of
//   links or a link that leads nowhere is refused (EACCES, ELOOP, ENOENT);
// - an existing regular file: its permission bits carry over to the new file,
//   and so do its owner and group where the process may set them (as root);
// - an existing file that is no regular file (/dev/null, a named pipe): it cannot
//   be replaced, so it is written in place, in order, without truncation;
// - a directory: refused (EISDIR).
//
// A failure keeps the errno of the first failing step (error()); every later
// write does nothing, and commit() then removes the temporary file.
//
// Writers reach the file through write() or through sink() (byte_sink.h), the
// shape of a C library's write callback: a PNG encoder's write function, a
// stream's write function or a SinkBuffer under a std::ostream. A tool writing
// several files opens one AtomicOutput per file and commits each when it is
// whole (at most maxOpenOutputs are open at a time).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "files/byte_sink.h"

namespace plot {

class AtomicOutput {
 public:
  static constexpr int maxOpenOutputs = 256;

  AtomicOutput() = default;
  ~AtomicOutput();  // discards an output that was not committed
  AtomicOutput(AtomicOutput&& other) noexcept;
  AtomicOutput& operator=(AtomicOutput&& other) noexcept;
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  // Creates the temporary file for target. False (error() tells why, nothing is
  // left behind) when the target's directory cannot be opened or written, the
  // target is a directory, or maxOpenOutputs are open already (EMFILE).
  bool open(const std::filesystem::path& target);
  // The same with the temporary file named for owner (a plain word such as
  // "quorvel-import"); an empty owner gives the hidden name.
  bool open(const std::filesystem::path& target, const std::string& owner);

  // After open() with an owner: removes the temporary files of the owner's kind
  // that a process which is gone left for this target beside it
  // ("NAME.OWNER-PID-XXXXXX.tmp" of this NAME, a regular file of the running
  // user, whose process is gone), each under its lock: a live writer holds an
  // exclusive flock on its temporary file while it writes it, so a file whose
  // lock can be taken is nobody's. The number removed.
  int removeStaleTemporaries();

  // Appends size bytes; false once anything failed.
  bool write(const void* data, std::size_t size);
  ByteSink sink() { return {this, &AtomicOutput::take}; }

  // The first half of commit(): syncs the temporary file to the disk and closes
  // it. A writer of several files syncs them all first, so that a failure here
  // (a full disk, an I/O error) leaves every target as it was.
  bool sync();

  // sync() unless done, then renames the temporary file over the target and syncs
  // the directory. False when anything failed, before or now; the target is then
  // left as it was (a failure of the last step, the sync of the directory, comes
  // after the rename: the new file is in place but may not yet be on the disk).
  bool commit();

  // Removes the temporary file (nothing happens to the target), and the
  // previous file kept aside, if any.
  void discard();

  // Before commit(), for a writer that must be able to undo it: the file the
  // target names now is kept beside it under a temporary name (a hard link, no
  // copy), until restorePrevious() or dropPrevious(); the directory stays open
  // until then. True when there is nothing to keep or it was kept; false when
  // a link cannot be made (a file system without hard links): the target can
  // then not be put back. The kept file is removed with the temporary files
  // on a signal.
  bool keepPrevious();
  // After commit(): the target as it was before it, the kept file renamed back
  // (or the new file removed when the target did not exist), and the directory
  // synced. True when nothing was placed or the target is as before.
  bool restorePrevious();
  // The commit stands: the kept file goes, and the directory with it.
  void dropPrevious();

  // What the target's name holds now, told by device and inode (while the
  // directory is open: between keepPrevious() and dropPrevious()).
  enum class TargetState { previous, written, missing, other };
  TargetState targetState() const;
  bool hadPrevious() const { return hadPrevious_; }  // a file was there at keepPrevious()

  bool failed() const { return error_ != 0; }
  // The new file was renamed over the target (true also when the directory sync
  // after it failed).
  bool placed() const { return placed_; }
  int error() const { return error_; }  // errno of the first failure, 0 while none

 private:
  static bool take(void* closure, const void* data, std::size_t size);
  void fail(int error);
  void release();

  int fd_ = -1;  // closed by sync()
  int dirFd_ = -1;
  int slot_ = -1;      // entry in the list of temporary files (none in place mode)
  int keptSlot_ = -1;  // the entry of the previous file kept aside
  std::string owner_;
  std::string keptName_;  // the previous file kept aside, in the target's directory
  bool hadPrevious_ = false;
  bool undoable_ = false;  // keepPrevious() was called: the directory stays open
  unsigned long previousDevice_ = 0, previousInode_ = 0;  // the previous file's
  unsigned long newDevice_ = 0, newInode_ = 0;            // the temporary file's
  bool inPlace_ = false;  // the target is no regular file and is written directly
  bool synced_ = false;
  bool placed_ = false;
  std::string tempName_;  // in the target's directory
  std::string targetName_;
  int error_ = 0;
};

// What stops an output path's links from being followed: a link in a sticky,
// world-writable directory whose owner is neither the directory's owner nor
// the running user (a link planted in /tmp by another user), a loop of links, or
// a link that leads to nothing. The message names the path, the link and the
// reason, and error is the errno open() fails with (EACCES, ELOOP, ENOENT);
// nothing when the path may be written.
struct LinkProblem {
  int error = 0;
  std::string message;  // "'/tmp/st/a.png' is a symbolic link of another user in the sticky directory ..."
};
std::optional<LinkProblem> linkProblem(const std::filesystem::path& path);

// True when name is a temporary file of owner's kind ("NAME.OWNER-PID-XXXXXX.tmp"),
// with pid set to the process that made it.
bool isOwnedTemporary(const std::string& name, const std::string& owner, long& pid);

// The file a path names once every symbolic link on the way, the last one
// included, is followed (as far as they lead: a dangling link gives the path it
// points to), as an absolute, lexically normal path: where open() writes.
std::filesystem::path resolvedPath(const std::filesystem::path& path);

// True when a and b are one file: the same device and inode when both exist,
// else the same resolvedPath. Hard links and symbolic links to one file count as
// the same; "d/./x" and "d/x" are the same whether x exists or not.
bool sameFileOrPath(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace plot
