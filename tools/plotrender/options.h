// plotrender's command line: the one table of option rows (name, value, help,
// what each sets), from which base/command_line.h parses the arguments and makes
// the usage and the help. The options that are no output are the rows of
// options.cpp; each output kind (outputs.h) adds the row of its own option, in
// the order of outputKinds. A new option is a row there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/command_line.h"
#include "picture/figure_palette.h"
#include "raster/framebuffer.h"

namespace plot::render {

enum class Program { kalvane, duvesk };

// The outputs, one option each: a row of outputKinds (outputs.h) by this index.
enum OutputIndex : std::size_t { pngOutput, svgOutput, pdfOutput, opsOutput, outputKindCount };

inline constexpr int32_t largestScreenSide = 16384;

struct Options {
  Program program = Program::kalvane;
  std::optional<std::filesystem::path> dir;
  int32_t screenWidth = 1024;
  int32_t screenHeight = 768;
  int32_t scale = 1;
  bool figure = false;
  std::optional<Palette> palette;  // --palette, for figures only
  Rgb background = white;          // of the Display and every picture
  std::array<std::optional<std::filesystem::path>, outputKindCount> files;  // by OutputIndex

  bool wants(OutputIndex kind) const { return files[kind].has_value(); }
};

// The command line with its option rows, for parsing, the usage and the help.
const CommandLineSyntax& commandLineSyntax();

// Reads the arguments after the program's name into options: the program, the
// options in their order; then the checks across options (one output at most
// on standard output, a picture at its scale within its size). A usage error's
// message, or a help or version request, comes back in the result.
ParsedCommandLine readCommandLine(int argc, char** argv, Options& options);

// The usage, what plotrender does, the options, and the notes after them.
std::string helpText();

}  // namespace plot::render
