// The module's entry (vector_module.h): the cairo picture of vector_picture.cpp
// behind the table. Everything else in the module is hidden. create turns the
// picture's exceptions into a message; the other functions let std::bad_alloc
// through, as VectorPicture's own do.
#include "picture/vector_module.h"

#include <cstdio>
#include <exception>
#include <new>
#include <span>

#include "raster/font.h"

namespace plot {

namespace {

// What the program handed over (vector_module.h).
VectorModuleHost host;

void* create(int32_t width, int32_t height, VectorFiles files, const VectorModuleHost& from,
             bool* outOfMemory, char* message, std::size_t messageSize) {
  host = from;
  *outOfMemory = false;
  try {
    return new VectorPicture(width, height, files);
  } catch (const std::bad_alloc&) {
    *outOfMemory = true;
  } catch (const std::exception& error) {
    std::snprintf(message, messageSize, "%s", error.what());
  }
  return nullptr;
}

void destroy(void* picture) { delete static_cast<VectorPicture*>(picture); }
void line(void* picture, const PaintedLine& l) { static_cast<VectorPicture*>(picture)->line(l); }
void text(void* picture, const PaintedText& t) { static_cast<VectorPicture*>(picture)->text(t); }
void clear(void* picture, Rgb background) {
  static_cast<VectorPicture*>(picture)->clear(background, ClearCause::clearWindow);
}
void setTitle(void* picture, std::string_view title, std::string_view creator) {
  static_cast<VectorPicture*>(picture)->setTitle(std::string(title), std::string(creator));
}
bool writeSvg(void* picture, ByteSink sink) { return static_cast<VectorPicture*>(picture)->writeSvg(sink); }
bool writePdf(void* picture, ByteSink sink) { return static_cast<VectorPicture*>(picture)->writePdf(sink); }

const VectorModuleTable table{
    vectorModuleVersion, create, destroy, line, text, clear, setTitle, writeSvg, writePdf};

}  // namespace

// What font.cpp gives the program, through the program.
std::span<const unsigned char> embeddedFontBytes() { return {host.font, host.fontSize}; }
char32_t nextCodePoint(std::string_view text, std::size_t& pos) { return host.nextCodePoint(text, pos); }
std::string metadataText(std::string_view text) { return host.metadataText(text); }

}  // namespace plot

extern "C" [[gnu::visibility("default")]] const plot::VectorModuleTable* plot_vector_module_table() {
  return &plot::table;
}
