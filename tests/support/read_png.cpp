// Reading PNG files back, for the tests (read_png.h), with libpng.
//
// libpng reports errors by longjmp back to the setjmp of the function that drives
// it. That function (decode) therefore holds no C++ object with a destructor of its
// own: the pixel buffers live in its caller, and nothing it changes after setjmp is
// read after a jump except the libpng structures themselves.
#include "tests/support/read_png.h"

#include <libpng16/png.h>

#include <cstdio>
#include <new>
#include <vector>

namespace plot {
namespace {

// Larger pictures are refused on reading: a corrupt header must not make us allocate
// gigabytes.
constexpr png_uint_32 maxSide = 65535;
constexpr uint64_t maxPixels = uint64_t{1} << 26;

[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// Reads the picture as 8-bit RGB into rgb (3 bytes a pixel, rows from the top).
bool decode(std::FILE* file, std::vector<unsigned char>& rgb, std::vector<png_bytep>& rows,
            png_uint_32& width, png_uint_32& height) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_user_limits(png, maxSide, maxSide);
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  const png_byte colourType = png_get_color_type(png, info);
  const png_byte depth = png_get_bit_depth(png, info);
  if (uint64_t{width} * height > maxPixels) png_error(png, "picture too large");

  // Everything becomes 8-bit RGB: deep samples are cut to 8 bits, palettes and grey
  // are expanded, alpha is dropped.
  if (depth == 16) png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if ((colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  if ((colourType & PNG_COLOR_MASK_ALPHA) != 0) png_set_strip_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{width} * 3) png_error(png, "unexpected row layout");

  bool allocated = true;
  try {
    rgb.resize(std::size_t{width} * height * 3);
    rows.resize(height);
  } catch (const std::bad_alloc&) {
    allocated = false;
  }
  if (!allocated) png_error(png, "out of memory");
  for (png_uint_32 row = 0; row < height; ++row) rows[row] = rgb.data() + std::size_t{row} * width * 3;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool readPng(const std::filesystem::path& path, Framebuffer& fb) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::vector<unsigned char> rgb;
  std::vector<png_bytep> rows;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  const bool ok = decode(file, rgb, rows, width, height);
  std::fclose(file);
  if (!ok || width == 0 || height == 0) return false;

  Framebuffer result(static_cast<int32_t>(width), static_cast<int32_t>(height));
  for (int32_t y = 0; y < result.height(); ++y) {
    for (int32_t x = 0; x < result.width(); ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
      result.set(x, y, (Rgb{rgb[3 * i]} << 16) | (Rgb{rgb[3 * i + 1]} << 8) | Rgb{rgb[3 * i + 2]});
    }
  }
  fb = std::move(result);
  return true;
}

}  // namespace plot
