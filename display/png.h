// PNG files of a Framebuffer (libpng), 8-bit RGB.
#pragma once

#include <filesystem>

#include "framebuffer.h"

namespace plot {

// Writes fb as an 8-bit RGB PNG; false when the file cannot be written (a partly
// written file is removed) or fb is empty.
bool writePng(const Framebuffer& fb, const std::filesystem::path& path);

}  // namespace plot
