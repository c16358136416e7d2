// PNG files of a Framebuffer (png.h), with libpng.
//
// libpng reports errors by longjmp back to the setjmp of the function that drives it.
// That function (encode) therefore holds no C++ object with a destructor
// of its own: the pixel buffers live in its caller, and nothing it
// changes after setjmp is read after a jump except the libpng structures themselves.
#include "display/png.h"

// libpng's own header by its versioned path: <png.h> would find ours (the display
// folder comes first on the include path).
#include <libpng16/png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/atomic_output.h"
#include "display/font.h"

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
//
// A picture whose every pixel is grey (red = green = blue: black lines and text on
// white) is written as 8-bit grey, one byte a pixel instead of three, with the same
// settings: duvesk's picture at 1920x1080 (242 greys; micro-benchmark
// writePng/duvesk-600k) encodes in 12 ms instead of 25 ms, into 169 kB instead of
// 295 kB, and decodes to the same pixels. A picture
// with any colour in it stays RGB; the search for its first coloured pixel reads the
// picture at most once (0.2 to 0.3 ms at 1920x1080).
constexpr int compressionLevel = 1;
constexpr int rowFilter = PNG_FILTER_UP;
constexpr int compressionStrategy = Z_RLE;

// Whether every pixel of fb has red = green = blue. The pixels are taken a block at
// a time, the differences of a block gathered with | so that the compiler can take
// several pixels a step; the first block with a coloured pixel ends the search.
bool allGrey(const Framebuffer& fb) {
  const Rgb* p = fb.data();
  const std::size_t count = fb.pixels().size();
  // Bits 0 to 7 of v ^ (v >> 8) are blue ^ green, bits 8 to 15 green ^ red.
  const auto colourOf = [](Rgb v) { return (v ^ (v >> 8)) & 0xFFFF; };
  constexpr std::size_t block = 64;
  std::size_t i = 0;
  for (; i + block <= count; i += block) {
    Rgb colour = 0;
    for (std::size_t k = 0; k < block; ++k) colour |= colourOf(p[i + k]);
    if (colour != 0) return false;
  }
  for (; i < count; ++i) {
    if (colourOf(p[i]) != 0) return false;
  }
  return true;
}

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

// The pixels of row y of an all-grey fb as 8-bit grey: the blue byte, which is the
// red and the green one as well.
void greyRow(const Framebuffer& fb, std::size_t y, unsigned char* grey) {
  const auto width = static_cast<std::size_t>(fb.width());
  const Rgb* p = fb.data() + y * width;
  for (std::size_t x = 0; x < width; ++x) grey[x] = static_cast<unsigned char>(p[x] & 0xFF);
}

// A text chunk's words, ready for libpng: the text in Latin-1 when every code
// point fits (isLatin1), else in UTF-8 (metadataText, font.h).
struct ChunkText {
  std::string latin1;
  std::string utf8;
  bool isLatin1 = true;
};

ChunkText chunkText(std::string_view text) {
  ChunkText chunk;
  chunk.utf8 = metadataText(text);
  for (std::size_t pos = 0; pos < chunk.utf8.size();) {
    const char32_t cp = nextCodePoint(chunk.utf8, pos);
    if (cp > 0xFF) {
      chunk.isLatin1 = false;
      chunk.latin1.clear();
      break;
    }
    chunk.latin1 += static_cast<char>(static_cast<unsigned char>(cp));
  }
  return chunk;
}

// The texts of info as libpng takes them; words keeps their bytes alive.
std::vector<png_text> textChunks(const PngInfo& info, std::vector<ChunkText>& words) {
  const std::pair<const char*, const std::string*> wanted[] = {{"Software", &info.software},
                                                               {"Title", &info.title}};
  words.clear();
  words.reserve(std::size(wanted));
  std::vector<png_text> chunks;
  for (const auto& [key, text] : wanted) {
    if (text->empty()) continue;
    ChunkText& chunk = words.emplace_back(chunkText(*text));
    png_text entry{};
    entry.key = const_cast<char*>(key);
    if (chunk.isLatin1) {
      entry.compression = PNG_TEXT_COMPRESSION_NONE;
      entry.text = chunk.latin1.data();
      entry.text_length = chunk.latin1.size();
    } else {
      entry.compression = PNG_ITXT_COMPRESSION_NONE;
      entry.text = chunk.utf8.data();
      entry.itxt_length = chunk.utf8.size();
      entry.lang = const_cast<char*>("");
      entry.lang_key = const_cast<char*>("");
    }
    chunks.push_back(entry);
  }
  return chunks;
}

// Writes fb row by row, each converted into row (1 byte a pixel when grey, else 3)
// just before libpng takes it, so the picture is never held twice; texts are the
// text chunks, written with the pHYs chunk before the image data.
bool encode(const ByteSink& sink, const Framebuffer& fb, bool grey, unsigned char* row,
            uint32_t pixelsPerMetre, std::vector<png_text>& texts) {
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
               grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, rowFilter);
  png_set_compression_level(png, compressionLevel);
  png_set_compression_strategy(png, compressionStrategy);
  if (pixelsPerMetre != 0) png_set_pHYs(png, info, pixelsPerMetre, pixelsPerMetre, PNG_RESOLUTION_METER);
  if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
  png_write_info(png, info);
  for (std::size_t y = 0; y < static_cast<std::size_t>(fb.height()); ++y) {
    if (grey) {
      greyRow(fb, y, row);
    } else {
      rgbRow(fb, y, row);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

WriteOutcome writePng(const Framebuffer& fb, ByteSink sink, const PngInfo& info) {
  if (fb.empty()) return WriteOutcome::emptyPicture;
  const bool grey = allGrey(fb);
  std::vector<unsigned char> row(static_cast<std::size_t>(fb.width()) * (grey ? 1 : 3));
  std::vector<ChunkText> words;
  std::vector<png_text> texts = textChunks(info, words);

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
  if (encode(watched, fb, grey, row.data(), info.pixelsPerMetre, texts)) {
    return WriteOutcome::written;
  }
  // With a consistent 8-bit picture the encoder itself fails only for want of memory.
  if (!sinkFailed) throw std::bad_alloc();
  return WriteOutcome::sinkFailed;
}

bool writePng(const Framebuffer& fb, const std::filesystem::path& path) {
  AtomicOutput file;
  if (!file.open(path)) return false;
  return writePng(fb, file.sink()) == WriteOutcome::written && file.commit();
}

}  // namespace plot
