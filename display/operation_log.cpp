// The operation log (operation_log.h).
#include "display/operation_log.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>

#include "base/convert.h"

namespace plot {
namespace {

// Numbers in the shortest form that reads back as the same value: 40, 13.5,
// 15.208333333333334. Whole numbers of up to four digits (most pixel positions) take
// the integer formatter, which writes the same text faster; -0 stays "-0".
char* writeNumber(char* p, char* end, double v) {
  if (std::fabs(v) < 10000 && !(v == 0 && std::signbit(v))) {
    const int32_t whole = truncToInt(v);
    if (whole == v) return std::to_chars(p, end, whole).ptr;
  }
  return std::to_chars(p, end, v).ptr;
}

void appendNumber(std::string& out, double v) {
  char buffer[32];
  out.append(buffer, writeNumber(buffer, buffer + sizeof buffer, v));
}

// Straight into the stream's buffer: ostream::write would build a sentry per line,
// which costs more than formatting a line of whole numbers. A short write marks the
// stream bad, as write does.
void writeRaw(std::ostream& out, const char* data, std::streamsize size) {
  std::streambuf* buffer = out.rdbuf();
  if (buffer == nullptr || buffer->sputn(data, size) != size) out.setstate(std::ios::badbit);
}

// A text in double quotes, with \" and \\ escaped and bytes below 0x20 as \xHH.
void appendQuoted(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace

void OperationLog::word(std::string_view word) {
  if (out_ == nullptr) return;
  out_->write(word.data(), static_cast<std::streamsize>(word.size()));
  out_->put('\n');
}

void OperationLog::numbers(std::string_view head, const double* values, int count) {
  if (out_ == nullptr) return;
  buffer_.assign(head);
  for (int i = 0; i < count; ++i) {
    buffer_ += ' ';
    appendNumber(buffer_, values[i]);
  }
  buffer_ += '\n';
  out_->write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
}

void OperationLog::writeSegment(double x1, double y1, double x2, double y2) {
  char buffer[128];
  char* const end = buffer + sizeof buffer;
  std::memcpy(buffer, "line", 4);
  char* p = buffer + 4;
  for (const double v : {x1, y1, x2, y2}) {
    *p++ = ' ';
    p = writeNumber(p, end, v);
  }
  *p++ = '\n';
  writeRaw(*out_, buffer, p - buffer);
}

void OperationLog::screenArea(const ScreenRect& area) {
  const double values[] = {double(area.left), double(area.top), double(area.width), double(area.height)};
  numbers("screenArea", values, 4);
}

void OperationLog::textPosition(double x, double y) {
  const double values[] = {x, y};
  numbers("textPos", values, 2);
}

// The log records clearWindow; the clear of a window that opens is part of "open".
void OperationLog::clear(Rgb, ClearCause cause) {
  if (cause == ClearCause::clearWindow) word("clear");
}

// Print items as "print TEXT", drawText as "text X Y TEXT"; the echo of a keyboard
// line is not an operation of the program.
void OperationLog::text(const PaintedText& text) {
  if (out_ == nullptr || text.source == TextSource::echo) return;
  if (text.source == TextSource::print) {
    buffer_.assign("print ");
  } else {
    buffer_.assign("text ");
    appendNumber(buffer_, text.givenX);
    buffer_ += ' ';
    appendNumber(buffer_, text.givenY);
    buffer_ += ' ';
  }
  appendQuoted(buffer_, text.text);
  buffer_ += '\n';
  out_->write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
}

// The piece's segments, each as drawLine of whole pixels logs it.
void OperationLog::sampleRun(PixelPoint from, const SampleRun& piece, const RowMap& rowOf, const Pen&) {
  if (out_ == nullptr) return;
  PixelPoint prev = from;
  for (int64_t i = piece.first; i <= piece.last; ++i) {
    const PixelPoint next{sampleColumn(piece, static_cast<int32_t>(i)), rowOf(piece.values[i])};
    writeSegment(prev.x, prev.y, next.x, next.y);
    prev = next;
  }
}

// The run's segments, each as drawLine of whole pixels logs it.
void OperationLog::pointRun(PixelPoint from, std::span<const PixelPoint> points, const Pen&) {
  if (out_ == nullptr) return;
  PixelPoint prev = from;
  for (const PixelPoint next : points) {
    writeSegment(prev.x, prev.y, next.x, next.y);
    prev = next;
  }
}

void OperationLog::colour(int32_t index, Rgb) {
  const double value = index;
  numbers("colour", &value, 1);
}

void OperationLog::lineWidth(int32_t pixels) {
  const double value = pixels;
  numbers("width", &value, 1);
}

void OperationLog::stop() {
  word("stop");
  out_ = nullptr;
}

void OperationLog::endOfRun() { stream_->flush(); }

}  // namespace plot
