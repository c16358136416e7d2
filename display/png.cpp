// PNG files of a Framebuffer (png.h), with libpng.
//
// libpng reports errors by longjmp back to the setjmp of the function that drives it.
// That function (encode) therefore holds no C++ object with a destructor
// of its own: the pixel buffers live in its caller, and nothing it
// changes after setjmp is read after a jump except the libpng structures themselves.
#include "png.h"

// libpng's own header by its versioned path: <png.h> would find ours (the display
// folder comes first on the include path).
#include <libpng16/png.h>

#include <csetjmp>
#include <cstdio>
#include <system_error>
#include <vector>

namespace plot {
namespace {

[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

bool encode(std::FILE* file, png_uint_32 width, png_uint_32 height, png_bytep* rows) {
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
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writePng(const Framebuffer& fb, const std::filesystem::path& path) {
  if (fb.empty()) return false;
  const auto width = static_cast<std::size_t>(fb.width());
  const auto height = static_cast<std::size_t>(fb.height());
  std::vector<unsigned char> rgb(width * height * 3);
  std::vector<png_bytep> rows(height);
  const Rgb* const pixels = fb.data();
  for (std::size_t i = 0; i < width * height; ++i) {
    const Rgb p = pixels[i];
    rgb[3 * i] = static_cast<unsigned char>((p >> 16) & 0xFF);
    rgb[3 * i + 1] = static_cast<unsigned char>((p >> 8) & 0xFF);
    rgb[3 * i + 2] = static_cast<unsigned char>(p & 0xFF);
  }
  for (std::size_t row = 0; row < height; ++row) rows[row] = rgb.data() + row * width * 3;

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = encode(file, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), rows.data());
  ok = std::fclose(file) == 0 && ok;
  // A half-written file is no picture: leave none behind (but never remove a device
  // or anything else that is not a plain file).
  std::error_code ignored;
  if (!ok && std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
  return ok;
}

}  // namespace plot
