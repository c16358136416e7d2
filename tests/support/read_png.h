// Reading a PNG file back into a Framebuffer: the tests compare the pictures
// that plotrender and writePng (raster/png.h) write.
#pragma once

#include <filesystem>

#include "raster/framebuffer.h"

namespace plot {

// Reads an RGB, RGBA or grey PNG (also palette and 16-bit ones) as 8-bit RGB, alpha
// dropped; false on any error, a corrupt or cut-off file, or a picture larger than
// 65535 pixels a side or 2^26 pixels in all. fb is changed only on success.
bool readPng(const std::filesystem::path& path, Framebuffer& fb);

}  // namespace plot
