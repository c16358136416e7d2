// PNG files of a Framebuffer (png.h), with libpng; the image data deflated here
// (row_deflate.h), or by libpng with zlib.
//
// libpng reports errors by longjmp back to the setjmp of the function that drives it.
// That function (encode) therefore holds no C++ object with a destructor
// of its own: the pixel buffers live in its caller, and nothing it
// changes after setjmp is read after a jump except the libpng structures themselves.
#include "raster/png.h"

// libpng's own header by its versioned path: <png.h> would find ours (the display
// folder comes first on the include path).
#include <libpng16/png.h>
#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/cpu_features.h"
#include "files/atomic_output.h"
#include "raster/font.h"
#include "raster/row_deflate.h"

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
// make up most of the picture; deflate at level 1. The decoded pixels are the same
// with any setting (bench/README.md has what each costs).
//
// A picture whose every pixel is grey (red = green = blue: black lines and text on
// white) is written as 8-bit grey, one byte a pixel instead of three, with the same
// settings, and decodes to the same pixels. A picture with any colour in it stays
// RGB.
//
// The fast road (PngDeflate::fastest) filters the rows the same way and deflates
// them itself (RowDeflate: no search for matches, runs of zeros and literals in
// one fixed set of codes, several times faster than a general deflate on a
// plot, for somewhat larger files); the deflated bytes go to libpng as IDAT
// chunks, and libpng writes every other chunk. It guesses grey and reads each
// row's colours as it filters it, so the picture is read once: at the first
// pixel that is not grey the grey file, held back so far, is dropped and the
// picture written as RGB. zlib's road looks at the picture's colours first.
// Either file is a function of the pixels alone.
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

// What the fast road works in, held by writePng (encode holds nothing with a
// destructor): the deflate, one filtered row, and the deflated bytes waiting to
// go out as an IDAT chunk, in a buffer small enough to stay in the cache (a
// fresh page costs its fault: 32 KiB, or room for two rows of the widest).
struct ImageDeflate {
  bool vector = true;  // the filters for the processor's vector instructions (filteredRow)
  RowDeflate deflate;
  std::vector<uint8_t> row;
  std::vector<uint8_t> out = std::vector<uint8_t>(std::size_t{32} << 10);
};

#if defined(__x86_64__)
// The pixels of a row from the start, four at a time, Up-filtered as RGB into out
// (see filteredRow): each store writes 16 bytes of which 12 are the four pixels';
// returns how many pixels it took (a multiple of four).
[[gnu::target("ssse3")]] std::size_t filteredRgbBySsse3(const Rgb* p, const Rgb* above, std::size_t width,
                                                        uint8_t* out) {
  // Of each pixel (blue, green, red, 0 in memory) red, green, blue.
  const __m128i toRgb = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  std::size_t x = 0;
  for (; x + 4 <= width; x += 4, out += 12) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
    if (above != nullptr) d = _mm_sub_epi8(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(d, toRgb));
  }
  return x;
}
#endif

#if defined(__x86_64__)
// The grey road's filter (filteredGreyRow) 32 pixels a step: returns how many
// pixels it took (a multiple of 32) and sets in colour the bits of blue ^ green
// and green ^ red of those pixels.
[[gnu::target("avx2")]] std::size_t filteredGreyByAvx2(const Rgb* p, const Rgb* above, std::size_t width,
                                                       uint8_t* out, Rgb& colour) {
  const __m256i low = _mm256_set1_epi32(0xFF);
  // The packs work in each 128-bit half: the four bytes of pixels 0-3, 8-11,
  // 16-19, 24-27 land in the low half, the others in the high half.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  __m256i seen = _mm256_setzero_si256();
  std::size_t x = 0;
  for (; x + 32 <= width; x += 32, out += 32) {
    __m256i d[4];
    for (int k = 0; k < 4; ++k) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x + 8 * k));
      seen = _mm256_or_si256(seen, _mm256_xor_si256(v, _mm256_srli_epi32(v, 8)));
      const __m256i u = above == nullptr
                            ? _mm256_setzero_si256()
                            : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(above + x + 8 * k));
      d[k] = _mm256_and_si256(_mm256_sub_epi32(v, u), low);
    }
    const __m256i bytes =
        _mm256_packus_epi16(_mm256_packus_epi32(d[0], d[1]), _mm256_packus_epi32(d[2], d[3]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permutevar8x32_epi32(bytes, order));
  }
  alignas(32) Rgb lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), seen);
  for (const Rgb lane : lanes) colour |= lane & 0xFFFF;
  return x;
}
#endif

// The grey road's filter of one row: each pixel's blue byte less that of the
// pixel above (modulo 256). True when a pixel of the row is not grey (red,
// green and blue not all equal), so that a picture guessed grey is told apart
// in the same read of its pixels. 32 pixels a step in AVX2 where the processor
// has it and vector is set, the rest in plain loops.
bool filteredGreyRow(const Rgb* __restrict p, const Rgb* __restrict above, std::size_t width,
                     uint8_t* __restrict out, bool vector) {
  // Bits 0 to 7 of v ^ (v >> 8) are blue ^ green, bits 8 to 15 green ^ red.
  Rgb colour = 0;
  std::size_t x = 0;
#if defined(__x86_64__)
  static const bool avx2 = cpuHas(CpuFeature::avx2);
  if (vector && avx2) x = filteredGreyByAvx2(p, above, width, out, colour);
#else
  static_cast<void>(vector);
#endif
  if (above == nullptr) {
    for (; x < width; ++x) {
      const Rgb v = p[x];
      out[x] = static_cast<uint8_t>(v);
      colour |= (v ^ (v >> 8)) & 0xFFFF;
    }
  } else {
    for (; x < width; ++x) {
      const Rgb v = p[x];
      out[x] = static_cast<uint8_t>(v - above[x]);
      colour |= (v ^ (v >> 8)) & 0xFFFF;
    }
  }
  return colour != 0;
}

// Row y of fb Up-filtered into out, its filter byte first: each byte the
// difference (modulo 256) of the pixel's byte and that of the pixel above (0 above
// the first row), as RGB, or as grey (the blue byte) when grey. The four bytes of
// a pixel are subtracted at once, no borrow crossing from one to the next. Up to
// 4 bytes behind the row may be overwritten (the caller's buffer has room).
// Returns true when grey and a pixel of the row is not grey. vector: the filters
// for the processor's vector instructions where it has them, else the plain
// loops alone (the same bytes).
bool filteredRow(const Framebuffer& fb, std::size_t y, bool grey, bool vector, uint8_t* __restrict out) {
  const auto width = static_cast<std::size_t>(fb.width());
  const Rgb* __restrict p = fb.data() + y * width;
  const Rgb* __restrict above = y > 0 ? p - width : nullptr;
  *out++ = 2;  // Up
  if (grey) return filteredGreyRow(p, above, width, out, vector);
  std::size_t x = 0;
#if defined(__x86_64__)
  static const bool ssse3 = cpuHas(CpuFeature::ssse3);
  if (vector && ssse3) x = filteredRgbBySsse3(p, above, width, out);
  out += 3 * x;
#else
  static_cast<void>(vector);
#endif
  constexpr uint32_t high = 0x80808080;
  for (; x < width; ++x, out += 3) {
    const uint32_t a = p[x];
    const uint32_t b = above == nullptr ? 0 : above[x];
    const uint32_t d = ((a | high) - (b & ~high)) ^ ((a ^ ~b) & high);
    out[0] = static_cast<uint8_t>(d >> 16);
    out[1] = static_cast<uint8_t>(d >> 8);
    out[2] = static_cast<uint8_t>(d);
  }
  return false;
}

// The deflated bytes from d.out up to end as one IDAT chunk.
void writeImageChunk(png_structp png, const ImageDeflate& d, const uint8_t* end) {
  const auto size = static_cast<std::size_t>(end - d.out.data());
  if (size > 0) png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), d.out.data(), size);
}

// The image data of fb, each row Up-filtered straight from the framebuffer
// into d.row and deflated (RowDeflate), the deflated bytes written as an IDAT
// chunk whenever d.out may not have room for the next row's. As grey, the rows
// are also looked at for colour: false, with the image data unfinished, at the
// first row that has a pixel which is not grey. Not inlined into encode, whose
// setjmp would make every local of its loop a candidate for clobbering.
[[gnu::noinline]] bool writeImageData(png_structp png, const Framebuffer& fb, bool grey, ImageDeflate& d) {
  const auto height = static_cast<std::size_t>(fb.height());
  const std::size_t rowBytes = static_cast<std::size_t>(fb.width()) * (grey ? 1 : 3) + 1;
  d.row.resize(rowBytes + 4);                                    // room for filteredRow's last store
  const std::size_t room = RowDeflate::mostBytes(rowBytes) + 8;  // and for the deflate's last store
  if (d.out.size() < 2 * room) d.out.resize(2 * room);
  uint8_t* at = d.deflate.begin(d.out.data());
  for (std::size_t y = 0; y < height; ++y) {
    if (filteredRow(fb, y, grey, d.vector, d.row.data())) return false;
    if (static_cast<std::size_t>(d.out.data() + d.out.size() - at) < room) {
      writeImageChunk(png, d, at);
      at = d.out.data();
    }
    at = d.deflate.row(d.row.data(), rowBytes, at);
  }
  if (static_cast<std::size_t>(d.out.data() + d.out.size() - at) < room) {
    writeImageChunk(png, d, at);
    at = d.out.data();
  }
  writeImageChunk(png, d, d.deflate.finish(at));
  return true;
}

// Writes fb row by row, so the picture is never held twice: by the fast road
// when image is given (see writeImageData), else by libpng with zlib, each row
// converted into row (1 byte a pixel when grey, else 3) just before libpng takes
// it; texts are the text chunks, written with the pHYs chunk before the image
// data. colourMet: the fast road found colour in a picture given as grey.
enum class Encoded { written, colourMet, failed };

Encoded encode(const ByteSink& sink, const Framebuffer& fb, bool grey, unsigned char* row,
               uint32_t pixelsPerMetre, std::vector<png_text>& texts, ImageDeflate* image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (png == nullptr) return Encoded::failed;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return Encoded::failed;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return Encoded::failed;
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
  if (image != nullptr) {
    if (!writeImageData(png, fb, grey, *image)) {
      png_destroy_write_struct(&png, &info);
      return Encoded::colourMet;
    }
    // png_write_end refuses a file whose IDAT chunks it did not deflate itself
    // ("No IDATs written"), so the end chunk goes the way the IDAT chunks went;
    // every chunk before the image data png_write_info has written.
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return Encoded::written;
  }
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
  return Encoded::written;
}

// The bytes of the file on their way to the sink. While held, nothing reaches
// the sink: the file of a picture guessed grey, dropped when the guess fails;
// once released, every write goes straight on. A failure of the sink, or of the
// memory for the held bytes, makes every later write fail.
class FileBytes {
 public:
  explicit FileBytes(ByteSink sink) : sink_(sink) {}
  ByteSink sink() { return {this, &FileBytes::take}; }

  // Held from now on, with room for expected bytes taken (the memory is touched
  // only as the bytes come).
  void hold(std::size_t expected) {
    held_ = true;
    bytes_.reserve(expected);
  }
  // The held bytes forgotten; from now on the bytes go straight on.
  void dropHeld() {
    bytes_ = {};
    held_ = false;
  }
  // The held bytes passed on; false when anything failed.
  bool release() {
    if (!failed_ && !bytes_.empty()) failed_ = !sink_.write(bytes_.data(), bytes_.size());
    bytes_ = {};
    held_ = false;
    return !failed_;
  }

 private:
  static bool take(void* closure, const void* data, std::size_t size) {
    auto* self = static_cast<FileBytes*>(closure);
    if (self->failed_) return false;
    if (!self->held_) {
      self->failed_ = !self->sink_.write(data, size);
      return !self->failed_;
    }
    try {
      const auto* bytes = static_cast<const unsigned char*>(data);
      self->bytes_.insert(self->bytes_.end(), bytes, bytes + size);
    } catch (const std::bad_alloc&) {
      self->failed_ = true;
    }
    return !self->failed_;
  }

  ByteSink sink_;
  std::vector<unsigned char> bytes_;
  bool held_ = false;
  bool failed_ = false;
};

}  // namespace

WriteOutcome writePng(const Framebuffer& fb, ByteSink sink, const PngInfo& info, PngDeflate deflate) {
  if (fb.empty()) return WriteOutcome::emptyPicture;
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
  FileBytes file(ByteSink{&watch, &Watch::write});
  Encoded encoded = Encoded::failed;
  if (deflate != PngDeflate::zlib) {
    // The fast road guesses grey and tells colour in its one read of the rows:
    // at the first row with colour in it the grey file, held back, is dropped
    // and the picture written as RGB.
    const auto image = std::make_unique<ImageDeflate>();
    image->vector = deflate == PngDeflate::fastest;
    image->deflate = RowDeflate(image->vector);
    // Room for a grey file of 2 bits a pixel, more than a plot's image data take.
    file.hold(static_cast<std::size_t>(fb.width()) * static_cast<std::size_t>(fb.height()) / 4 + 4096);
    encoded = encode(file.sink(), fb, true, nullptr, info.pixelsPerMetre, texts, image.get());
    if (encoded == Encoded::colourMet) {
      file.dropHeld();
      encoded = encode(file.sink(), fb, false, nullptr, info.pixelsPerMetre, texts, image.get());
    }
  } else {
    const bool grey = allGrey(fb);
    std::vector<unsigned char> row(static_cast<std::size_t>(fb.width()) * (grey ? 1 : 3));
    encoded = encode(file.sink(), fb, grey, row.data(), info.pixelsPerMetre, texts, nullptr);
  }
  if (encoded == Encoded::written && file.release()) return WriteOutcome::written;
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
