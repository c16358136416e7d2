// The console as the plotting layer sees it: the few operations with which it
// reports a fatal condition and ends the run (core/messages.h). The trace reader
// and the messages take a Console, so they know nothing of the window, the
// framebuffer or the pen.
//
// An interface of its own: the Display (display/display.h) implements it for the
// programs; a test gives a console that records the calls. The calls are virtual,
// and they are made on the way to a fatal stop only.
#pragma once

#include <string_view>

namespace plot {

class Console {
 public:
  // A print item at the print position; the console line stays open.
  virtual void printText(std::string_view text) = 0;
  // Ends the console line.
  virtual void newLine() = 0;
  // Ends the run after a fatal message (exit status 1); never returns.
  [[noreturn]] virtual void stopRun() = 0;

 protected:
  Console() = default;
  Console(const Console&) = default;
  Console& operator=(const Console&) = default;
  ~Console() = default;
};

}  // namespace plot
