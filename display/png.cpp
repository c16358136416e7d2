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
#include <zlib.h>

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
  const auto width = static_cast<std::size_t>(fb.width());
  const Rgb* p = fb.data() + y * width;
  for (std::size_t x = 0; x < width; ++x, rgb += 3) {
    rgb[0] = static_cast<unsigned char>((p[x] >> 16) & 0xFF);
    rgb[1] = static_cast<unsigned char>((p[x] >> 8) & 0xFF);
    rgb[2] = static_cast<unsigned char>(p[x] & 0xFF);
  }
}

// Writes fb row by row, each converted into row (3 bytes a pixel) just before libpng
// takes it, so the picture is never held twice.
bool encode(const ByteSink& sink, const Framebuffer& fb, unsigned char* row) {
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
  png_set_IHDR(png, info, static_cast<png_uint_32>(fb.width()), static_cast<png_uint_32>(fb.height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, rowFilter);
  png_set_compression_level(png, compressionLevel);
  png_set_compression_strategy(png, compressionStrategy);
  png_write_info(png, info);
  for (std::size_t y = 0; y < static_cast<std::size_t>(fb.height()); ++y) {
    rgbRow(fb, y, row);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

WriteOutcome writePng(const Framebuffer& fb, ByteSink sink) {
  if (fb.empty()) return WriteOutcome::emptyPicture;
  std::vector<unsigned char> row(static_cast<std::size_t>(fb.width()) * 3);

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
  if (encode(watched, fb, row.data())) {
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
