// LineReader keeps one fixed read buffer. A line comes back as a view into it (no
// copy, no allocation): one that crosses the end of the buffer first moves to its
// front, and the file fills the rest. Only a line longer than half the buffer is
// assembled in line_, whose capacity is kept from line to line.
#include "base/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/process.h"

namespace plot {

namespace {

constexpr std::size_t readBufferSize = std::size_t{256} << 10;  // 256 KiB

// Cut lengths beyond this would only let line_ grow without bound.
constexpr std::size_t largestLineLength = std::size_t{1} << 30;

}  // namespace

LineReader::LineReader(std::size_t maxLineLength) { setMaxLineLength(maxLineLength); }

LineReader::~LineReader() { close(); }

void LineReader::setMaxLineLength(std::size_t maxLineLength) {
  maxLineLength_ = std::clamp<std::size_t>(maxLineLength, 1, largestLineLength);
}

bool LineReader::open(const std::filesystem::path& path) {
  close();
  failed_ = false;
  const auto& native = path.native();
  if (native.empty() || native.find('\0') != std::filesystem::path::string_type::npos) return false;
  // Opened without blocking and then checked: a name that was swapped for a
  // named pipe or a device after the existence test must not block the run or
  // stream without end; it counts as a file that cannot be read.
  // A call that a signal interrupted (EINTR) is made again.
  fd_ = retryInterrupted([&] { return ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
  if (fd_ < 0) return false;
  struct stat status {};
  if (retryInterrupted([&] { return ::fstat(fd_, &status); }) != 0 || !S_ISREG(status.st_mode)) {
    close();
    return false;
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  if (!buffer_) {
    buffer_.reset(new char[readBufferSize + linePadding]);
    std::memset(buffer_.get(), 0, linePadding);
  }
  eof_ = false;
  return true;
}

void LineReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  eof_ = true;
  begin_ = 0;
  end_ = 0;
}

// Reads more of the file into buffer_[end_, readBufferSize); false at the end of
// the file or after a read error, which also ends the file.
bool LineReader::readMore() {
  if (eof_) return false;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.get() + end_, readBufferSize - end_);
    if (got > 0) {
      end_ += static_cast<std::size_t>(got);
      std::memset(buffer_.get() + end_, 0, linePadding);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed_ = true;
    eof_ = true;
    return false;
  }
}

// Refills the (consumed) buffer from the file.
bool LineReader::fill() {
  begin_ = 0;
  end_ = 0;
  return readMore();
}

// The line does not end within the buffer (or the buffer is used up). A short
// beginning moves to the front of the buffer and the file fills the rest, so the
// line still comes back in place; a line longer than half the buffer is gathered
// in line_.
std::string_view LineReader::nextLineSlow() {
  if (begin_ >= end_ && !fill()) return {};
  std::size_t searched = 0;  // bytes of the line known to hold no line end
  while (end_ - begin_ <= readBufferSize / 2) {
    const char* start = buffer_.get() + begin_;
    const std::size_t available = end_ - begin_;
    if (const void* found = std::memchr(start + searched, '\n', available - searched)) {
      std::size_t length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
      begin_ += length + 1;
      if (length > 0 && start[length - 1] == '\r') --length;
      return {start, std::min(length, maxLineLength_)};
    }
    searched = available;
    if (begin_ > 0) {
      std::memmove(buffer_.get(), start, available);
      begin_ = 0;
      end_ = available;
    }
    if (!readMore()) {
      // A last line without a line end is still a line.
      std::size_t length = end_ - begin_;
      start = buffer_.get() + begin_;
      begin_ = end_;
      if (length > 0 && start[length - 1] == '\r') --length;
      return {start, std::min(length, maxLineLength_)};
    }
  }

  // A long line: keep at most one character more than the cut length, so that a
  // trailing CR can still be recognised; the rest of an over-long line is passed
  // over without storing it.
  line_.clear();
  const std::size_t keep = maxLineLength_ + 1;
  std::size_t rawLength = 0;
  char last = '\0';
  for (;;) {
    const char* start = buffer_.get() + begin_;
    const std::size_t available = end_ - begin_;
    const void* found = std::memchr(start, '\n', available);
    const std::size_t take =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) : available;
    if (take > 0) {
      if (line_.size() < keep) line_.append(start, std::min(take, keep - line_.size()));
      rawLength += take;
      last = start[take - 1];
    }
    if (found) {
      begin_ += take + 1;
      break;
    }
    begin_ = end_;
    if (!fill()) break;  // a last line without a line end is still a line
  }
  std::size_t content = rawLength;
  if (content > 0 && last == '\r') --content;
  content = std::min({content, maxLineLength_, line_.size()});
  line_.resize(content + linePadding);
  return {line_.data(), content};
}

// ---------------------------------------------------------------------------
// lines in pieces
// ---------------------------------------------------------------------------

bool LineReader::beginPieces() {
  lineEnded_ = atEnd();
  return !lineEnded_;
}

// Takes characters one at a time: only lines longer than the cut come here, and
// each of their characters is looked at once.
std::size_t LineReader::takePiece(std::size_t count, Take take, std::string* out) {
  std::size_t taken = 0;
  while (taken < count && !lineEnded_) {
    if (begin_ >= end_ && !fill()) {
      lineEnded_ = true;  // the last line has no line end
      break;
    }
    const char c = buffer_[begin_];
    if (c == '\n') {
      ++begin_;
      lineEnded_ = true;
      break;
    }
    if (c == '\r') {
      // A CR is the line's last character when LF or the end of the file follows.
      if (begin_ + 1 >= end_) {
        buffer_[0] = c;
        begin_ = 0;
        end_ = 1;
        readMore();
      }
      if (begin_ + 1 >= end_ || buffer_[begin_ + 1] == '\n') {
        begin_ = std::min(begin_ + 2, end_);
        lineEnded_ = true;
        break;
      }
    }
    if (take == Take::blanks && c != ' ') break;
    if (out != nullptr) out->push_back(c);
    ++begin_;
    ++taken;
  }
  return taken;
}

std::size_t LineReader::passBlanks(std::size_t count) { return takePiece(count, Take::blanks, nullptr); }

std::size_t LineReader::passPiece(std::size_t count) { return takePiece(count, Take::any, nullptr); }

std::size_t LineReader::appendPiece(std::size_t count, std::string& out) {
  return takePiece(count, Take::any, &out);
}

void LineReader::finishPieces() {
  while (!lineEnded_) passPiece(std::size_t{1} << 20);
}

}  // namespace plot
