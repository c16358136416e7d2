// The one place that knows the window library (SDL2). It shows a Framebuffer in a
// window that fills the usable screen area and turns the window's events into the
// few the display needs. No drawing happens here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "raster/framebuffer.h"

namespace plot {

struct ScreenRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct WindowEvent {
  enum class Kind { none, text, backspace, enter, quit };
  Kind kind = Kind::none;
  std::string text;  // UTF-8, for Kind::text
};

class Window {
 public:
  // Starts the video subsystem; throws std::runtime_error when no display can be
  // reached.
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The usable bounds of the primary display.
  ScreenRect usableBounds() const;

  // Opens the window at the usable bounds, titled title. Returns the size of its
  // drawing area (width, height) in the rect's fields.
  ScreenRect open(const std::string& title);
  void close();

  // Shows the framebuffer in the window's drawing area.
  void present(const Framebuffer& fb);

  // Waits up to timeoutMs (negative: without limit) for the next event that
  // matters and returns it; re-presents fb when the window was exposed, moved or
  // resized meanwhile. Escape, closing the window and Ctrl+C give Kind::quit.
  WindowEvent waitEvent(const Framebuffer& fb, int timeoutMs);

  // Handles every pending event without waiting (during long drawing): presents
  // fb, and returns true when the user asked to quit.
  bool pollQuit(const Framebuffer& fb);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plot
