// Display: the one window of a run, first a text console, then the drawing
// surface. One concrete class with two modes chosen when it is made:
//
// - window:   a real window (window.h) showing the framebuffer; keyboard lines are
//             typed by the user; Escape or closing the window ends the run with
//             status 0.
// - headless: the same framebuffer with no window; keyboard lines are answered
//             from a list (an empty line once the list is exhausted).
//
// Both modes draw the same pixels. Optionally the display records the console
// transcript and the operation log (formats in the project's decisions: one
// transcript line per newLine, zones as blanks to the next multiple of 14
// characters, clearWindow as a form feed line; one log line per operation), and
// hands every line, text and clear it paints to a surface sink (surface_sink.h),
// from which plotrender draws the picture larger and as SVG and PDF.
//
// State (the pen): colour index 0, solid lines of width 1, text size 10 points,
// print position (0, 0). Coordinates are pixels as base/conventions.h sets out;
// reals are rounded as floor(v + 0.5).
//
// The run ends through one path: stopRun and the window's quit throw RunEnd,
// which each program's main catches (runGuarded) and turns into the exit status.
#pragma once

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert.h"
#include "framebuffer.h"
#include "raster.h"
#include "surface_sink.h"
#include "window.h"

namespace plot {

class Font;

// Thrown to end the run; status is the program's exit status.
struct RunEnd {
  int status = 0;
};

struct DisplayOptions {
  std::string programName = "plot";  // window title and infoText
  bool headless = true;
  int32_t screenWidth = 1024;  // headless screen area and framebuffer size
  int32_t screenHeight = 768;
  std::vector<std::string> keyboardAnswers;  // headless answers, in order
  std::ostream* transcript = nullptr;        // console transcript, when recording
  std::ostream* operationLog = nullptr;      // operation log, when recording
  // Surface sink: every line, text and clear as it reaches the framebuffer.
  const SurfaceSink* surfaceSink = nullptr;
};

class Display {
 public:
  explicit Display(DisplayOptions options);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  void openWindow();
  void closeWindow();

  void setTextSize(double points);
  void printText(std::string_view text);
  void printInteger(int32_t n);
  void printReal(double x);
  void printZone();  // to the next zone boundary (14 cells) strictly right of the print position
  void newLine();    // x = 0, one line height down
  // Window: shows the picture, echoes what is typed at the print position
  // (Backspace takes back the last character), ends with Return or keypad Enter;
  // Escape or closing the window ends the run with status 0. Headless: the next
  // answer (empty once they are used up), echoed the same way. The print position
  // stays where it was; the echo is not part of the transcript.
  std::string readKeyboardLine();
  void clearWindow();  // white, print position (0, 0)
  void setTextPosition(double x, double y);
  void drawText(double x, double y, std::string_view text);
  // Inline below: up to 12 x 999999 calls a plot.
  void drawLine(double x1, double y1, double x2, double y2);
  // The same with whole pixels, as the programs draw their curves: what
  // drawLine(double(x1), double(y1), double(x2), double(y2)) does, and logs, without
  // turning the pixels into reals and back. Taken only when all four are int32_t:
  // a call that mixes reals and integers is the drawLine above.
  template <std::same_as<int32_t> Whole>
  void drawLine(Whole x1, Whole y1, Whole x2, Whole y2);
  void setLineStyle(LineStyle style);
  void setLineWidth(int32_t pixels);
  void setColour(int32_t index);  // 0 .. 15; other values are taken modulo 16 (-1 is 15, 17 is 1)
  ScreenRect screenArea();        // window: the usable bounds of the primary display; headless: (0, 0, W, H)
  std::string infoText();         // "kalvane 1.0.0"
  std::string infoValue();        // local date and time, "YYYY-MM-DD HH:MM:SS"
  // Ends the run with status 1 after a fatal message: logs "stop" (and nothing
  // after it), writes the message line (the last ended console line, or the
  // unfinished one) to standard error and, in a window, keeps showing it until
  // Return, Escape or close. Throws RunEnd{1}.
  [[noreturn]] void stopRun();

  // Writes an unfinished transcript line and flushes the recordings; called at
  // the end of a run (runGuarded does it).
  void finishRecording();

  // The picture as drawn so far. Segments of a polyline are gathered column by
  // column (raster.h, PolylinePen); this draws what is gathered first.
  const Framebuffer& framebuffer() const {
    flushLines();
    return framebuffer_;
  }
  int32_t lineHeight() const;

 private:
  struct Pen {
    int32_t colour = 0;  // palette index 0 .. 15
    LineStyle style = LineStyle::solid;
    int32_t width = 1;
    double textSize = 10;
    int32_t printX = 0;
    int32_t printY = 0;
  };

  void logWord(std::string_view word);
  void logText(std::string_view head, std::string_view text);
  void logNumbers(std::string_view head, const double* values, int count);
  void logSegment(double x1, double y1, double x2, double y2);
  // pixelOf(v), floor(v + 0.5), by a shorter road for the usual whole-numbered end
  // point (the programs pass integer pixels): such a v is its own pixel.
  static int32_t endPixelOf(double v) {
    const int32_t whole = saturateToInt(v);
    return whole == v ? whole : pixelOf(v);
  }
  void drawLineAndMore(double x1, double y1, double x2, double y2);
  void drawSegmentOf(double x1, double y1, double x2, double y2);
  // drawSegmentOf for whole pixels, which are their own pixels.
  void drawWholeSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void printItem(std::string_view text);
  int32_t paintText(int32_t x, int32_t y, std::string_view text);  // font and surface sink
  void endConsoleLine();
  void keepWindowAlive();  // inline below
  void pumpWindow();
  static constexpr uint32_t pumpCalls = 128;
  void resetFramebuffer(int32_t width, int32_t height);
  // Every path that reads the framebuffer, or draws on it other than by drawLine,
  // goes through surface(), which draws the gathered segments first.
  void flushLines() const { flushPolyline(framebuffer_, lines_); }
  Framebuffer& surface() {
    flushLines();
    blank_ = false;
    return framebuffer_;
  }
  Rgb penColour() const { return palette[static_cast<std::size_t>(pen_.colour)]; }

  DisplayOptions options_;
  std::ostream* log_ = nullptr;  // the operation log while it is written (none after stop)
  // Surface sink: it sees every segment, so the drawing takes the long road for it as
  // for the log.
  const SurfaceSink* sink_ = nullptr;
  bool everySegment_ = false;  // log or sink: the short roads of drawLine are not taken
  // Mutable so that the const framebuffer() can draw the gathered segments.
  mutable Framebuffer framebuffer_;
  std::unique_ptr<Font> font_;
  std::unique_ptr<Window> window_;
  bool windowOpen_ = false;  // window mode, between openWindow and closeWindow
  Pen pen_;
  mutable PolylinePen lines_;  // the pen as the rasterizer takes it, and the gathered segments
  bool blank_ = false;         // the framebuffer is all white: nothing drawn since it was made or cleared
  struct EndPoint {
    double x = 0;
    double y = 0;
    int32_t pixelX = 0;  // pixelOf(x)
    int32_t pixelY = 0;
  };
  EndPoint lastEnd_;          // the second end point of the last drawLine, and its pixel
  bool lastEndWhole_ = true;  // lastEnd_'s x and y are known to equal its pixel
  std::size_t nextAnswer_ = 0;
  std::string consoleLine_;      // the unfinished console line, zones as blanks
  int64_t consoleCells_ = 0;     // its length in characters
  bool lineOpen_ = false;        // something was printed since the last line end
  std::string lastConsoleLine_;  // the last ended console line (stopRun shows it on stderr)
  std::string logBuffer_;        // reused for the operation log lines that carry text
  uint32_t drawCalls_ = 0;       // window mode: events are handled every few draw calls
  int64_t lastPumpNs_ = 0;
};

// A polyline's segment starts where the one before ended, so that end point's
// pixel is kept; segments are gathered per column (raster.h). Recording the log
// (or handing every segment to a surface sink) takes the longer road of
// drawLineAndMore, so that the usual segment of a trace, on from the last end point
// and down or up its column, costs a few comparisons in the caller's loop, in a
// window too.
inline void Display::drawLine(double x1, double y1, double x2, double y2) {
  if (!everySegment_ && x1 == lastEnd_.x && y1 == lastEnd_.y && x2 == x1) {
    const int32_t py2 = endPixelOf(y2);
    if (continueColumn(lines_, py2)) {
      lastEnd_.y = y2;
      lastEnd_.pixelY = py2;
      lastEndWhole_ = lastEndWhole_ && py2 == y2;
      keepWindowAlive();
      return;
    }
  }
  drawLineAndMore(x1, y1, x2, y2);
}

template <std::same_as<int32_t> Whole>
void Display::drawLine(Whole x1, Whole y1, Whole x2, Whole y2) {
  if (everySegment_) {
    drawLineAndMore(x1, y1, x2, y2);
    return;
  }
  // With the last end point whole, x1 == lastEnd_.x is x1 == lastEnd_.pixelX.
  const bool onFromLastEnd = lastEndWhole_ && x1 == lastEnd_.pixelX && y1 == lastEnd_.pixelY;
  if (onFromLastEnd && x2 == x1 && continueColumn(lines_, y2)) {
    lastEnd_.y = y2;
    lastEnd_.pixelY = y2;
  } else if (onFromLastEnd && stepToNeighbour(framebuffer_, lines_, x1, y1, x2, y2)) {
    // One step into a neighbouring column (an XY curve's usual segment): its two
    // end pixels, of which the first lies in the open span (raster.h).
    lastEnd_ = {static_cast<double>(x2), static_cast<double>(y2), x2, y2};
  } else {
    drawWholeSegment(x1, y1, x2, y2);
  }
  keepWindowAlive();
}

// While a program draws, the window shows the picture so far and stays
// responsive: a counter in the caller's loop, the clock only every pumpCalls
// calls, the window's events when pumpInterval has passed since it last had them.
inline void Display::keepWindowAlive() {
  if (windowOpen_ && ++drawCalls_ >= pumpCalls) [[unlikely]]
    pumpWindow();
}

// Runs body, catching RunEnd; returns the exit status (0 when body returns).
// Calls display.finishRecording() in either case.
template <class Body>
int runGuarded(Display& display, Body&& body) {
  int status = 0;
  try {
    body();
  } catch (const RunEnd& end) {
    status = end.status;
  }
  display.finishRecording();
  return status;
}

}  // namespace plot
