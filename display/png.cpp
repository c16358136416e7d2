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

#include "atomic_output.h"

namespace plot {
namespace {

[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// libpng's write function: the bytes go to the sink; a sink that fails ends the
// encoding through the error path.
void writeToSink(png_structp png, png_bytep data, png_size_t size) {
  const auto* sink = static_cast<const ByteSink*>(png_get_io_ptr(png));
  if (!sink->write(data, size)) png_error(png, "write failed");
}
void flushNothing(png_structp) {}

bool encode(const ByteSink& sink, png_uint_32 width, png_uint_32 height, png_bytep* rows) {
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
  png_set_write_fn(png, const_cast<ByteSink*>(&sink), writeToSink, flushNothing);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

WriteOutcome writePng(const Framebuffer& fb, ByteSink sink) {
  if (fb.empty()) return WriteOutcome::emptyPicture;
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

  // The sink tells its own failure apart: it keeps it.
  bool sinkFailed = false;
  struct Watch {
    ByteSink inner;
    bool* failed;
    static bool write(void* closure, const void* data, std::size_t size) {
      auto* self = static_cast<Watch*>(closure);
      if (self->inner.write(data, size)) return true;
      *self->failed = true;
      return false;
    }
  } watch{sink, &sinkFailed};
  const ByteSink watched{&watch, &Watch::write};
  if (encode(watched, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), rows.data())) {
    return WriteOutcome::written;
  }
  // With a consistent 8-bit RGB picture the encoder itself fails only for want of memory.
  if (!sinkFailed) throw std::bad_alloc();
  return WriteOutcome::sinkFailed;
}

bool writePng(const Framebuffer& fb, const std::filesystem::path& path) {
  AtomicOutput file;
  if (!file.open(path)) return false;
  return writePng(fb, file.sink()) == WriteOutcome::written && file.commit();
}

}  // namespace plot
