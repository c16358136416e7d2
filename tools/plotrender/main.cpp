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
// in the outputs step like the PNG, also after a fatal stop.
//
// Every keyboard wait is answered with an empty line; the console transcript
// goes to standard output. Exit status: 0 after a normal run, 1 after a fatal
// stop, 2 for a usage error, an output that cannot be written (with the
// system's reason), an output that would overwrite an input, or want of memory
// (each with a message on standard error).
//
// The road of the outputs (the outputs step):
//   1. planOutputs: one Output per file option, each path checked against the
//      run's inputs (quorvel.par and the listed trace files) and against the
//      other outputs; a clash ends the run before anything is written;
//   2. openOutputs: each Output's AtomicOutput creates its temporary file beside
//      the target (an unwritable destination is reported before anything is
//      drawn); the operation log streams into its file during the run;
//   3. the run;
//   4. writeOutputs: each remaining writer writes its file (the PNG, at its scale,
//      the SVG and the PDF, which cairo finishes into the output's sink);
//   5. finishOutputs: when every output and standard output took all their bytes,
//      every file is synced, then each is renamed over its target; after a
//      failure up to the syncs none is, every temporary file is removed and the
//      targets stay as they were.
// A new output joins by a kind in OutputKind, a line in planOutputs and, unless
// it streams during the run like the log, a case in writeOutputs.
#include <charconv>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/byte_sink.h"
#include "base/output_plan.h"
#include "base/process.h"
#include "base/staged_files.h"
#include "display/display.h"
#include "display/png.h"
#include "display/scaled_picture.h"
#include "display/surface_sink.h"
#include "display/vector_picture.h"
#include "duvesk/duvesk.h"
#include "kalvane/kalvane.h"

namespace {

constexpr std::string_view usage =
    "usage: plotrender kalvane|duvesk [--dir DIR] [--screen WxH] [--png FILE] [--scale K]\n"
    "                                 [--svg FILE] [--pdf FILE] [--ops FILE]\n";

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
    "  --scale K     the PNG K times larger, K = 1 to 4 (default 1): line widths,\n"
    "                dots and text grow with it, the layout stays the same\n"
    "  --svg FILE    the same picture as an SVG of the screen size in pixels\n"
    "  --pdf FILE    the same picture as a one-page PDF at 40 pixels a centimetre,\n"
    "                the text embedded and searchable\n"
    "  --ops FILE    the operation log, one line per display operation\n"
    "  --help        this help\n"
    "  --version     the version\n"
    "\n"
    "Exit status: 0 after a normal run, 1 after a fatal message of the program,\n"
    "2 for a usage error (also a picture at --scale of more than 2^28 pixels) or\n"
    "an output that cannot be written.\n";

constexpr int32_t largestScreenSide = 16384;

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

// ---------------------------------------------------------------------------
// The outputs step

enum class OutputKind { operationLog, picturePng, pictureSvg, picturePdf };

// One output file of the run.
struct Output {
  OutputKind kind;
  std::filesystem::path path;  // as given
  plot::AtomicOutput* file;    // in the run's StagedFiles, once opened
};

std::string_view whatIs(OutputKind kind) {
  switch (kind) {
    case OutputKind::operationLog:
      return "the operation log";
    case OutputKind::picturePng:
      return "the picture";
    case OutputKind::pictureSvg:
      return "the SVG picture";
    case OutputKind::picturePdf:
      return "the PDF picture";
  }
  return "the output";
}

std::string cannotWrite(const Output& output) {
  return "cannot write " + std::string(whatIs(output.kind)) + " '" + output.path.string() +
         "': " + plot::systemReason(output.file->error());
}

// The outputs the options ask for; a message when one of them names an input of
// the run or another output.
std::optional<std::string> planOutputs(const Options& options, const std::filesystem::path& dir,
                                       std::vector<Output>& outputs) {
  if (options.opsPath) outputs.push_back({OutputKind::operationLog, *options.opsPath, nullptr});
  if (options.pngPath) outputs.push_back({OutputKind::picturePng, *options.pngPath, nullptr});
  if (options.svgPath) outputs.push_back({OutputKind::pictureSvg, *options.svgPath, nullptr});
  if (options.pdfPath) outputs.push_back({OutputKind::picturePdf, *options.pdfPath, nullptr});
  if (outputs.empty()) return std::nullopt;

  std::vector<plot::PlannedOutput> plan;
  for (const Output& output : outputs) plan.push_back({std::string(whatIs(output.kind)), output.path});
  return plot::checkOutputPlan(
      plan, options.program == Program::kalvane ? plot::overlayInputFiles(dir) : plot::xyInputFiles(dir));
}

// A message when an output cannot be opened.
std::optional<std::string> openOutputs(std::vector<Output>& outputs, plot::StagedFiles& files) {
  for (Output& output : outputs) {
    const bool opened = files.open(output.path);
    output.file = &files.file(files.size() - 1);
    if (!opened) return cannotWrite(output);
  }
  return std::nullopt;
}

// The outputs written after the run, each as the run left its picture. A failed
// write of the file shows in output.file (finishOutputs reports it); a message
// here when cairo could not finish a vector picture for another reason.
std::optional<std::string> writeOutputs(std::vector<Output>& outputs, const plot::Display& display,
                                        BackEnds& backEnds) {
  for (Output& output : outputs) {
    bool written = true;
    switch (output.kind) {
      case OutputKind::operationLog:
        break;
      case OutputKind::picturePng:
        static_cast<void>(plot::writePng(
            backEnds.scaled ? backEnds.scaled->framebuffer() : display.framebuffer(), output.file->sink()));
        break;
      case OutputKind::pictureSvg:
        written = backEnds.vector->writeSvg(output.file->sink());
        break;
      case OutputKind::picturePdf:
        written = backEnds.vector->writePdf(output.file->sink());
        break;
    }
    if (!written && !output.file->failed()) {
      return "cannot write " + std::string(whatIs(output.kind)) + " '" + output.path.string() +
             "': cairo could not finish it";
    }
  }
  return std::nullopt;
}

// Commits every output when none failed; a message for the first failure. Every
// file is synced before the first is renamed, so that a failure up to there
// leaves every target as it was; only a failed rename or directory sync can
// leave some targets new and others as they were.
std::optional<std::string> finishOutputs(const std::vector<Output>& outputs, plot::StagedFiles& files,
                                         const plot::DescriptorSink& standardOutput) {
  if (const auto failure = files.firstFailure()) return cannotWrite(outputs[failure->index]);
  if (standardOutput.error != 0) {
    return "cannot write the console transcript to standard output: " +
           plot::systemReason(standardOutput.error);
  }
  if (const auto failure = files.commit()) return cannotWrite(outputs[failure->index]);
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// The run

int run(int argc, char** argv) {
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

  // A picture at a scale is refused before the run when it would be too large.
  const bool scaledPng = options.pngPath && options.scale > 1;
  if (scaledPng && !plot::scaledPictureFits(options.screenWidth, options.screenHeight, options.scale)) {
    return fail("the picture at --scale " + std::to_string(options.scale) + " would be " +
                std::to_string(int64_t{options.screenWidth} * options.scale) + "x" +
                std::to_string(int64_t{options.screenHeight} * options.scale) + " pixels, more than " +
                std::to_string(plot::largestScaledPixels) + " in all: take a smaller --scale or --screen");
  }

  std::vector<Output> outputs;
  if (const auto problem = planOutputs(options, dir, outputs)) return fail(*problem);
  plot::StagedFiles files;
  if (const auto problem = openOutputs(outputs, files)) return fail(*problem);

  // The larger PNG and the vector picture, drawn as the run goes.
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

  // The transcript and the operation log: buffered streams over standard output
  // and over the log's file.
  plot::DescriptorSink standardOutput{1};
  plot::SinkBuffer transcriptBuffer(standardOutput.sink());
  std::ostream transcript(&transcriptBuffer);
  std::unique_ptr<plot::SinkBuffer> logBuffer;
  std::unique_ptr<std::ostream> log;
  for (Output& output : outputs) {
    if (output.kind != OutputKind::operationLog) continue;
    logBuffer = std::make_unique<plot::SinkBuffer>(output.file->sink());
    log = std::make_unique<std::ostream>(logBuffer.get());
  }

  plot::DisplayOptions displayOptions;
  displayOptions.programName = options.program == Program::kalvane ? "kalvane" : "duvesk";
  displayOptions.headless = true;
  displayOptions.screenWidth = options.screenWidth;
  displayOptions.screenHeight = options.screenHeight;
  displayOptions.transcript = &transcript;
  displayOptions.operationLog = log.get();
  displayOptions.surfaceSink = backEnds.any() ? &sink : nullptr;
  plot::Display display(std::move(displayOptions));

  const int status = plot::runGuarded(display, [&] {
    if (options.program == Program::kalvane) {
      plot::runKalvane(display, dir);
    } else {
      plot::runDuvesk(display, dir);
    }
  });

  if (const auto problem = writeOutputs(outputs, display, backEnds)) return fail(*problem);
  // runGuarded flushed both streams into their sinks.
  if (const auto problem = finishOutputs(outputs, files, standardOutput)) return fail(*problem);
  return status;
}

}  // namespace

// Every allocation of the run, stream buffers included, happens inside this
// handler; the outputs' destructors remove their temporary files on the way out.
int main(int argc, char** argv) {
  plot::openStandardDescriptors();
  plot::reportWriteFaultsAsErrors();
  try {
    std::ios::sync_with_stdio(false);
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "plotrender: out of memory\n";
  } catch (const std::exception& error) {
    std::cerr << "plotrender: " << error.what() << '\n';
  }
  return exitUsage;
}
