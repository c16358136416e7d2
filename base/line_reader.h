// LineReader: a strictly forward line reader over one fixed read buffer.
//
// A line comes back without its line end; one trailing carriage return is removed,
// so CR LF files read like LF files. A line longer than the reader's maxLineLength
// is cut to that length (the rest of it is skipped), so no file can make memory
// grow past maxLineLength plus the read buffer. Every line comes back as a view
// with linePadding readable bytes behind it, so the trace reader can parse its
// fields in place (base/field_reader.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plot {

class LineReader {
 public:
  // Parameter-file lines (captions, legends) up to 1 MiB are kept whole.
  static constexpr std::size_t defaultMaxLineLength = std::size_t{1} << 20;
  // Readable bytes behind every line that nextLine returns (their contents are
  // unspecified): room for the field reader to look ahead.
  static constexpr std::size_t linePadding = 32;

  explicit LineReader(std::size_t maxLineLength = defaultMaxLineLength);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens the file for reading; false when it cannot be opened (then every read
  // gives end of file).
  bool open(const std::filesystem::path& path);
  void close();

  // True when no further line can be read (also after a read error).
  bool atEnd() { return begin_ >= end_ && !fill(); }
  // True when a read error (not end of file) happened.
  bool failed() const { return failed_; }

  // The next line, without its line end. Past the end: an empty line. The view is
  // valid until the next call on this reader, and linePadding readable bytes follow
  // it.
  std::string_view nextLine() {
    // The usual case, inline: the whole line lies in the buffer.
    if (begin_ < end_) {
      const char* const start = buffer_.get() + begin_;
      if (const char* found = lineEndIn(start, end_ - begin_)) {
        std::size_t length = static_cast<std::size_t>(found - start);
        begin_ += length + 1;
        if (length > 0 && start[length - 1] == '\r') --length;
        return {start, length < maxLineLength_ ? length : maxLineLength_};
      }
    }
    return nextLineSlow();
  }

  // The bytes read but not yet taken as lines (possibly none), with linePadding
  // readable bytes behind them: the field reader takes whole blocks of data lines
  // from here (base/field_reader.h). Valid until the next call on this reader.
  std::string_view buffered() const {
    return begin_ < end_ ? std::string_view(buffer_.get() + begin_, end_ - begin_) : std::string_view();
  }
  // Takes the first count bytes of buffered() as read (count at most its size):
  // whole lines, line ends included, so the next line starts behind them.
  void consume(std::size_t count) { begin_ += count < end_ - begin_ ? count : end_ - begin_; }

  // Sets the cut length for the following lines (at least 1).
  void setMaxLineLength(std::size_t maxLineLength);

  // A line too long to hold, read in pieces (the trace reader's data lines of
  // layouts wider than its cut): beginPieces starts the next line (false at the
  // end of the file); each call then takes up to count more characters of it and
  // returns how many it took, stopping at the line end, which ends the line
  // (lineEnded) and is passed over; finishPieces passes over the rest of the line.
  // One trailing CR is no character of the line, as in nextLine. Nothing is kept
  // but what appendPiece appends to out.
  bool beginPieces();
  std::size_t passBlanks(std::size_t count);  // blanks only: stops at the first other character
  std::size_t passPiece(std::size_t count);
  std::size_t appendPiece(std::size_t count, std::string& out);
  bool lineEnded() const { return lineEnded_; }
  void finishPieces();

 private:
  // The first '\n' of the count bytes at p, null for none: what memchr finds. A
  // data line is mostly short (a trace file's line of five fields is 66 bytes), so
  // its first bytes are looked at sixteen at a time here, inline, and only the
  // rest of a longer one by memchr; the bytes of a step past the count are
  // readable (the buffer's padding) and their matches left out.
  static const char* lineEndIn(const char* p, std::size_t count) {
#if defined(__SSE2__)
    static_assert(linePadding >= 16);
    const __m128i lineEnd = _mm_set1_epi8('\n');
    std::size_t at = 0;
    for (; at < count && at < inlineScan; at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      const auto found = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineEnd)));
      if (found != 0) {
        const std::size_t end = at + static_cast<std::size_t>(__builtin_ctz(found));
        return end < count ? p + end : nullptr;
      }
    }
    if (at >= count) return nullptr;
    return static_cast<const char*>(std::memchr(p + at, '\n', count - at));
#else
    return static_cast<const char*>(std::memchr(p, '\n', count));
#endif
  }
  static constexpr std::size_t inlineScan = 128;
  bool fill();
  bool readMore();
  std::string_view nextLineSlow();
  enum class Take { blanks, any };
  std::size_t takePiece(std::size_t count, Take take, std::string* out);

  int fd_ = -1;
  bool eof_ = true;
  bool failed_ = false;
  std::size_t maxLineLength_;
  // The read buffer, linePadding bytes longer than a fill, made on the first open
  // and never cleared: its pages are touched only as the file fills them, and the
  // linePadding bytes behind what a read brought are zeroed, so that every byte
  // ever read from it was written first.
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // unread data is buffer_[begin_, end_)
  std::size_t end_ = 0;
  std::string line_;       // a line longer than half the buffer, linePadding bytes longer
  bool lineEnded_ = true;  // read in pieces: the line end was reached
};

}  // namespace plot
