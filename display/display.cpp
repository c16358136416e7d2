// The Display (display.h): the facade over its console, painter and window pump.
// Each operation of the programs is recorded where it happens: the painting ones
// in the Painter, the others here.
#include "display/display.h"

#include <algorithm>
#include <ctime>
#include <iostream>
#include <ostream>

#include "base/convert.h"
#include "base/text.h"
#include "base/version.h"

namespace plot {

Display::Display(DisplayOptions options)
    : options_(std::move(options)),
      painter_(options_.background, RecorderList(options_.recorders)),
      console_(options_.transcript, options_.keyboardAnswers) {
  if (options_.headless) painter_.resize(options_.screenWidth, options_.screenHeight);
}

Display::~Display() = default;

// ---------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------

void Display::openWindow() {
  record([](Recorder& r) { r.open(); });
  if (options_.headless) {
    painter_.resize(options_.screenWidth, options_.screenHeight);
    painter_.clear(ClearCause::windowOpened);
    return;
  }
  const ScreenRect area = pump_.open(options_.programName);
  painter_.resize(area.width, area.height);
  painter_.clear(ClearCause::windowOpened);
  pump_.present(painter_.framebuffer());
  pump_.restartClock();
}

void Display::closeWindow() {
  record([](Recorder& r) { r.close(); });
  painter_.drawGathered();
  pump_.close();
}

ScreenRect Display::screenArea() {
  ScreenRect area{0, 0, options_.screenWidth, options_.screenHeight};
  if (!options_.headless) area = pump_.usableBounds();
  record([&](Recorder& r) { r.screenArea(area); });
  return area;
}

// ---------------------------------------------------------------------------
// The console
// ---------------------------------------------------------------------------

void Display::setTextSize(double points) { painter_.setTextSize(points); }

void Display::printText(std::string_view text) { console_.print(painter_, text); }
void Display::printInteger(int32_t n) { console_.print(painter_, formatNumber(n)); }
void Display::printReal(double x) { console_.print(painter_, formatNumber(x)); }

void Display::printZone() {
  record([](Recorder& r) { r.zone(); });
  console_.zone(painter_.cellWidth());
}

void Display::newLine() {
  record([](Recorder& r) { r.newLine(); });
  console_.newLine(painter_.lineHeight());
}

std::string Display::readKeyboardLine() {
  record([](Recorder& r) { r.readLine(); });
  return console_.readLine(painter_, pump_, options_.headless);
}

void Display::setTextPosition(double x, double y) {
  record([&](Recorder& r) { r.textPosition(x, y); });
  console_.setPosition(pixelOf(x), pixelOf(y));
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void Display::clearWindow() {
  console_.clear();
  painter_.clear(ClearCause::clearWindow);
}

void Display::drawText(double x, double y, std::string_view text) {
  painter_.paintText(pixelOf(x), pixelOf(y), text, TextSource::drawText, x, y);
  keepWindowAlive();
}

PixelPoint Display::drawSampleRun(PixelPoint from, const SampleRun& run, const RowMap& rowOf) {
  if (run.last < run.first) return from;
  // The window's clock is looked at between pieces of samplesAPiece samples, as
  // drawLine looks at it every few segments.
  constexpr int64_t samplesAPiece = int64_t{1} << 16;
  PixelPoint end = from;
  for (int64_t first = run.first; first <= run.last; first += samplesAPiece) {
    const int64_t last = std::min<int64_t>(first + samplesAPiece - 1, run.last);
    const SampleRun piece{run.values, static_cast<int32_t>(first), static_cast<int32_t>(last), run.x0,
                          run.dx};
    end = painter_.sampleRun(end, piece, rowOf);
    pump_.pumpIfDue([this]() -> const Framebuffer& { return painter_.framebuffer(); });
  }
  return end;
}

PixelPoint Display::drawPointRun(PixelPoint from, std::span<const PixelPoint> points) {
  // The window's clock is looked at between pieces of pointsAPiece points, as
  // drawLine looks at it every few segments.
  constexpr std::size_t pointsAPiece = std::size_t{1} << 12;
  PixelPoint end = from;
  for (std::size_t first = 0; first < points.size(); first += pointsAPiece) {
    end = painter_.pointRun(end, points.subspan(first, std::min(pointsAPiece, points.size() - first)));
    pump_.pumpIfDue([this]() -> const Framebuffer& { return painter_.framebuffer(); });
  }
  return end;
}

void Display::setLineStyle(LineStyle style) { painter_.setLineStyle(style); }
void Display::setLineWidth(int32_t pixels) { painter_.setLineWidth(pixels); }
void Display::setColour(int32_t index) { painter_.setColour(index); }

// ---------------------------------------------------------------------------
// The end of the run
// ---------------------------------------------------------------------------

std::string Display::infoText() { return options_.programName + " " + PLOT_VERSION; }

std::string Display::infoValue() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(buffer, length);
}

void Display::stopRun() {
  record([](Recorder& r) { r.stop(); });
  // The message was printed and its line ended just before; an unfinished line is
  // the message itself.
  const std::string& message = console_.stopMessage();
  if (!message.empty()) {
    std::cerr.write(message.data(), static_cast<std::streamsize>(message.size()));
    std::cerr.put('\n');
    std::cerr.flush();
  }
  if (pump_.isOpen()) {
    // The window stays open showing the message until Return, Escape or close.
    pump_.present(painter_.framebuffer());
    for (;;) {
      const WindowEvent event = pump_.waitEvent(painter_.framebuffer());
      if (event.kind == WindowEvent::Kind::enter || event.kind == WindowEvent::Kind::quit) break;
    }
  }
  throw RunEnd{1};
}

void Display::finishRecording() {
  console_.finish();
  record([](Recorder& r) { r.endOfRun(); });
}

}  // namespace plot
