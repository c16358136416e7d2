// display-demo: drives every Display operation once, as the plotters do, so the
// console and the drawing surface can be checked by eye and by the window tests.
//
//   display-demo [--headless] [--screen WxH] [--png FILE]
//
// Default: a real window at the usable screen area. --headless draws into the
// framebuffer only (keyboard waits read empty lines) at the --screen size
// (default 1024x768); --png writes the final framebuffer as a PNG. Exit status:
// 0 after a normal run or Escape, 1 when no window can be opened, 2 for a usage
// error or a PNG that cannot be written.
//
// The run: console lines with print zones and numbers, a prompt and a keyboard
// line; then clearWindow and a test card (line widths 1, 2, 3 and dotted, the 16
// palette colours as labelled swatches, text at 10 and 8.25 points); a last
// prompt and keyboard line; closeWindow.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "base/process.h"
#include "display/display.h"
#include "raster/png.h"

namespace {

using plot::Display;
using plot::LineStyle;

constexpr const char* usage = "usage: display-demo [--headless] [--screen WxH] [--png FILE]\n";

struct Options {
  bool headless = false;
  int32_t width = 1024;
  int32_t height = 768;
  std::string pngPath;
};

// "800x600" -> 800, 600; both at least 1 and at most 16384.
bool parseScreen(std::string_view text, int32_t& width, int32_t& height) {
  const auto cross = text.find('x');
  if (cross == std::string_view::npos) return false;
  auto whole = [](std::string_view part, int32_t& value) {
    const char* end = part.data() + part.size();
    auto [ptr, ec] = std::from_chars(part.data(), end, value);
    return ec == std::errc() && ptr == end && value >= 1 && value <= 16384;
  };
  return whole(text.substr(0, cross), width) && whole(text.substr(cross + 1), height);
}

bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--screen" && i + 1 < argc) {
      if (!parseScreen(argv[++i], options.width, options.height)) return false;
    } else if (arg == "--png" && i + 1 < argc) {
      options.pngPath = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// The console stage

void consoleStage(Display& display) {
  display.printText(" display-demo: the console");
  display.newLine();
  display.printText(" ");
  display.printText(display.infoText());
  display.newLine();
  display.printText(" ");
  display.printText(display.infoValue());
  display.newLine();

  const plot::ScreenRect area = display.screenArea();
  display.printText(" screen area");
  display.printZone();
  display.printInteger(area.left);
  display.printZone();
  display.printInteger(area.top);
  display.printZone();
  display.printInteger(area.width);
  display.printZone();
  display.printInteger(area.height);
  display.newLine();

  display.printText(" numbers");
  display.printZone();
  display.printInteger(-40);
  display.printZone();
  display.printReal(15.208333333333334);
  display.printZone();
  display.printReal(1.23e-05);
  display.printZone();
  display.printReal(1000000);
  display.newLine();

  // A line built from several prints; the zone moves strictly right, so a text
  // that already fills a zone moves on to the one after.
  display.printText(" 12345678901234");
  display.printZone();
  display.printText("|zone 2");
  display.printZone();
  display.printText("|zone 3");
  display.newLine();
  display.newLine();

  display.printText(" Type <return> to continue.");
  display.readKeyboardLine();
}

// ---------------------------------------------------------------------------
// The drawing stage: a test card at fixed pixel positions, inside 800 x 600.

void drawLines(Display& display) {
  display.setColour(0);
  display.drawText(20, 42, "line widths 1, 2, 3 and dotted");
  const int widths[] = {1, 2, 3};
  double y = 70;
  for (int width : widths) {
    // A horizontal, a shallow diagonal and a vertical line of this width.
    display.setLineWidth(width);
    display.drawLine(20, y, 300, y);
    display.drawLine(320, y - 10, 380, y + 10);
    display.drawLine(400 + 20 * width, y - 10, 400 + 20 * width, y + 10);
    y += 30;
  }
  display.setLineWidth(1);
  display.setLineStyle(LineStyle::dotted);
  display.drawLine(20, y, 300, y);
  display.drawLine(320, y - 10, 380, y + 10);
  display.drawLine(480, y - 10, 480, y + 10);
  display.setLineStyle(LineStyle::solid);
  // Real end points: floor(v + 0.5), so 20.5 lands on pixel 21 and 29.49 on 29.
  display.drawLine(20.5, y + 20, 299.49, y + 20);
}

void drawPalette(Display& display) {
  display.setColour(0);
  display.drawText(20, 222, "the 16 palette colours");
  for (int index = 0; index < 16; ++index) {
    const double x = 20 + 46 * index;
    const double top = 250;
    // The swatch: a short thick line in the colour, framed in black so that
    // white shows too.
    display.setColour(index);
    display.setLineWidth(9);
    display.drawLine(x + 6, top + 10, x + 30, top + 10);
    display.setColour(0);
    display.setLineWidth(1);
    display.drawLine(x, top, x + 36, top);
    display.drawLine(x + 36, top, x + 36, top + 20);
    display.drawLine(x + 36, top + 20, x, top + 20);
    display.drawLine(x, top + 20, x, top);
    display.drawText(x + 10, top + 26, std::to_string(index));
  }
}

void drawTexts(Display& display) {
  display.setColour(0);
  display.setTextSize(10);
  display.drawText(20, 330,
                   "Text at 10 points: AaBbCc 0123456789 +-.,;:()[] \xC3\xA4\xC3\xB6\xC3\xBC \xC2\xB5s");
  display.setColour(1);
  display.drawText(20, 350, "Blue at 10 points; a byte that is not UTF-8 shows as '\xFF'");
  display.setTextSize(8.25);
  display.setColour(0);
  display.drawText(20, 380,
                   "Text at 8.25 points: AaBbCc 0123456789 +-.,;:()[] \xC3\xA4\xC3\xB6\xC3\xBC \xC2\xB5s");
  display.setColour(4);
  display.drawText(20, 396, "Red at 8.25 points, the size of the overlay legend");
  // Text clipped at the right edge of an 800 pixel wide surface.
  display.setColour(2);
  display.drawText(700, 420, "clipped at the edge");
  display.setTextSize(10);
}

void drawingStage(Display& display) {
  display.clearWindow();
  display.setColour(0);
  display.drawText(20, 10, "display-demo: the drawing surface");
  drawLines(display);
  drawPalette(display);
  drawTexts(display);
  display.setColour(0);
  display.setTextPosition(20, 450);
  display.printText(" Type <return> to end.");
  display.readKeyboardLine();
  display.closeWindow();
}

}  // namespace

int main(int argc, char** argv) {
  plot::openStandardDescriptors();
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::fputs(usage, stderr);
    return 2;
  }
  plot::DisplayOptions displayOptions;
  displayOptions.programName = "display-demo";
  displayOptions.headless = options.headless;
  displayOptions.screenWidth = options.width;
  displayOptions.screenHeight = options.height;

  int status = 0;
  try {
    Display display(displayOptions);
    status = plot::runGuarded(display, [&] {
      display.openWindow();
      display.setTextSize(10);
      consoleStage(display);
      drawingStage(display);
    });
    if (!options.pngPath.empty() && !plot::writePng(display.framebuffer(), options.pngPath)) {
      std::fprintf(stderr, "display-demo: cannot write %s\n", options.pngPath.c_str());
      return 2;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "display-demo: %s\n", error.what());
    return 1;
  }
  return status;
}
