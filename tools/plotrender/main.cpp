// plotrender: runs kalvane or duvesk, dialogue and plot, over a headless display.
//
//   plotrender kalvane|duvesk [--dir DIR] [--screen WxH] [--figure] [--png FILE]
//                             [--scale K] [--svg FILE] [--pdf FILE] [--ops FILE]
//
// The options are the rows of optionRows below (name, value, help, what each
// sets); the usage line, the help and the parsing all come from them. The
// outputs are the rows of outputKinds (name, option, extension, help, writer),
// each of which makes its option row.
//
// The PNG at a scale, the SVG and the PDF are drawn as the run goes from the very
// operations that make the framebuffer (the display's surface sink), and written
// in the outputs step like the PNG, also after a fatal stop. With --figure every
// picture is drawn from those operations, the last text held back until the next
// one comes: when the run ends at its closing prompt (the last print item before
// its last wait for Return), that text is the prompt and is left out; the
// vector pictures draw a text repeated at the same place once.
//
// Every keyboard wait is answered with an empty line; the console transcript
// goes to standard output, unless an output is '-' (standard output), when it is
// not written. Exit status: 0 after a normal run, 1 after a fatal stop, 2 for a
// usage error (one line and a pointer to --help on standard error), an output
// that cannot be written (with the system's reason), an output that would
// overwrite an input, a standard output that is an input or was closed for an
// output '-', or want of memory (each with a message on standard error).
//
// The road of the outputs (the outputs step):
//   1. planOutputs: one Output per output option given, each file checked
//      against the run's inputs (quorvel.par and the listed trace files), the
//      other outputs and the file standard output goes to (files/output_plan.h);
//      a clash ends the run before anything is written;
//   2. openOutputs: each file is staged in the run's StagedFiles
//      (files/staged_files.h), its temporary file beside the target (an
//      unwritable destination is reported before anything is drawn); '-' is
//      standard output itself; the operation log streams into its output during
//      the run;
//   3. the run;
//   4. writeOutputs: each kind's writer writes its file (the PNG, at its scale,
//      the SVG and the PDF, which cairo finishes into the output's sink);
//   5. finishOutputs: when every output and standard output took all their bytes,
//      StagedFiles::commit syncs every file, then renames each over its target;
//      after a failure up to the syncs none is, every temporary file is removed
//      and the targets stay as they were.
// A new output is a name in OutputIndex, a row of outputKinds (its option comes
// from the row) and its writer; a new option is a row of generalOptions.
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/conventions.h"
#include "base/process.h"
#include "base/version.h"
#include "core/directory_lock.h"
#include "core/parameters.h"
#include "display/display.h"
#include "display/surface_sink.h"
#include "duvesk/duvesk.h"
#include "files/atomic_output.h"
#include "files/byte_sink.h"
#include "files/output_plan.h"
#include "files/staged_files.h"
#include "kalvane/kalvane.h"
#include "picture/scaled_picture.h"
#include "picture/vector_picture.h"
#include "raster/png.h"

namespace {

constexpr std::string_view programName = "plotrender";
constexpr std::string_view software = "plotrender " PLOT_VERSION;

constexpr int32_t largestScreenSide = 16384;

constexpr int exitUsage = 2;

// An output file named so is standard output.
constexpr std::string_view standardOutputFile = "-";

enum class Program { kalvane, duvesk };

// ---------------------------------------------------------------------------
// The output kinds

struct Output;
struct WriteContext;

// One kind of output file. Its option takes FILE; writer writes it after the run
// (null for the operation log, which streams into its file during the run) and
// gives a message when the picture could not be finished for another reason
// than a failed write of the file (which shows in the output itself).
struct OutputKind {
  std::string_view name;       // "the SVG picture", in messages
  std::string_view option;     // "--png"
  std::string_view extension;  // ".png", named in the help
  std::string_view help;       // the option's help after "FILE"
  std::optional<std::string> (*writer)(Output& output, const WriteContext& context);
};

std::optional<std::string> writePngOutput(Output& output, const WriteContext& context);
std::optional<std::string> writeSvgOutput(Output& output, const WriteContext& context);
std::optional<std::string> writePdfOutput(Output& output, const WriteContext& context);

enum OutputIndex : std::size_t { pngOutput, svgOutput, pdfOutput, opsOutput, outputKindCount };

constexpr std::array<OutputKind, outputKindCount> outputKinds = {{
    {"the picture", "--png", ".png", "the picture as a PNG when the run ends, even a stopped one",
     writePngOutput},
    {"the SVG picture", "--svg", ".svg", "the same picture as an SVG of the screen size in pixels",
     writeSvgOutput},
    {"the PDF picture", "--pdf", ".pdf",
     "the same picture as a one-page PDF at 40 pixels a centimetre,\nthe text embedded and searchable",
     writePdfOutput},
    {"the operation log", "--ops", ".ops", "the operation log, one line per display operation", nullptr},
}};

// ---------------------------------------------------------------------------
// The options

struct Options {
  Program program = Program::kalvane;
  std::optional<std::filesystem::path> dir;
  int32_t screenWidth = 1024;
  int32_t screenHeight = 768;
  int32_t scale = 1;
  bool figure = false;
  std::array<std::optional<std::filesystem::path>, outputKindCount> files;  // by OutputIndex

  bool wants(OutputIndex kind) const { return files[kind].has_value(); }
};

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

// --scale: one digit, 1 .. largestPictureScale.
bool parseScale(std::string_view text, int32_t& scale) {
  if (text.size() != 1 || text[0] < '1' || text[0] - '0' > plot::largestPictureScale) return false;
  scale = text[0] - '0';
  return true;
}

using Problem = std::optional<std::string>;

// One option: its name, the word for its value in the usage (empty for an option
// without one), its help (lines separated by '\n') and what it sets (value is
// empty for an option without one); a message for a bad value.
struct OptionRow {
  std::string_view name;
  std::string_view value;
  std::string_view help;
  Problem (*set)(Options& options, std::string_view value);
};

template <OutputIndex kind>
Problem setOutputFile(Options& options, std::string_view value) {
  options.files[kind] = std::filesystem::path(value);
  return std::nullopt;
}

template <OutputIndex kind>
constexpr OptionRow outputOption() {
  return {outputKinds[kind].option, "FILE", outputKinds[kind].help, setOutputFile<kind>};
}

// The options that are no output file; each output kind adds its own (below).
constexpr std::array generalOptions = {
    OptionRow{"--dir", "DIR",
              "the working directory with quorvel.par and the trace files\n(default: the current directory)",
              [](Options& options, std::string_view value) -> Problem {
                options.dir = std::filesystem::path(value);
                return std::nullopt;
              }},
    OptionRow{
        "--screen", "WxH",
        "the screen size the program sees and the size of the picture,\n1 to 16384 pixels a side (default "
        "1024x768)",
        [](Options& options, std::string_view value) -> Problem {
          if (parseScreen(value, options.screenWidth, options.screenHeight)) return std::nullopt;
          return "bad screen size '" + std::string(value) + "' (WxH, each side 1 to " +
                 std::to_string(largestScreenSide) + ")";
        }},
    OptionRow{
        "--figure", "",
        "every picture as a figure: without the closing prompt, and in the\nSVG and PDF each repeated text "
        "once",
        [](Options& options, std::string_view) -> Problem {
          options.figure = true;
          return std::nullopt;
        }},
    OptionRow{"--scale", "K",
              "the PNG K times larger, K = 1 to 4 (default 1): line widths,\ndots and text grow with it, the "
              "layout "
              "stays the same",
              [](Options& options, std::string_view value) -> Problem {
                if (parseScale(value, options.scale)) return std::nullopt;
                return "bad scale '" + std::string(value) + "' (1 to " +
                       std::to_string(plot::largestPictureScale) + ")";
              }},
};

// generalOptions, then one option per output kind, in the order of outputKinds.
template <std::size_t... kind>
constexpr auto withOutputOptions(std::index_sequence<kind...>) {
  std::array<OptionRow, generalOptions.size() + sizeof...(kind)> rows{};
  std::size_t at = 0;
  for (const OptionRow& row : generalOptions) rows[at++] = row;
  ((rows[at++] = outputOption<static_cast<OutputIndex>(kind)>()), ...);
  return rows;
}
constexpr auto optionRows = withOutputOptions(std::make_index_sequence<outputKindCount>());

// The options answered before anything else is looked at.
struct InfoRow {
  std::string_view names[2];
  std::string_view help;
};
constexpr InfoRow helpRow{{"-h", "--help"}, "this help"};
constexpr InfoRow versionRow{{"--version", ""}, "the version"};

// An option as the usage and the help show it: "--dir DIR", "--figure".
std::string optionWords(const OptionRow& row) {
  std::string words(row.name);
  if (!row.value.empty()) words.append(" ").append(row.value);
  return words;
}

// "usage: plotrender kalvane|duvesk [--dir DIR] ...", wrapped under the program.
std::string usageLine() {
  std::string text = "usage: ";
  text.append(programName).append(" kalvane|duvesk");
  const std::string indent(text.size(), ' ');
  constexpr std::size_t widest = 90;
  std::size_t lineStart = 0;
  for (const OptionRow& row : optionRows) {
    const std::string item = optionWords(row);
    if (text.size() - lineStart + item.size() + 3 > widest) {
      text += '\n';
      lineStart = text.size();
      text += indent;
    }
    text.append(" [").append(item).append("]");
  }
  text += '\n';
  return text;
}

// One entry of the help: "  --dir DIR     the working ...", continued lines
// under the first.
void appendHelpEntry(std::string& text, std::string_view head, std::string_view help) {
  constexpr std::size_t column = 16;
  std::string line = "  ";
  line.append(head);
  line.resize(std::max(column, line.size() + 1), ' ');
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = help.find('\n', from);
    text += line;
    text += help.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
    text += '\n';
    if (end == std::string_view::npos) return;
    from = end + 1;
    line.assign(column, ' ');
  }
}

std::string helpText() {
  std::string text = usageLine();
  text +=
      "\n"
      "Runs kalvane or duvesk, dialogue and plot, without a window: every wait for\n"
      "Return is answered at once, and the console transcript goes to standard output.\n"
      "\n";
  for (const OptionRow& row : optionRows) appendHelpEntry(text, optionWords(row), row.help);
  std::string helpNames(helpRow.names[0]);
  helpNames.append(", ").append(helpRow.names[1]);
  appendHelpEntry(text, helpNames, helpRow.help);
  appendHelpEntry(text, versionRow.names[0], versionRow.help);
  text +=
      "\n"
      "A FILE of '-' is standard output (for one output at most); the transcript is\n"
      "then not written. The outputs' usual extensions:";
  for (const OutputKind& kind : outputKinds) text.append(" ").append(kind.extension);
  text +=
      ".\n"
      "\n"
      "Exit status: 0 after a normal run, 1 after a fatal message of the program,\n"
      "2 for a usage error (also a picture at --scale of more than 2^28 pixels) or\n"
      "an output that cannot be written.\n";
  return text;
}

enum class Info { help, version };

// The first help or version option among the arguments, wherever it stands; it
// is answered on standard output with status 0 before anything else is looked
// at, so no file is read or written.
std::optional<Info> infoRequest(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    for (const std::string_view name : helpRow.names) {
      if (!name.empty() && argument == name) return Info::help;
    }
    for (const std::string_view name : versionRow.names) {
      if (!name.empty() && argument == name) return Info::version;
    }
  }
  return std::nullopt;
}

// Fills options; on a usage error returns the message for standard error.
Problem parseOptions(int argc, char** argv, Options& options) {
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
    const OptionRow* row = nullptr;
    for (const OptionRow& candidate : optionRows) {
      if (candidate.name == option) row = &candidate;
    }
    if (row == nullptr) return "unknown option '" + std::string(option) + "'";
    std::string_view value;
    if (!row->value.empty()) {
      if (i + 1 >= argc) return std::string(option) + " needs a value";
      value = argv[++i];
    }
    if (auto problem = row->set(options, value)) return problem;
  }
  // Standard output takes one output at most.
  std::optional<OutputIndex> toStandardOutput;
  for (std::size_t k = 0; k < outputKindCount; ++k) {
    if (options.files[k] != std::filesystem::path(standardOutputFile)) continue;
    if (toStandardOutput) {
      return std::string(outputKinds[*toStandardOutput].option) + " and " +
             std::string(outputKinds[k].option) + " both name standard output ('-'); one output at most may";
    }
    toStandardOutput = static_cast<OutputIndex>(k);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// The pictures of the run

// A text held back as the surface sink handed it on, with its own copy of the
// characters.
struct HeldText {
  plot::PaintedText painted;
  std::string characters;
};

// The pictures a run draws from what the display paints (its surface sink): the
// PNG at a scale (always for a figure), the vector picture. For a figure, the
// last text is held back until something else is painted, so that the closing
// prompt can be left out when the run ends at it.
struct RunPictures {
  std::optional<plot::ScaledPicture> scaled;  // --png at a scale of 2 or more, or any PNG of a figure
  std::optional<plot::VectorPicture> vector;  // --svg, --pdf
  bool figure = false;
  std::optional<HeldText> held;
  std::string title;  // the run's caption, once the run has ended at its closing prompt

  bool any() const { return scaled.has_value() || vector.has_value(); }

  void line(const plot::PaintedLine& line) {
    release();
    if (scaled) scaled->line(line);
    if (vector) vector->line(line);
  }
  void text(const plot::PaintedText& text) {
    if (figure) {
      if (text.text.empty()) return;  // paints nothing (the echo of an empty answer)
      release();
      held.emplace(HeldText{text, std::string(text.text)});
      held->painted.text = held->characters;
      return;
    }
    paint(text);
  }
  void clear() {
    release();
    if (scaled) scaled->clear();
    if (vector) vector->clear();
  }

  // The end of the run: a held text that is the closing prompt is dropped, any
  // other drawn; the title taken from the prompt's line.
  void finish(const plot::KeyboardWait& wait, bool endedAtWait) {
    if (endedAtWait) title = captionOf(wait);
    if (held && endedAtWait && held->characters == wait.item() && held->painted.x == wait.itemX &&
        held->painted.y == wait.itemY) {
      held.reset();
    }
    release();
    if (vector) vector->setTitle(title, std::string(software));
  }

 private:
  void paint(const plot::PaintedText& text) {
    if (scaled) scaled->text(text);
    if (vector) vector->text(text);
  }
  void release() {
    if (!held) return;
    paint(held->painted);
    held.reset();
  }
  // The caption: the closing prompt's console line before the prompt, without
  // the blanks around it ("       Pn and Sn phases      type <return> to exit: ").
  static std::string captionOf(const plot::KeyboardWait& wait) {
    const std::string_view line = std::string_view(wait.line).substr(0, wait.itemStart);
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(line.substr(first, line.find_last_not_of(' ') - first + 1));
  }
};

// ---------------------------------------------------------------------------
// The outputs step

// One output of the run: a file staged in the run's StagedFiles, or standard
// output ('-').
struct Output {
  OutputIndex kind;
  std::filesystem::path path;                          // as given
  plot::AtomicOutput* file = nullptr;                  // in the run's StagedFiles, once opened
  std::optional<plot::DescriptorSink> standardOutput;  // '-'

  const OutputKind& row() const { return outputKinds[kind]; }
  plot::ByteSink sink() { return standardOutput ? standardOutput->sink() : file->sink(); }
  bool failed() const { return standardOutput ? standardOutput->error != 0 : file->failed(); }
  int error() const { return standardOutput ? standardOutput->error : file->error(); }
};

std::string cannotWrite(const Output& output) {
  const std::string where =
      output.standardOutput ? std::string("to standard output") : "'" + output.path.string() + "'";
  return "cannot write " + std::string(output.row().name) + " " + where + ": " +
         plot::systemReason(output.error());
}

// What the writers write from: the run's display and pictures, the PNG's scale.
struct WriteContext {
  const plot::Display& display;
  RunPictures& pictures;
  int32_t scale = 1;
};

std::optional<std::string> writePngOutput(Output& output, const WriteContext& context) {
  plot::PngInfo info;
  info.pixelsPerMetre = static_cast<uint32_t>(plot::pixelsPerCm * 100 * context.scale);
  info.software = std::string(software);
  info.title = context.pictures.title;
  RunPictures& pictures = context.pictures;
  const plot::Framebuffer& picture =
      pictures.scaled ? pictures.scaled->framebuffer() : context.display.framebuffer();
  static_cast<void>(plot::writePng(picture, output.sink(), info));
  return std::nullopt;
}

std::optional<std::string> cairoProblem(const Output& output, bool written) {
  if (written || output.failed()) return std::nullopt;
  return "cannot write " + std::string(output.row().name) + " '" + output.path.string() +
         "': cairo could not finish it";
}

std::optional<std::string> writeSvgOutput(Output& output, const WriteContext& context) {
  return cairoProblem(output, context.pictures.vector->writeSvg(output.sink()));
}

std::optional<std::string> writePdfOutput(Output& output, const WriteContext& context) {
  return cairoProblem(output, context.pictures.vector->writePdf(output.sink()));
}

// The run's inputs (quorvel.par and the trace files it lists); a message when
// standard output is one of them (the transcript or an output '-' would be
// written into a file being read). quorvel.par is checked before it is read for
// the list of the others.
Problem listInputs(const Options& options, const std::filesystem::path& dir,
                   std::vector<std::filesystem::path>& inputs) {
  if (auto problem = plot::checkStandardOutputIsNoInput({dir / plot::parameterFileName})) return problem;
  inputs = options.program == Program::kalvane ? plot::overlayInputFiles(dir) : plot::xyInputFiles(dir);
  return plot::checkStandardOutputIsNoInput(inputs);
}

// The outputs the options ask for, in the order of outputKinds; a message when
// one of the files names an input of the run or another output, or when an
// output goes to a standard output that was closed when the run began.
Problem planOutputs(const Options& options, const std::vector<std::filesystem::path>& inputs,
                    std::vector<Output>& outputs) {
  for (std::size_t k = 0; k < outputKindCount; ++k) {
    const auto kind = static_cast<OutputIndex>(k);
    if (options.wants(kind)) outputs.push_back({kind, *options.files[kind], nullptr, std::nullopt});
  }
  std::vector<plot::PlannedOutput> plan;
  for (Output& output : outputs) {
    if (output.path == std::filesystem::path(standardOutputFile)) {
      if (plot::standardDescriptorWasClosed(1)) {
        return "cannot write " + std::string(output.row().name) +
               " to standard output: " + plot::systemReason(EBADF) + " (it was closed)";
      }
      output.standardOutput.emplace(plot::DescriptorSink{1});
    } else {
      plan.push_back({std::string(output.row().name), output.path});
    }
  }
  if (plan.empty()) return std::nullopt;
  return plot::checkOutputPlan(plan, inputs);
}

// A message when an output cannot be opened.
Problem openOutputs(std::vector<Output>& outputs, plot::StagedFiles& files) {
  for (Output& output : outputs) {
    if (output.standardOutput) continue;
    const bool opened = files.open(output.path);
    output.file = &files.file(files.size() - 1);
    if (!opened) return cannotWrite(output);
  }
  return std::nullopt;
}

// The outputs written after the run, each as the run left its picture.
Problem writeOutputs(std::vector<Output>& outputs, const WriteContext& context) {
  for (Output& output : outputs) {
    if (output.row().writer == nullptr) continue;
    if (auto problem = output.row().writer(output, context)) return problem;
  }
  return std::nullopt;
}

// Commits every output when none failed; a message for the first failure.
// Standard output has taken its output by now; the files are put in place
// together or not at all (StagedFiles).
Problem finishOutputs(const std::vector<Output>& outputs, plot::StagedFiles& files,
                      const plot::DescriptorSink& transcriptOutput) {
  const auto staged = [&](std::size_t index) -> const Output& {
    for (const Output& output : outputs) {
      if (output.file == &files.file(index)) return output;
    }
    return outputs.front();  // every staged file is an output's
  };
  for (const Output& output : outputs) {
    if (output.standardOutput && output.failed()) return cannotWrite(output);
  }
  if (const auto failure = files.firstFailure()) return cannotWrite(staged(failure->index));
  if (transcriptOutput.error != 0) {
    return "cannot write the console transcript to standard output: " +
           plot::systemReason(transcriptOutput.error);
  }
  if (const auto failure = files.commit()) return cannotWrite(staged(failure->index));
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// The run

int fail(std::string_view text) {
  std::cerr << programName << ": " << text << '\n';
  return exitUsage;
}

int usageError(std::string_view text) {
  std::cerr << programName << ": " << text << "\nTry '" << programName << " --help'.\n";
  return exitUsage;
}

// Bytes that go nowhere: the transcript when standard output carries an output.
bool takeNothing(void*, const void*, std::size_t) { return true; }

int run(int argc, char** argv) {
  if (const auto info = infoRequest(argc, argv)) {
    if (*info == Info::help) {
      std::cout << helpText();
    } else {
      std::cout << software << '\n';
    }
    std::cout.flush();
    if (!std::cout) return fail("cannot write to standard output");
    return 0;
  }
  Options options;
  if (const auto problem = parseOptions(argc, argv, options)) return usageError(*problem);

  std::error_code ec;
  const std::filesystem::path dir = options.dir ? *options.dir : std::filesystem::current_path(ec);
  if (ec) return fail("cannot determine the current directory: " + ec.message());
  if (!std::filesystem::is_directory(dir, ec)) return fail("no directory '" + dir.string() + "'");

  // A picture at a scale is refused before the run when it would be too large.
  const bool png = options.wants(pngOutput);
  const bool scaledPng = png && options.scale > 1;
  if (scaledPng && !plot::scaledPictureFits(options.screenWidth, options.screenHeight, options.scale)) {
    return usageError("the picture at --scale " + std::to_string(options.scale) + " would be " +
                      std::to_string(int64_t{options.screenWidth} * options.scale) + "x" +
                      std::to_string(int64_t{options.screenHeight} * options.scale) + " pixels, more than " +
                      std::to_string(plot::largestScaledPixels) +
                      " in all: take a smaller --scale or --screen");
  }

  // DIR locked for reading from the list of the inputs to the end of the run
  // (core/directory_lock.h; the program takes its own lock beside this one), so
  // that the outputs are checked against the files the run reads.
  plot::DirectoryReadLock readLock;
  if (readLock.take(dir) == plot::DirectoryReadLock::Taken::busy) {
    return fail("'" + dir.string() + "' is being written by quorvel-import (waited " +
                std::to_string(plot::DirectoryReadLock::waitLimit.count() / 1000) +
                " s); nothing was read or written: run this again when it has finished");
  }
  std::vector<std::filesystem::path> inputs;
  if (const auto problem = listInputs(options, dir, inputs)) return fail(*problem);
  std::vector<Output> outputs;
  if (const auto problem = planOutputs(options, inputs, outputs)) return fail(*problem);
  plot::StagedFiles files;
  if (const auto problem = openOutputs(outputs, files)) return fail(*problem);

  // The larger PNG (the PNG of a figure at any scale: its prompt can be left
  // out only there) and the vector picture, drawn as the run goes.
  RunPictures pictures;
  pictures.figure = options.figure;
  if (scaledPng || (png && options.figure)) {
    try {
      pictures.scaled.emplace(options.screenWidth, options.screenHeight, options.scale);
    } catch (const std::bad_alloc&) {
      return fail("not enough memory for the picture at --scale " + std::to_string(options.scale));
    }
  }
  if (options.wants(svgOutput) || options.wants(pdfOutput)) {
    pictures.vector.emplace(
        options.screenWidth, options.screenHeight,
        plot::VectorFiles{options.wants(svgOutput), options.wants(pdfOutput), options.figure});
  }
  const plot::SurfaceSink sink = plot::sinkTo(pictures);

  // The transcript and the operation log: buffered streams over standard output
  // (or nowhere, when an output goes there) and over the log's file.
  bool outputToStandardOutput = false;
  for (const Output& output : outputs)
    outputToStandardOutput = outputToStandardOutput || output.standardOutput;
  plot::DescriptorSink standardOutput{1};
  plot::SinkBuffer transcriptBuffer(outputToStandardOutput ? plot::ByteSink{nullptr, takeNothing}
                                                           : standardOutput.sink());
  std::ostream transcript(&transcriptBuffer);
  std::unique_ptr<plot::SinkBuffer> logBuffer;
  std::unique_ptr<std::ostream> log;
  for (Output& output : outputs) {
    if (output.kind != opsOutput) continue;
    logBuffer = std::make_unique<plot::SinkBuffer>(output.sink());
    log = std::make_unique<std::ostream>(logBuffer.get());
  }

  plot::DisplayOptions displayOptions;
  displayOptions.programName = options.program == Program::kalvane ? "kalvane" : "duvesk";
  displayOptions.headless = true;
  displayOptions.screenWidth = options.screenWidth;
  displayOptions.screenHeight = options.screenHeight;
  displayOptions.transcript = &transcript;
  displayOptions.operationLog = log.get();
  displayOptions.surfaceSink = pictures.any() ? &sink : nullptr;
  plot::Display display(std::move(displayOptions));

  const int status = plot::runGuarded(display, [&] {
    if (options.program == Program::kalvane) {
      plot::runKalvane(display, dir);
    } else {
      plot::runDuvesk(display, dir);
    }
  });
  readLock.release();
  // Both programs end a normal run at their closing prompt.
  pictures.finish(display.lastKeyboardWait(), status == 0);

  if (const auto problem = writeOutputs(outputs, {display, pictures, options.scale})) return fail(*problem);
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
