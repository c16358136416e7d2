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

namespace plot::import {

namespace {

constexpr const char* parameterName = "quorvel.par";

// How long an import waits for the plots that read DIR, and how often it tries.
constexpr std::chrono::milliseconds lockWait{10000};
constexpr std::chrono::milliseconds lockRetryStep{20};

// A path for a message: control characters escaped.
std::string shown(const std::filesystem::path& path) { return escapedText(path.native()); }

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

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

// The exclusive lock on DIR: 0 once held, EWOULDBLOCK when plots (which hold
// it shared while they read DIR) or another import kept it for all of lockWait,
// else the errno. A reader holds it for a few seconds at most (core/
// directory_lock.h lets it go while a plot waits for the user).
int lockExclusively(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + lockWait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return error;
    std::this_thread::sleep_for(lockRetryStep);
  }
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
      if (ec) return "cannot make the directory " + shown(dir) + ": " + ec.message();
    }
    fd_ = retryInterrupted([&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd_ < 0) {
      if (errno == ENOENT) continue;
      return "cannot open the directory " + shown(dir) + ": " + systemReason(errno);
    }
    if (const int error = lockExclusively(fd_)) {
      madeDir_ = false;  // the other import's now
      if (error == EWOULDBLOCK) {
        return shown(dir) + " is being read by a plot (kalvane, duvesk, plotrender) or written by another " +
               "quorvel-import: waited " + std::to_string(lockWait.count() / 1000) +
               " s, and nothing was written; run this one again when it has finished";
      }
      return "cannot lock the directory " + shown(dir) + ": " + systemReason(error);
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
  return "cannot lock the directory " + shown(dir) + ": it was removed and made again while this import ran";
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

CommitResult commitImport(StagedFiles& files, const CommitRequest& request) {
  const std::string dir = shown(request.dir);
  const std::string asLeft = "; " + dir + " is left as it was";
  const auto reasonOf = [&](const StagedFiles::Failure& failure) {
    return shown(files.target(failure.index)) + ": " + systemReason(failure.error);
  };
  const auto refuse = [&](std::string message) {
    files.discard();
    return CommitResult{refused, std::move(message)};
  };

  // a. The check for a quorvel.par, repeated under the lock.
  const bool previous = exists(request.dirFd, parameterName);
  if (previous && !request.force) {
    return refuse(
        dir +
        " now holds a quorvel.par, made while this import ran; it is left untouched and nothing was "
        "written: use --force to replace it, or another --dir");
  }
  // b. Every file on the disk.
  if (const auto failure = files.sync()) return refuse("cannot write " + reasonOf(*failure) + asLeft);

  // c. The previous import: what it lists, and whether a new trace replaces one of them.
  std::vector<std::string> newNames;
  for (std::size_t i = 0; i < request.traces; ++i) newNames.push_back(files.target(i).filename().string());
  std::vector<std::string> oldNames;
  bool setAside = false;
  if (previous) {
    const auto listed = listedFiles(request.dir / parameterName);
    if (listed) oldNames = *listed;
    setAside = !listed || std::any_of(oldNames.begin(), oldNames.end(), [&](const std::string& name) {
      return std::find(newNames.begin(), newNames.end(), name) != newNames.end();
    });
  }
  // A quorvel.par that is a symbolic link is replaced where it points (as every
  // output is); it cannot be set aside without losing the link, so such an
  // import is refused.
  struct stat parStatus {};
  if (setAside && ::fstatat(request.dirFd, parameterName, &parStatus, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(parStatus.st_mode)) {
    return refuse(
        shown(request.dir / parameterName) +
        " is a symbolic link, and the new trace files replace files its quorvel.par lists: remove the "
        "link or import into another --dir" +
        asLeft);
  }
  // The caller's last word before DIR changes (the summary on standard output).
  if (request.beforeChanges) {
    if (auto problem = request.beforeChanges()) return refuse(*problem + asLeft);
  }
  const std::string asideName =
      std::string(parameterName) + "." + temporaryOwner + "-" + std::to_string(::getpid()) + "-oldpar.tmp";
  if (setAside) {
    if (const int error = renameIn(request.dirFd, parameterName, asideName)) {
      // Renamed but not synced: put it back.
      if (!exists(request.dirFd, parameterName) && renameIn(request.dirFd, asideName, parameterName) != 0) {
        files.discard();
        return {leftChanged, "cannot move the previous quorvel.par out of the way in " + dir + ": " +
                                 systemReason(error) + "; " + dir + " is left without a quorvel.par: it is " +
                                 shown(request.dir / asideName) + " now"};
      }
      return refuse("cannot move the previous quorvel.par out of the way in " + dir + ": " +
                    systemReason(error) + asLeft);
    }
  }

  // What DIR holds after k new trace files were put in place.
  const auto stateAfter = [&](std::size_t placed) {
    const std::string traces = plural(placed, "trace file", "trace files") + " of the " +
                               std::to_string(request.traces) + " new ones";
    if (setAside) {
      return dir + " is left without a quorvel.par: the previous one was taken out of the way and " + traces +
             " are in place; import again to make it whole";
    }
    if (previous) {
      return dir + " still holds the previous import whole (its quorvel.par and trace files), and " + traces +
             " are in place beside it";
    }
    return dir + " holds no quorvel.par, and " + traces + " are in place; import again";
  };

  // d. The trace files.
  for (std::size_t i = 0; i < request.traces; ++i) {
    const auto failure = files.place(i);
    if (!failure) continue;
    const std::size_t placed = i + (files.file(i).placed() ? 1 : 0);
    files.discard();
    const std::string what = (files.file(i).placed() ? "cannot sync the directory after renaming a file into "
                                                     : "cannot rename a file into ") +
                             reasonOf(*failure);
    if (placed == 0) {
      if (!setAside) return {refused, what + asLeft};
      if (renameIn(request.dirFd, asideName, parameterName) == 0) return {refused, what + asLeft};
    }
    // The previous quorvel.par lists traces that are partly replaced now: it goes.
    if (setAside) static_cast<void>(::unlinkat(request.dirFd, asideName.c_str(), 0));
    return {leftChanged, what + "; " + stateAfter(placed)};
  }

  // e. The new quorvel.par, last.
  std::string notOnDisk;
  if (const auto failure = files.place(request.traces)) {
    files.discard();
    if (!files.file(request.traces).placed()) {
      if (setAside) static_cast<void>(::unlinkat(request.dirFd, asideName.c_str(), 0));
      return {leftChanged,
              "cannot rename a file into " + reasonOf(*failure) + "; " + stateAfter(request.traces)};
    }
    notOnDisk = "cannot sync the directory after renaming a file into " + reasonOf(*failure) +
                "; the new import is in place in " + dir + " but may not be on the disk yet";
  }

  // f. What is left of the previous import.
  std::string problems;
  const auto remove = [&](const std::string& name) {
    if (::unlinkat(request.dirFd, name.c_str(), 0) != 0 && errno != ENOENT) {
      problems +=
          (problems.empty() ? "" : ", ") + shown(request.dir / name) + " (" + systemReason(errno) + ")";
    }
  };
  if (setAside) remove(asideName);
  for (const std::string& name : oldNames) {
    if (!plainName(name) || name == parameterName) continue;
    if (std::find(newNames.begin(), newNames.end(), name) != newNames.end()) continue;
    const std::filesystem::path path = request.dir / name;
    struct stat status {};
    if (::fstatat(request.dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) continue;
    if (std::any_of(request.inputs.begin(), request.inputs.end(),
                    [&](const std::filesystem::path& input) { return sameFileOrPath(path, input); }))
      continue;
    remove(name);
  }
  static_cast<void>(syncDirectory(request.dirFd));
  if (!notOnDisk.empty()) return {leftChanged, notOnDisk};
  if (!problems.empty()) {
    return {leftChanged, "the new import is in place in " + dir +
                             ", but these files of the previous one could not be removed: " + problems};
  }
  return {written, {}};
}

}  // namespace plot::import
