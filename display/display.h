// Display: the one window of a run, first a text console, then the drawing
// surface. One concrete class with two modes chosen when it is made:
//
// - window:   a real window (window.h) showing the framebuffer; keyboard lines are
//             typed by the user; Escape or closing the window ends the run with
//             status 0.
// - headless: the same framebuffer with no window; keyboard lines are answered
//             from a list (an empty line once the list is exhausted).
//
// Both modes draw the same pixels. The Display is the one class the programs and
// the plotting layer call, a facade over three parts, each of one job:
//   TextConsole (text_console.h)  print position, zones, transcript, keyboard
//                                 line and its echo, the last wait;
//   Painter (painter.h)           the pen and every text, line, sample run and
//                                 clear onto the framebuffer;
//   WindowPump (window_pump.h)    the window: open, close, present, keys, and
//                                 kept alive while drawing.
// Every operation, and every line, text and clear painted, goes to the run's
// recorders (recorder.h): the operation log (operation_log.h), the pictures
// plotrender draws larger and as SVG and PDF.
//
// State: the pen (raster.h: colour 0, solid lines of width 1), text size 10
// points, print position (0, 0). Coordinates are pixels as base/conventions.h sets out;
// reals are rounded as floor(v + 0.5).
//
// The run ends through one path: stopRun and the window's quit throw RunEnd
// (run_end.h), which each program's main catches (runGuarded) and turns into the
// exit status.
#pragma once

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "display/painter.h"
#include "display/recorder.h"
#include "display/run_end.h"
#include "display/text_console.h"
#include "display/window.h"
#include "display/window_pump.h"
#include "raster/framebuffer.h"
#include "raster/raster.h"

namespace plot {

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
  // A segment; its end points become pixels as floor(v + 0.5). Recorded, then drawn
  // by the one road of every segment, the Polyline (polyline.h), in the Painter.
  // Inline below: up to 12 x 999999 calls a plot.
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
  // The polyline of a run of whole-pixel points, as the XY plotter draws its
  // curve: from `from` to points[0], then from each point to the next. Records
  // and draws exactly what drawLine of whole pixels for each of those segments in
  // turn records and draws; the pixels of the short segments of a thin pen are
  // set at once (polyline.h, pointRun). The run is recorded and drawn in pieces;
  // in a window the window is kept alive between them. Returns the last point
  // (from when there are none).
  PixelPoint drawPointRun(PixelPoint from, std::span<const PixelPoint> points);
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
  const Framebuffer& framebuffer() const { return painter_.framebuffer(); }
  int32_t lineHeight() const { return painter_.lineHeight(); }
  // The console at the last keyboard wait of the run so far (all empty before the
  // first).
  const KeyboardWait& lastKeyboardWait() const { return console_.lastWait(); }

 private:
  // The window kept alive while drawing, showing the picture so far.
  void keepWindowAlive() {
    pump_.keepAlive([this]() -> const Framebuffer& { return painter_.framebuffer(); });
  }

  // Calls call(recorder) on each recorder of the run.
  template <class Call>
  void record(Call call) const {
    painter_.recorders().each(call);
  }

  DisplayOptions options_;
  Painter painter_;
  TextConsole console_;
  WindowPump pump_;
};

// The road that draws a segment is the same whether or not it is recorded.
inline void Display::drawLine(double x1, double y1, double x2, double y2) {
  painter_.drawLine(x1, y1, x2, y2);
  keepWindowAlive();
}

template <std::same_as<int32_t> Whole>
void Display::drawLine(Whole x1, Whole y1, Whole x2, Whole y2) {
  painter_.drawLine(x1, y1, x2, y2);
  keepWindowAlive();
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
