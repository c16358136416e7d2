// Output bytes to descriptors and sinks (byte_sink.h).
#include "files/byte_sink.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plot {

int writeAll(int fd, const void* data, std::size_t size) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, next, size);
    if (written > 0) {
      next += written;
      size -= static_cast<std::size_t>(written);
      continue;
    }
    if (written == 0) return EIO;  // nothing taken and no reason given: no progress is possible
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Wait until the descriptor takes more (an interrupted or failed wait just tries again).
      pollfd wait{fd, POLLOUT, 0};
      static_cast<void>(::poll(&wait, 1, -1));
      continue;
    }
    return errno;
  }
  return 0;
}

bool DescriptorSink::take(void* closure, const void* data, std::size_t size) {
  auto& self = *static_cast<DescriptorSink*>(closure);
  if (self.error == 0) self.error = writeAll(self.fd, data, size);
  return self.error == 0;
}

SinkBuffer::SinkBuffer(ByteSink sink, std::size_t bytes)
    : sink_(sink), bytes_(std::clamp<std::size_t>(bytes, 1, std::size_t{1} << 30)) {
  buffer_ = std::make_unique<char[]>(bytes_);
  setp(buffer_.get(), buffer_.get() + bytes_);
}

SinkBuffer::~SinkBuffer() { drain(); }

bool SinkBuffer::drain() {
  const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
  if (good_ && pending > 0) good_ = sink_.write(pbase(), pending);
  setp(buffer_.get(), buffer_.get() + bytes_);
  return good_;
}

SinkBuffer::int_type SinkBuffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize SinkBuffer::xsputn(const char* data, std::streamsize count) {
  if (!good_) return 0;
  const auto size = static_cast<std::size_t>(count);
  const auto room = static_cast<std::size_t>(epptr() - pptr());
  if (size <= room) {
    std::memcpy(pptr(), data, size);
    pbump(static_cast<int>(size));
    return count;
  }
  // Larger than the room left: what is buffered goes first, then a piece too large
  // for the buffer goes straight to the sink.
  if (!drain()) return 0;
  if (size >= bytes_) {
    good_ = sink_.write(data, size);
    return good_ ? count : 0;
  }
  std::memcpy(pptr(), data, size);
  pbump(static_cast<int>(size));
  return count;
}

int SinkBuffer::sync() { return drain() ? 0 : -1; }

}  // namespace plot
