// PNG files of a Framebuffer (libpng): 8-bit grey when every pixel is grey, else 8-bit RGB.
#pragma once

#include <filesystem>

#include "base/byte_sink.h"
#include "display/framebuffer.h"

namespace plot {

enum class WriteOutcome { written, emptyPicture, sinkFailed };

// How the image data are deflated: the fastest way the build has (ISA-L where it
// was found, else zlib), or zlib through libpng (to compare the two: both decode
// to the same pixels).
enum class PngDeflate { fastest, zlib };

// True when the build has ISA-L: PngDeflate::fastest deflates with it.
bool fastDeflateBuilt();

// Writes fb as a PNG into sink (the sink keeps the reason of its own failure): 8-bit
// grey when every pixel has red = green = blue, else 8-bit RGB; either decodes to
// the pixels of fb. Throws std::bad_alloc when the encoder runs out of memory.
WriteOutcome writePng(const Framebuffer& fb, ByteSink sink, PngDeflate deflate = PngDeflate::fastest);

// The same into a file, written whole or not at all (base/atomic_output.h): false
// when it cannot be written (the file as it was stays) or fb is empty.
bool writePng(const Framebuffer& fb, const std::filesystem::path& path);

}  // namespace plot
