// PNG files of a Framebuffer (libpng): 8-bit grey when every pixel is grey, else 8-bit RGB,
// with the picture's true size (pHYs) and its texts (tEXt).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "files/byte_sink.h"
#include "raster/framebuffer.h"

namespace plot {

enum class WriteOutcome { written, emptyPicture, sinkFailed };

// How the image data are deflated: the fastest way (raster/row_deflate.h, made
// for plots: runs of zeros and literals, the rows filtered with the processor's
// vector instructions where it has them); the same with the plain filters alone
// (the very same file, for the tests); or zlib through libpng (a file of its
// own that decodes to the same pixels).
enum class PngDeflate { fastest, fastestPlain, zlib };

// What a PNG says besides its pixels, all written before the image data.
struct PngInfo {
  // The pHYs chunk, the same for both axes: 40 pixels a centimetre on the screen
  // (base/conventions.h), k times that for a picture drawn k times larger, so a
  // layout program places the picture at its true size. 0 leaves the chunk out.
  uint32_t pixelsPerMetre = 4000;
  // The texts, each left out when empty: Software (name and version) and Title.
  // UTF-8; a text that Latin-1 holds is a tEXt chunk in Latin-1, any other an
  // uncompressed iTXt chunk in UTF-8. Control characters become blanks and
  // invalid UTF-8 bytes '?', as the font shows them.
  std::string software;
  std::string title;
};

// Writes fb as a PNG into sink (the sink keeps the reason of its own failure): 8-bit
// grey when every pixel has red = green = blue, else 8-bit RGB; either decodes to
// the pixels of fb, whatever info says. Throws std::bad_alloc when the encoder runs
// out of memory.
WriteOutcome writePng(const Framebuffer& fb, ByteSink sink, const PngInfo& info = {},
                      PngDeflate deflate = PngDeflate::fastest);

// The same into a file, written whole or not at all (files/atomic_output.h): false
// when it cannot be written (the file as it was stays) or fb is empty.
bool writePng(const Framebuffer& fb, const std::filesystem::path& path);

}  // namespace plot
