// The vector back end as a module of its own (plotrender-vector.so), which
// plotrender loads only when a run asks for an SVG or a PDF: cairo and the
// libraries it brings along are then not loaded by every other run.
//
// The module holds the cairo picture (vector_picture.cpp) behind one table of
// plain functions; plotrender's VectorPicture (vector_loader.cpp) loads it from
// the one path fixed when the program was built (vectorModulePath) and forwards
// every call. Both sides are built from these headers in one build: the table's
// version string must match, or the module is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/recorder.h"
#include "files/byte_sink.h"
#include "picture/vector_picture.h"

namespace plot {

// What the module takes from the program rather than carrying a copy: the
// embedded face's bytes (which live as long as the program), the UTF-8 reading
// of the text and the cleaning of metadata texts (font.h).
struct VectorModuleHost {
  const unsigned char* font = nullptr;
  std::size_t fontSize = 0;
  char32_t (*nextCodePoint)(std::string_view text, std::size_t& pos) = nullptr;
  std::string (*metadataText)(std::string_view text) = nullptr;
};

struct VectorModuleTable {
  const char* version;  // vectorModuleVersion of the build that made the module
  // A picture, or null: outOfMemory set when memory ran out, else a message of
  // at most messageSize bytes (0-terminated) in message. host is the same for
  // every picture of the process.
  void* (*create)(int32_t width, int32_t height, VectorFiles files, const VectorModuleHost& host,
                  bool* outOfMemory, char* message, std::size_t messageSize);
  void (*destroy)(void* picture);
  void (*line)(void* picture, const PaintedLine& line);
  void (*text)(void* picture, const PaintedText& text);
  void (*clear)(void* picture, Rgb background);
  void (*setTitle)(void* picture, std::string_view title, std::string_view creator);
  bool (*writeSvg)(void* picture, ByteSink sink);
  bool (*writePdf)(void* picture, ByteSink sink);
};

// Changes whenever the table or the records it passes change.
inline constexpr const char* vectorModuleVersion = PLOT_VECTOR_MODULE_VERSION;

// The module's one exported symbol.
inline constexpr const char* vectorModuleEntry = "plot_vector_module_table";

}  // namespace plot
