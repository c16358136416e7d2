// plotrender's publication outputs against its PNG: the SVG rasterized by
// rsvg-convert and the PDF by pdftoppm at 101.6 dpi must put nearly all their ink
// within one pixel of the PNG's and the other way round, at the sizes promised;
// the PDF's text is found by pdftotext in the embedded face; --scale 2 averaged
// down covers the 1x picture; --scale 1 is the plain PNG byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "raster/framebuffer.h"
#include "raster/png.h"
#include "tests/programs/kalvane_test_support.h"
#include "tests/support/picture_compare.h"
#include "tests/support/read_png.h"

namespace {

using namespace kalvane_test;

// Below these shares of ink near ink something is drawn in the wrong place, or not
// at all: the examples agree to within a pixel or two in a thousand (glyph edges,
// hinted in the PNG and not in the vector files, and the corners of slanted strokes
// make the rest).
constexpr double nearAgreement = 0.99;
// The PNG's ink with ink in the very same pixel of the other picture: glyphs hinted
// differently (in the vector files, and at twice the size) place some stems and
// edges half a pixel apart (the examples: 91 to 99.7 per cent); a picture off by a
// pixel falls far below.
constexpr double samePlaceAgreement = 0.85;

std::string commandLine(const std::vector<std::string>& args) {
  std::string command = plot::shellQuoted(PLOTRENDER_PATH);
  for (const std::string& arg : args) {
    command += ' ';
    command += plot::shellQuoted(arg);
  }
  return command;
}

// plotrender's exit status, its output thrown away.
int plotrender(const std::vector<std::string>& args) {
  const int raw = std::system((commandLine(args) + " >/dev/null 2>&1 </dev/null").c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

class PublicationOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"rsvg-convert", "pdftoppm", "pdftotext", "pdffonts"}) {
      ASSERT_TRUE(plot::haveTool(tool)) << tool << " is missing: scripts/install-deps installs it";
    }
  }
  ScratchDir scratch{"kalvane-no-parameter-file"};
  fs::path in(const std::string& name) const { return scratch.path() / name; }
};

struct Case {
  const char* program;
  fs::path dir;
  int32_t width;
  int32_t height;
  int status;
  const char* text;  // found in the PDF by pdftotext
  const char* note;
};

// A kalvane run whose trace leaves the screen far behind: samples of +-1e30 take
// its 3-pixel line to the ends of the int32 range.
void writeSpikes(const fs::path& dir) {
  writeFile(dir / "quorvel.par", "31 1 25 16 0 0 -100\nspikes.dat spikes beyond the screen\nSpikes\n");
  std::string trace = "spikes\n        24(4e15.7)             0.01\n";
  const double values[] = {10, -1e30, 20, 1e30, 30, 40, -50, 1e30, 1e30, -1e30, 60, 0};
  for (int line = 0; line < 6; ++line) {
    for (int k = 0; k < 4; ++k) {
      char field[32];
      std::snprintf(field, sizeof field, "%15.7e", values[(line * 4 + k) % 12]);
      trace += field;
    }
    trace += '\n';
  }
  writeFile(dir / "spikes.dat", trace);
}

TEST_F(PublicationOutput, SvgAndPdfPutTheirInkWhereThePngHasIt) {
  const fs::path spikes = in("spikes");
  fs::create_directories(spikes);
  writeSpikes(spikes);
  const Case cases[] = {
      {"kalvane", EXAMPLES_DIR "/overlay", 1024, 768, 0, "Synthetic local earthquake at two stations",
       "the overlay example"},
      {"duvesk", EXAMPLES_DIR "/xy", 1024, 768, 0, "Particle motion of a synthetic surface-wave train",
       "the XY example"},
      {"kalvane", EXAMPLES_DIR "/overlay", 801, 603, 0, "station BB, vertical (Z)", "an odd screen size"},
      {"kalvane", fixture("kalvane-axis-from-last-trace-read"), 1024, 768, 0, "Two of three traces drawn",
       "2-pixel lines, two intervals"},
      {"kalvane", fixture("kalvane-second-trace-format-not-recognized"), 1024, 768, 1,
       "format not recognized", "cut short by a fatal message in the plot"},
      {"duvesk", fixture("duvesk-no-parameter-file"), 640, 480, 1, "No parameter file", "the console alone"},
      {"kalvane", spikes, 1024, 768, 0, "Spikes", "end points beyond the screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    const fs::path png = in("picture.png");
    const fs::path svg = in("picture.svg");
    const fs::path pdf = in("picture.pdf");
    const std::string screen = std::to_string(c.width) + "x" + std::to_string(c.height);
    ASSERT_EQ(plotrender({c.program, "--dir", c.dir.string(), "--screen", screen, "--png", png.string(),
                          "--svg", svg.string(), "--pdf", pdf.string()}),
              c.status);

    plot::Framebuffer reference;
    plot::Framebuffer fromSvg;
    plot::Framebuffer fromPdf;
    ASSERT_TRUE(plot::readPng(png, reference));
    ASSERT_TRUE(plot::rasterizeSvg(svg, in("svg.png"), fromSvg));
    ASSERT_TRUE(plot::rasterizePdf(pdf, in("pdf.png"), fromPdf));
    for (const plot::Framebuffer* fb : {&fromSvg, &fromPdf}) {
      EXPECT_EQ(fb->width(), c.width);
      EXPECT_EQ(fb->height(), c.height);
    }
    if (fromSvg.width() != c.width || fromPdf.width() != c.width) continue;

    for (const auto& [name, vector] : {std::pair{"SVG", &fromSvg}, std::pair{"PDF", &fromPdf}}) {
      EXPECT_GE(plot::inkInPlace(reference, *vector), samePlaceAgreement) << name;
      const plot::InkAgreement pngInk = plot::inkNear(reference, *vector);
      const plot::InkAgreement vectorInk = plot::inkNear(*vector, reference);
      EXPECT_GE(pngInk.share(), nearAgreement) << name << ": " << pngInk.matched << " of " << pngInk.ink;
      EXPECT_GE(vectorInk.share(), nearAgreement)
          << name << ": " << vectorInk.matched << " of " << vectorInk.ink;
      EXPECT_GT(vectorInk.ink, 0) << name;
    }

    // The PDF's text, in DejaVu Sans Mono embedded in it.
    const std::string text =
        plot::commandOutput("pdftotext -layout " + plot::shellQuoted(pdf.string()) + " -");
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    const std::string fonts = plot::commandOutput("pdffonts " + plot::shellQuoted(pdf.string()));
    EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(\+DejaVuSansMono +TrueType +\S+ +yes +yes +yes)")))
        << fonts;
  }
}

// The SVG is as large as the screen in pixels; the PDF page has the picture's true
// size at 40 pixels a centimetre (1024 pixels: 25.6 cm, 725.67 points).
TEST_F(PublicationOutput, SizesInPixelsAndOnPaper) {
  const fs::path svg = in("sizes.svg");
  const fs::path pdf = in("sizes.pdf");
  ASSERT_EQ(plotrender({"kalvane", "--dir", EXAMPLES_DIR "/overlay", "--screen", "1000x600", "--svg",
                        svg.string(), "--pdf", pdf.string()}),
            0);
  const std::string head = readFile(svg).substr(0, 400);
  EXPECT_NE(head.find(R"(width="1000px" height="600px" viewBox="0 0 1000 600")"), std::string::npos) << head;
  std::smatch box;
  const std::string pdfBytes = readFile(pdf);
  ASSERT_TRUE(std::regex_search(pdfBytes, box, std::regex(R"(/MediaBox \[ 0 0 ([0-9.]+) ([0-9.]+) \])")));
  const double centimetresWide = std::stod(box[1]) / 72 * 2.54;
  const double centimetresHigh = std::stod(box[2]) / 72 * 2.54;
  EXPECT_NEAR(centimetresWide, 25.0, 1e-6);
  EXPECT_NEAR(centimetresHigh, 15.0, 1e-6);
}

// --scale 2 and 3, each block averaged: nearly all ink of the 1x picture has ink
// within a pixel there and the other way round, most of it in the very same place.
// --scale 2 is twice as large, --scale 3 three times. duvesk's pictures, black on
// white, are written as grey PNGs at every scale; kalvane's colours as RGB.
TEST_F(PublicationOutput, ScaledPngAveragedDownCoversThePicture) {
  struct Run {
    const char* program;
    const char* dir;
    int colourType;  // in the PNG header
  };
  for (const Run& run : {Run{"kalvane", EXAMPLES_DIR "/overlay", 2}, Run{"duvesk", EXAMPLES_DIR "/xy", 0}}) {
    SCOPED_TRACE(run.program);
    const fs::path plain = in("plain.png");
    const fs::path twice = in("twice.png");
    const fs::path thrice = in("thrice.png");
    ASSERT_EQ(plotrender({run.program, "--dir", run.dir, "--screen", "900x700", "--png", plain.string()}), 0);
    ASSERT_EQ(plotrender({run.program, "--dir", run.dir, "--screen", "900x700", "--png", twice.string(),
                          "--scale", "2"}),
              0);
    ASSERT_EQ(plotrender({run.program, "--dir", run.dir, "--screen", "900x700", "--png", thrice.string(),
                          "--scale", "3"}),
              0);
    plot::Framebuffer picture;
    plot::Framebuffer large;
    plot::Framebuffer third;
    ASSERT_TRUE(plot::readPng(plain, picture));
    ASSERT_TRUE(plot::readPng(twice, large));
    ASSERT_TRUE(plot::readPng(thrice, third));
    for (const fs::path& file : {plain, twice, thrice}) {
      // After the signature, IHDR's length, type, width, height and bit depth.
      EXPECT_EQ(static_cast<unsigned char>(readFile(file).at(25)), run.colourType) << file;
    }
    EXPECT_EQ(large.width(), 1800);
    EXPECT_EQ(large.height(), 1400);
    EXPECT_EQ(third.width(), 2700);
    EXPECT_EQ(third.height(), 2100);
    for (const auto& [k, scaled] : {std::pair{2, &large}, std::pair{3, &third}}) {
      const plot::Framebuffer averaged = plot::boxAverage(*scaled, k);
      EXPECT_GE(plot::inkInPlace(picture, averaged), samePlaceAgreement) << "scale " << k;
      const plot::InkAgreement covered = plot::inkNear(picture, averaged);
      const plot::InkAgreement back = plot::inkNear(averaged, picture);
      EXPECT_GE(covered.share(), nearAgreement)
          << "scale " << k << ": " << covered.matched << " of " << covered.ink;
      EXPECT_GE(back.share(), nearAgreement) << "scale " << k << ": " << back.matched << " of " << back.ink;
    }
  }
}

// --scale 1 is the framebuffer itself, and the vector outputs beside it change no
// byte of the PNG.
TEST_F(PublicationOutput, ScaleOneIsThePlainPngByteForByte) {
  for (const char* dir :
       {EXAMPLES_DIR "/overlay", TEST_DATA_DIR "/kalvane-second-trace-format-not-recognized"}) {
    SCOPED_TRACE(dir);
    const fs::path plain = in("plain.png");
    const fs::path one = in("one.png");
    const int status = plotrender({"kalvane", "--dir", dir, "--png", plain.string()});
    EXPECT_EQ(plotrender({"kalvane", "--dir", dir, "--png", one.string(), "--scale", "1", "--svg",
                          in("one.svg").string(), "--pdf", in("one.pdf").string()}),
              status);
    const std::string bytes = readFile(plain);
    EXPECT_FALSE(bytes.empty());
    EXPECT_TRUE(readFile(one) == bytes);
  }
}

}  // namespace
