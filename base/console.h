// The console as the plotting layer sees it: the few operations with which it
// reports a fatal condition and ends the run (core/messages.h). The trace reader
// and the messages take a Console, so they know nothing of the window, the
// framebuffer or the pen.
//
// The one Display (display/display.h) is the only Console: it derives from this
// class, and these operations, defined with the Display, are its own. There are
// no virtual operations; a Console is always a Display.
#pragma once

#include <string_view>

namespace plot {

class Display;

class Console {
 public:
  // A print item at the print position; the console line stays open.
  void printText(std::string_view text);
  // Ends the console line.
  void newLine();
  // Ends the run after a fatal message (exit status 1); never returns.
  [[noreturn]] void stopRun();

 private:
  // Only the Display is a Console.
  friend class Display;
  Console() = default;
  Console(const Console&) = default;
  Console& operator=(const Console&) = default;
  ~Console() = default;
};

}  // namespace plot
