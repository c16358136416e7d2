// Where output bytes go, and the one road by which they reach a file descriptor.
//
// - writeAll: writes a whole buffer to a descriptor. An interrupted call (EINTR)
//   and a short count are continued, EAGAIN (a descriptor left non-blocking by
//   someone else) waits until the descriptor takes more; any other error ends the
//   write and is returned.
// - ByteSink: a write function and its closure, the shape the write callbacks of
//   C libraries take (libpng's io pointer, a stream closure), so that every writer
//   can write into a file, a descriptor or anything else through one pointer.
// - DescriptorSink: a ByteSink over a descriptor that is already open (standard
//   output), which keeps the first error.
// - SinkBuffer: a std::streambuf over a ByteSink with a buffer of its own, for
//   the writers that speak std::ostream. After the first failed write it takes
//   nothing more (the stream goes bad), so a failing output costs no further
//   system calls.
#pragma once

#include <cstddef>
#include <memory>
#include <streambuf>

namespace plot {

// 0 when all size bytes were written, else the errno of the failure.
int writeAll(int fd, const void* data, std::size_t size);

struct ByteSink {
  void* closure = nullptr;
  // True when all size bytes were taken.
  bool (*writeFn)(void* closure, const void* data, std::size_t size) = nullptr;

  bool write(const void* data, std::size_t size) const { return writeFn(closure, data, size); }
};

// An open descriptor as a ByteSink; error is the errno of the first failed write
// (0 while none failed), after which nothing more is written.
struct DescriptorSink {
  int fd = -1;
  int error = 0;

  ByteSink sink() { return {this, &DescriptorSink::take}; }

 private:
  static bool take(void* closure, const void* data, std::size_t size);
};

class SinkBuffer : public std::streambuf {
 public:
  static constexpr std::size_t defaultBytes = std::size_t{64} << 10;

  // bytes is taken between 1 and 1 GiB.
  explicit SinkBuffer(ByteSink sink, std::size_t bytes = defaultBytes);
  ~SinkBuffer() override;
  SinkBuffer(const SinkBuffer&) = delete;
  SinkBuffer& operator=(const SinkBuffer&) = delete;

  // False once a write to the sink failed.
  bool good() const { return good_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize count) override;
  int sync() override;

 private:
  bool drain();

  ByteSink sink_;
  std::unique_ptr<char[]> buffer_;
  std::size_t bytes_;
  bool good_ = true;
};

}  // namespace plot
