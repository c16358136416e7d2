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

bool exists(int dirFd, const char* name) {
  struct stat status {};
  return ::fstatat(dirFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
}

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
// Left-over temporary files

int removeStaleTemporaries(const std::filesystem::path& dir) {
  int removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator item(dir, ec), end; !ec && item != end; item.increment(ec)) {
    const std::string name = item->path().filename().string();
    long pid = 0;
    if (!isOwnedTemporary(name, temporaryOwner, pid) || pid <= 0) continue;
    // Only a process that is gone: kill(pid, 0) fails with ESRCH.
    if (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code removeError;
    if (item->symlink_status(removeError).type() != std::filesystem::file_type::regular) continue;
    if (std::filesystem::remove(item->path(), removeError)) ++removed;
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
    previous_ = exists(request_.dirFd, parameterName);
    if (previous_ && !request_.force) return refuse(message::parameterFileAppeared(dir_));
    return std::nullopt;
  }

  // Every staged file on the disk.
  Step syncStaged() {
    if (const auto failure = files_.sync()) return refuse(cannotWrite(*failure) + asLeft_);
    return std::nullopt;
  }

  // What the previous quorvel.par lists, and whether it must be set aside: a new
  // trace replaces a file it lists (or it cannot be read), so it must never be
  // seen beside a new trace. A quorvel.par that is a symbolic link is replaced
  // where it points (as every output is); it cannot be set aside without losing
  // the link, so such an import is refused.
  Step lookAtPrevious() {
    if (!previous_) return std::nullopt;
    const auto listed = listedFiles(request_.dir / parameterName);
    if (listed) oldNames_ = *listed;
    setAside_ = !listed || std::any_of(oldNames_.begin(), oldNames_.end(),
                                       [&](const std::string& name) { return isNewTrace(name); });
    struct stat status {};
    if (setAside_ && ::fstatat(request_.dirFd, parameterName, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode))
      return refuse(message::parameterFileIsLink(shown(request_.dir / parameterName)) + asLeft_);
    return std::nullopt;
  }

  // The caller's last word before DIR changes (the summary on standard output).
  Step callerLastWord() {
    if (!request_.beforeChanges) return std::nullopt;
    if (auto problem = request_.beforeChanges()) return refuse(*problem + asLeft_);
    return std::nullopt;
  }

  // The previous quorvel.par renamed out of the way when it must be; renamed but
  // not synced, it is put back.
  Step setAsidePrevious() {
    if (!setAside_) return std::nullopt;
    const int error = renameIn(request_.dirFd, parameterName, asideName_);
    if (error == 0) return std::nullopt;
    const std::string failed = message::cannotSetAside(dir_, systemReason(error));
    if (!exists(request_.dirFd, parameterName) && renameIn(request_.dirFd, asideName_, parameterName) != 0) {
      files_.discard();
      return CommitResult{leftChanged,
                          failed + message::setAsideStuck(dir_, shown(request_.dir / asideName_))};
    }
    return refuse(failed + asLeft_);
  }

  // The trace files renamed into place, the directory synced after each. When
  // none is placed, the previous quorvel.par goes back; once one is, the
  // previous quorvel.par lists traces that are partly replaced, and it goes.
  Step placeTraces() {
    for (std::size_t i = 0; i < request_.traces; ++i) {
      const auto failure = files_.place(i);
      if (!failure) continue;
      const bool renamed = files_.file(i).placed();
      const std::size_t placed = i + (renamed ? 1 : 0);
      files_.discard();
      const std::string what = renamed ? cannotSync(*failure) : cannotRename(*failure);
      if (placed == 0) {
        if (!setAside_) return CommitResult{refused, what + asLeft_};
        if (renameIn(request_.dirFd, asideName_, parameterName) == 0)
          return CommitResult{refused, what + asLeft_};
      }
      if (setAside_) static_cast<void>(::unlinkat(request_.dirFd, asideName_.c_str(), 0));
      return CommitResult{leftChanged, what + "; " + stateAfter(placed)};
    }
    return std::nullopt;
  }

  // The new quorvel.par renamed into place, last. Renamed but not synced, the
  // commit goes on and says so at its end.
  Step placeParameterFile() {
    const auto failure = files_.place(request_.traces);
    if (!failure) return std::nullopt;
    files_.discard();
    if (!files_.file(request_.traces).placed()) {
      if (setAside_) static_cast<void>(::unlinkat(request_.dirFd, asideName_.c_str(), 0));
      return CommitResult{leftChanged, cannotRename(*failure) + "; " + stateAfter(request_.traces)};
    }
    notOnDisk_ = cannotSync(*failure) + message::notOnDiskYet(dir_);
    return std::nullopt;
  }

  // What is left of the previous import: the quorvel.par set aside and the trace
  // files it listed that this import does not write (plain names in DIR only,
  // never an input of this run); nothing else in DIR is touched.
  CommitResult removePrevious() {
    std::string problems;
    const auto remove = [&](const std::string& name) {
      if (::unlinkat(request_.dirFd, name.c_str(), 0) != 0 && errno != ENOENT)
        problems +=
            (problems.empty() ? "" : ", ") + shown(request_.dir / name) + " (" + systemReason(errno) + ")";
    };
    if (setAside_) remove(asideName_);
    for (const std::string& name : oldNames_) {
      if (!plainName(name) || name == parameterName || isNewTrace(name)) continue;
      const std::filesystem::path path = request_.dir / name;
      struct stat status {};
      if (::fstatat(request_.dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) continue;
      if (std::any_of(request_.inputs.begin(), request_.inputs.end(),
                      [&](const std::filesystem::path& input) { return sameFileOrPath(path, input); }))
        continue;
      remove(name);
    }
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
  bool isNewTrace(const std::string& name) const {
    return std::find(newNames_.begin(), newNames_.end(), name) != newNames_.end();
  }
  std::string cannotWrite(const StagedFiles::Failure& failure) const {
    return message::cannotWrite(shown(files_.target(failure.index)), systemReason(failure.error));
  }
  std::string cannotRename(const StagedFiles::Failure& failure) const {
    return message::cannotRename(shown(files_.target(failure.index)), systemReason(failure.error));
  }
  std::string cannotSync(const StagedFiles::Failure& failure) const {
    return message::cannotSyncAfterRename(shown(files_.target(failure.index)), systemReason(failure.error));
  }
  // What DIR holds after placed new trace files were put in place.
  std::string stateAfter(std::size_t placed) const {
    const std::string traces = message::placedTraces(placed, request_.traces);
    if (setAside_) return message::withoutParameterFile(dir_, traces);
    if (previous_) return message::previousStillWhole(dir_, traces);
    return message::noParameterFile(dir_, traces);
  }

  StagedFiles& files_;
  const CommitRequest& request_;
  const std::string dir_;
  const std::string asLeft_;
  const std::string asideName_ =
      std::string(parameterName) + "." + temporaryOwner + "-" + std::to_string(::getpid()) + "-oldpar.tmp";
  std::vector<std::string> newNames_;
  std::vector<std::string> oldNames_;
  bool previous_ = false;
  bool setAside_ = false;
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
