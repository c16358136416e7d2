// The window of a Display while it is open: opening and closing it, presenting
// the framebuffer, waiting for the user's keys, and keeping it alive while a
// program draws (the window shows the picture so far and Escape or closing it
// still ends the run). A headless Display never makes a Window; its pump is
// never open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "display/run_end.h"
#include "display/window.h"
#include "raster/framebuffer.h"

namespace plot {

class WindowPump {
 public:
  WindowPump();
  ~WindowPump();
  WindowPump(const WindowPump&) = delete;
  WindowPump& operator=(const WindowPump&) = delete;

  // The usable bounds of the primary display (the window is made for it if need be).
  ScreenRect usableBounds();
  // Opens the window titled title; returns the size of its drawing area. Show the
  // picture with present at once, then restartClock.
  ScreenRect open(const std::string& title);
  void close();
  bool isOpen() const { return open_; }

  void present(const Framebuffer& fb);
  // The next event that matters, waiting as long as it takes; fb is shown again
  // when the window was exposed meanwhile.
  WindowEvent waitEvent(const Framebuffer& fb);
  // The clock of keepAlive starts again (after a wait for the user).
  void restartClock();

  // While a program draws: a counter in the caller's loop, the clock only every
  // pumpCalls calls, the window's events when the pump interval has passed since
  // it last had them (picture() gives the framebuffer to show then). Throws RunEnd
  // when the user asked to quit. Nothing while the window is not open.
  template <class Picture>
  void keepAlive(const Picture& picture) {
    if (open_ && ++calls_ >= pumpCalls) [[unlikely]]
      pumpIfDue(picture);
  }
  // The same without the counter: between pieces of a long drawing.
  template <class Picture>
  void pumpIfDue(const Picture& picture) {
    if (!open_) return;
    calls_ = 0;
    if (due()) handleEvents(picture());
  }

 private:
  static constexpr uint32_t pumpCalls = 128;
  bool due();
  void handleEvents(const Framebuffer& fb);

  std::unique_ptr<Window> window_;
  bool open_ = false;  // between open and close
  uint32_t calls_ = 0;
  int64_t lastPumpNs_ = 0;
};

}  // namespace plot
