// The import's working directory: its lock, its left-over temporary files and
// the commit (directory.h).
#include "tools/quorvel-import/directory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>

#include "base/process.h"
#include "base/text.h"
#include "files/atomic_output.h"
#include "tools/quorvel-import/import.h"
#include "tools/quorvel-import/messages.h"
#include "tools/quorvel-import/output.h"

namespace plot::import {

namespace {

// The exclusive lock on DIR: 0 once held, EWOULDBLOCK when plots (which hold it
// shared while they read DIR) or another import kept it for the whole of
// message::lockWait, else the errno. A plot holds it for a few seconds at most:
// core/directory_lock.h lets it go while a plot waits for the user.
int lockExclusively(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + message::lockWait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return error;
    std::this_thread::sleep_for(message::lockRetryStep);
  }
}

using message::shown;

// 0 when the directory reached the disk (a file system that cannot sync
// directories has nothing to flush), else the errno.
int syncDirectory(int dirFd) {
  if (retryInterrupted([&] { return ::fsync(dirFd); }) != 0 && errno != EINVAL) return errno;
  return 0;
}

// 0 when from was renamed to to and the directory synced, else the errno.
int renameIn(int dirFd, const std::string& from, const std::string& to) {
  if (::renameat(dirFd, from.c_str(), dirFd, to.c_str()) != 0) return errno;
  return syncDirectory(dirFd);
}

bool plainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A name in DIR as lstat finds it: absent, or the file it is (device and inode).
struct EntryId {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const EntryId&) const = default;
};

EntryId entryOf(int dirFd, const std::string& name) {
  struct stat status {};
  if (::fstatat(dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return {};
  return {true, status.st_dev, status.st_ino};
}

// The trace name a temporary file of the import stands for ("X.asc" of
// "X.asc.quorvel-import-PID-XXXXXX.tmp"); empty for any other name.
std::string temporaryFor(const std::string& name) {
  long pid = 0;
  if (!isOwnedTemporary(name, temporaryOwner, pid)) return {};
  return name.substr(0, name.rfind(std::string(".") + temporaryOwner + "-"));
}

// A kept list: the previous quorvel.par that an import took out of the way,
// "quorvel.par.quorvel-import-PID-oldpar.tmp" (oldpa1 .. oldpa9 beside one of
// the same process id).
bool isKeptList(const std::string& name) {
  return temporaryFor(name) == parameterName && name.compare(name.size() - 10, 5, "oldpa") == 0;
}

// A regular file of the running user: what the clean-up may remove.
bool ownFile(int dirFd, const std::string& name) {
  struct stat status {};
  return ::fstatat(dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
         status.st_uid == ::geteuid();
}

// A trace file an import wrote: its first comment line, the second line of the
// file, says so (output.h: importMark). A file that cannot be read is none.
bool writtenByImport(int dirFd, const std::string& name) {
  const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  char head[4096];
  ssize_t got = 0;
  do got = ::read(fd, head, sizeof head);
  while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got <= 0) return false;
  const std::string_view text(head, static_cast<std::size_t>(got));
  const std::size_t newline = text.find('\n');
  return newline != std::string_view::npos && text.substr(newline + 1).starts_with("% ") &&
         text.substr(newline + 3).starts_with(importMark);
}

// Removes a trace name of a previous import: a plain name in DIR of a link, or
// of a file that an import wrote, never an input of this run (any other name is
// left alone by rule: a quorvel.par written by hand lists the user's own data).
// False only when a removal failed (the reason added to problems).
bool removeTrace(int dirFd, const std::filesystem::path& dir, const std::string& name,
                 const std::vector<std::filesystem::path>& inputs, std::string& problems) {
  if (!plainName(name) || name == parameterName) return true;
  struct stat status {};
  if (::fstatat(dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return true;
  if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) return true;
  if (S_ISREG(status.st_mode) && !writtenByImport(dirFd, name)) return true;
  const std::filesystem::path path = dir / name;
  if (std::any_of(inputs.begin(), inputs.end(),
                  [&](const std::filesystem::path& input) { return sameFileOrPath(path, input); }))
    return true;
  if (::unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT) return true;
  problems += (problems.empty() ? "" : ", ") + shown(path) + " (" + systemReason(errno) + ")";
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// The lock

DirectoryLock::~DirectoryLock() {
  unmake();
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> DirectoryLock::lock(const std::filesystem::path& dir) {
  dir_ = dir;
  // A directory that another import made and removed again between our making
  // and our locking it is made anew (a few times at most).
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::error_code ec;
    if (!std::filesystem::exists(dir, ec)) {
      madeDir_ = std::filesystem::create_directories(dir, ec);
      if (ec) return message::cannotMakeDirectory(shown(dir), ec.message());
    }
    fd_ = retryInterrupted([&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd_ < 0) {
      if (errno == ENOENT) continue;
      return message::cannotOpenDirectory(shown(dir), systemReason(errno));
    }
    if (const int error = lockExclusively(fd_)) {
      madeDir_ = false;  // the other import's now
      if (error == EWOULDBLOCK) return message::directoryBusy(shown(dir));
      return message::cannotLockDirectory(shown(dir), systemReason(error));
    }
    struct stat locked {};
    struct stat named {};
    if (::fstat(fd_, &locked) == 0 && ::stat(dir.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
        locked.st_ino == named.st_ino) {
      return std::nullopt;
    }
    ::close(std::exchange(fd_, -1));
    madeDir_ = false;
  }
  return message::directoryReplaced(shown(dir));
}

void DirectoryLock::unmake() {
  if (!madeDir_) return;
  std::error_code ec;
  std::filesystem::remove(dir_, ec);  // only when it is still empty
  madeDir_ = false;
}

// ---------------------------------------------------------------------------
// What earlier imports left
// ---------------------------------------------------------------------------

Leftovers removeLeftovers(const std::filesystem::path& dir, int dirFd, const std::vector<std::string>& writes,
                          const std::vector<std::filesystem::path>& inputs) {
  Leftovers removed;
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator item(dir, ec), end; !ec && item != end; item.increment(ec))
    names.push_back(item->path().filename().string());
  std::sort(names.begin(), names.end());

  // The traces that earlier imports' kept lists name and quorvel.par does not:
  // listed by nothing, they go, and each list (the import's own bookkeeping,
  // removed without a note) once all of its are gone. While
  // quorvel.par is there but cannot be read, nothing is known to be unlisted.
  const bool parameterFile = entryOf(dirFd, parameterName).present;
  const auto current = parameterFile ? listedFiles(dir / parameterName) : std::vector<std::string>{};
  std::vector<std::string> known = writes;
  if (current) known.insert(known.end(), current->begin(), current->end());
  for (const std::string& name : names) {
    if (!isKeptList(name) || !ownFile(dirFd, name)) continue;
    const auto listed = listedFiles(dir / name);
    if (!listed) {  // no list to learn from
      static_cast<void>(::unlinkat(dirFd, name.c_str(), 0));
      continue;
    }
    known.insert(known.end(), listed->begin(), listed->end());
    if (!current) continue;
    bool allGone = true;
    std::string problems;
    for (const std::string& trace : *listed) {
      if (contains(*current, trace)) continue;
      const bool there = entryOf(dirFd, trace).present;
      if (!removeTrace(dirFd, dir, trace, inputs, problems))
        allGone = false;
      else if (there && !entryOf(dirFd, trace).present)
        ++removed.orphans;
    }
    if (allGone) static_cast<void>(::unlinkat(dirFd, name.c_str(), 0));
  }

  // The temporary files of quorvel.par and of every trace name known here: under
  // the lock no other import is writing DIR, so each is stale, whatever process
  // made it. Files of other users and other names are left alone.
  for (const std::string& name : names) {
    const std::string target = temporaryFor(name);
    if (target.empty() || isKeptList(name) || (target != parameterName && !contains(known, target))) continue;
    if (ownFile(dirFd, name) && ::unlinkat(dirFd, name.c_str(), 0) == 0) ++removed.temporaries;
  }
  return removed;
}

// ---------------------------------------------------------------------------
// The previous quorvel.par

std::optional<std::vector<std::string>> listedFiles(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // The first line's second number is the count of file lines.
  long long count = -1;
  {
    std::size_t pos = 0, field = 0;
    while (pos < line.size() && field < 2) {
      while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == ',')) ++pos;
      std::size_t end = pos;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != ',') ++end;
      if (++field == 2) {
        const std::string text = line.substr(pos, end - pos);
        if (!text.empty() && text.size() < 6 && text.find_first_not_of("0123456789") == std::string::npos)
          count = std::stoll(text);
      }
      pos = end;
    }
  }
  if (count < 0) return std::nullopt;
  std::vector<std::string> names;
  for (long long i = 0; i < count && std::getline(in, line);) {
    if (!line.empty() && line.front() == ' ') continue;  // a continuation line, as kalvane passes over
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string name = line.substr(0, line.find(' '));
    if (!name.empty()) names.push_back(name);
    ++i;
  }
  return names;
}

// ---------------------------------------------------------------------------
// The commit
// ---------------------------------------------------------------------------

namespace {

// One commit's steps over the staged files; each step either hands on or gives
// the result that ends the commit.
class ImportCommit {
 public:
  ImportCommit(StagedFiles& files, const CommitRequest& request)
      : files_(files), request_(request), dir_(shown(request.dir)), asLeft_(message::leftAsItWas(dir_)) {
    for (std::size_t i = 0; i < request.traces; ++i) newNames_.push_back(files.target(i).filename().string());
  }

  using Step = std::optional<CommitResult>;

  // Without --force, quorvel.par must still be absent: the check repeated under the lock.
  Step checkParameterFileAgain() {
    previousId_ = entryOf(request_.dirFd, parameterName);
    previous_ = previousId_.present;
    if (previous_ && !request_.force) return refuse(message::parameterFileAppeared(dir_));
    return std::nullopt;
  }

  // Every staged file on the disk.
  Step syncStaged() {
    if (const auto failure = files_.sync()) return refuse(cannotWrite(*failure) + asLeft_);
    return std::nullopt;
  }

  // What the previous quorvel.par lists, and how it is kept: set aside (renamed
  // out of the way) when a new trace replaces a file it lists (or it cannot be
  // read), so that it is never seen beside a new trace; else linked under the
  // kept name and replaced in one rename. Either way its list stays in DIR until
  // the traces only it lists are gone (removePrevious, or a later import's
  // removeLeftovers). A quorvel.par that is a symbolic link is replaced where it
  // points (as every output is); it cannot be set aside without losing the link,
  // so such an import is refused when it would have to be.
  Step lookAtPrevious() {
    for (std::size_t i = 0; i < request_.traces; ++i)
      before_.push_back(entryOf(request_.dirFd, newNames_[i]));
    if (!previous_) return std::nullopt;
    const auto listed = listedFiles(request_.dir / parameterName);
    if (listed) oldNames_ = *listed;
    setAside_ = !listed || std::any_of(oldNames_.begin(), oldNames_.end(),
                                       [&](const std::string& name) { return isNewTrace(name); });
    struct stat status {};
    const bool link = ::fstatat(request_.dirFd, parameterName, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISLNK(status.st_mode);
    if (setAside_ && link)
      return refuse(message::parameterFileIsLink(shown(request_.dir / parameterName)) + asLeft_);
    keepList_ = !link;
    // A name of its own: an earlier import of the same process id may have left one.
    const std::string stem =
        std::string(parameterName) + "." + temporaryOwner + "-" + std::to_string(::getpid());
    for (const char* tail : {"oldpar", "oldpa1", "oldpa2", "oldpa3", "oldpa4", "oldpa5", "oldpa6", "oldpa7",
                             "oldpa8", "oldpa9"}) {
      asideName_ = stem + "-" + tail + ".tmp";
      if (!entryOf(request_.dirFd, asideName_).present) break;
    }
    return std::nullopt;
  }

  // The caller's last word before DIR changes (the summary on standard output).
  Step callerLastWord() {
    if (!request_.beforeChanges) return std::nullopt;
    if (auto problem = request_.beforeChanges()) return refuse(*problem + asLeft_);
    return std::nullopt;
  }

  // The previous quorvel.par renamed out of the way when it must be (renamed but
  // not synced, it is put back), or else linked under the kept name (when that
  // fails, the list is not kept: the import goes on as before).
  Step setAsidePrevious() {
    if (!setAside_) {
      if (keepList_ && ::linkat(request_.dirFd, parameterName, request_.dirFd, asideName_.c_str(), 0) != 0)
        keepList_ = false;
      return std::nullopt;
    }
    const int error = renameIn(request_.dirFd, parameterName, asideName_);
    if (error == 0) return std::nullopt;
    const std::string failed = message::cannotSetAside(dir_, systemReason(error));
    if (!entryOf(request_.dirFd, parameterName).present) {
      if (renameIn(request_.dirFd, asideName_, parameterName) == 0) return refuse(failed + asLeft_);
      files_.discard();
      return CommitResult{leftChanged, failed + "; " + holdsNow()};
    }
    return refuse(failed + asLeft_);
  }

  // The trace files renamed into place, the directory synced after each. When
  // none is placed, the previous quorvel.par goes back.
  Step placeTraces() {
    for (std::size_t i = 0; i < request_.traces; ++i) {
      const auto failure = files_.place(i);
      if (!failure) continue;
      const bool renamed = files_.file(i).placed();
      files_.discard();
      const std::string what = renamed ? cannotSync(*failure) : cannotRename(*failure);
      if (i == 0 && !renamed) {
        if (!setAside_) {
          dropKeptList();
          return CommitResult{refused, what + asLeft_};
        }
        if (renameIn(request_.dirFd, asideName_, parameterName) == 0)
          return CommitResult{refused, what + asLeft_};
      }
      return CommitResult{leftChanged, what + "; " + holdsNow()};
    }
    return std::nullopt;
  }

  // The new quorvel.par renamed into place, last. Renamed but not synced, the
  // commit goes on and says so at its end.
  Step placeParameterFile() {
    const auto failure = files_.place(request_.traces);
    if (!failure) return std::nullopt;
    files_.discard();
    if (!files_.file(request_.traces).placed())
      return CommitResult{leftChanged, cannotRename(*failure) + "; " + holdsNow()};
    notOnDisk_ = cannotSync(*failure) + message::notOnDiskYet(dir_);
    return std::nullopt;
  }

  // What is left of the previous import: the trace files it listed that this
  // import does not write (plain names in DIR only, never an input of this
  // run), then its kept list once they are all gone; nothing else in DIR is
  // touched.
  CommitResult removePrevious() {
    std::string problems;
    bool allGone = true;
    for (const std::string& name : oldNames_) {
      if (isNewTrace(name)) continue;
      if (!removeTrace(request_.dirFd, request_.dir, name, request_.inputs, problems)) allGone = false;
    }
    if (allGone) dropKeptList();
    static_cast<void>(syncDirectory(request_.dirFd));
    if (!notOnDisk_.empty()) return {leftChanged, notOnDisk_};
    if (!problems.empty()) return {leftChanged, message::previousNotRemoved(dir_, problems)};
    return {written, {}};
  }

 private:
  CommitResult refuse(std::string text) {
    files_.discard();
    return {refused, std::move(text)};
  }
  void dropKeptList() {
    if (keepList_ || setAside_) static_cast<void>(::unlinkat(request_.dirFd, asideName_.c_str(), 0));
  }
  bool isNewTrace(const std::string& name) const { return contains(newNames_, name); }
  std::string cannotWrite(const StagedFiles::Failure& failure) const {
    return message::cannotWrite(shown(files_.target(failure.index)), systemReason(failure.error));
  }
  std::string cannotRename(const StagedFiles::Failure& failure) const {
    return message::cannotRename(shown(files_.target(failure.index)), systemReason(failure.error));
  }
  std::string cannotSync(const StagedFiles::Failure& failure) const {
    return message::cannotSyncAfterRename(shown(files_.target(failure.index)), systemReason(failure.error));
  }

  // What DIR holds now, after a failure: looked up in the directory, not taken
  // from the road the commit went. A new trace is in place where its name no
  // longer names the file it named before the commit.
  std::string holdsNow() const {
    std::size_t placed = 0;
    for (std::size_t i = 0; i < request_.traces; ++i)
      placed += entryOf(request_.dirFd, newNames_[i]) != before_[i];
    const std::string traces = message::placedTraces(placed, request_.traces);
    const EntryId parameterFile = entryOf(request_.dirFd, parameterName);
    const bool aside = setAside_ && entryOf(request_.dirFd, asideName_).present;
    if (!parameterFile.present) {
      if (aside && placed == 0) return message::setAsideStuck(dir_, shown(request_.dir / asideName_));
      if (previous_) return message::withoutParameterFile(dir_, traces);
      return message::noParameterFile(dir_, traces);
    }
    if (previous_ && parameterFile == previousId_) {
      if (setAside_ && placed == 0) return message::previousPutBack(dir_);
      return message::previousStillWhole(dir_, traces);
    }
    return message::newInPlace(dir_);
  }

  StagedFiles& files_;
  const CommitRequest& request_;
  const std::string dir_;
  const std::string asLeft_;
  std::string asideName_;  // the previous quorvel.par's kept name
  std::vector<std::string> newNames_;
  std::vector<EntryId> before_;  // what each new name named before the commit
  std::vector<std::string> oldNames_;
  EntryId previousId_;
  bool previous_ = false;
  bool setAside_ = false;
  bool keepList_ = false;  // linked under asideName_ while it is replaced in place
  std::string notOnDisk_;
};

}  // namespace

CommitResult commitImport(StagedFiles& files, const CommitRequest& request) {
  ImportCommit commit(files, request);
  // A failure up to here leaves DIR as it was.
  if (auto result = commit.checkParameterFileAgain()) return *result;
  if (auto result = commit.syncStaged()) return *result;
  if (auto result = commit.lookAtPrevious()) return *result;
  if (auto result = commit.callerLastWord()) return *result;
  // From here on DIR changes.
  if (auto result = commit.setAsidePrevious()) return *result;
  if (auto result = commit.placeTraces()) return *result;
  if (auto result = commit.placeParameterFile()) return *result;
  return commit.removePrevious();
}

}  // namespace plot::import
