// plotrender: runs kalvane or duvesk, dialogue and plot, over a headless display.
//
//   plotrender kalvane|duvesk [--dir DIR] [--screen WxH] [--png FILE] [--ops FILE]
//
// --dir DIR      the working directory holding quorvel.par and the trace files
//                (default: the current directory)
// --screen WxH   the screen area and framebuffer size, 1 .. 16384 pixels a side
//                (default 1024x768)
// --png FILE     the framebuffer as a PNG when the run ends, also after a fatal stop
// --ops FILE     the operation log, one line per display operation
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

namespace {

constexpr std::string_view usage =
    "usage: plotrender kalvane|duvesk [--dir DIR] [--screen WxH] [--png FILE] [--ops FILE]\n";

// --help: the usage line, then this.
constexpr std::string_view helpText =
    "Runs kalvane or duvesk, dialogue and plot, without a window: every wait for\n"
    "Return is answered at once, and the console transcript goes to standard output.\n"
    "\n"
    "  --dir DIR     the working directory with quorvel.par and the trace files\n"
    "                (default: the current directory)\n"
    "  --screen WxH  the screen size the program sees and the size of the picture,\n"
    "                1 to 16384 pixels a side (default 1024x768)\n"
    "  --png FILE    the picture as a PNG when the run ends, even a stopped one\n"
    "  --ops FILE    the operation log, one line per display operation\n"
    "  --help        this help\n"
    "  --version     the version\n"
    "\n"
    "Exit status: 0 after a normal run, 1 after a fatal message of the program,\n"
    "2 for a usage error or an output that cannot be written.\n";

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
  std::optional<std::filesystem::path> opsPath;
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

// "800x600" -> 800, 600.
bool parseScreen(std::string_view text, int32_t& width, int32_t& height) {
  const auto cross = text.find('x');
  if (cross == std::string_view::npos) return false;
  return parseSide(text.substr(0, cross), width) && parseSide(text.substr(cross + 1), height);
}

enum class Info { help, version };

// The first --help or --version among the arguments, wherever it stands; it is
// answered on standard output with status 0 before anything else is looked at,
// so no file is read or written.
std::optional<Info> infoRequest(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") return Info::help;
    if (argument == "--version") return Info::version;
  }
  return std::nullopt;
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
    if (option != "--dir" && option != "--screen" && option != "--png" && option != "--ops") {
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
    } else {
      options.opsPath = std::filesystem::path(value);
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (const auto info = infoRequest(argc, argv)) {
    if (*info == Info::help) {
      std::cout << usage << '\n' << helpText;
    } else {
      std::cout << "plotrender " PLOT_VERSION "\n";
    }
    std::cout.flush();
    if (!std::cout) return fail("cannot write to standard output");
    return 0;
  }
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
  if (options.pngPath) {
    std::ofstream probe(*options.pngPath, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!probe) return fail("cannot write the picture '" + options.pngPath->string() + "'");
  }

  int status = 0;
  try {
    plot::DisplayOptions displayOptions;
    displayOptions.programName = options.program == Program::kalvane ? "kalvane" : "duvesk";
    displayOptions.headless = true;
    displayOptions.screenWidth = options.screenWidth;
    displayOptions.screenHeight = options.screenHeight;
    displayOptions.transcript = &std::cout;
    displayOptions.operationLog = options.opsPath ? &ops : nullptr;
    plot::Display display(std::move(displayOptions));

    status = plot::runGuarded(display, [&] {
      if (options.program == Program::kalvane) {
        plot::runKalvane(display, dir);
      } else {
        plot::runDuvesk(display, dir);
      }
    });

    if (options.pngPath && !plot::writePng(display.framebuffer(), *options.pngPath)) {
      return fail("cannot write the picture '" + options.pngPath->string() + "'");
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
