// The window over SDL2: the only file of the project that includes SDL.
//
// Sections, in the order a run uses them:
//   1. start-up   (hints, video subsystem, usable bounds)
//   2. open/close (one window at the usable bounds, text input on)
//   3. present    (framebuffer -> window surface, pixel for pixel)
//   4. events     (waitEvent, pollQuit)
//
// The window shows logical pixels only: no high-DPI drawable is asked for, so one
// framebuffer pixel is one pixel of the usable bounds SDL reports. Everything the
// window shows comes from the framebuffer; whenever the window system says the
// window was exposed, moved or resized, the framebuffer is presented again, so
// the picture survives being covered.
#include "display/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace plot {

namespace {

bool isSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// The video drivers to try: a real display only. Without this SDL would fall
// back to its off-screen driver and "open" a window nobody can see. A driver
// the user names in SDL_VIDEODRIVER wins over this choice (SDL's rule for hints).
// Empty when there is no display to reach.
std::string videoDrivers() {
  std::string drivers;
  if (isSet("DISPLAY")) drivers = "x11";
  if (isSet("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

// "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0", both, or the SDL_VIDEODRIVER a user chose.
std::string displayNames() {
  std::string names;
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    if (!isSet(variable)) continue;
    if (!names.empty()) names += " and ";
    names += std::string(variable) + "=" + std::getenv(variable);
  }
  return names;
}

// Hints set before the video subsystem starts.
void setHints(const std::string& drivers) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  // Logical pixels: never a high-DPI drawable.
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "1");
  // Leave the desktop alone: keep the compositor, the screen saver, and the
  // window when it loses focus.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Keep SDL's SIGINT/SIGTERM handlers: Ctrl+C in the terminal arrives as SDL_QUIT.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
}

std::string sdlError() {
  const char* message = SDL_GetError();
  return message != nullptr && *message != '\0' ? std::string(message) : std::string("unknown error");
}

// Window events after which the window's contents have to be drawn again.
bool needsRepaint(Uint8 windowEvent) {
  switch (windowEvent) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      return true;
    default:
      return false;
  }
}

// What one SDL event means to the display; repaint is set when the window has to
// be presented again.
WindowEvent translate(const SDL_Event& event, bool& repaint) {
  WindowEvent result;
  switch (event.type) {
    case SDL_QUIT:
      result.kind = WindowEvent::Kind::quit;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        result.kind = WindowEvent::Kind::quit;
      } else if (needsRepaint(event.window.event)) {
        repaint = true;
      }
      break;
    case SDL_TEXTINPUT:
      result.kind = WindowEvent::Kind::text;
      result.text = std::string(event.text.text, strnlen(event.text.text, sizeof event.text.text));
      break;
    case SDL_KEYDOWN:
      switch (event.key.keysym.sym) {
        case SDLK_BACKSPACE:
          result.kind = WindowEvent::Kind::backspace;
          break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          result.kind = WindowEvent::Kind::enter;
          break;
        case SDLK_ESCAPE:
          result.kind = WindowEvent::Kind::quit;
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return result;
}

}  // namespace

struct Window::Impl {
  SDL_Window* window = nullptr;
};

// ---------------------------------------------------------------------------
// 1. Start-up
// ---------------------------------------------------------------------------

Window::Window() : impl_(std::make_unique<Impl>()) {
  const std::string drivers = videoDrivers();
  if (drivers.empty() && !isSet("SDL_VIDEODRIVER")) {
    throw std::runtime_error("cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  }
  setHints(drivers);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    throw std::runtime_error("cannot open a window: " + displayNames() + " cannot be reached (" + sdlError() +
                             ")");
  }
  // On X11, show the window surface through the X server itself (shared memory).
  // Otherwise SDL sets up an OpenGL renderer behind the window surface, loading
  // the GL driver for nothing (and, under software GL, slowly). Other drivers
  // have no surface of their own and keep SDL's choice.
  const char* current = SDL_GetCurrentVideoDriver();
  if (current != nullptr && std::strcmp(current, "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (SDL_GetNumVideoDisplays() < 1) {
    SDL_Quit();
    throw std::runtime_error("cannot open a window: the window system reports no screen");
  }
}

Window::~Window() {
  close();
  SDL_Quit();
}

ScreenRect Window::usableBounds() const {
  SDL_Rect r{};
  if (SDL_GetDisplayUsableBounds(0, &r) != 0 || r.w < 1 || r.h < 1) {
    if (SDL_GetDisplayBounds(0, &r) != 0 || r.w < 1 || r.h < 1) {
      throw std::runtime_error("cannot read the size of the screen: " + sdlError());
    }
  }
  return ScreenRect{r.x, r.y, r.w, r.h};
}

// ---------------------------------------------------------------------------
// 2. Open and close
// ---------------------------------------------------------------------------

ScreenRect Window::open(const std::string& title) {
  close();
  const ScreenRect bounds = usableBounds();
  // No SDL_WINDOW_ALLOW_HIGHDPI: the drawing area is measured in logical pixels.
  impl_->window =
      SDL_CreateWindow(title.c_str(), bounds.left, bounds.top, bounds.width, bounds.height, SDL_WINDOW_SHOWN);
  if (impl_->window == nullptr) {
    throw std::runtime_error("cannot open a window: " + sdlError());
  }
  SDL_RaiseWindow(impl_->window);
  SDL_StartTextInput();
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(impl_->window, &width, &height);
  return ScreenRect{bounds.left, bounds.top, std::max(width, 1), std::max(height, 1)};
}

void Window::close() {
  if (impl_->window == nullptr) return;
  SDL_StopTextInput();
  SDL_DestroyWindow(impl_->window);
  impl_->window = nullptr;
  // Let the window system see the window go before anything else happens.
  SDL_PumpEvents();
}

// ---------------------------------------------------------------------------
// 3. Present
// ---------------------------------------------------------------------------

void Window::present(const Framebuffer& fb) {
  if (impl_->window == nullptr) return;
  // The surface is fetched each time: SDL replaces it after a resize.
  SDL_Surface* surface = SDL_GetWindowSurface(impl_->window);
  if (surface == nullptr || surface->pixels == nullptr) return;

  const int width = std::clamp(fb.width(), 0, surface->w);
  const int height = std::clamp(fb.height(), 0, surface->h);
  const bool complete = !fb.empty();

  // Whatever of the surface lies outside the framebuffer shows the background.
  const Uint32 background = SDL_MapRGB(surface->format, 0xFF, 0xFF, 0xFF);
  if (!complete || width < surface->w) {
    SDL_Rect right{complete ? width : 0, 0, surface->w - (complete ? width : 0), surface->h};
    SDL_FillRect(surface, &right, background);
  }
  if (!complete || height < surface->h) {
    SDL_Rect below{0, complete ? height : 0, surface->w, surface->h - (complete ? height : 0)};
    SDL_FillRect(surface, &below, background);
  }

  if (complete && width > 0 && height > 0) {
    const bool locked = SDL_MUSTLOCK(surface);
    if (!locked || SDL_LockSurface(surface) == 0) {
      const int sourcePitch = fb.width() * static_cast<int>(sizeof(Rgb));
      auto* target = static_cast<unsigned char*>(surface->pixels);
      if (surface->format->format == SDL_PIXELFORMAT_XRGB8888) {
        // The framebuffer's own layout: copy row by row.
        const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(Rgb);
        for (int y = 0; y < height; ++y) {
          std::memcpy(target + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                      fb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(fb.width()),
                      rowBytes);
        }
      } else {
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_XRGB8888, fb.data(), sourcePitch,
                          surface->format->format, target, surface->pitch);
      }
      if (locked) SDL_UnlockSurface(surface);
    }
  }
  SDL_UpdateWindowSurface(impl_->window);
}

// ---------------------------------------------------------------------------
// 4. Events
// ---------------------------------------------------------------------------

// The wait polls in short steps instead of blocking in SDL_WaitEventTimeout. That
// blocking wait wakes itself by sending an X event to the window over a second
// connection; when the window is destroyed right after a key (Return at the
// last prompt), the X server may take that request after the window is gone,
// and Xlib's default error handler then ends the program with status 1. A key
// is seen at most one step late.
WindowEvent Window::waitEvent(const Framebuffer& fb, int timeoutMs) {
  constexpr Uint64 stepMs = 8;
  const Uint64 start = SDL_GetTicks64();
  for (;;) {
    SDL_Event event{};
    bool repaint = false;
    while (SDL_PollEvent(&event) != 0) {
      WindowEvent result = translate(event, repaint);
      if (result.kind != WindowEvent::Kind::none) {
        if (repaint) present(fb);
        return result;
      }
    }
    if (repaint) present(fb);
    Uint64 waitMs = stepMs;
    if (timeoutMs >= 0) {
      const Uint64 elapsed = SDL_GetTicks64() - start;
      if (elapsed >= static_cast<Uint64>(timeoutMs)) return WindowEvent{};  // timeout
      waitMs = std::min(waitMs, static_cast<Uint64>(timeoutMs) - elapsed);
    }
    SDL_Delay(static_cast<Uint32>(waitMs));
  }
}

bool Window::pollQuit(const Framebuffer& fb) {
  present(fb);
  bool quit = false;
  bool repaint = false;
  SDL_Event event{};
  while (SDL_PollEvent(&event) != 0) {
    if (translate(event, repaint).kind == WindowEvent::Kind::quit) quit = true;
  }
  if (repaint) present(fb);
  return quit;
}

}  // namespace plot
