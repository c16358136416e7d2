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
// transcript (format in the project's decisions: one transcript line per
// newLine, zones as blanks to the next multiple of 14 characters, clearWindow as
// a form feed line), and hands every operation, and every line, text and clear
// it paints, to its recorders (recorder.h): the operation log
// (operation_log.h), the pictures plotrender draws larger and as SVG and PDF.
//
// State: the pen (raster.h: colour 0, solid lines of width 1), text size 10
// points, print position (0, 0). Coordinates are pixels as base/conventions.h sets out;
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

#include "base/console.h"
#include "base/convert.h"
#include "display/recorder.h"
#include "display/window.h"
#include "raster/framebuffer.h"
#include "raster/polyline.h"
#include "raster/raster.h"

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
  // Every operation, and every line, text and clear as it reaches the
  // framebuffer, in this order (null entries are skipped); they outlive the Display.
  std::vector<Recorder*> recorders;
  // The colour of the surface when it is made and at every clear.
  Rgb background = white;
};

// The console at a keyboard wait: the unfinished console line as it stood (zones
// as blanks) and its last print item, with the pixel where that item was painted.
// A program's closing prompt is the last item before its last wait; plotrender
// leaves it out of a figure and takes the rest of the line as the picture's title.
struct KeyboardWait {
  std::string line;
  std::size_t itemStart = 0;  // where the last print item begins in line (line.size(): none)
  int32_t itemX = 0;
  int32_t itemY = 0;

  std::string_view item() const { return std::string_view(line).substr(itemStart); }
};

// The console part (printText, newLine, stopRun) is what the plotting layer
// reports through (base/console.h); final, so that the programs' calls on a
// Display are direct.
class Display final : public Console {
 public:
  explicit Display(DisplayOptions options);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  void openWindow();
  void closeWindow();

  void setTextSize(double points);
  void printText(std::string_view text) override;
  void printInteger(int32_t n);
  void printReal(double x);
  void printZone();         // to the next zone boundary (14 cells) strictly right of the print position
  void newLine() override;  // x = 0, one line height down
  // Window: shows the picture, echoes what is typed at the print position
  // (Backspace takes back the last character), ends with Return or keypad Enter;
  // Escape or closing the window ends the run with status 0. Headless: the next
  // answer (empty once they are used up), echoed the same way. The print position
  // stays where it was; the echo is not part of the transcript.
  std::string readKeyboardLine();
  void clearWindow();  // the background colour, print position (0, 0)
  void setTextPosition(double x, double y);
  void drawText(double x, double y, std::string_view text);
  // A segment; its end points become pixels as floor(v + 0.5). Recorded
  // (recordSegment), then drawn by the one road of every segment, the Polyline
  // (polyline.h). Inline below: up to 12 x 999999 calls a plot.
  void drawLine(double x1, double y1, double x2, double y2);
  // The same with whole pixels, as the programs draw their curves: what
  // drawLine(double(x1), double(y1), double(x2), double(y2)) does, and logs, without
  // turning the pixels into reals and back. Taken only when all four are int32_t:
  // a call that mixes reals and integers is the drawLine above.
  template <std::same_as<int32_t> Whole>
  void drawLine(Whole x1, Whole y1, Whole x2, Whole y2);
  // The polyline of a run of samples (raster.h): from `from` to the point of sample
  // run.first, then from each sample to the next, the point of sample i being
  // (sampleColumn(run, i), rowOf(values[i])). Records and draws exactly what
  // drawLine of whole pixels for each of those segments in turn records and
  // draws; the pixels come from the Polyline's batch entry, column extremes in
  // place of segments. The run is recorded and drawn in pieces, each chained on
  // the point the one before returned; in a window the window is kept alive
  // between them. Returns the point of sample run.last (from for an empty run).
  PixelPoint drawSampleRun(PixelPoint from, const SampleRun& run, const RowMap& rowOf);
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
  [[noreturn]] void stopRun() override;

  // Writes an unfinished transcript line and flushes the recordings; called at
  // the end of a run (runGuarded does it).
  void finishRecording();

  // The picture as drawn so far. Segments of a polyline are gathered column by
  // column (polyline.h); this draws what is gathered first.
  const Framebuffer& framebuffer() const {
    flushLines();
    return framebuffer_;
  }
  int32_t lineHeight() const;
  // The console at the last keyboard wait of the run so far (all empty before the
  // first).
  const KeyboardWait& lastKeyboardWait() const { return lastWait_; }

 private:
  // Every segment the Display draws, from every entry, passes here before it is
  // drawn: as the program gave it (x1 .. y2) and as its end pixels (px1 .. py2)
  // with the pen, to every recorder.
  void recordSegment(double x1, double y1, double x2, double y2, int32_t px1, int32_t py1, int32_t px2,
                     int32_t py2) {
    const RecordedSegment segment{x1, y1, x2, y2, {px1, py1, px2, py2, lines_.pen()}};
    recorders_.each([&](Recorder& r) { r.segment(segment); });
  }
  // A segment of drawLine in pixels, once recorded: the Polyline draws it.
  void drawSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    blank_ = false;
    lines_.segment(framebuffer_, x1, y1, x2, y2);
    keepWindowAlive();
  }
  void printItem(std::string_view text);
  // Every text reaches the framebuffer here, and the recorders with it.
  int32_t paintText(int32_t x, int32_t y, std::string_view text, TextSource source, double givenX,
                    double givenY);
  // Every clear of the surface: the framebuffer and the recorders.
  void paintBackground(ClearCause cause);
  void endConsoleLine();
  void keepWindowAlive();  // inline below
  void pumpWindow();
  static constexpr uint32_t pumpCalls = 128;
  void resetFramebuffer(int32_t width, int32_t height);
  // Every path that reads the framebuffer, or draws on it other than by drawLine,
  // goes through surface(), which draws the gathered segments first.
  void flushLines() const { lines_.flush(framebuffer_); }
  Framebuffer& surface() {
    flushLines();
    blank_ = false;
    return framebuffer_;
  }
  void setPen(const Pen& pen) { lines_.setPen(framebuffer_, pen); }

  DisplayOptions options_;
  RecorderList recorders_;
  // Mutable so that the const framebuffer() can draw the gathered segments.
  mutable Framebuffer framebuffer_;
  std::unique_ptr<Font> font_;  // also holds the text size
  std::unique_ptr<Window> window_;
  bool windowOpen_ = false;  // window mode, between openWindow and closeWindow
  // The pen of lines and text (colour, width, style) and the gathered segments.
  mutable Polyline lines_;
  bool blank_ = false;  // the framebuffer is all background: nothing drawn since it was made or cleared
  int32_t printX_ = 0;  // the print position: the top-left corner of the next console item
  int32_t printY_ = 0;
  std::size_t nextAnswer_ = 0;
  std::string consoleLine_;    // the unfinished console line, zones as blanks
  int64_t consoleCells_ = 0;   // its length in characters
  bool lineOpen_ = false;      // something was printed since the last line end
  std::size_t itemStart_ = 0;  // where the last print item begins in consoleLine_
  int32_t itemX_ = 0;          // and where it was painted
  int32_t itemY_ = 0;
  KeyboardWait lastWait_;
  std::string lastConsoleLine_;  // the last ended console line (stopRun shows it on stderr)
  uint32_t drawCalls_ = 0;       // window mode: events are handled every few draw calls
  int64_t lastPumpNs_ = 0;
};

// The road that draws a segment is the same whether or not it is recorded.
inline void Display::drawLine(double x1, double y1, double x2, double y2) {
  const int32_t px1 = pixelOf(x1);
  const int32_t py1 = pixelOf(y1);
  const int32_t px2 = pixelOf(x2);
  const int32_t py2 = pixelOf(y2);
  if (recorders_.any()) [[unlikely]]
    recordSegment(x1, y1, x2, y2, px1, py1, px2, py2);
  drawSegment(px1, py1, px2, py2);
}

template <std::same_as<int32_t> Whole>
void Display::drawLine(Whole x1, Whole y1, Whole x2, Whole y2) {
  if (recorders_.any()) [[unlikely]]
    recordSegment(x1, y1, x2, y2, x1, y1, x2, y2);
  drawSegment(x1, y1, x2, y2);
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
