// The PNG's fast road over arbitrary pictures: the file of writePng decodes to
// the very pixels (zlib's inflate of the image data gives the Up-filtered rows
// back, its check accepted), and the vector filters and zero skips write the
// file of the plain ones.
//
// Input: byte 0 gives the width (1 .. 64), byte 1 the height (1 .. 64) and
// whether the picture is grey (bit 7: every pixel's three bytes the same);
// then pairs of bytes: a count (1 .. 256 pixels, the high bit of the count's
// byte: repeat the pixel above instead) and a byte that makes the pixel's
// colour (grey levels, or one of a few colours). Where the input ends the
// picture stays white.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "raster/framebuffer.h"
#include "raster/png.h"
#include "tests/support/png_chunks.h"

namespace {

struct Memory {
  std::string bytes;
  static bool write(void* closure, const void* data, std::size_t size) {
    static_cast<Memory*>(closure)->bytes.append(static_cast<const char*>(data), size);
    return true;
  }
};

std::string fileOf(const plot::Framebuffer& fb, plot::PngDeflate deflate) {
  Memory memory;
  if (plot::writePng(fb, plot::ByteSink{&memory, &Memory::write}, {}, deflate) != plot::WriteOutcome::written)
    std::abort();
  return memory.bytes;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_png: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int32_t width = data[0] % 64 + 1;
  const int32_t height = (data[1] & 0x7F) % 64 + 1;
  const bool grey = (data[1] & 0x80) != 0;
  plot::Framebuffer fb(width, height);
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::size_t at = 0;
  for (std::size_t i = 2; i + 1 < size && at < count; i += 2) {
    const bool above = (data[i] & 0x80) != 0;
    const std::size_t run = static_cast<std::size_t>(data[i] & 0x7F) * 2 + 1;
    const uint8_t v = data[i + 1];
    const plot::Rgb colour =
        grey ? plot::Rgb{v} * 0x010101 : plot::palette[v % 16] ^ (v >= 240 ? 0x000001 : 0);
    for (std::size_t k = 0; k < run && at < count; ++k, ++at) {
      const auto x = static_cast<int32_t>(at % static_cast<std::size_t>(width));
      const auto y = static_cast<int32_t>(at / static_cast<std::size_t>(width));
      fb.set(x, y, above && y > 0 ? fb.at(x, y - 1) : colour);
    }
  }

  const std::string file = fileOf(fb, plot::PngDeflate::fastest);
  if (file != fileOf(fb, plot::PngDeflate::fastestPlain)) fail("the vector road wrote another file");
  std::string stream;
  int colourType = -1;
  for (const plot::PngChunk& chunk : plot::pngChunks(file)) {
    if (chunk.type == "IHDR" && chunk.data.size() > 9) colourType = static_cast<unsigned char>(chunk.data[9]);
    if (chunk.type == "IDAT") stream += chunk.data;
  }
  bool allGrey = true;
  for (const plot::Rgb v : fb.pixels()) allGrey = allGrey && ((v ^ (v >> 8)) & 0xFFFF) == 0;
  if (colourType != (allGrey ? 0 : 2)) fail("the colour type is not the picture's");
  // The Up-filtered rows the file must hold.
  const std::size_t channels = allGrey ? 1 : 3;
  std::vector<uint8_t> rows;
  for (int32_t y = 0; y < height; ++y) {
    rows.push_back(2);
    for (int32_t x = 0; x < width; ++x) {
      const plot::Rgb v = fb.at(x, y);
      const plot::Rgb u = y > 0 ? fb.at(x, y - 1) : 0;
      for (std::size_t c = channels; c-- > 0;)
        rows.push_back(static_cast<uint8_t>((v >> (8 * c)) - (u >> (8 * c))));
    }
  }
  std::vector<uint8_t> back(rows.size() + 1);
  uLongf backSize = back.size();
  if (uncompress(back.data(), &backSize, reinterpret_cast<const Bytef*>(stream.data()), stream.size()) !=
      Z_OK)
    fail("zlib does not inflate the image data");
  back.resize(backSize);
  if (back != rows) fail("the image data are not the picture's rows");
  return 0;
}
