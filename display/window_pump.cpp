// The window of a Display while it is open (window_pump.h).
#include "display/window_pump.h"

#include <chrono>

namespace plot {
namespace {

// The window handles its events when this has passed since it last did.
constexpr int64_t pumpIntervalNs = 100'000'000;

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

WindowPump::WindowPump() = default;
WindowPump::~WindowPump() = default;

ScreenRect WindowPump::usableBounds() {
  if (!window_) window_ = std::make_unique<Window>();
  return window_->usableBounds();
}

ScreenRect WindowPump::open(const std::string& title) {
  if (!window_) window_ = std::make_unique<Window>();
  const ScreenRect area = window_->open(title);
  open_ = true;
  return area;
}

void WindowPump::close() {
  if (open_) window_->close();
  open_ = false;
}

void WindowPump::present(const Framebuffer& fb) { window_->present(fb); }

WindowEvent WindowPump::waitEvent(const Framebuffer& fb) { return window_->waitEvent(fb, -1); }

void WindowPump::restartClock() { lastPumpNs_ = steadyNs(); }

bool WindowPump::due() {
  const int64_t now = steadyNs();
  if (now - lastPumpNs_ < pumpIntervalNs) return false;
  lastPumpNs_ = now;
  return true;
}

void WindowPump::handleEvents(const Framebuffer& fb) {
  if (window_->pollQuit(fb)) throw RunEnd{0};
}

}  // namespace plot
