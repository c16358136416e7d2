// Temporary files renamed into place.
#include "staged_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace plot::import {

namespace {

// The temporary names a signal handler removes: plain C strings, so that the
// handler calls nothing but unlink.
constexpr int maxPending = 64;
char* pending[maxPending];
volatile std::sig_atomic_t pendingCount = 0;

extern "C" void removePendingAndRaise(int signal) {
  for (int i = 0; i < pendingCount; ++i)
    if (pending[i] != nullptr) ::unlink(pending[i]);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void watchSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, removePendingAndRaise);
}

void track(const std::filesystem::path& path) {
  if (pendingCount >= maxPending) return;
  pending[pendingCount] = ::strdup(path.c_str());
  pendingCount = pendingCount + 1;
}

void untrackAll() {
  const int count = pendingCount;
  pendingCount = 0;
  for (int i = 0; i < count; ++i) {
    std::free(pending[i]);
    pending[i] = nullptr;
  }
}

bool writeAll(int fd, const std::string& contents) {
  const char* p = contents.data();
  std::size_t left = contents.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, p, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    p += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

StagedFiles::StagedFiles(std::filesystem::path dir) : dir_(std::move(dir)) { watchSignals(); }

StagedFiles::~StagedFiles() { removeTemporaries(); }

void StagedFiles::removeTemporaries() {
  for (const Staged& s : staged_) ::unlink(s.temporary.c_str());
  staged_.clear();
  untrackAll();
}

bool StagedFiles::add(const std::string& name, const std::string& contents, std::string& error) {
  std::string pattern = (dir_ / ("." + name + ".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    error = "cannot create a file in " + dir_.string() + ": " + std::strerror(errno);
    removeTemporaries();
    return false;
  }
  staged_.push_back({pattern, dir_ / name});
  track(pattern);
  // mkstemp makes the file 0600; the written files get the usual 0666 less the umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && writeAll(fd, contents) && ::fsync(fd) == 0;
  const int saved = errno;
  if (::close(fd) != 0 || !ok) {
    error = "cannot write " + (dir_ / name).string() + ": " + std::strerror(ok ? errno : saved);
    removeTemporaries();
    return false;
  }
  return true;
}

bool StagedFiles::commit(std::string& error) {
  for (std::size_t i = 0; i < staged_.size(); ++i) {
    if (::rename(staged_[i].temporary.c_str(), staged_[i].target.c_str()) != 0) {
      error = "cannot rename a file into " + staged_[i].target.string() + ": " + std::strerror(errno);
      // The files renamed so far stay (they are complete); quorvel.par comes last.
      staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(i));
      removeTemporaries();
      return false;
    }
  }
  staged_.clear();
  untrackAll();
  const int dirFd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

}  // namespace plot::import
