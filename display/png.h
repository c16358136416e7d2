// PNG files of a Framebuffer (libpng), 8-bit RGB.
#pragma once

#include <filesystem>

#include "framebuffer.h"

namespace plot {

// Writes fb as an 8-bit RGB PNG; false when the file cannot be written (a partly
// written file is removed) or fb is empty.
bool writePng(const Framebuffer& fb, const std::filesystem::path& path);

// Reads an RGB, RGBA or grey PNG (also palette and 16-bit ones) as 8-bit RGB, alpha
// dropped; false on any error, a corrupt or cut-off file, or a picture larger than
// 65535 pixels a side or 2^26 pixels in all. fb is changed only on success.
bool readPng(const std::filesystem::path& path, Framebuffer& fb);

}  // namespace plot
