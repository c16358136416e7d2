// One input file read through zlib, for the scan of its headers and for the
// samples read later alike: a plain file passes through as it is, a gzip file
// (several members too) is decompressed, told apart by the content. Offsets are
// those of the uncompressed bytes; the file's own size is kept for the messages
// about a gzip stream that is cut short, which name the compressed byte where
// it ends.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>

namespace plot::import {

class InputStream {
 public:
  InputStream() = default;
  ~InputStream();
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // Opens path (a file already open is closed first); empty, or the reason it
  // cannot be ("No such file or directory").
  std::string open(const std::string& path);
  // The same with fd, which the stream takes (closed with it, or at once when
  // it cannot be read).
  std::string adopt(int fd);
  bool isOpen() const { return file_ != nullptr; }

  // Up to n bytes at the current offset; fewer only at the end of the data, or
  // where a gzip stream breaks off (then endedEarly). -1 on a read error (the
  // reason in failure: the system's, or "gzip data: " and zlib's).
  int64_t read(void* to, std::size_t n);

  // Moves to offset of the uncompressed data (forward by reading, back by
  // starting again); false when the data end before it.
  bool seek(uint64_t offset);

  // The number of uncompressed bytes: the file's size when it is plain, else
  // counted by reading the rest (the stream is then at its end); nothing on a
  // read error.
  std::optional<uint64_t> size();

  // True for a gzip file; false for a plain one.
  bool compressed() const { return file_ != nullptr && gzdirect(file_) == 0; }
  // The file's size on the disk (of the compressed bytes for a gzip file): where
  // a cut gzip stream ends.
  uint64_t fileBytes() const { return fileBytes_; }

  bool endedEarly() const { return endedEarly_; }
  const std::string& failure() const { return failure_; }

 private:
  void close();
  gzFile file_ = nullptr;
  uint64_t fileBytes_ = 0;
  uint64_t position_ = 0;  // UINT64_MAX when unknown (after a failed read or seek)
  bool endedEarly_ = false;
  std::string failure_;
};

}  // namespace plot::import
