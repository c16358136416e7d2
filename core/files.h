// File access of the plotting core: the existence test of a listed name and a
// strictly forward line reader.
//
// LineReader reads a text file line by line through one fixed read buffer. A line
// comes back without its line end; one trailing carriage return is removed, so
// CR LF files read like LF files. A line longer than the reader's maxLineLength is
// cut to that length (the rest of it is skipped), so no file can make memory grow
// past maxLineLength plus the read buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace plot {

// True when a regular file of that name exists (after following links); a
// directory, a dangling link or an empty name does not count.
bool fileExists(const std::filesystem::path& path);

// The path of a listed name inside the working directory dir.
std::filesystem::path pathIn(const std::filesystem::path& dir, std::string_view name);

class LineReader {
 public:
  // Parameter-file lines (captions, legends) up to 1 MiB are kept whole.
  static constexpr std::size_t defaultMaxLineLength = std::size_t{1} << 20;

  explicit LineReader(std::size_t maxLineLength = defaultMaxLineLength);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens the file for reading; false when it cannot be opened (then every read
  // gives end of file).
  bool open(const std::filesystem::path& path);
  void close();

  // True when no further line can be read (also after a read error).
  bool atEnd();
  // True when a read error (not end of file) happened.
  bool failed() const { return failed_; }

  // The next line, without its line end. Past the end: an empty line. The view is
  // valid until the next call on this reader.
  std::string_view nextLine();

  // Sets the cut length for the following lines (at least 1).
  void setMaxLineLength(std::size_t maxLineLength);

 private:
  bool fill();

  int fd_ = -1;
  bool eof_ = true;
  bool failed_ = false;
  std::size_t maxLineLength_;
  std::string buffer_;     // read buffer
  std::size_t begin_ = 0;  // unread data is buffer_[begin_, end_)
  std::size_t end_ = 0;
  std::string line_;       // a line that crossed a buffer boundary
};

}  // namespace plot
