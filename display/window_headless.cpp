// The Window of a program that never opens one: plotrender, whose Display is
// always headless (display/CMakeLists.txt links this file into it in place of
// window.cpp). It knows no window library, so the program starts without loading
// SDL2 and the libraries that come with it. It implements window.h as it stands:
// making a Window fails the way window.cpp fails when no display can be reached.
#include <stdexcept>

#include "display/window.h"

namespace plot {

struct Window::Impl {};

Window::Window() { throw std::runtime_error("this program opens no window"); }

Window::~Window() = default;

// A Window is never made, so none of these is ever called.
ScreenRect Window::usableBounds() const { return {}; }
ScreenRect Window::open(const std::string&) { return {}; }
void Window::close() {}
void Window::present(const Framebuffer&) {}
WindowEvent Window::waitEvent(const Framebuffer&, int) { return {}; }
bool Window::pollQuit(const Framebuffer&) { return false; }

}  // namespace plot
