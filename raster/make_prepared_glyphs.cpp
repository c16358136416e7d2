// make-prepared-glyphs OUTPUT.cpp: writes the tables of prepared_glyphs.h, each
// prepared size's metrics and the shape and coverage of each of its glyphs, as
// FontFace renders them. Run by the build; the font draws from what it writes.
// A size is rendered on a face of its own, as a run that starts with it would.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "raster/font_face.h"
#include "raster/prepared_glyphs.h"

namespace {

std::string hexDouble(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

void writeSize(std::ostream& out, std::size_t index, plot::PreparedSizeKey key, std::ostream& table) {
  plot::FontFace face(key.dotsPerInch);
  const plot::FaceMetrics m = face.metrics(key.size);
  std::vector<uint8_t> all;
  std::vector<uint8_t> coverage;
  std::ostringstream glyphs;
  for (char32_t cp = plot::firstPreparedCodePoint; cp <= plot::lastPreparedCodePoint; ++cp) {
    const plot::GlyphShape g = face.render(key.size, cp, coverage);
    glyphs << "      {{" << g.left << ", " << g.top << ", " << g.width << ", " << g.rows << ", " << g.inkLeft
           << ", " << g.inkRight << ", " << g.inkTop << ", " << g.inkBottom << "}, " << all.size() << "},\n";
    all.insert(all.end(), coverage.begin(), coverage.end());
  }
  all.push_back(0);  // no array of size 0
  out << "const uint8_t coverage" << index << "[] = {";
  for (std::size_t k = 0; k < all.size(); ++k) out << (k % 24 == 0 ? "\n    " : " ") << int{all[k]} << ",";
  out << "\n};\n\n";
  table << "    {{" << key.dotsPerInch << ", " << key.size << "},\n     {" << m.ascender << ", "
        << m.lineHeight << ", " << m.cellWidth << ", " << hexDouble(m.emPixels) << "},\n     {{\n"
        << glyphs.str() << "     }},\n     coverage" << index << "},\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-prepared-glyphs OUTPUT.cpp\n");
    return 2;
  }
  try {
    std::ostringstream out;
    std::ostringstream table;
    out << "// Written by make-prepared-glyphs when the program was built (prepared_glyphs.h).\n"
           "#include \"raster/prepared_glyphs.h\"\n\n"
           "namespace plot {\n\nnamespace {\n\n";
    for (std::size_t k = 0; k < plot::preparedSizeKeys.size(); ++k)
      writeSize(out, k, plot::preparedSizeKeys[k], table);
    out << "const PreparedSize sizes[] = {\n"
        << table.str() << "};\n\n}  // namespace\n\n"
        << "std::span<const PreparedSize> preparedSizes() { return sizes; }\n\n}  // namespace plot\n";
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
      std::fprintf(stderr, "make-prepared-glyphs: cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make-prepared-glyphs: %s\n", error.what());
    return 1;
  }
  return 0;
}
