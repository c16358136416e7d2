// Output files written whole or not at all (atomic_output.h).
//
// Sections:
//   1. The list of temporary files and the signal handler that removes them
//   2. Paths: following links, comparing files
//   3. AtomicOutput: open, write, commit, discard
#include "files/atomic_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/process.h"
#include "base/text.h"

namespace plot {

// ---------------------------------------------------------------------------
// 1. The list of temporary files
// ---------------------------------------------------------------------------

namespace {

// One temporary file that a signal must remove: its directory and its name. The
// handler reads an entry only while its state is active, and an entry is filled
// before it is made active, so the handler never sees half an entry.
struct TempEntry {
  enum State : int { free, claimed, active };
  std::atomic<int> state{free};
  int dirFd = -1;
  char name[NAME_MAX + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);

TempEntry tempEntries[AtomicOutput::maxOpenOutputs];

constexpr int cleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Async-signal-safe: unlinkat and raise only. The handler was installed with
// SA_RESETHAND, so the signal has its default action again; it is blocked while
// the handler runs, and raising it here ends the process when the handler returns.
void removeTemporaries(int signal) {
  for (TempEntry& entry : tempEntries) {
    if (entry.state.load(std::memory_order_acquire) == TempEntry::active) {
      static_cast<void>(::unlinkat(entry.dirFd, entry.name, 0));
    }
  }
  static_cast<void>(::raise(signal));
}

void installHandlersOnce() {
  static const bool installed = [] {
    for (const int signal : cleanedSignals) {
      struct sigaction current {};
      if (::sigaction(signal, nullptr, &current) != 0) continue;
      if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
      struct sigaction handler {};
      handler.sa_handler = &removeTemporaries;
      sigemptyset(&handler.sa_mask);
      for (const int other : cleanedSignals) sigaddset(&handler.sa_mask, other);
      handler.sa_flags = SA_RESETHAND;
      static_cast<void>(::sigaction(signal, &handler, nullptr));
    }
    return true;
  }();
  static_cast<void>(installed);
}

// A free entry, claimed; -1 when all are taken.
int claimEntry() {
  for (int i = 0; i < AtomicOutput::maxOpenOutputs; ++i) {
    int expected = TempEntry::free;
    if (tempEntries[i].state.compare_exchange_strong(expected, TempEntry::claimed)) return i;
  }
  return -1;
}

void activateEntry(int index, int dirFd, const std::string& name) {
  TempEntry& entry = tempEntries[index];
  entry.dirFd = dirFd;
  std::memcpy(entry.name, name.c_str(), name.size() + 1);
  entry.state.store(TempEntry::active, std::memory_order_release);
}

void freeEntry(int index) {
  if (index >= 0) tempEntries[index].state.store(TempEntry::free, std::memory_order_release);
}

// Six characters of [a-z0-9] from the system's random source (the clock and the
// process id when it has none).
std::string randomSuffix() {
  static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    static std::atomic<uint64_t> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t mix = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(::getpid()) << 20) ^
                   (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
    for (unsigned char& byte : bytes) {
      byte = static_cast<unsigned char>(mix);
      mix = (mix >> 8) | (mix << 56);
    }
  }
  std::string suffix;
  for (const unsigned char byte : bytes) suffix += alphabet[byte % (sizeof alphabet - 1)];
  return suffix;
}

// The temporary name beside target: ".NAME.XXXXXX.tmp", or with an owner
// "NAME.OWNER-PID-XXXXXX.tmp"; the name cut so that the whole stays within the
// system's limit for one name.
std::string temporaryName(const std::string& target, const std::string& owner) {
  if (owner.empty()) {
    constexpr std::size_t keep = NAME_MAX - 16;
    std::string name(1, '.');
    name.append(target, 0, keep);
    name += '.';
    name += randomSuffix();
    name += ".tmp";
    return name;
  }
  std::string tail = "." + owner + "-" + std::to_string(::getpid()) + "-" + randomSuffix() + ".tmp";
  const std::size_t keep = tail.size() < NAME_MAX ? NAME_MAX - tail.size() : 0;
  return target.substr(0, keep) + tail;
}

}  // namespace

// ---------------------------------------------------------------------------
// 2. Paths
// ---------------------------------------------------------------------------

std::filesystem::path resolvedPath(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path current = std::filesystem::absolute(path, error);
  if (error) current = path;
  // Symbolic links of the last component, followed by hand so that a dangling one
  // still leads somewhere; 40 as the system's own limit of links on one path.
  for (int hop = 0; hop < 40; ++hop) {
    if (!std::filesystem::is_symlink(current, error)) break;
    const std::filesystem::path link = std::filesystem::read_symlink(current, error);
    if (error) break;
    current = link.is_absolute() ? link : current.parent_path() / link;
  }
  std::filesystem::path resolved = std::filesystem::weakly_canonical(current, error);
  if (error) resolved = current.lexically_normal();
  return resolved;
}

namespace {

// In quotes for a message, control characters escaped (\n, \t, \xHH); built by
// appending (g++ 12 warns falsely about "'" + string).
std::string quoted(const std::filesystem::path& path) {
  std::string text = "'";
  text += escapedText(path.native());
  text += '\'';
  return text;
}

}  // namespace

std::optional<LinkProblem> linkProblem(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path start = std::filesystem::absolute(path, error);
  if (error) return std::nullopt;  // no current directory: open() reports it
  // Each component in turn, a link's text put in front of the rest, as the kernel
  // walks a path; 40 links at most, as the kernel's own limit.
  std::vector<std::string> pending;
  for (const auto& part : start.relative_path()) pending.insert(pending.begin(), part.string());
  std::filesystem::path reached = start.root_path();
  int hops = 0;
  while (!pending.empty()) {
    const std::string part = std::move(pending.back());
    pending.pop_back();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      reached = reached.parent_path();
      continue;
    }
    const std::filesystem::path next = reached / part;
    struct stat link {};
    if (::lstat(next.c_str(), &link) != 0) break;  // not there (yet): nothing more to follow
    if (!S_ISLNK(link.st_mode)) {
      reached = next;
      continue;
    }
    if (++hops > 40) {
      return LinkProblem{ELOOP, quoted(path) + " is a loop of symbolic links"};
    }
    struct stat dir {};
    const bool sticky =
        ::stat(reached.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
    if (sticky && link.st_uid != dir.st_uid && link.st_uid != ::geteuid()) {
      return LinkProblem{EACCES, quoted(path) + " leads through the symbolic link " + quoted(next) +
                                     " of another user in the sticky, world-writable directory " +
                                     quoted(reached) + ", which is not followed"};
    }
    std::filesystem::path text = std::filesystem::read_symlink(next, error);
    if (error) break;
    if (text.is_absolute()) reached = text.root_path();
    std::vector<std::string> more;
    for (const auto& item : text.relative_path()) more.push_back(item.string());
    for (auto item = more.rbegin(); item != more.rend(); ++item) pending.push_back(*item);
  }
  // The kernel's own answer for what lies at the end.
  struct stat end {};
  if (::stat(path.c_str(), &end) != 0) {
    if (errno == ELOOP) return LinkProblem{ELOOP, quoted(path) + " is a loop of symbolic links"};
    struct stat self {};
    if (errno == ENOENT && ::lstat(path.c_str(), &self) == 0 && S_ISLNK(self.st_mode)) {
      return LinkProblem{ENOENT, quoted(path) + " is a symbolic link to " +
                                     quoted(std::filesystem::read_symlink(path, error)) +
                                     ", which does not exist"};
    }
  }
  return std::nullopt;
}

bool isOwnedTemporary(const std::string& name, const std::string& owner, long& pid) {
  // NAME.OWNER-PID-XXXXXX.tmp
  const std::string mark = "." + owner + "-";
  const std::size_t at = name.rfind(mark);
  if (owner.empty() || at == std::string::npos || at == 0) return false;
  const std::string_view rest = std::string_view(name).substr(at + mark.size());
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 9) return false;
  const std::string_view digits = rest.substr(0, dash), tail = rest.substr(dash + 1);
  if (tail.size() != 10 || tail.substr(6) != ".tmp") return false;
  for (const char c : tail.substr(0, 6)) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  long value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pid = value;
  return true;
}

bool sameFileOrPath(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  return resolvedPath(a) == resolvedPath(b);
}

// ---------------------------------------------------------------------------
// 3. AtomicOutput
// ---------------------------------------------------------------------------

AtomicOutput::~AtomicOutput() { discard(); }

AtomicOutput::AtomicOutput(AtomicOutput&& other) noexcept { *this = std::move(other); }

AtomicOutput& AtomicOutput::operator=(AtomicOutput&& other) noexcept {
  if (this != &other) {
    discard();
    fd_ = std::exchange(other.fd_, -1);
    dirFd_ = std::exchange(other.dirFd_, -1);
    slot_ = std::exchange(other.slot_, -1);
    inPlace_ = std::exchange(other.inPlace_, false);
    synced_ = std::exchange(other.synced_, false);
    placed_ = std::exchange(other.placed_, false);
    tempName_ = std::move(other.tempName_);
    targetName_ = std::move(other.targetName_);
    error_ = std::exchange(other.error_, 0);
    keptSlot_ = std::exchange(other.keptSlot_, -1);
    undoable_ = std::exchange(other.undoable_, false);
    owner_ = std::move(other.owner_);
    keptName_ = std::move(other.keptName_);
    hadPrevious_ = std::exchange(other.hadPrevious_, false);
    previousDevice_ = other.previousDevice_;
    previousInode_ = other.previousInode_;
    newDevice_ = other.newDevice_;
    newInode_ = other.newInode_;
  }
  return *this;
}

void AtomicOutput::fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
}

bool AtomicOutput::open(const std::filesystem::path& target) { return open(target, std::string()); }

bool AtomicOutput::open(const std::filesystem::path& target, const std::string& owner) {
  discard();
  error_ = 0;
  synced_ = false;
  placed_ = false;
  hadPrevious_ = false;
  owner_ = owner;
  if (target.empty() || target.native().find('\0') != std::string::npos) {
    fail(ENOENT);
    return false;
  }
  if (const auto problem = linkProblem(target)) {
    fail(problem->error);
    return false;
  }
  // The kernel follows the links here, so that names such as /dev/stdout, whose
  // link text is no path, still find a device or pipe.
  struct stat existing {};
  const bool exists = retryInterrupted([&] { return ::stat(target.c_str(), &existing); }) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    fail(EISDIR);
    return false;
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device or a pipe: written in place, as it is.
    fd_ = retryInterrupted([&] { return ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY); });
    if (fd_ < 0) {
      fail(errno);
      return false;
    }
    inPlace_ = true;
    return true;
  }

  const std::filesystem::path resolved = resolvedPath(target);
  const std::string name = resolved.filename().string();
  const std::filesystem::path dir = resolved.parent_path();
  if (name.empty() || name == "." || name == "..") {
    fail(EISDIR);
    return false;
  }

  dirFd_ = retryInterrupted(
      [&] { return ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (dirFd_ < 0) {
    fail(errno);
    return false;
  }
  installHandlersOnce();
  slot_ = claimEntry();
  if (slot_ < 0) {
    fail(EMFILE);
    release();
    return false;
  }
  targetName_ = name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName_ = temporaryName(name, owner);
    // In the list before it exists: a signal right after the creation finds it.
    activateEntry(slot_, dirFd_, tempName_);
    fd_ = retryInterrupted([&] {
      return ::openat(dirFd_, tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    });
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    fail(errno);
    tempName_.clear();  // never created: nothing of ours to remove
    release();
    return false;
  }
  // Held while the file is written, so that removeStaleTemporaries() of another
  // run leaves it alone (closing the descriptor lets it go).
  static_cast<void>(::flock(fd_, LOCK_EX | LOCK_NB));
  // The new file keeps the owner (where the process may give it away, as root
  // may) and the permissions of the one it replaces.
  // A process that may not give it away keeps the file as its own.
  if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
      ::fchown(fd_, existing.st_uid, existing.st_gid) != 0) {
    // Not an error: the file is the writer's own then, as a plain open would make it.
  }
  if (exists && ::fchmod(fd_, existing.st_mode & 0777) != 0) {
    fail(errno);
    discard();
    return false;
  }
  return true;
}

bool AtomicOutput::write(const void* data, std::size_t size) {
  if (failed()) return false;
  if (fd_ < 0 || synced_) {
    fail(EBADF);
    return false;
  }
  if (const int error = writeAll(fd_, data, size)) fail(error);
  return !failed();
}

bool AtomicOutput::take(void* closure, const void* data, std::size_t size) {
  return static_cast<AtomicOutput*>(closure)->write(data, size);
}

bool AtomicOutput::sync() {
  if (synced_) return !failed();
  if (fd_ < 0) {
    fail(EBADF);
    return false;
  }
  if (!failed() && !inPlace_ && retryInterrupted([&] { return ::fsync(fd_); }) != 0) fail(errno);
  // Linux releases the descriptor even when close reports EINTR.
  if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) fail(errno);
  synced_ = true;
  if (failed()) discard();
  return !failed();
}

bool AtomicOutput::commit() {
  if (!sync()) return false;
  if (inPlace_) {
    release();
    return true;
  }
  if (::renameat(dirFd_, tempName_.c_str(), dirFd_, targetName_.c_str()) != 0) {
    fail(errno);
    if (!undoable_) {
      discard();
      return false;
    }
    static_cast<void>(::unlinkat(dirFd_, tempName_.c_str(), 0));
    tempName_.clear();
    freeEntry(std::exchange(slot_, -1));
    return false;
  }
  tempName_.clear();  // it is the target now
  freeEntry(std::exchange(slot_, -1));
  placed_ = true;
  // A file system that cannot sync directories (EINVAL) has nothing to flush.
  if (retryInterrupted([&] { return ::fsync(dirFd_); }) != 0 && errno != EINVAL) fail(errno);
  if (!undoable_) release();  // else restorePrevious() needs the directory
  return !failed();
}

void AtomicOutput::discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!tempName_.empty() && dirFd_ >= 0) static_cast<void>(::unlinkat(dirFd_, tempName_.c_str(), 0));
  tempName_.clear();
  dropPrevious();
}

int AtomicOutput::removeStaleTemporaries() {
  if (dirFd_ < 0 || owner_.empty() || inPlace_) return 0;
  const int listingFd = ::dup(dirFd_);
  if (listingFd < 0) return 0;
  DIR* listing = ::fdopendir(listingFd);
  if (listing == nullptr) {
    ::close(listingFd);
    return 0;
  }
  ::rewinddir(listing);
  const std::string mark = "." + owner_ + "-";
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    long pid = 0;
    if (name == tempName_ || name == keptName_ || !isOwnedTemporary(name, owner_, pid)) continue;
    // This target's: its name before the mark (cut only where the whole name
    // reached the system's limit).
    const std::string before = name.substr(0, name.rfind(mark));
    if (before != targetName_ &&
        !(name.size() == NAME_MAX && targetName_.compare(0, before.size(), before) == 0))
      continue;
    if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    stale.push_back(name);
  }
  ::closedir(listing);
  int removed = 0;
  for (const std::string& name : stale) {
    const int fd = retryInterrupted([&] {
      return ::openat(dirFd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    });
    if (fd < 0) continue;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirFd_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino && ::unlinkat(dirFd_, name.c_str(), 0) == 0) {
      ++removed;
    }
    ::close(fd);
  }
  return removed;
}

bool AtomicOutput::keepPrevious() {
  if (dirFd_ < 0 || inPlace_ || placed_ || tempName_.empty()) return true;
  undoable_ = true;
  struct stat created {};
  if (::fstatat(dirFd_, tempName_.c_str(), &created, AT_SYMLINK_NOFOLLOW) == 0) {
    newDevice_ = created.st_dev;
    newInode_ = created.st_ino;
  }
  struct stat existing {};
  if (::fstatat(dirFd_, targetName_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) return true;
  hadPrevious_ = true;
  previousDevice_ = existing.st_dev;
  previousInode_ = existing.st_ino;
  keptSlot_ = claimEntry();
  if (keptSlot_ < 0) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    keptName_ = temporaryName(targetName_, owner_);
    activateEntry(keptSlot_, dirFd_, keptName_);
    if (::linkat(dirFd_, targetName_.c_str(), dirFd_, keptName_.c_str(), 0) == 0) return true;
    if (errno != EEXIST) break;
  }
  keptName_.clear();
  freeEntry(std::exchange(keptSlot_, -1));
  return false;
}

bool AtomicOutput::restorePrevious() {
  if (!placed_) return true;
  if (dirFd_ < 0) return false;
  if (hadPrevious_) {
    if (keptName_.empty() || ::renameat(dirFd_, keptName_.c_str(), dirFd_, targetName_.c_str()) != 0)
      return false;
    keptName_.clear();
    freeEntry(std::exchange(keptSlot_, -1));
  } else if (::unlinkat(dirFd_, targetName_.c_str(), 0) != 0 && errno != ENOENT) {
    return false;
  }
  placed_ = false;
  return !(retryInterrupted([&] { return ::fsync(dirFd_); }) != 0 && errno != EINVAL);
}

void AtomicOutput::dropPrevious() {
  if (!keptName_.empty() && dirFd_ >= 0) static_cast<void>(::unlinkat(dirFd_, keptName_.c_str(), 0));
  keptName_.clear();
  release();
}

AtomicOutput::TargetState AtomicOutput::targetState() const {
  struct stat now {};
  if (dirFd_ < 0) return TargetState::other;
  if (::fstatat(dirFd_, targetName_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return TargetState::missing;
  if (now.st_dev == newDevice_ && now.st_ino == newInode_) return TargetState::written;
  if (hadPrevious_ && now.st_dev == previousDevice_ && now.st_ino == previousInode_)
    return TargetState::previous;
  return TargetState::other;
}

// The list entries go after the files are removed or renamed, so that a signal
// in between still finds them (or, after a rename, finds no file of that name).
void AtomicOutput::release() {
  freeEntry(std::exchange(slot_, -1));
  freeEntry(std::exchange(keptSlot_, -1));
  if (dirFd_ >= 0) ::close(std::exchange(dirFd_, -1));
  inPlace_ = false;
  undoable_ = false;
}

}  // namespace plot
