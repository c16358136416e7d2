// AtomicOutput: a target is replaced whole on commit and never touched before;
// the temporary file goes on failure, discard and a fatal signal. writeAll and
// SinkBuffer: every byte arrives, in order, through a descriptor that would block.
#include "files/atomic_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "files/byte_sink.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Each test's own folder.
class Folder : public plot::TempFolder {
 public:
  Folder() : plot::TempFolder("atomic-output") {}
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(AtomicOutput, TargetUntouchedUntilCommitThenWhole) {
  Folder folder;
  writeFile(folder / "p.png", "previous");
  ::chmod((folder / "p.png").c_str(), 0640);
  plot::AtomicOutput out;
  ASSERT_TRUE(out.open(folder / "p.png")) << out.error();
  ASSERT_TRUE(out.write("new ", 4));
  ASSERT_TRUE(out.sink().write("picture", 7));
  EXPECT_EQ(readFile(folder / "p.png"), "previous") << "before commit";
  EXPECT_EQ(folder.names().size(), 2u) << "the target and one temporary file beside it";
  ASSERT_TRUE(out.commit()) << out.error();
  EXPECT_EQ(readFile(folder / "p.png"), "new picture");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"p.png"});
  EXPECT_EQ(fs::status(folder / "p.png").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
      << "the permissions of the file it replaced";
}

// Run as root, the new file also keeps the owner and group of the one it replaces.
TEST(AtomicOutput, KeepsTheOwnerWhereItMay) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
  Folder folder;
  writeFile(folder / "theirs", "previous");
  ASSERT_EQ(::chown((folder / "theirs").c_str(), 12345, 23456), 0);
  plot::AtomicOutput out;
  ASSERT_TRUE(out.open(folder / "theirs"));
  ASSERT_TRUE(out.commit());
  struct stat status {};
  ASSERT_EQ(::stat((folder / "theirs").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 12345u);
  EXPECT_EQ(status.st_gid, 23456u);
}

TEST(AtomicOutput, DiscardAndDestructionLeaveTheTargetAsItWas) {
  Folder folder;
  writeFile(folder / "kept", "previous");
  {
    plot::AtomicOutput out;
    ASSERT_TRUE(out.open(folder / "kept"));
    out.write("half", 4);
    out.discard();
  }
  {
    plot::AtomicOutput out;
    ASSERT_TRUE(out.open(folder / "kept"));
    out.write("half", 4);
    plot::AtomicOutput moved = std::move(out);
  }  // destroyed without commit
  {
    plot::AtomicOutput out;
    ASSERT_TRUE(out.open(folder / "never"));
  }
  EXPECT_EQ(readFile(folder / "kept"), "previous");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"kept"});
}

// The file a link points to is replaced; the link stays a link.
TEST(AtomicOutput, ALinkIsFollowed) {
  Folder folder;
  writeFile(folder / "real", "previous");
  fs::create_symlink("real", folder / "link");
  plot::AtomicOutput out;
  ASSERT_TRUE(out.open(folder / "link"));
  out.write("new", 3);
  ASSERT_TRUE(out.commit());
  EXPECT_TRUE(fs::is_symlink(folder / "link"));
  EXPECT_EQ(readFile(folder / "real"), "new");
}

TEST(AtomicOutput, RefusedTargetsLeaveNothing) {
  Folder folder;
  fs::create_directory(folder / "dir");
  struct Case {
    fs::path target;
    int error;
  };
  for (const Case& c :
       {Case{folder / "dir", EISDIR}, Case{folder / "missing" / "p.png", ENOENT}, Case{fs::path(), ENOENT}}) {
    plot::AtomicOutput out;
    EXPECT_FALSE(out.open(c.target)) << c.target;
    EXPECT_EQ(out.error(), c.error) << c.target;
    EXPECT_FALSE(out.write("x", 1));
    EXPECT_FALSE(out.commit());
  }
  EXPECT_EQ(folder.names(), std::vector<std::string>{"dir"});
}

// A device cannot be replaced: it is written in place (and /dev/full says why not).
TEST(AtomicOutput, DevicesAreWrittenInPlace) {
  plot::AtomicOutput null;
  ASSERT_TRUE(null.open("/dev/null"));
  EXPECT_TRUE(null.write("x", 1));
  EXPECT_TRUE(null.commit());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  plot::AtomicOutput full;
  ASSERT_TRUE(full.open("/dev/full"));
  EXPECT_FALSE(full.write("x", 1));
  EXPECT_EQ(full.error(), ENOSPC);
  EXPECT_FALSE(full.commit());
}

// A process that dies of one of the four signals while writing leaves no
// temporary file, and still dies of that signal. (A signal this test process
// was started with ignored stays ignored, by design: it is passed over.)
TEST(AtomicOutput, AFatalSignalRemovesTheTemporaryFile) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    Folder folder;
    writeFile(folder / "p.png", "previous");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      plot::AtomicOutput out;
      if (!out.open(folder / "p.png")) ::_exit(3);
      out.write("half", 4);
      ::raise(signal);
      ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
        << "signal " << signal << ", status " << status;
    EXPECT_EQ(folder.names(), std::vector<std::string>{"p.png"}) << "signal " << signal;
    EXPECT_EQ(readFile(folder / "p.png"), "previous");
  }
}

TEST(SameFileOrPath, LinksAndSpellingsOfOneFile) {
  Folder folder;
  writeFile(folder / "a", "a");
  writeFile(folder / "b", "b");
  fs::create_hard_link(folder / "a", folder / "hard");
  fs::create_symlink(folder / "a", folder / "soft");
  fs::create_symlink(folder / "not-yet", folder / "dangling");
  fs::create_directory(folder / "sub");
  struct Case {
    fs::path x;
    fs::path y;
    bool same;
    const char* why;
  };
  const Case cases[] = {
      {folder / "a", folder / "a", true, "itself"},
      {folder / "a", folder / "b", false, "two files"},
      {folder / "a", folder / "hard", true, "a hard link"},
      {folder / "soft", folder / "a", true, "a symbolic link"},
      {folder / "sub" / ".." / "a", folder / "a", true, "through .."},
      {folder / "not-yet", folder / "." / "not-yet", true, "a file that does not exist yet, spelt two ways"},
      {folder / "dangling", folder / "not-yet", true, "a dangling link to it"},
      {folder / "not-yet", folder / "other", false, "two files that do not exist"},
  };
  for (const Case& c : cases) EXPECT_EQ(plot::sameFileOrPath(c.x, c.y), c.same) << c.why;
}

// A non-blocking pipe that fills up (EAGAIN) and a reader that takes its time:
// writeAll waits and delivers every byte in order, also through a SinkBuffer
// with pieces larger and smaller than its buffer.
TEST(WriteAll, EveryByteThroughADescriptorThatWouldBlock) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::fcntl(pipeFds[1], F_SETFL, ::fcntl(pipeFds[1], F_GETFL) | O_NONBLOCK);
  std::string sent;
  for (int i = 0; sent.size() < (std::size_t{1} << 20); ++i) sent += std::to_string(i) + (i % 7 ? " " : "\n");
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
      if (got <= 0) break;
      received.append(buffer, static_cast<std::size_t>(got));
      if (received.size() % 64 == 0) std::this_thread::yield();
    }
  });
  plot::DescriptorSink sink{pipeFds[1]};
  {
    plot::SinkBuffer buffer(sink.sink(), 1000);
    std::ostream stream(&buffer);
    stream.write(sent.data(), 10);                                                       // into the buffer
    stream.write(sent.data() + 10, 5000);                                                // larger than it
    stream.write(sent.data() + 5010, static_cast<std::streamsize>(sent.size() - 5010));  // the rest
    stream.flush();
    EXPECT_TRUE(stream.good());
  }
  EXPECT_EQ(sink.error, 0);
  ::close(pipeFds[1]);
  reader.join();
  ::close(pipeFds[0]);
  EXPECT_EQ(received, sent);
}

// A failing sink: the stream goes bad and nothing more is written.
TEST(SinkBuffer, StopsAtTheFirstFailure) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  plot::DescriptorSink sink{full};
  plot::SinkBuffer buffer(sink.sink(), 16);
  std::ostream stream(&buffer);
  stream << "more than sixteen bytes";
  stream.flush();
  EXPECT_FALSE(stream.good());
  EXPECT_FALSE(buffer.good());
  EXPECT_EQ(sink.error, ENOSPC);
  ::close(full);
}

}  // namespace
