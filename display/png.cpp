// PNG files of a Framebuffer (png.h), with libpng.
//
// libpng reports errors by longjmp back to the setjmp of the function that drives it.
// Those two functions (encode, decode) therefore hold no C++ object with a destructor
// of their own: the pixel buffers live in their callers, and nothing those functions
// change after setjmp is read after a jump except the libpng structures themselves.
#include "png.h"

// libpng's own header by its versioned path: <png.h> would find ours (the display
// folder comes first on the include path).
#include <libpng16/png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <new>
#include <system_error>
#include <vector>

namespace plot {
namespace {

// Larger pictures are refused on reading: a corrupt header must not make us allocate
// gigabytes.
constexpr png_uint_32 maxSide = 65535;
constexpr uint64_t maxPixels = uint64_t{1} << 26;

[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

bool consistent(const Framebuffer& fb) {
  return fb.width > 0 && fb.height > 0 &&
         fb.pixels.size() == static_cast<std::size_t>(fb.width) * static_cast<std::size_t>(fb.height);
}

// Encoder settings. A plot is mostly white with thin lines in a few colours: the Up
// filter turns every row that repeats the one above into zeros, and run-length
// matching (Z_RLE, distance 1 only) finds the long runs of zeros and of white that
// make up most of the picture. At 1920x1080 and 3840x2160 this encodes about 5
// times faster than libpng's defaults (level 6, a filter chosen per row), for files
// 1.3 to 1.8 times as large at 1920x1080 and 1024x768 (1.0 to 1.4 at 3840x2160); the
// decoded pixels are the same, as with any setting.
constexpr int compressionLevel = 1;
constexpr int rowFilter = PNG_FILTER_UP;
constexpr int compressionStrategy = Z_RLE;

// The pixels of row y of fb as 8-bit RGB.
void rgbRow(const Framebuffer& fb, std::size_t y, unsigned char* rgb) {
  const Rgb* p = fb.pixels.data() + y * static_cast<std::size_t>(fb.width);
  for (std::size_t x = 0; x < static_cast<std::size_t>(fb.width); ++x, rgb += 3) {
    rgb[0] = static_cast<unsigned char>((p[x] >> 16) & 0xFF);
    rgb[1] = static_cast<unsigned char>((p[x] >> 8) & 0xFF);
    rgb[2] = static_cast<unsigned char>(p[x] & 0xFF);
  }
}

// Writes fb row by row, each converted into row (3 bytes a pixel) just before libpng
// takes it, so the picture is never held twice.
bool encode(std::FILE* file, const Framebuffer& fb, unsigned char* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(fb.width), static_cast<png_uint_32>(fb.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, rowFilter);
  png_set_compression_level(png, compressionLevel);
  png_set_compression_strategy(png, compressionStrategy);
  png_write_info(png, info);
  for (std::size_t y = 0; y < static_cast<std::size_t>(fb.height); ++y) {
    rgbRow(fb, y, row);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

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

bool writePng(const Framebuffer& fb, const std::filesystem::path& path) {
  if (!consistent(fb)) return false;
  std::vector<unsigned char> row(static_cast<std::size_t>(fb.width) * 3);

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = encode(file, fb, row.data());
  ok = std::fclose(file) == 0 && ok;
  // A half-written file is no picture: leave none behind (but never remove a device
  // or anything else that is not a plain file).
  std::error_code ignored;
  if (!ok && std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
  return ok;
}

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

  Framebuffer result;
  result.width = static_cast<int32_t>(width);
  result.height = static_cast<int32_t>(height);
  result.pixels.resize(std::size_t{width} * height);
  for (std::size_t i = 0; i < result.pixels.size(); ++i) {
    result.pixels[i] = (Rgb{rgb[3 * i]} << 16) | (Rgb{rgb[3 * i + 1]} << 8) | Rgb{rgb[3 * i + 2]};
  }
  fb = std::move(result);
  return true;
}

}  // namespace plot
