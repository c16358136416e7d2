// PNG files of a Framebuffer (png.h), with libpng; the image data deflated by
// ISA-L where the build has it (PLOT_HAVE_ISAL), else by libpng with zlib.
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

#if defined(PLOT_HAVE_ISAL)
#include <isa-l/igzip_lib.h>
#if defined(__x86_64__)
#include <tmmintrin.h>
#endif
#endif

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/cpu_features.h"
#include "files/atomic_output.h"
#include "raster/font.h"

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
// RGB; the search for its first coloured pixel reads the picture at most once.
//
// Where the build has ISA-L the image data, rows filtered the same way, are
// deflated by its level 0 (faster than zlib's, for larger files) and handed to
// libpng as IDAT chunks; libpng writes every other chunk. Not its level 1 or 2:
// their matcher's choices depend on where the stream state lies in memory (in
// about one process of 5,000, as the address space is laid out at random, the
// same rows gave other, equally valid, image data), and a file must be a
// function of its pixels. Level 0 keeps its hash table in the stream state and
// gives the same bytes at every address (tests/raster/png_test.cpp).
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

#if defined(PLOT_HAVE_ISAL)

// What the ISA-L road works in, held by writePng (encode holds nothing with a
// destructor): the deflate stream, the filtered rows waiting to be deflated, and
// the deflated bytes waiting to go out as an IDAT chunk.
struct IsalDeflate {
  isal_zstream stream{};
  std::vector<uint8_t> rows;
  std::vector<uint8_t> out = std::vector<uint8_t>(std::size_t{256} << 10);
};

// ISA-L's AVX-512 and AVX2 code leaves the upper halves of the vector registers
// dirty, which makes the SSE code after it (ours, zlib's) run at half speed until
// they are cleared; so every call into it is followed by vzeroupper (where the
// processor has AVX: elsewhere ISA-L uses no such registers and the instruction
// does not exist).
void clearUpperVectorState() {
#if defined(__x86_64__)
  static const bool hasAvx = cpuHas(CpuFeature::avx);
  if (hasAvx) asm volatile("vzeroupper" ::: "memory");
#endif
}

#if defined(__x86_64__)
// The pixels of a row from the start, four at a time, Up-filtered as RGB into out
// (see filteredRow): each store writes 16 bytes of which 12 are the four pixels';
// returns how many pixels it took (a multiple of four), and sets in any the bits
// of their filtered bytes that are not 0.
[[gnu::target("ssse3")]] std::size_t filteredRgbBySsse3(const Rgb* p, const Rgb* above, std::size_t width,
                                                        uint8_t* out, uint32_t& any) {
  // Of each pixel (blue, green, red, 0 in memory) red, green, blue.
  const __m128i toRgb = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  __m128i seen = _mm_setzero_si128();
  std::size_t x = 0;
  for (; x + 4 <= width; x += 4, out += 12) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
    if (above != nullptr) d = _mm_sub_epi8(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x)));
    const __m128i rgb = _mm_shuffle_epi8(d, toRgb);
    seen = _mm_or_si128(seen, rgb);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), rgb);
  }
  any |= _mm_movemask_epi8(_mm_cmpeq_epi8(seen, _mm_setzero_si128())) == 0xFFFF ? 0U : 1U;
  return x;
}
#endif

// The deflated bytes so far as one IDAT chunk.
void writeImageChunk(png_structp png, IsalDeflate& d) {
  const std::size_t size = d.out.size() - d.stream.avail_out;
  if (size > 0) png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), d.out.data(), size);
  d.stream.next_out = d.out.data();
  d.stream.avail_out = static_cast<uint32_t>(d.out.size());
}

// Deflates what d.rows holds (the last of the picture when last), writing a
// chunk whenever the output is full. A stream in an error state ends the
// encoding through libpng's error path.
void deflateRows(png_structp png, IsalDeflate& d, std::size_t size, bool last) {
  d.stream.next_in = d.rows.data();
  d.stream.avail_in = static_cast<uint32_t>(size);
  d.stream.end_of_stream = last ? 1 : 0;
  for (;;) {
    const int status = isal_deflate(&d.stream);
    clearUpperVectorState();
    if (status != COMP_OK) png_error(png, "deflate failed");
    const bool done = last ? d.stream.internal_state.state == ZSTATE_END : d.stream.avail_in == 0;
    if (d.stream.avail_out == 0 || (done && last)) writeImageChunk(png, d);
    if (done) return;
  }
}

// Row y of fb Up-filtered into out, its filter byte first: each byte the
// difference (modulo 256) of the pixel's byte and that of the pixel above (0 above
// the first row), as RGB, or as grey (the blue byte) when grey. The four bytes of
// a pixel are subtracted at once, no borrow crossing from one to the next. Up to
// 4 bytes behind the row may be overwritten (the caller's buffer has room).
// Returns true when every filtered byte is 0 (the row repeats the one above).
bool filteredRow(const Framebuffer& fb, std::size_t y, bool grey, uint8_t* __restrict out) {
  const auto width = static_cast<std::size_t>(fb.width());
  const Rgb* __restrict p = fb.data() + y * width;
  const Rgb* __restrict above = y > 0 ? p - width : nullptr;
  *out++ = 2;  // Up
  if (grey) {
    uint8_t any = 0;
    if (above == nullptr) {
      for (std::size_t x = 0; x < width; ++x) any |= out[x] = static_cast<uint8_t>(p[x]);
    } else {
      for (std::size_t x = 0; x < width; ++x) any |= out[x] = static_cast<uint8_t>(p[x] - above[x]);
    }
    return any == 0;
  }
  std::size_t x = 0;
  uint32_t any = 0;
#if defined(__x86_64__)
  static const bool ssse3 = cpuHas(CpuFeature::ssse3);
  if (ssse3) x = filteredRgbBySsse3(p, above, width, out, any);
  out += 3 * x;
#endif
  constexpr uint32_t high = 0x80808080;
  for (; x < width; ++x, out += 3) {
    const uint32_t a = p[x];
    const uint32_t b = above == nullptr ? 0 : above[x];
    const uint32_t d = ((a | high) - (b & ~high)) ^ ((a ^ ~b) & high);
    any |= d & 0xFFFFFF;
    out[0] = static_cast<uint8_t>(d >> 16);
    out[1] = static_cast<uint8_t>(d >> 8);
    out[2] = static_cast<uint8_t>(d);
  }
  return any == 0;
}

// The Adler-32 check of the zlib stream in the IDAT chunks, kept here so that a
// filtered row of zeros (a row that repeats the one above, most rows of a plot)
// costs a few operations instead of a pass over its bytes: over a zero byte the
// first sum stays and the second grows by it.
class ImageCheck {
 public:
  void addRow(const uint8_t* row, std::size_t size, bool zeros) {
    if (!zeros) {
      value_ = isal_adler32(value_, row, size);
      clearUpperVectorState();
      return;
    }
    // The filter byte, then size - 1 zeros.
    constexpr uint64_t modulus = 65521;
    uint64_t a = value_ & 0xFFFF;
    uint64_t b = value_ >> 16;
    a = (a + row[0]) % modulus;
    b = (b + a + (size - 1) % modulus * a) % modulus;
    value_ = static_cast<uint32_t>(b << 16 | a);
  }
  uint32_t value() const { return value_; }

 private:
  uint32_t value_ = 1;
};

// The image data of fb through ISA-L: each row Up-filtered straight from the
// framebuffer into d.rows, a batch of rows deflated at a time.
void writeImageIsal(png_structp png, const Framebuffer& fb, bool grey, IsalDeflate& d) {
  const auto height = static_cast<std::size_t>(fb.height());
  const std::size_t rowBytes = static_cast<std::size_t>(fb.width()) * (grey ? 1 : 3);
  const std::size_t batch = std::max<std::size_t>(1, (std::size_t{128} << 10) / (rowBytes + 1));
  d.rows.resize(batch * (rowBytes + 1) + 4);  // room for filteredRow's last store
  const std::size_t batchBytes = batch * (rowBytes + 1);
  isal_deflate_init(&d.stream);
  clearUpperVectorState();
  d.stream.level = 0;  // needs no level buffer
  // IDAT holds a zlib stream: its header (deflate with a 32 KiB window, the
  // fastest level; 0x7801 is a multiple of 31, as the format asks), ISA-L's raw
  // deflate, and the Adler-32 check of the filtered rows, big-endian.
  d.stream.gzip_flag = IGZIP_DEFLATE;
  d.out[0] = 0x78;
  d.out[1] = 0x01;
  d.stream.next_out = d.out.data() + 2;
  d.stream.avail_out = static_cast<uint32_t>(d.out.size() - 2);
  ImageCheck check;
  std::size_t filled = 0;
  for (std::size_t y = 0; y < height; ++y) {
    uint8_t* const row = d.rows.data() + filled;
    check.addRow(row, rowBytes + 1, filteredRow(fb, y, grey, row));
    filled += rowBytes + 1;
    if (filled == batchBytes || y + 1 == height) {
      deflateRows(png, d, filled, y + 1 == height);
      filled = 0;
    }
  }
  const uint32_t value = check.value();
  const uint8_t trailer[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                              static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), trailer, sizeof trailer);
}

#else

struct IsalDeflate {};

#endif

bool isalBuilt() {
#if defined(PLOT_HAVE_ISAL)
  return true;
#else
  return false;
#endif
}

// Writes fb row by row, so the picture is never held twice: by ISA-L when isal is
// given (see writeImageIsal), else by libpng with zlib, each row converted into
// row (1 byte a pixel when grey, else 3) just before libpng takes it; texts are
// the text chunks, written with the pHYs chunk before the image data.
bool encode(const ByteSink& sink, const Framebuffer& fb, bool grey, unsigned char* row,
            uint32_t pixelsPerMetre, std::vector<png_text>& texts, IsalDeflate* isal) {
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
#if defined(PLOT_HAVE_ISAL)
  if (isal != nullptr) {
    writeImageIsal(png, fb, grey, *isal);
    // png_write_end refuses a file whose IDAT chunks it did not deflate itself
    // ("No IDATs written"), so the end chunk goes the way the IDAT chunks went;
    // every chunk before the image data png_write_info has written.
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return true;
  }
#else
  (void)isal;
#endif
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

bool fastDeflateBuilt() { return isalBuilt(); }

WriteOutcome writePng(const Framebuffer& fb, ByteSink sink, const PngInfo& info, PngDeflate deflate) {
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
  std::unique_ptr<IsalDeflate> isal;
  if (deflate == PngDeflate::fastest && isalBuilt()) isal = std::make_unique<IsalDeflate>();
  if (encode(watched, fb, grey, row.data(), info.pixelsPerMetre, texts, isal.get())) {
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
