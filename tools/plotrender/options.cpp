/*
 * Fills an Options from the command line and words the usage and the help, both from one table of
 * option rows. The table is built on first use: the general options come first, then one row for
 * each output kind. The parser hands back an option's index, which picks the row whose setter
 * stores the value or returns a message, while an operand goes to setProgram. Checks that involve
 * several options wait until the whole line is read, because options may come in any order.
 */
#include "tools/plotrender/options.h"

#include <charconv>
#include <string_view>
#include <system_error>
#include <vector>

#include "picture/scaled_picture.h"
#include "tools/plotrender/messages.h"
#include "tools/plotrender/outputs.h"

namespace plot::render {

namespace {

using Problem = std::optional<std::string>;

// One side of --screen: decimal digits only, 1 .. largestScreenSide.
bool parseSide(std::string_view text, int32_t& side) {
  // std::from_chars takes a leading '-' by itself, so the first character is tested here to keep
  // the text to digits.
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, side);
  // ptr == end refuses trailing text such as "600px", and a number beyond int32_t comes back as an
  // error in ec. A number that parses but is out of range, such as 20000, has already been stored
  // in side, so side means nothing after false.
  return ec == std::errc() && ptr == end && side >= 1 && side <= largestScreenSide;
}

// "800x600" -> 800, 600.
bool parseScreen(std::string_view text, int32_t& width, int32_t& height) {
  // Splits at the first lower-case 'x'. "800x600x2" leaves "600x2" for the height, which parseSide
  // refuses, and "x600" fails on its empty width.
  const auto cross = text.find('x');
  if (cross == std::string_view::npos) return false;
  return parseSide(text.substr(0, cross), width) && parseSide(text.substr(cross + 1), height);
}

// --scale: one digit, 1 .. largestPictureScale.
bool parseScale(std::string_view text, int32_t& scale) {
  // The length test refuses "04" and "10" alike, so a limit above 9 would need another parser.
  // scale is written only once the digit is accepted: '3' - '0' gives 3.
  if (text.size() != 1 || text[0] < '1' || text[0] - '0' > largestPictureScale) return false;
  scale = text[0] - '0';
  return true;
}

// One option: its name, the word for its value (empty for an option without
// one), its help (lines separated by '\n') and what it sets (value is empty for
// an option without one); a message for a bad value.
struct OptionRow {
  std::string_view name;
  std::string_view value;
  std::string_view help;
  // A plain function pointer, so the lambdas in the table must capture nothing and reach their
  // field through options.
  Problem (*set)(Options& options, std::string_view value);
};

// The options that are no output file, in the order of the usage and the help.
constexpr OptionRow generalOptions[] = {
    {"--dir", "DIR",
     "the working directory with quorvel.par and the trace files\n(default: the current directory)",
     [](Options& options, std::string_view value) -> Problem {
       // Only stored: a directory that does not exist is not noticed at this point.
       options.dir = std::filesystem::path(value);
       return std::nullopt;
     }},
    {"--screen", "WxH",
     "the screen size the program sees and the size of the picture,\n1 to 16384 pixels a side (default "
     "1024x768)",
     [](Options& options, std::string_view value) -> Problem {
       if (parseScreen(value, options.screenWidth, options.screenHeight)) return std::nullopt;
       return message::badScreen(value, largestScreenSide);
     }},
    {"--figure", "",
     "every picture as a figure: on a page fitted to what is drawn with\na margin of 4 mm, without the "
     "closing "
     "prompt, and in the SVG and\nPDF each repeated text once",
     [](Options& options, std::string_view) -> Problem {
       options.figure = true;
       return std::nullopt;
     }},
    {"--palette", "NAME",
     "the colours of a figure: classic (the window's, the default) or\nprint (for paper: dark enough on "
     "white, "
     "told apart also by\nthe colour-blind, some traces dashed)",
     [](Options& options, std::string_view value) -> Problem {
       // An unknown name leaves palette empty, and that emptiness is what the next line tests.
       options.palette = paletteNamed(value);
       if (options.palette) return std::nullopt;
       return message::badPalette(value);
     }},
    {"--scale", "K",
     "the PNG K times larger, K = 1 to 4 (default 1): line widths,\ndots and text grow with it, the layout "
     "stays the same",
     [](Options& options, std::string_view value) -> Problem {
       if (parseScale(value, options.scale)) return std::nullopt;
       return message::badScale(value, largestPictureScale);
     }},
};

// One function per output kind: the row's plain pointer cannot carry the kind, so it is a template
// argument. A value of "-" is stored like any other path and recognised later.
template <OutputIndex kind>
Problem setOutputFile(Options& options, std::string_view value) {
  options.files[kind] = std::filesystem::path(value);
  return std::nullopt;
}

// Expands 0 .. outputKindCount - 1 into an array whose element k is the setter for files[k], so
// element 0 stores the file of pngOutput.
template <std::size_t... kind>
constexpr auto outputSetters(std::index_sequence<kind...>) {
  return std::array<Problem (*)(Options&, std::string_view), sizeof...(kind)>{
      setOutputFile<static_cast<OutputIndex>(kind)>...};
}

// generalOptions, then one option per output kind, in the order of outputKinds.
struct OptionTable {
  std::vector<OptionRow> rows;
  std::vector<CommandOption> options;  // the rows as the command line sees them
  CommandLineSyntax syntax;

  OptionTable() {
    rows.assign(std::begin(generalOptions), std::end(generalOptions));
    constexpr auto setters = outputSetters(std::make_index_sequence<outputKindCount>());
    for (std::size_t k = 0; k < outputKindCount; ++k) {
      // Continues the numbering after the general rows: with five of those, --png is row 5 and
      // --ops row 8.
      rows.push_back({outputKinds[k].option, "FILE", outputKinds[k].help, setters[k]});
    }
    // Must keep the order of rows, since an index into options is used as an index into rows.
    for (const OptionRow& row : rows) options.push_back({row.name, row.value, row.help});
    syntax = {programName, "kalvane|duvesk", "", options};
  }
};

// The static local is built at the first call and lives until the program ends, so references to
// it or its syntax stay valid.
const OptionTable& optionTable() {
  static const OptionTable table;
  return table;
}

// The program, the one operand.
Problem setProgram(Options& options, bool& named, std::string_view operand) {
  // options.program starts as kalvane and cannot show whether a program was given; named records
  // that. In "kalvane duvesk" the second word is reported as an extra argument, whatever it says.
  if (named) return message::extraArgument(operand);
  named = true;
  if (operand == "kalvane") {
    options.program = Program::kalvane;
  } else if (operand == "duvesk") {
    options.program = Program::duvesk;
  } else {
    return message::unknownProgram(operand);
  }
  return std::nullopt;
}

// The checks across options, once all are read.
Problem checkTogether(const Options& options) {
  if (options.palette && !options.figure) return std::string(message::paletteWithoutFigure);
  // Standard output takes one output at most.
  std::optional<std::size_t> toStandardOutput;
  for (std::size_t k = 0; k < outputKindCount; ++k) {
    // An output that was not asked for is an empty optional, which differs from every path and is
    // skipped. "./-" is another path than "-" and so names a file.
    if (options.files[k] != std::filesystem::path(standardOutputFile)) continue;
    if (toStandardOutput) {
      // The two options are named in the order of outputKinds, not as typed: "--ops - --png -"
      // reports --png and --ops.
      return message::twoOutputsToStandardOutput(outputKinds[*toStandardOutput].option,
                                                 outputKinds[k].option);
    }
    toStandardOutput = k;
  }
  // A picture at a scale is refused before the run when it would be too large.
  if (options.wants(pngOutput) && options.scale > 1 &&
      !scaledPictureFits(options.screenWidth, options.screenHeight, options.scale)) {
    // The message gives the size after scaling: a 16384x16384 screen at scale 4 reads 65536x65536.
    // Scale 1 needs no check, as the largest screen then has exactly 2^28 pixels, the limit the
    // help states.
    return message::pictureTooLarge(options.scale, int64_t{options.screenWidth} * options.scale,
                                    int64_t{options.screenHeight} * options.scale, largestScaledPixels);
  }
  return std::nullopt;
}

}  // namespace

const CommandLineSyntax& commandLineSyntax() { return optionTable().syntax; }

ParsedCommandLine readCommandLine(int argc, char** argv, Options& options) {
  // Skips the program's name. With argc 0 there is none, and starting at argv + 1 would put the
  // beginning of the range after its end.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const OptionTable& table = optionTable();
  bool named = false;
  ParsedCommandLine parsed = parseCommandLine(
      table.syntax, arguments,
      [&](std::size_t option, std::string_view value) { return table.rows[option].set(options, value); },
      [&](std::string_view operand) { return setProgram(options, named, operand); });
  // A help or version request, or a usage error, goes back before the checks below, so --help
  // needs no program.
  if (parsed.request != CommandRequest::run) return parsed;
  if (!named) return {CommandRequest::usageError, std::string(message::noProgram)};
  if (auto problem = checkTogether(options)) return {CommandRequest::usageError, std::move(*problem)};
  return parsed;
}

std::string helpText() {
  const CommandLineSyntax& syntax = commandLineSyntax();
  std::string text = usageText(syntax);
  text +=
      "\n"
      "Runs kalvane or duvesk, dialogue and plot, without a window: every wait for\n"
      "Return is answered at once, and the console transcript goes to standard output.\n"
      "\n";
  text += optionsHelp(syntax);
  text +=
      "\n"
      "An option may be shortened to a beginning no other shares (--fig), its value\n"
      "given after a blank or '=' (--dir=DIR); -- ends the options.\n"
      "A FILE of '-' is standard output (for one output at most); the transcript is\n"
      "then not written. The outputs' usual extensions:";
  // Adds a blank and the extension for each kind, giving " .png .svg .pdf .ops" before the full
  // stop that follows.
  for (const OutputKind& kind : outputKinds) text.append(" ").append(kind.extension);
  text +=
      ".\n"
      "\n"
      "Exit status: 0 after a normal run, 1 after a fatal message of the program,\n"
      "2 for a usage error (also a picture at --scale of more than 2^28 pixels) or\n"
      "an output that cannot be written (every output as it was), 3 when the outputs\n"
      "changed all the same (the message says how).\n";
  return text;
}

}  // namespace plot::render
