// File access: the existence test and the forward line reader.
//
// LineReader keeps one fixed read buffer. A line that lies wholly inside the
// buffer comes back as a view into it (no copy, no allocation); only a line that
// crosses the end of the buffer is assembled in line_, whose capacity is kept
// from line to line.
#include "files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace plot {

namespace {

constexpr std::size_t readBufferSize = std::size_t{256} << 10;  // 256 KiB

// Cut lengths beyond this would only let line_ grow without bound.
constexpr std::size_t largestLineLength = std::size_t{1} << 30;

}  // namespace

bool fileExists(const std::filesystem::path& path) {
  const auto& native = path.native();
  // An empty name never exists; a NUL byte would silently cut the name short.
  if (native.empty() || native.find('\0') != std::filesystem::path::string_type::npos) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

std::filesystem::path pathIn(const std::filesystem::path& dir, std::string_view name) {
  return dir / std::filesystem::path(std::string(name));
}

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
  fd_ = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  if (buffer_.size() != readBufferSize) buffer_.resize(readBufferSize);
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

// Refills the (consumed) buffer from the file; false at the end of the file or
// after a read error, which also ends the file.
bool LineReader::fill() {
  begin_ = 0;
  end_ = 0;
  if (eof_) return false;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got > 0) {
      end_ = static_cast<std::size_t>(got);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed_ = true;
    eof_ = true;
    return false;
  }
}

bool LineReader::atEnd() {
  if (begin_ < end_) return false;
  return !fill();
}

std::string_view LineReader::nextLine() {
  // Fast path: the whole line lies in the buffer.
  if (begin_ == end_ && !fill()) return {};
  const char* start = buffer_.data() + begin_;
  std::size_t available = end_ - begin_;
  if (const void* found = std::memchr(start, '\n', available)) {
    const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
    begin_ += length + 1;
    std::size_t content = length;
    if (content > 0 && start[content - 1] == '\r') --content;
    return {start, std::min(content, maxLineLength_)};
  }

  // Slow path: the line crosses the end of the buffer. Keep at most one character
  // more than the cut length, so that a trailing CR can still be recognised; the
  // rest of an over-long line is passed over without storing it.
  line_.clear();
  const std::size_t keep = maxLineLength_ + 1;
  std::size_t rawLength = 0;
  char last = '\0';
  for (;;) {
    start = buffer_.data() + begin_;
    available = end_ - begin_;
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
  line_.resize(std::min({content, maxLineLength_, line_.size()}));
  return line_;
}

}  // namespace plot
