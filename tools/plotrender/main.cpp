// plotrender: runs kalvane or duvesk, dialogue and plot, over a headless display.
//
//   plotrender kalvane|duvesk [--dir DIR] [--screen WxH] [--png FILE] [--scale K]
//                             [--svg FILE] [--pdf FILE] [--ops FILE]
//
// --dir DIR      the working directory holding quorvel.par and the trace files
//                (default: the current directory)
// --screen WxH   the screen area and framebuffer size, 1 .. 16384 pixels a side
//                (default 1024x768)
// --png FILE     the framebuffer as a PNG when the run ends, also after a fatal stop
// --scale K      the PNG drawn K times larger (K = 1 .. 4, default 1, the framebuffer
//                itself): coordinates, line widths and text alike, the layout the
//                same; at most 2^28 pixels in all
// --svg FILE     the same picture as an SVG of the screen size in pixels
// --pdf FILE     the same picture as a one-page PDF at 40 pixels a centimetre, the
//                text in the embedded font, selectable
// --ops FILE     the operation log, one line per display operation
//
// The PNG at a scale, the SVG and the PDF are drawn as the run goes from the very
// operations that make the framebuffer (the display's surface sink), and written
// when it ends, like the PNG, also after a fatal stop.
//
// Every keyboard wait is answered with an empty line; the console transcript
// goes to standard output. Exit status: 0 after a normal run, 1 after a fatal
// stop, 2 for a usage error or an output that cannot be written (with a message
// on standard error). The outputs are opened before the run starts, so an
// unwritable destination is reported before anything is drawn.
#include <charconv>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "display.h"
#include "duvesk.h"
#include "kalvane.h"
#include "png.h"
#include "scaled_picture.h"
#include "surface_sink.h"
#include "vector_picture.h"

namespace {

constexpr std::string_view usage =
    "usage: plotrender kalvane|duvesk [--dir DIR] [--screen WxH] [--png FILE] [--scale K]\n"
    "                                 [--svg FILE] [--pdf FILE] [--ops FILE]\n";

constexpr int32_t largestScreenSide = 16384;
constexpr std::size_t opsBufferBytes = std::size_t{1} << 20;

constexpr int exitUsage = 2;

enum class Program { kalvane, duvesk };

struct Options {
  Program program = Program::kalvane;
  std::optional<std::filesystem::path> dir;
  int32_t screenWidth = 1024;
  int32_t screenHeight = 768;
  std::optional<std::filesystem::path> pngPath;
  int32_t scale = 1;
  std::optional<std::filesystem::path> svgPath;
  std::optional<std::filesystem::path> pdfPath;
  std::optional<std::filesystem::path> opsPath;
};

// The pictures a run draws besides the framebuffer, each from every operation the
// display paints (its surface sink).
struct BackEnds {
  std::optional<plot::ScaledPicture> scaled;  // --png at a scale of 2 or more
  std::optional<plot::VectorPicture> vector;  // --svg, --pdf

  bool any() const { return scaled.has_value() || vector.has_value(); }
  void line(const plot::PaintedLine& line) {
    if (scaled) scaled->line(line);
    if (vector) vector->line(line);
  }
  void text(const plot::PaintedText& text) {
    if (scaled) scaled->text(text);
    if (vector) vector->text(text);
  }
  void clear() {
    if (scaled) scaled->clear();
    if (vector) vector->clear();
  }
};

int fail(std::string_view text) {
  std::cerr << "plotrender: " << text << '\n';
  return exitUsage;
}

// One side of --screen: decimal digits only, 1 .. largestScreenSide.
bool parseSide(std::string_view text, int32_t& side) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, side);
  return ec == std::errc() && ptr == end && side >= 1 && side <= largestScreenSide;
}

// --scale: one digit, 1 .. largestPictureScale.
bool parseScale(std::string_view text, int32_t& scale) {
  if (text.size() != 1 || text[0] < '1' || text[0] - '0' > plot::largestPictureScale) return false;
  scale = text[0] - '0';
  return true;
}

// "800x600" -> 800, 600.
bool parseScreen(std::string_view text, int32_t& width, int32_t& height) {
  const auto cross = text.find('x');
  if (cross == std::string_view::npos) return false;
  return parseSide(text.substr(0, cross), width) && parseSide(text.substr(cross + 1), height);
}

// Fills options; on a usage error returns the message for standard error.
std::optional<std::string> parseOptions(int argc, char** argv, Options& options) {
  if (argc < 2) return "no program named";
  const std::string_view program = argv[1];
  if (program == "kalvane") {
    options.program = Program::kalvane;
  } else if (program == "duvesk") {
    options.program = Program::duvesk;
  } else {
    return "unknown program '" + std::string(program) + "'";
  }
  for (int i = 2; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option != "--dir" && option != "--screen" && option != "--png" && option != "--scale" &&
        option != "--svg" && option != "--pdf" && option != "--ops") {
      return "unknown option '" + std::string(option) + "'";
    }
    if (i + 1 >= argc) return std::string(option) + " needs a value";
    const std::string_view value = argv[++i];
    if (option == "--dir") {
      options.dir = std::filesystem::path(value);
    } else if (option == "--screen") {
      if (!parseScreen(value, options.screenWidth, options.screenHeight)) {
        return "bad screen size '" + std::string(value) + "' (WxH, each side 1 to " +
               std::to_string(largestScreenSide) + ")";
      }
    } else if (option == "--png") {
      options.pngPath = std::filesystem::path(value);
    } else if (option == "--scale") {
      if (!parseScale(value, options.scale)) {
        return "bad scale '" + std::string(value) + "' (1 to " + std::to_string(plot::largestPictureScale) +
               ")";
      }
    } else if (option == "--svg") {
      options.svgPath = std::filesystem::path(value);
    } else if (option == "--pdf") {
      options.pdfPath = std::filesystem::path(value);
    } else {
      options.opsPath = std::filesystem::path(value);
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  Options options;
  if (const auto problem = parseOptions(argc, argv, options)) {
    std::cerr << "plotrender: " << *problem << '\n' << usage;
    return exitUsage;
  }

  std::error_code ec;
  const std::filesystem::path dir = options.dir ? *options.dir : std::filesystem::current_path(ec);
  if (ec) return fail("cannot determine the current directory: " + ec.message());
  if (!std::filesystem::is_directory(dir, ec)) return fail("no directory '" + dir.string() + "'");

  // The outputs are opened first: an unwritable one is a usage-level error.
  std::unique_ptr<char[]> opsBuffer;
  std::ofstream ops;
  if (options.opsPath) {
    opsBuffer = std::make_unique<char[]>(opsBufferBytes);
    ops.rdbuf()->pubsetbuf(opsBuffer.get(), static_cast<std::streamsize>(opsBufferBytes));
    ops.open(*options.opsPath, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!ops) return fail("cannot write the operation log '" + options.opsPath->string() + "'");
  }
  for (const auto& picture : {options.pngPath, options.svgPath, options.pdfPath}) {
    if (!picture) continue;
    std::ofstream probe(*picture, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!probe) return fail("cannot write the picture '" + picture->string() + "'");
  }
  // A picture at a scale is refused before the run when it would be too large.
  const bool scaledPng = options.pngPath && options.scale > 1;
  if (scaledPng && !plot::scaledPictureFits(options.screenWidth, options.screenHeight, options.scale)) {
    return fail("the picture at --scale " + std::to_string(options.scale) + " would be " +
                std::to_string(int64_t{options.screenWidth} * options.scale) + "x" +
                std::to_string(int64_t{options.screenHeight} * options.scale) + " pixels, more than " +
                std::to_string(plot::largestScaledPixels) + " in all: take a smaller --scale or --screen");
  }

  int status = 0;
  try {
    BackEnds backEnds;
    if (scaledPng) {
      try {
        backEnds.scaled.emplace(options.screenWidth, options.screenHeight, options.scale);
      } catch (const std::bad_alloc&) {
        return fail("not enough memory for the picture at --scale " + std::to_string(options.scale));
      }
    }
    if (options.svgPath || options.pdfPath) {
      backEnds.vector.emplace(options.screenWidth, options.screenHeight,
                              plot::VectorFiles{options.svgPath.has_value(), options.pdfPath.has_value()});
    }
    const plot::SurfaceSink sink = plot::sinkTo(backEnds);

    plot::DisplayOptions displayOptions;
    displayOptions.programName = options.program == Program::kalvane ? "kalvane" : "duvesk";
    displayOptions.headless = true;
    displayOptions.screenWidth = options.screenWidth;
    displayOptions.screenHeight = options.screenHeight;
    displayOptions.transcript = &std::cout;
    displayOptions.operationLog = options.opsPath ? &ops : nullptr;
    displayOptions.surfaceSink = backEnds.any() ? &sink : nullptr;
    plot::Display display(std::move(displayOptions));

    status = plot::runGuarded(display, [&] {
      if (options.program == Program::kalvane) {
        plot::runKalvane(display, dir);
      } else {
        plot::runDuvesk(display, dir);
      }
    });

    // One writer per picture, each as the run left it.
    if (options.pngPath) {
      const plot::Framebuffer& png = backEnds.scaled ? backEnds.scaled->framebuffer() : display.framebuffer();
      if (!plot::writePng(png, *options.pngPath)) {
        return fail("cannot write the picture '" + options.pngPath->string() + "'");
      }
    }
    if (options.svgPath && !backEnds.vector->writeSvg(*options.svgPath)) {
      return fail("cannot write the picture '" + options.svgPath->string() + "'");
    }
    if (options.pdfPath && !backEnds.vector->writePdf(*options.pdfPath)) {
      return fail("cannot write the picture '" + options.pdfPath->string() + "'");
    }
  } catch (const std::exception& error) {
    return fail(error.what());
  }

  if (options.opsPath) {
    ops.close();
    if (ops.fail()) return fail("cannot write the operation log '" + options.opsPath->string() + "'");
  }
  std::cout.flush();
  if (!std::cout) return fail("cannot write the console transcript to standard output");
  return status;
}
