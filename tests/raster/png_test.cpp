// Tests of the PNG files: a round trip of an asymmetric picture, grey pictures
// written as grey and any colour as RGB, both deflates, the other pixel formats
// on reading, and corrupt or missing files.
#include "raster/png.h"

#include <gtest/gtest.h>
#include <libpng16/png.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/cpu_features.h"
#include "tests/support/png_chunks.h"
#include "tests/support/read_png.h"

namespace plot {
namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) { return fs::path(testing::TempDir()) / ("display_png_" + name); }

// A 6 x 5 red "F" on blue, with one green pixel in the bottom-right corner: a swapped
// axis, a flipped row or a wrong channel order each look different.
Framebuffer letterF() {
  constexpr Rgb red = 0xFF0000;
  constexpr Rgb blue = 0x0000FF;
  // clang-format off
  const char* rows[] = {
      "FFFFF.",
      "F.....",
      "FFFF..",
      "F.....",
      "F....g",
  };
  // clang-format on
  Framebuffer fb(6, 5);
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 6; ++x) {
      const char c = rows[y][x];
      fb.set(x, y, c == 'F' ? red : c == 'g' ? 0x00C000 : blue);
    }
  }
  return fb;
}

std::vector<char> bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(Png, WritesAndReadsBackTheSamePicture) {
  const Framebuffer f = letterF();
  const fs::path path = scratch("f.png");
  ASSERT_TRUE(writePng(f, path));
  Framebuffer back;
  ASSERT_TRUE(readPng(path, back));
  EXPECT_EQ(back.width(), 6);
  EXPECT_EQ(back.height(), 5);
  EXPECT_EQ(back.pixels(), f.pixels());
}

// What the file says besides its pixels: pHYs and the texts stand before the image
// data, Latin-1 texts as tEXt, others as iTXt, control characters and invalid bytes
// mended; the pixels decode the same whatever the metadata.
TEST(Png, CarriesItsSizeAndTextsBeforeTheImageData) {
  struct Row {
    PngInfo info;
    uint32_t pixelsPerMetre;      // 0: no pHYs
    std::vector<PngChunk> texts;  // the tEXt and iTXt chunks, in order
    const char* note;
  };
  const std::string iTxtHead("Title\0\0\0\0\0", 10);  // keyword, no compression, no language
  const Row rows[] = {
      {{}, 4000, {}, "the default: 40 pixels a centimetre, no texts"},
      {{12000, "plotrender 1.0.0", "P and S"},
       12000,
       {{"tEXt", std::string("Software\0plotrender 1.0.0", 25)}, {"tEXt", std::string("Title\0P and S", 13)}},
       "scale 3, both texts"},
      {{0, "", "Gr\xC3\xBC\xC3\x9F"},
       0,
       {{"tEXt", std::string("Title\0Gr\xFC\xDF", 10)}},
       "UTF-8 in Latin-1"},
      {{4000, "", "\xE5\x9C\xB0\xE9\x9C\x87 M5"},
       4000,
       {{"iTXt", iTxtHead + "\xE5\x9C\xB0\xE9\x9C\x87 M5"}},
       "beyond Latin-1: iTXt in UTF-8"},
      {{4000, "", "a\tb\xFF\x7F"},
       4000,
       {{"tEXt", std::string("Title\0a b? ", 11)}},
       "control and invalid bytes"},
  };
  const Framebuffer f = letterF();
  for (const Row& row : rows) {
    std::string bytes;
    const ByteSink sink{&bytes, [](void* closure, const void* data, std::size_t size) {
                          static_cast<std::string*>(closure)->append(static_cast<const char*>(data), size);
                          return true;
                        }};
    ASSERT_EQ(writePng(f, sink, row.info), WriteOutcome::written) << row.note;
    const std::vector<PngChunk> chunks = pngChunks(bytes);
    std::vector<PngChunk> texts;
    uint32_t pixelsPerMetre = 0;
    bool imageData = false;
    for (const PngChunk& chunk : chunks) {
      imageData = imageData || chunk.type == "IDAT";
      if (chunk.type == "pHYs" || chunk.type == "tEXt" || chunk.type == "iTXt") {
        EXPECT_FALSE(imageData) << row.note << ": " << chunk.type << " after the image data";
      }
      if (chunk.type == "pHYs") pixelsPerMetre = pngPixelsPerMetre(chunk);
      if (chunk.type == "tEXt" || chunk.type == "iTXt") texts.push_back(chunk);
    }
    EXPECT_EQ(pixelsPerMetre, row.pixelsPerMetre) << row.note;
    ASSERT_EQ(texts.size(), row.texts.size()) << row.note;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i].type, row.texts[i].type) << row.note;
      EXPECT_EQ(texts[i].data, row.texts[i].data) << row.note;
    }
    const fs::path path = scratch("info.png");
    writeBytes(path, std::vector<char>(bytes.begin(), bytes.end()));
    Framebuffer back;
    ASSERT_TRUE(readPng(path, back)) << row.note;
    EXPECT_EQ(back.pixels(), f.pixels()) << row.note;
  }
}

// The colour type in the file's header: after the signature (8 bytes), the IHDR
// chunk's length and type (8), width and height (8) and bit depth (1).
int colourTypeOf(const std::vector<char>& bytes) {
  return bytes.size() > 25 ? static_cast<unsigned char>(bytes[25]) : -1;
}
int colourTypeOf(const fs::path& path) { return colourTypeOf(bytesOf(path)); }

// w x h pixels of many greys.
Framebuffer greys(int32_t w, int32_t h) {
  Framebuffer fb(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) fb.set(x, y, static_cast<Rgb>((37 * x + 11 * y + 5) & 0xFF) * 0x010101);
  }
  return fb;
}

// An all-grey picture is written as grey (colour type 0), one colour anywhere makes
// it RGB (2), and both decode to the very pixels. 67 x 3 has whole blocks of the
// grey search and a tail; the smaller ones only a tail.
TEST(Png, WritesGreyPicturesAsGreyAndAnyColourAsRgb) {
  const fs::path path = scratch("grey_or_rgb.png");
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{3, 5}, std::pair{67, 3}}) {
    const Framebuffer grey = greys(w, h);
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    ASSERT_TRUE(writePng(grey, path));
    EXPECT_EQ(colourTypeOf(path), PNG_COLOR_TYPE_GRAY) << size;
    Framebuffer back;
    ASSERT_TRUE(readPng(path, back));
    EXPECT_EQ(back.pixels(), grey.pixels()) << size;

    const std::size_t count = grey.pixels().size();
    for (const std::size_t at : {std::size_t{0}, count / 2, count - 1}) {
      for (const Rgb channel : {0x010000u, 0x000100u, 0x000001u}) {  // red, green or blue off by one
        Framebuffer coloured = grey;
        const auto x = static_cast<int32_t>(at % static_cast<std::size_t>(grey.width()));
        const auto y = static_cast<int32_t>(at / static_cast<std::size_t>(grey.width()));
        coloured.set(x, y, coloured.at(x, y) ^ channel);
        const std::string where = size + ", pixel " + std::to_string(at) + " ^ " + std::to_string(channel);
        ASSERT_TRUE(writePng(coloured, path));
        EXPECT_EQ(colourTypeOf(path), PNG_COLOR_TYPE_RGB) << where;
        ASSERT_TRUE(readPng(path, back));
        EXPECT_EQ(back.pixels(), coloured.pixels()) << where;
      }
    }
  }
}

// Pictures in other formats, written with libpng itself.
void writeOther(const fs::path& path, png_uint_32 format, const std::vector<uint8_t>& data, int width,
                int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, data.data(), 0, nullptr), 0) << image.message;
}

TEST(Png, ReadsGreyAndDropsAlpha) {
  const fs::path grey = scratch("grey.png");
  writeOther(grey, PNG_FORMAT_GRAY, {0x00, 0x40, 0xFF, 0x80, 0x10, 0x20}, 3, 2);
  Framebuffer fb;
  ASSERT_TRUE(readPng(grey, fb));
  EXPECT_EQ(std::vector<Rgb>(fb.pixels().begin(), fb.pixels().end()),
            (std::vector<Rgb>{0x000000, 0x404040, 0xFFFFFF, 0x808080, 0x101010, 0x202020}));

  const fs::path rgba = scratch("rgba.png");
  writeOther(rgba, PNG_FORMAT_RGBA, {0xFF, 0x00, 0x00, 0xFF, 0x00, 0x80, 0x00, 0x00, 0x12, 0x34, 0x56, 0x80},
             3, 1);
  ASSERT_TRUE(readPng(rgba, fb));
  EXPECT_EQ(fb.width(), 3);
  EXPECT_EQ(std::vector<Rgb>(fb.pixels().begin(), fb.pixels().end()),
            (std::vector<Rgb>{0xFF0000, 0x008000, 0x123456}))
      << "colour kept whatever the alpha";
}

TEST(Png, RefusesCorruptAndMissingFiles) {
  const fs::path good = scratch("good.png");
  ASSERT_TRUE(writePng(letterF(), good));
  const std::vector<char> bytes = bytesOf(good);
  ASSERT_GT(bytes.size(), 60u);

  struct Row {
    std::vector<char> bytes;
    const char* note;
  };
  std::vector<char> badSignature = bytes;
  badSignature[1] = 'X';
  std::vector<char> badHeader = bytes;
  badHeader[18] ^= 0x7F;  // inside IHDR: its checksum no longer matches
  std::vector<char> badData = bytes;
  badData[bytes.size() - 20] ^= 0x55;  // inside the compressed pixels
  // 2^31 - 1 pixels wide (refused for its size, and for its checksum).
  std::vector<char> hugeHeader = bytes;
  hugeHeader[16] = 0x7F;
  hugeHeader[17] = hugeHeader[18] = hugeHeader[19] = static_cast<char>(0xFF);
  const Row rows[] = {
      {{}, "an empty file"},
      {std::vector<char>(bytes.begin(), bytes.begin() + 8), "the signature alone"},
      {std::vector<char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)),
       "cut in half"},
      {std::vector<char>(bytes.begin(), bytes.end() - 12), "without its end chunk"},
      {badSignature, "a wrong signature"},
      {badHeader, "a damaged header"},
      {badData, "damaged pixel data"},
      {hugeHeader, "an absurd size"},
      {std::vector<char>(300, '\x89'), "noise"},
  };
  const fs::path path = scratch("corrupt.png");
  for (const auto& r : rows) {
    writeBytes(path, r.bytes);
    Framebuffer fb(2, 2);
    EXPECT_FALSE(readPng(path, fb)) << r.note;
    EXPECT_EQ(fb.width(), 2) << r.note << ": the framebuffer is left alone";
    EXPECT_EQ(fb.pixels().size(), 4u) << r.note;
  }
  Framebuffer fb;
  EXPECT_FALSE(readPng(scratch("does-not-exist.png"), fb));
  EXPECT_FALSE(readPng(testing::TempDir(), fb)) << "a directory";
}

// A sink into memory that fails once it holds more than limit bytes.
struct MemorySink {
  std::vector<char> bytes;
  std::size_t limit = SIZE_MAX;
  static bool write(void* closure, const void* data, std::size_t size) {
    auto* self = static_cast<MemorySink*>(closure);
    if (self->bytes.size() + size > self->limit) return false;
    self->bytes.insert(self->bytes.end(), static_cast<const char*>(data),
                       static_cast<const char*>(data) + size);
    return true;
  }
  ByteSink sink() { return ByteSink{this, &MemorySink::write}; }
};

// Pictures of both kinds (grey, RGB), small and large: a plot-like one (white,
// lines, a block of colour), blank rows and runs of them at the start, in the
// middle and at the end, a picture with no row like the one above, single rows
// and columns, a grey picture whose only colour is in its last row, and noise,
// which deflates to more than one IDAT chunk.
std::vector<std::pair<std::string, Framebuffer>> deflateCases() {
  std::vector<std::pair<std::string, Framebuffer>> cases;
  cases.emplace_back("letter F", letterF());
  cases.emplace_back("greys 67x3", greys(67, 3));
  cases.emplace_back("one pixel", greys(1, 1));
  cases.emplace_back("one row of greys", greys(700, 1));
  cases.emplace_back("one column of greys", greys(1, 300));
  Framebuffer column(1, 500);  // white, then black, a run of zeros through the rows' filter bytes
  for (int32_t y = 200; y < 500; ++y) column.set(0, y, 0);
  cases.emplace_back("one column, two runs", column);
  for (const Rgb ink : {Rgb{0x000000}, Rgb{0x2060C0}}) {
    const std::string kind = ink == 0 ? "grey" : "colour";
    // Blank rows at the start, the middle and the end; rows of lines between,
    // each ending a run of zeros at another length (1 to 300 bytes and more).
    Framebuffer blanks(613, 120);
    for (const int32_t y : {30, 31, 32, 70, 90}) {
      for (int32_t x = 0; x < 613; x += 1 + (y * 7 + x) % 300) blanks.set(x, y, ink);
    }
    cases.emplace_back("blank runs, " + kind, blanks);
    // No row repeats the one above and no byte is left as it was: stripes.
    Framebuffer stripes(97, 64);
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 97; ++x) stripes.set(x, y, (y + x / 9) % 2 == 0 ? ink : white);
    cases.emplace_back("stripes, " + kind, stripes);
  }
  Framebuffer lateColour = greys(255, 90);
  lateColour.set(254, 89, 0x00FF00);
  cases.emplace_back("grey but the last pixel", lateColour);
  Framebuffer plot(1920, 1080);
  plot.fill(0xFFFFFF);
  for (int32_t x = 0; x < 1920; ++x) {
    plot.set(x, 540 + static_cast<int32_t>(300 * std::sin(x / 40.0)), 0x0000C0);
    plot.set(x, 100, 0x000000);
  }
  for (int32_t y = 700; y < 760; ++y)
    for (int32_t x = 30; x < 400; ++x) plot.set(x, y, 0xC08000);
  cases.emplace_back("plot 1920x1080", plot);
  Framebuffer greyPlot(1000, 600);
  greyPlot.fill(0xFFFFFF);
  for (int32_t x = 0; x < 1000; x += 3)
    greyPlot.set(x, 300 + static_cast<int32_t>(200 * std::sin(x / 30.0)), 0);
  for (int32_t x = 0; x < 1000; ++x) greyPlot.set(x, 0, 0x808080);  // a first row that is no zero row
  cases.emplace_back("grey plot 1000x600", greyPlot);
  uint64_t state = 88172645463325252ULL;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  Framebuffer noise(1024, 700);
  for (int32_t y = 0; y < noise.height(); ++y)
    for (int32_t x = 0; x < noise.width(); ++x) noise.set(x, y, static_cast<Rgb>(next() & 0xFFFFFF));
  cases.emplace_back("RGB noise 1024x700", noise);
  Framebuffer greyNoise(801, 600);
  for (int32_t y = 0; y < greyNoise.height(); ++y)
    for (int32_t x = 0; x < greyNoise.width(); ++x)
      greyNoise.set(x, y, static_cast<Rgb>(next() & 0xFF) * 0x010101);
  cases.emplace_back("grey noise 801x600", greyNoise);
  return cases;
}

// The fast road and zlib's write different files that decode to the same
// pixels, those of the picture, with the same colour type.
TEST(Png, BothDeflatesDecodeToThePicture) {
  const fs::path path = scratch("deflate.png");
  for (const auto& [note, fb] : deflateCases()) {
    std::vector<char> files[2];
    for (const PngDeflate deflate : {PngDeflate::fastest, PngDeflate::zlib}) {
      MemorySink memory;
      ASSERT_EQ(writePng(fb, memory.sink(), {}, deflate), WriteOutcome::written) << note;
      writeBytes(path, memory.bytes);
      Framebuffer back;
      ASSERT_TRUE(readPng(path, back)) << note;
      EXPECT_EQ(back.width(), fb.width()) << note;
      EXPECT_EQ(back.pixels(), fb.pixels()) << note;
      files[deflate == PngDeflate::fastest ? 0 : 1] = memory.bytes;
      // The IDAT chunks together are one zlib stream whose check zlib accepts,
      // of every filtered row: a filter byte and the row's bytes.
      std::string stream;
      bool grey = false;
      for (const PngChunk& chunk : pngChunks(std::string_view(memory.bytes.data(), memory.bytes.size()))) {
        if (chunk.type == "IHDR") grey = chunk.data.size() > 9 && chunk.data[9] == 0;  // the colour type
        if (chunk.type == "IDAT") stream += chunk.data;
      }
      const std::size_t rowBytes = static_cast<std::size_t>(fb.width()) * (grey ? 1 : 3) + 1;
      std::vector<Bytef> rows(rowBytes * static_cast<std::size_t>(fb.height()) + 1);
      uLongf size = rows.size();
      EXPECT_EQ(uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(stream.data()), stream.size()),
                Z_OK)
          << note;
      EXPECT_EQ(size, rows.size() - 1) << note;
    }
    EXPECT_NE(files[0], files[1]) << note << ": the fast deflate was not taken";
    EXPECT_EQ(colourTypeOf(files[0]), colourTypeOf(files[1])) << note;
  }
}

// The fast road with its vector filters (AVX2 for grey rows, SSSE3 for RGB ones)
// writes the very file of its plain loops, for pictures of every width (a whole
// number of vector steps and tails of every length).
TEST(Png, VectorFiltersWriteTheFileOfThePlainOnes) {
  if (!cpuHas(CpuFeature::avx2) || !cpuHas(CpuFeature::ssse3))
    GTEST_SKIP() << "the processor lacks AVX2 or SSSE3: only the plain filters run";
  std::vector<std::pair<std::string, Framebuffer>> cases = deflateCases();
  for (const int32_t w : {31, 32, 33, 63, 64, 65, 100}) {
    cases.emplace_back("greys " + std::to_string(w) + "x7", greys(w, 7));
    Framebuffer colour = greys(w, 7);
    colour.set(w / 2, 3, 0xC08000);
    cases.emplace_back("colour " + std::to_string(w) + "x7", colour);
  }
  for (const auto& [note, fb] : cases) {
    MemorySink vector, plain;
    ASSERT_EQ(writePng(fb, vector.sink(), {}, PngDeflate::fastest), WriteOutcome::written) << note;
    ASSERT_EQ(writePng(fb, plain.sink(), {}, PngDeflate::fastestPlain), WriteOutcome::written) << note;
    EXPECT_EQ(vector.bytes, plain.bytes) << note;
  }
}

// A sink that fails at any point ends either deflate with sinkFailed, for an
// RGB picture and a grey one (whose file the fast road holds back to the end).
TEST(Png, EitherDeflateReportsASinkThatFails) {
  Framebuffer noise(300, 200);
  for (int32_t y = 0; y < noise.height(); ++y)
    for (int32_t x = 0; x < noise.width(); ++x) {
      const auto k =
          static_cast<std::size_t>(y) * static_cast<std::size_t>(noise.width()) + static_cast<std::size_t>(x);
      noise.set(x, y, static_cast<Rgb>((k * 2654435761u) & 0xFFFFFF));
    }
  for (const Framebuffer& fb : {noise, greys(300, 200)}) {
    for (const PngDeflate deflate : {PngDeflate::fastest, PngDeflate::zlib}) {
      MemorySink whole;
      ASSERT_EQ(writePng(fb, whole.sink(), {}, deflate), WriteOutcome::written);
      const std::size_t size = whole.bytes.size();
      for (const std::size_t limit : {std::size_t{0}, std::size_t{40}, size / 2, size - 13, size - 1}) {
        MemorySink memory;
        memory.limit = limit;
        EXPECT_EQ(writePng(fb, memory.sink(), {}, deflate), WriteOutcome::sinkFailed)
            << "limit " << limit << " of " << size;
      }
    }
  }
}

TEST(Png, ReportsFilesThatCannotBeWritten) {
  EXPECT_FALSE(writePng(letterF(), scratch("no-such-folder") / "f.png"));
  EXPECT_FALSE(writePng(Framebuffer{}, scratch("empty.png"))) << "an empty framebuffer";
  EXPECT_FALSE(fs::exists(scratch("empty.png")));
}

}  // namespace
}  // namespace plot
