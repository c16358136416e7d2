// The Display (display.h): console and drawing surface over one framebuffer, in a
// window or headless.
//
// Sections:
//   1. Recording: the operation log lines
//   2. Life of the window: open, close, screen area, the long-drawing pump
//   3. Console: print items, zones, line ends, keyboard lines
//   4. Drawing: clear, text, lines, the pen
//   5. End of the run: info values, stopRun, finishRecording
#include "display/display.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iostream>
#include <ostream>

#include "base/convert.h"
#include "base/text.h"
#include "base/version.h"
#include "raster/font.h"

namespace plot {
namespace {

constexpr int32_t zoneCells = 14;

// Window mode: the clock is read every pumpCalls draw calls (display.h), and the
// window handles its events when pumpInterval has passed since it last did.
constexpr int64_t pumpIntervalNs = 100'000'000;

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t floorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// ---------------------------------------------------------------------------
// 1. Recording
// ---------------------------------------------------------------------------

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

void Display::logWord(std::string_view word) {
  if (log_ == nullptr) return;
  log_->write(word.data(), static_cast<std::streamsize>(word.size()));
  log_->put('\n');
}

void Display::logText(std::string_view head, std::string_view text) {
  if (log_ == nullptr) return;
  logBuffer_.assign(head);
  logBuffer_ += ' ';
  appendQuoted(logBuffer_, text);
  logBuffer_ += '\n';
  log_->write(logBuffer_.data(), static_cast<std::streamsize>(logBuffer_.size()));
}

void Display::logNumbers(std::string_view head, const double* values, int count) {
  if (log_ == nullptr) return;
  logBuffer_.assign(head);
  for (int i = 0; i < count; ++i) {
    logBuffer_ += ' ';
    appendNumber(logBuffer_, values[i]);
  }
  logBuffer_ += '\n';
  log_->write(logBuffer_.data(), static_cast<std::streamsize>(logBuffer_.size()));
}

// The hot one: up to millions of lines per run, formatted on the stack.
void Display::logSegment(double x1, double y1, double x2, double y2) {
  char buffer[128];
  char* const end = buffer + sizeof buffer;
  std::memcpy(buffer, "line", 4);
  char* p = buffer + 4;
  for (const double v : {x1, y1, x2, y2}) {
    *p++ = ' ';
    p = writeNumber(p, end, v);
  }
  *p++ = '\n';
  writeRaw(*log_, buffer, p - buffer);
}

// ---------------------------------------------------------------------------
// 2. Life of the window
// ---------------------------------------------------------------------------

Display::Display(DisplayOptions options)
    : options_(std::move(options)),
      log_(options_.operationLog),
      sink_(options_.surfaceSink),
      font_(std::make_unique<Font>()) {
  font_->setSize(10);
  if (options_.headless) {
    framebuffer_ = Framebuffer(options_.screenWidth, options_.screenHeight);
    blank_ = true;
  }
}

// A white framebuffer of that size (sizes below 1 count as 1): the one there is,
// when it has the size already, so a headless run allocates and fills it once.
void Display::resetFramebuffer(int32_t width, int32_t height) {
  lines_.forget();  // gathered for the picture that is replaced
  if (sink_ != nullptr && sink_->clear != nullptr) sink_->clear(sink_->target);  // surface sink
  const int32_t w = std::max<int32_t>(width, 1);
  const int32_t h = std::max<int32_t>(height, 1);
  if (framebuffer_.width() == w && framebuffer_.height() == h) {
    if (!blank_) framebuffer_.fill(white);
  } else {
    framebuffer_ = Framebuffer(w, h);
  }
  blank_ = true;
}

Display::~Display() = default;

void Display::openWindow() {
  logWord("open");
  if (options_.headless) {
    resetFramebuffer(options_.screenWidth, options_.screenHeight);
    return;
  }
  if (!window_) window_ = std::make_unique<Window>();
  const ScreenRect area = window_->open(options_.programName);
  resetFramebuffer(area.width, area.height);
  windowOpen_ = true;
  window_->present(framebuffer_);
  lastPumpNs_ = steadyNs();
}

void Display::closeWindow() {
  logWord("close");
  flushLines();
  if (windowOpen_) window_->close();
  windowOpen_ = false;
}

ScreenRect Display::screenArea() {
  ScreenRect area{0, 0, options_.screenWidth, options_.screenHeight};
  if (!options_.headless) {
    if (!window_) window_ = std::make_unique<Window>();
    area = window_->usableBounds();
  }
  const double values[] = {double(area.left), double(area.top), double(area.width), double(area.height)};
  logNumbers("screenArea", values, 4);
  return area;
}

// While a program draws, the window shows the picture so far and stays responsive.
void Display::pumpWindow() {
  drawCalls_ = 0;
  const int64_t now = steadyNs();
  if (now - lastPumpNs_ < pumpIntervalNs) return;
  lastPumpNs_ = now;
  if (window_->pollQuit(surface())) throw RunEnd{0};
}

// ---------------------------------------------------------------------------
// 3. Console
// ---------------------------------------------------------------------------

void Display::setTextSize(double points) {
  logNumbers("textSize", &points, 1);
  font_->setSize(points);
}

int32_t Display::lineHeight() const { return font_->lineHeight(); }

// Text reaches the framebuffer here alone, and the surface sink with it.
int32_t Display::paintText(int32_t x, int32_t y, std::string_view text) {
  if (sink_ != nullptr && sink_->text != nullptr) {  // surface sink
    sink_->text(sink_->target, {x, y, font_->ascender(), font_->cellWidth(), font_->size(), font_->emPixels(),
                                lines_.pen().colour, text});
  }
  return font_->drawText(surface(), x, y, text, lines_.pen().colour);
}

void Display::printItem(std::string_view text) {
  logText("print", text);
  itemStart_ = consoleLine_.size();
  itemX_ = printX_;
  itemY_ = printY_;
  const int32_t advance = paintText(printX_, printY_, text);
  printX_ = saturateToInt(int64_t{printX_} + advance);
  consoleLine_ += text;
  consoleCells_ += Font::cellCount(text);
  lineOpen_ = true;
}

void Display::printText(std::string_view text) { printItem(text); }
void Display::printInteger(int32_t n) { printItem(formatNumber(n)); }
void Display::printReal(double x) { printItem(formatNumber(x)); }

void Display::printZone() {
  logWord("zone");
  const int64_t zoneWidth = int64_t{zoneCells} * font_->cellWidth();
  printX_ = saturateToInt((floorDiv(printX_, zoneWidth) + 1) * zoneWidth);
  const int64_t cells = (consoleCells_ / zoneCells + 1) * zoneCells;
  consoleLine_.append(static_cast<std::size_t>(cells - consoleCells_), ' ');
  consoleCells_ = cells;
  lineOpen_ = true;
}

// The console line ends: into the transcript, and kept for stopRun.
void Display::endConsoleLine() {
  if (options_.transcript != nullptr) {
    options_.transcript->write(consoleLine_.data(), static_cast<std::streamsize>(consoleLine_.size()));
    options_.transcript->put('\n');
  }
  lastConsoleLine_.swap(consoleLine_);
  consoleLine_.clear();
  consoleCells_ = 0;
  lineOpen_ = false;
  itemStart_ = 0;
}

void Display::newLine() {
  logWord("newLine");
  endConsoleLine();
  printX_ = 0;
  printY_ = saturateToInt(int64_t{printY_} + font_->lineHeight());
}

std::string Display::readKeyboardLine() {
  logWord("readLine");
  lastWait_.line = consoleLine_;
  lastWait_.itemStart = std::min(itemStart_, consoleLine_.size());
  lastWait_.itemX = itemX_;
  lastWait_.itemY = itemY_;
  if (options_.headless) {
    std::string answer;
    if (nextAnswer_ < options_.keyboardAnswers.size()) answer = options_.keyboardAnswers[nextAnswer_++];
    paintText(printX_, printY_, answer);
    return answer;
  }
  // No window to type into.
  if (!windowOpen_) return {};

  // The echo is drawn over a copy of the picture taken before it, so Backspace can
  // take characters back.
  window_->present(surface());
  const Framebuffer saved = framebuffer_;
  std::string line;
  for (;;) {
    WindowEvent event = window_->waitEvent(framebuffer_, -1);
    switch (event.kind) {
      case WindowEvent::Kind::text:
        line += event.text;
        break;
      case WindowEvent::Kind::backspace: {
        if (line.empty()) continue;
        std::size_t last = 0;
        for (std::size_t pos = 0; pos < line.size();) {
          last = pos;
          nextCodePoint(line, pos);
        }
        line.erase(last);
        break;
      }
      case WindowEvent::Kind::enter:
        lastPumpNs_ = steadyNs();
        return line;
      case WindowEvent::Kind::quit:
        throw RunEnd{0};
      case WindowEvent::Kind::none:
        continue;
    }
    framebuffer_ = saved;
    font_->drawText(framebuffer_, printX_, printY_, line, lines_.pen().colour);
    window_->present(framebuffer_);
  }
}

// ---------------------------------------------------------------------------
// 4. Drawing
// ---------------------------------------------------------------------------

void Display::clearWindow() {
  logWord("clear");
  if (lineOpen_) endConsoleLine();
  if (options_.transcript != nullptr) options_.transcript->write("\f\n", 2);
  lines_.forget();  // covered by the white anyway
  if (sink_ != nullptr && sink_->clear != nullptr) sink_->clear(sink_->target);  // surface sink
  if (!blank_) framebuffer_.fill(white);
  blank_ = true;
  printX_ = 0;
  printY_ = 0;
}

void Display::setTextPosition(double x, double y) {
  const double values[] = {x, y};
  logNumbers("textPos", values, 2);
  printX_ = pixelOf(x);
  printY_ = pixelOf(y);
}

void Display::drawText(double x, double y, std::string_view text) {
  if (log_ != nullptr) {
    logBuffer_.assign("text ");
    appendNumber(logBuffer_, x);
    logBuffer_ += ' ';
    appendNumber(logBuffer_, y);
    logBuffer_ += ' ';
    appendQuoted(logBuffer_, text);
    logBuffer_ += '\n';
    log_->write(logBuffer_.data(), static_cast<std::streamsize>(logBuffer_.size()));
  }
  paintText(pixelOf(x), pixelOf(y), text);
  keepWindowAlive();
}

void Display::paintLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (sink_->line != nullptr) sink_->line(sink_->target, {x1, y1, x2, y2, lines_.pen()});  // surface sink
}

PixelPoint Display::drawSampleRun(PixelPoint from, const SampleRun& run, const RowMap& rowOf) {
  if (run.last < run.first) return from;
  blank_ = false;
  // The window's clock is looked at between pieces of samplesAPiece samples, as
  // drawLine looks at it every pumpCalls segments.
  constexpr int64_t samplesAPiece = int64_t{1} << 16;
  PixelPoint end = from;
  for (int64_t first = run.first; first <= run.last; first += samplesAPiece) {
    const int64_t last = std::min<int64_t>(first + samplesAPiece - 1, run.last);
    const SampleRun piece{run.values, static_cast<int32_t>(first), static_cast<int32_t>(last), run.x0,
                          run.dx};
    if (log_ != nullptr || sink_ != nullptr) {
      // The piece's segments recorded as drawLine records them.
      PixelPoint prev = end;
      for (int64_t i = first; i <= last; ++i) {
        const PixelPoint next{sampleColumn(run, static_cast<int32_t>(i)), rowOf(run.values[i])};
        recordSegment(prev.x, prev.y, next.x, next.y, prev.x, prev.y, next.x, next.y);
        prev = next;
      }
    }
    end = lines_.sampleRun(framebuffer_, end, piece, rowOf);
    if (windowOpen_) pumpWindow();
  }
  return end;
}

void Display::setLineStyle(LineStyle style) {
  logWord(style == LineStyle::dotted ? "style dotted" : "style solid");
  Pen pen = lines_.pen();
  pen.style = style;
  setPen(pen);
}

void Display::setLineWidth(int32_t pixels) {
  const double value = pixels;
  logNumbers("width", &value, 1);
  Pen pen = lines_.pen();
  pen.width = pixels;
  setPen(pen);
}

void Display::setColour(int32_t index) {
  const double value = index;
  logNumbers("colour", &value, 1);
  Pen pen = lines_.pen();
  pen.colour = palette[static_cast<std::size_t>(((index % 16) + 16) % 16)];
  setPen(pen);
}

// ---------------------------------------------------------------------------
// 5. End of the run
// ---------------------------------------------------------------------------

std::string Display::infoText() { return options_.programName + " " + PLOT_VERSION; }

std::string Display::infoValue() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(buffer, length);
}

void Display::stopRun() {
  logWord("stop");
  log_ = nullptr;
  // The message was printed and its line ended just before; an unfinished line is
  // the message itself.
  const std::string& message = lineOpen_ ? consoleLine_ : lastConsoleLine_;
  if (!message.empty()) {
    std::cerr.write(message.data(), static_cast<std::streamsize>(message.size()));
    std::cerr.put('\n');
    std::cerr.flush();
  }
  if (windowOpen_) {
    // The window stays open showing the message until Return, Escape or close.
    window_->present(surface());
    for (;;) {
      const WindowEvent event = window_->waitEvent(framebuffer_, -1);
      if (event.kind == WindowEvent::Kind::enter || event.kind == WindowEvent::Kind::quit) break;
    }
  }
  throw RunEnd{1};
}

void Display::finishRecording() {
  if (lineOpen_ && options_.transcript != nullptr) {
    options_.transcript->write(consoleLine_.data(), static_cast<std::streamsize>(consoleLine_.size()));
    options_.transcript->put('\n');
  }
  if (lineOpen_) {
    consoleLine_.clear();
    consoleCells_ = 0;
    lineOpen_ = false;
  }
  if (options_.transcript != nullptr) options_.transcript->flush();
  if (options_.operationLog != nullptr) options_.operationLog->flush();
}

}  // namespace plot
