// Tests of the vector picture as a Display's recorder, its SVG rasterized by
// rsvg-convert and its PDF by pdftoppm at 101.6 dpi: upright lines and dots cover
// exactly the framebuffer's pixels, slanted lines, far end points and pens wider
// than the picture stay within a pixel of them, text stays text, a clear drops
// what was drawn before it, and a file that cannot be written is reported.
#include "picture/vector_picture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "display/display.h"
#include "tests/support/picture_compare.h"

namespace plot {
namespace {

namespace fs = std::filesystem;

// A sink that keeps the bytes it takes, and refuses any beyond limit of them.
struct Bytes {
  std::string data;
  std::size_t limit = std::string::npos;

  ByteSink sink() { return {this, &Bytes::take}; }
  static bool take(void* closure, const void* bytes, std::size_t size) {
    Bytes& self = *static_cast<Bytes*>(closure);
    if (size > self.limit - self.data.size()) return false;
    self.data.append(static_cast<const char*>(bytes), size);
    return true;
  }
  bool saveAs(const fs::path& path) const {
    std::ofstream file(path, std::ios::binary);
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(file.flush());
  }
};

class VectorPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"rsvg-convert", "pdftoppm", "pdftotext"}) {
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing: scripts/install-deps installs it";
    }
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  struct Drawn {
    Framebuffer picture;  // the Display's framebuffer
    Framebuffer svg;      // the SVG, rasterized
    Framebuffer pdf;      // the PDF, rasterized
  };

  // Draws body on a Display of width x height with the vector picture as its
  // recorder, writes both files and rasterizes them.
  Drawn draw(const std::function<void(Display&)>& body, int32_t width = 41, int32_t height = 29,
             Rgb background = white) {
    VectorPicture vector(width, height, {true, true, false, background});
    DisplayOptions options;
    options.background = background;
    options.screenWidth = width;
    options.screenHeight = height;
    options.recorders = {&vector};
    Display display(std::move(options));
    body(display);
    Drawn drawn{display.framebuffer(), {}, {}};
    Bytes svg;
    Bytes pdf;
    EXPECT_TRUE(vector.writeSvg(svg.sink()));
    EXPECT_TRUE(vector.writePdf(pdf.sink()));
    EXPECT_TRUE(svg.saveAs(in("picture.svg")));
    EXPECT_TRUE(pdf.saveAs(in("picture.pdf")));
    EXPECT_TRUE(rasterizeSvg(in("picture.svg"), in("svg.png"), drawn.svg));
    EXPECT_TRUE(rasterizePdf(in("picture.pdf"), in("pdf.png"), drawn.pdf));
    return drawn;
  }
  fs::path in(const char* name) const { return dir_ / name; }
  std::string pdfText() const {
    std::string text;
    const std::string command = "pdftotext " + shellQuoted(in("picture.pdf").string()) + " -";
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[1024];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
      ::pclose(pipe);
    }
    return text;
  }

 private:
  fs::path dir_ = fs::temp_directory_path() / ("vector-picture-test-" + std::to_string(::getpid()));
};

// Pixels whose ink (isInk) differs between the two pictures; -1 for other sizes.
int64_t inkDifferences(const Framebuffer& a, const Framebuffer& b) {
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  int64_t n = 0;
  for (std::size_t i = 0; i < a.pixels().size(); ++i)
    n += isInk(a.pixels()[i]) != isInk(b.pixels()[i]) ? 1 : 0;
  return n;
}

// Upright strokes lie on whole pixels: the rasterized files have ink exactly where
// the framebuffer has it, for every pen width, dotted lines from either end, lines
// far beyond the picture and single points; and what was drawn before the clear is
// not there.
TEST_F(VectorPictureTest, UprightLinesCoverExactlyTheFramebuffersPixels) {
  const Drawn drawn = draw([](Display& d) {
    d.drawLine(0, 0, 40, 28);
    d.clearWindow();
    for (int32_t w = 1; w <= 4; ++w) {
      d.setLineWidth(w);
      d.setColour(w + 8);
      d.drawLine(3 * w, 4, 3 * w, 15);           // down
      d.drawLine(22, 3 + 2 * w, 45, 3 + 2 * w);  // out over the right edge
      d.drawLine(15 + w, -3, 15 + w, 1);         // in from above
      d.drawLine(36, 26 - w, 36, 26 - w);        // a single point
    }
    d.setLineWidth(1);
    d.setColour(0);
    d.drawLine(39, INT32_MIN, 39, INT32_MAX);
    d.drawLine(INT32_MAX, 27, INT32_MIN, 27);
    d.setLineStyle(LineStyle::dotted);
    d.drawLine(1, 18, 35, 18);  // 1, 4, 7, ... from the left
    d.drawLine(34, 20, 2, 20);  // 34, 31, ... from the right
    d.drawLine(25, 24, 25, 1);  // upward
    d.drawLine(-2000000000, 22, 2000000000, 22);
    d.drawLine(28, 9, 28, 9);  // a dot alone
    d.setLineStyle(LineStyle::solid);
    // The columns of a trace, gathered into one stroke each.
    d.setColour(2);
    for (const int32_t y : {5, 12, 7, 14, 6}) d.drawLine(33, 9, 33, y);
    for (const int32_t y : {3, 10}) d.drawLine(34, 16, 34, y);
  });
  EXPECT_EQ(inkDifferences(drawn.picture, drawn.svg), 0);
  EXPECT_EQ(inkDifferences(drawn.picture, drawn.pdf), 0);
}

// Slanted lines of every pen, from near and from the ends of the int32 range, and
// wide pens, one much wider than the picture: nearly all ink within a pixel of the
// other picture's, most of it in place.
// The run's background is the files' too, from the start (the picture is made in
// it) and at every clear.
TEST_F(VectorPictureTest, TakesTheBackgroundOfTheRun) {
  constexpr Rgb cream = 0xFFF0D0;
  for (const int step : {0, 1, 2}) {
    const Drawn drawn = draw(
        [&](Display& d) {
          if (step > 0) d.openWindow();
          d.drawLine(2, 2, 30, 2);
          if (step > 1) d.clearWindow();
        },
        41, 29, cream);
    EXPECT_EQ(drawn.picture.at(20, 20), cream);
    EXPECT_EQ(drawn.svg.at(20, 20), cream) << "step " << step;
    EXPECT_EQ(drawn.pdf.at(20, 20), cream) << "step " << step;
  }
}

TEST_F(VectorPictureTest, SlantedAndFarLinesStayWithinAPixel) {
  std::mt19937 random(29);
  std::uniform_int_distribution<int32_t> xs(-15, 55);
  std::uniform_int_distribution<int32_t> ys(-10, 40);
  const auto slanted = [&](Display& d) {
    for (int n = 0; n < 40; ++n) {
      d.setLineWidth(1 + n % 3);
      d.setColour(n % 7);
      d.setLineStyle(n % 6 == 5 ? LineStyle::dotted : LineStyle::solid);
      d.drawLine(xs(random), ys(random), xs(random), ys(random));
    }
    d.setLineStyle(LineStyle::solid);
    d.setColour(0);
    d.drawLine(INT32_MIN, 0, INT32_MAX, 20);
    d.drawLine(10, INT32_MAX, 30, INT32_MIN);
  };
  const auto band = [](Display& d) {
    // The edge of a band 100000 pixels wide crosses the picture.
    d.setLineWidth(100000);
    d.drawLine(-1000000000, -999950030, 1000000000, 1000049970);
  };
  const auto wide = [](Display& d) {
    // The union of 15 x 15 squares along a diagonal is 4 pixels wider on either side
    // than a stroke 15 wide.
    d.setColour(12);
    d.setLineWidth(15);
    d.drawLine(5, 40, 45, 0);
    d.setColour(9);
    d.setLineWidth(4);
    d.drawLine(2, 2, 58, 30);
    d.setLineStyle(LineStyle::dotted);
    d.drawLine(60, 0, 0, 42);
  };
  for (const auto& body : {std::function<void(Display&)>(slanted), std::function<void(Display&)>(band),
                           std::function<void(Display&)>(wide)}) {
    const Drawn drawn = draw(body, 61, 43);
    for (const Framebuffer* vector : {&drawn.svg, &drawn.pdf}) {
      EXPECT_GE(inkNear(drawn.picture, *vector).share(), 0.99);
      EXPECT_GE(inkNear(*vector, drawn.picture).share(), 0.99);
      EXPECT_GE(inkInPlace(drawn.picture, *vector), 0.85);
    }
  }
}

// Text is kept as text, glyph by glyph on the framebuffer's cells: pdftotext reads
// it back, an invalid byte as '?' and a control character as a blank; text before a
// clear is gone.
TEST_F(VectorPictureTest, TextStaysTextAndAClearDropsWhatCameBefore) {
  const Drawn drawn = draw(
      [](Display& d) {
        d.printText("hidden by the clear");
        d.clearWindow();
        d.printText(
            "a\x01"
            "b\xFF"
            "c");
        d.newLine();
        d.setTextSize(8.25);
        d.setColour(4);
        d.drawText(3, 30, "Caption: 25 cm wide");
      },
      220, 50);
  const std::string text = pdfText();
  EXPECT_NE(text.find("a b?c"), std::string::npos) << text;
  EXPECT_NE(text.find("Caption: 25 cm wide"), std::string::npos) << text;
  EXPECT_EQ(text.find("hidden"), std::string::npos) << text;
  for (const Framebuffer* vector : {&drawn.svg, &drawn.pdf}) {
    EXPECT_GE(inkNear(drawn.picture, *vector).share(), 0.99);
    EXPECT_GE(inkNear(*vector, drawn.picture).share(), 0.99);
  }
}

int64_t countOf(const std::string& text, const std::string& word) {
  int64_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// With textOnce a text drawn again with the same characters, place, size and
// colour is left out, and one that differs in any of them is not; a clear starts
// afresh. Without it every text is drawn (each glyph is one <use> in cairo's SVG).
TEST_F(VectorPictureTest, RepeatedTextsOnceWhenAsked) {
  const PaintedText base{5, 3, 10, 7, 10, 13.33, 0x000000, "ab", {}, TextSource::drawText, 5, 3};
  const auto uses = [&](bool textOnce, const std::vector<PaintedText>& texts) {
    VectorPicture vector(60, 30, {true, false, textOnce});
    for (const PaintedText& t : texts) {
      if (t.text == "clear") {
        vector.clear(white, ClearCause::clearWindow);
      } else {
        vector.text(t);
      }
    }
    Bytes svg;
    EXPECT_TRUE(vector.writeSvg(svg.sink()));
    return countOf(svg.data, "<use ");
  };
  PaintedText moved = base;
  moved.x = 6;
  PaintedText lower = base;
  lower.y = 4;
  PaintedText larger = base;
  larger.points = 12;
  PaintedText red = base;
  red.colour = 0x800000;
  PaintedText other = base;
  other.text = "ba";
  PaintedText clear = base;
  clear.text = "clear";
  EXPECT_EQ(uses(false, {base, base, base}), 6);
  EXPECT_EQ(uses(true, {base, base, base}), 2);
  EXPECT_EQ(uses(true, {base, moved, lower, larger, red, other}), 12);
  EXPECT_EQ(uses(true, {base, clear, base}), 2) << "the clear drops the first, the second is drawn";
}

// The title is the PDF's Title entry and the SVG's <title> element right after the
// <svg> start tag, escaped and mended; the files stay readable.
TEST_F(VectorPictureTest, FilesCarryTheTitle) {
  ASSERT_TRUE(haveTool("pdfinfo")) << "pdfinfo is missing: scripts/install-deps installs it";
  VectorPicture vector(40, 20, {true, true});
  vector.line({1, 1, 30, 15, {}});
  vector.setTitle("P & S <phases>\x01\xFF", "plotrender 9");
  Bytes svg;
  Bytes pdf;
  ASSERT_TRUE(vector.writeSvg(svg.sink()));
  ASSERT_TRUE(vector.writePdf(pdf.sink()));
  const std::size_t tag = svg.data.find("<svg");
  ASSERT_NE(tag, std::string::npos);
  EXPECT_EQ(svg.data.find("<title>P &amp; S &lt;phases&gt; ?</title>"), svg.data.find('>', tag) + 2)
      << svg.data.substr(0, 400);
  ASSERT_TRUE(svg.saveAs(in("titled.svg")));
  ASSERT_TRUE(pdf.saveAs(in("titled.pdf")));
  Framebuffer raster;
  EXPECT_TRUE(rasterizeSvg(in("titled.svg"), in("titled.png"), raster));
  std::string info = "\n";  // each field after a line end
  const std::string command = "pdfinfo " + shellQuoted(in("titled.pdf").string());
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[1024];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) info.append(buffer, n);
    ::pclose(pipe);
  }
  const auto field = [&](const std::string& key) {
    const std::size_t at = info.find("\n" + key + ":");
    if (at == std::string::npos) return std::string();
    const std::size_t value = info.find_first_not_of(' ', at + key.size() + 2);
    return info.substr(value, info.find('\n', value) - value);
  };
  EXPECT_EQ(field("Title"), "P & S <phases> ?") << info;
  EXPECT_EQ(field("Creator"), "plotrender 9") << info;
}

// A sink that refuses bytes, at once or part way, is reported, and so is a file the
// picture was not drawn for; each file is written once.
TEST_F(VectorPictureTest, FilesThatCannotBeWritten) {
  const auto picture = [](VectorFiles files) {
    auto vector = std::make_unique<VectorPicture>(20, 10, files);
    vector->line({1, 1, 18, 8, {}});
    return vector;
  };
  for (const std::size_t limit : {std::size_t{0}, std::size_t{100}}) {
    Bytes svg{{}, limit};
    Bytes pdf{{}, limit};
    EXPECT_FALSE(picture({true, true})->writeSvg(svg.sink())) << limit;
    EXPECT_FALSE(picture({true, true})->writePdf(pdf.sink())) << limit;
  }
  const auto svgOnly = picture({true, false});
  Bytes pdf;
  EXPECT_FALSE(svgOnly->writePdf(pdf.sink()));
  EXPECT_TRUE(pdf.data.empty());
  Bytes svg;
  EXPECT_TRUE(svgOnly->writeSvg(svg.sink()));
  EXPECT_NE(svg.data.find("<svg"), std::string::npos);
  Bytes again;
  EXPECT_FALSE(svgOnly->writeSvg(again.sink()));
  EXPECT_TRUE(again.data.empty());
}

}  // namespace
}  // namespace plot
