// PNG files of a Framebuffer (libpng), 8-bit RGB.
#pragma once

#include <filesystem>

#include "framebuffer.h"

namespace plot {

bool writePng(const Framebuffer& fb, const std::filesystem::path& path);

// Reads an 8-bit RGB or RGBA PNG (alpha ignored); false on any error.
bool readPng(const std::filesystem::path& path, Framebuffer& fb);

}  // namespace plot
