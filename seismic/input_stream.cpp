// The input stream over zlib's gzFile.
#include "seismic/input_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace plot::import {

// Reads a file as one run of uncompressed bytes through zlib, which passes data without a gzip
// header through unchanged. open hands its descriptor to adopt, which makes the gzFile that read,
// seek and size share, with position_ as the uncompressed offset. Compressed data that break off
// set endedEarly_ and end the read short; other read errors give -1 and a reason in failure_.
InputStream::~InputStream() { close(); }

void InputStream::close() {
  if (file_ != nullptr) gzclose_r(file_);
  file_ = nullptr;
  fileBytes_ = 0;
  position_ = 0;
  endedEarly_ = false;
  failure_.clear();
}

std::string InputStream::open(const std::string& path) {
  close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  return adopt(fd);
}

// Takes ownership of fd: it is closed here on failure, otherwise by gzclose_r in close.
std::string InputStream::adopt(int fd) {
  close();
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    failure_ = std::strerror(S_ISDIR(info.st_mode) ? EISDIR : errno);
    ::close(fd);
    return failure_;
  }
  fileBytes_ = static_cast<uint64_t>(info.st_size);
  file_ = gzdopen(fd, "rb");
  if (file_ == nullptr) {
    failure_ = std::strerror(ENOMEM);
    ::close(fd);
    return failure_;
  }
  gzbuffer(file_, 1 << 16);
  return {};
}

int64_t InputStream::read(void* to, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    // gzread returns its count as an int, so one request stays below INT_MAX.
    const unsigned ask = static_cast<unsigned>(std::min<std::size_t>(n - got, 1u << 30));
    const int r = gzread(file_, static_cast<char*>(to) + got, ask);
    if (r < 0) {
      int code = Z_OK;
      const char* why = gzerror(file_, &code);
      if (code == Z_BUF_ERROR) {  // the compressed data end inside the stream
        endedEarly_ = true;
        break;
      }
      failure_ = code == Z_ERRNO ? std::strerror(errno) : std::string("gzip data: ") + why;
      // The offset is unknown after an error; this mark makes a later seek to a real offset go
      // through gzseek.
      position_ = UINT64_MAX;
      return -1;
    }
    if (r == 0) {
      // zlib ends a stream that breaks off like a whole one and keeps the
      // reason for gzerror.
      int code = Z_OK;
      gzerror(file_, &code);
      if (code == Z_BUF_ERROR) endedEarly_ = true;
      break;
    }
    got += static_cast<std::size_t>(r);
  }
  if (position_ != UINT64_MAX) position_ += got;
  return static_cast<int64_t>(got);
}

bool InputStream::seek(uint64_t offset) {
  if (offset == position_) return true;
  if (offset > static_cast<uint64_t>(INT64_MAX) ||
      gzseek(file_, static_cast<z_off_t>(offset), SEEK_SET) != static_cast<z_off_t>(offset)) {
    position_ = UINT64_MAX;
    return false;
  }
  position_ = offset;
  return true;
}

// Compressed data are read to their end, which uses up the stream: at position 65536 with 100000
// bytes left, reads of 65536, 34464 and 0 give 165536.
std::optional<uint64_t> InputStream::size() {
  if (!compressed()) return fileBytes_;
  uint64_t total = position_;
  std::vector<unsigned char> chunk(1 << 16);
  for (;;) {
    const int64_t got = read(chunk.data(), chunk.size());
    if (got < 0) return std::nullopt;
    if (got == 0) return total;
    total += static_cast<uint64_t>(got);
  }
}

}  // namespace plot::import
