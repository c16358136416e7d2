// plotrender --figure on real-shaped data through quorvel-import: a 1000-sample
// trace, twelve stations of 6000 samples at 50 Hz, a duvesk pair with a filled
// gap on a small screen. Each figure's page is its ink and a 4 mm margin (to the
// pixel in the PNG at scales 1 and 2, within the rasterizers' antialiasing in the
// SVG and the PDF), and the PDF's text holds every label and the caption whole,
// where the window's picture cuts them at the screen's edge. The print palette's
// colours, read back from the SVG, are dark enough on white and told apart.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/version.h"
#include "kalvane/kalvane.h"
#include "picture/figure_palette.h"
#include "raster/font.h"
#include "raster/framebuffer.h"
#include "tests/support/picture_compare.h"
#include "tests/support/png_chunks.h"
#include "tests/support/read_png.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int run(const std::string& program, const std::vector<std::string>& args) {
  std::string command = plot::shellQuoted(program);
  for (const std::string& arg : args) command += ' ' + plot::shellQuoted(arg);
  const int raw = std::system((command + " >/dev/null 2>&1 </dev/null").c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// SAC files made from the COLA recording of the import's fixtures (4200 samples
// at 1 Hz), the header edited: rate, codes, start offset, the samples given.
struct Recording {
  Bytes header;
  std::vector<float> samples;
};

Recording cola() {
  const std::string bytes = readText(fs::path(IMPORT_DATA_DIR) / "cola-little-endian.sac");
  Recording r;
  r.header.assign(bytes.begin(), bytes.begin() + 632);
  for (std::size_t at = 632; at + 4 <= bytes.size(); at += 4) {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word |= uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    r.samples.push_back(std::bit_cast<float>(word));
  }
  return r;
}

void setWord(Bytes& h, std::size_t w, uint32_t v) {
  for (int i = 0; i < 4; ++i) h[w * 4 + i] = static_cast<unsigned char>(v >> (8 * i));
}
void setText(Bytes& h, std::size_t offset, std::string text) {
  text.resize(8, ' ');
  std::copy(text.begin(), text.end(), h.begin() + static_cast<std::ptrdiff_t>(offset));
}

void writeSac(const fs::path& path, const std::string& station, const std::string& channel, double rate,
              double begin, const std::vector<float>& samples) {
  Bytes h = cola().header;
  setWord(h, 0, std::bit_cast<uint32_t>(static_cast<float>(1 / rate)));                             // delta
  setWord(h, 5, std::bit_cast<uint32_t>(static_cast<float>(begin)));                                // b
  setWord(h, 6, std::bit_cast<uint32_t>(static_cast<float>(begin + (samples.size() - 1) / rate)));  // e
  setWord(h, 79, static_cast<uint32_t>(samples.size()));                                            // npts
  setText(h, 440, station);                                                                         // kstnm
  setText(h, 600, channel);                                                                         // kcmpnm
  for (const float v : samples)
    for (int i = 0; i < 4; ++i)
      h.push_back(static_cast<unsigned char>(std::bit_cast<uint32_t>(v) >> (8 * i)));
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
}

struct FigureCase {
  const char* name;
  const char* program;
  const char* screen;
  std::vector<std::string> texts;  // labels the window's picture cuts; the caption is added
};

// Imports the case's data into dir.
void importCase(const std::string& name, const fs::path& data, const fs::path& dir) {
  fs::create_directories(data);
  const Recording c = cola();
  std::vector<std::string> args{"--dir", dir.string()};
  if (name == "one-trace") {
    // 1000 samples of the recording itself.
    args.insert(args.end(),
                {"--duration", "1000", (fs::path(IMPORT_DATA_DIR) / "cola-little-endian.sac").string()});
  } else if (name == "twelve-stations") {
    std::vector<float> samples(6000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = c.samples[i % c.samples.size()];
    for (int k = 0; k < 12; ++k) {
      const std::string station = "ST" + std::to_string(10 + k);
      writeSac(data / (station + ".sac"), station, "BHZ", 50, 0.069539, samples);
      args.push_back((data / (station + ".sac")).string());
    }
  } else {
    // East with a gap of 50 samples, filled, north whole: a particle motion.
    const std::vector<float> e1(c.samples.begin(), c.samples.begin() + 2000);
    const std::vector<float> e2(c.samples.begin() + 2050, c.samples.end());
    std::vector<float> n(c.samples.rbegin(), c.samples.rend());
    writeSac(data / "e1.sac", "COLA", "LHE", 1, 0.069539, e1);
    writeSac(data / "e2.sac", "COLA", "LHE", 1, 2050.069539, e2);
    writeSac(data / "n.sac", "COLA", "LHN", 1, 0.069539, n);
    args.insert(args.end(), {"--program", "duvesk", "--fill-gaps", "linear", (data / "e1.sac").string(),
                             (data / "e2.sac").string(), (data / "n.sac").string()});
  }
  ASSERT_EQ(run(QUORVEL_IMPORT_PATH, args), 0) << name;
}

std::string lastLine(const std::string& text) {
  const std::size_t end = text.find_last_not_of('\n');
  return text.substr(text.rfind('\n', end) + 1, end - text.rfind('\n', end));
}

plot::InkBox inkOf(const plot::Framebuffer& fb, bool (*ink)(plot::Rgb)) {
  plot::InkBox box;
  for (int32_t y = 0; y < fb.height(); ++y)
    for (int32_t x = 0; x < fb.width(); ++x)
      if (ink(fb.at(x, y))) box.take({x, y, x, y});
  return box;
}
bool notWhite(plot::Rgb p) { return p != plot::white; }
bool mostlyInk(plot::Rgb p) { return plot::isInk(p); }

const std::vector<FigureCase> figureCases = {
    // The sample axis ends in 1000 at the box's right edge, past the screen's.
    {"one-trace", "kalvane", "1024x768", {"1000"}},
    // The axes end in 6000 and 120; the caption is wider than the screen.
    {"twelve-stations", "kalvane", "1024x768", {"6000", "120", "ST21"}},
    // The full-scale value behind the legend line with its note runs past a small screen.
    {"duvesk-gap", "duvesk", "640x480", {"50 of 4200 samples filled linearly", "F.S.=+-1900000"}},
};

class FigurePage : public ::testing::Test {
 protected:
  plot::TempFolder folder{"figure-page-test"};
};

TEST_F(FigurePage, NothingCutAndTheMarginOnEverySide) {
  for (const FigureCase& c : figureCases) {
    const fs::path dir = folder.path() / c.name;
    importCase(c.name, folder.path() / (std::string(c.name) + "-data"), dir);
    std::vector<std::string> texts = c.texts;
    texts.push_back(lastLine(readText(dir / "quorvel.par")));  // the caption
    const auto out = [&](const std::string& file) {
      return (folder.path() / (std::string(c.name) + file)).string();
    };

    // The window's picture cuts at least one of them.
    ASSERT_EQ(
        run(PLOTRENDER_PATH, {c.program, "--dir", dir.string(), "--screen", c.screen, "--pdf", out(".pdf")}),
        0);
    plot::Framebuffer window;
    ASSERT_TRUE(plot::rasterizePdf(out(".pdf"), out("-pdf.png"), window));
    const plot::InkBox windowInk = inkOf(window, mostlyInk);
    EXPECT_TRUE(windowInk.right >= window.width() - 2 || windowInk.bottom >= window.height() - 2)
        << c.name << ": nothing reaches the screen's edge " << windowInk.right << " " << windowInk.bottom;

    for (const char* scale : {"1", "2"}) {
      ASSERT_EQ(
          run(PLOTRENDER_PATH, {c.program, "--dir", dir.string(), "--screen", c.screen, "--figure", "--scale",
                                scale, "--png", out(".png"), "--svg", out(".svg"), "--pdf", out(".pdf")}),
          0)
          << c.name;
      const int64_t m = 16 * std::stoi(scale);
      plot::Framebuffer png;
      ASSERT_TRUE(plot::readPng(out(".png"), png));
      const plot::InkBox ink = inkOf(png, notWhite);
      EXPECT_EQ(ink.left, m) << c.name << " at " << scale;
      EXPECT_EQ(ink.top, m) << c.name << " at " << scale;
      EXPECT_EQ(png.width() - 1 - ink.right, m) << c.name << " at " << scale;
      EXPECT_EQ(png.height() - 1 - ink.bottom, m) << c.name << " at " << scale;
    }
    // The vector pages: the PNG's at scale 1, the same margins to the
    // rasterizers' antialiasing and unhinted glyphs.
    ASSERT_EQ(run(PLOTRENDER_PATH,
                  {c.program, "--dir", dir.string(), "--screen", c.screen, "--figure", "--png", out(".png")}),
              0);
    plot::Framebuffer png;
    ASSERT_TRUE(plot::readPng(out(".png"), png));
    for (const bool pdf : {false, true}) {
      plot::Framebuffer page;
      ASSERT_TRUE(pdf ? plot::rasterizePdf(out(".pdf"), out("-pdf.png"), page)
                      : plot::rasterizeSvg(out(".svg"), out("-svg.png"), page));
      EXPECT_EQ(page.width(), png.width()) << c.name << (pdf ? " PDF" : " SVG");
      EXPECT_EQ(page.height(), png.height()) << c.name << (pdf ? " PDF" : " SVG");
      const plot::InkBox ink = inkOf(page, mostlyInk);
      for (const int64_t white :
           {ink.left, ink.top, page.width() - 1 - ink.right, page.height() - 1 - ink.bottom}) {
        EXPECT_GE(white, 14) << c.name << (pdf ? " PDF" : " SVG");
        EXPECT_LE(white, 18) << c.name << (pdf ? " PDF" : " SVG");
      }
    }
    // pdftotext writes a run of blanks as one.
    const auto oneBlank = [](const std::string& t) { return std::regex_replace(t, std::regex(" +"), " "); };
    const std::string text =
        oneBlank(plot::commandOutput("pdftotext -raw " + plot::shellQuoted(out(".pdf")) + " -"));
    for (std::string& whole : texts) whole = oneBlank(whole);
    for (const std::string& whole : texts)
      EXPECT_NE(text.find(whole), std::string::npos) << c.name << ": " << whole << "\n" << text;
  }
}

// ---------------------------------------------------------------------------
// The print palette

double linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct Lab {
  double l, a, b;
};

Lab labOfLinear(double r, double g, double b) {
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

std::array<double, 3> linearOf(plot::Rgb c) {
  return {linear(c >> 16 & 0xFF), linear(c >> 8 & 0xFF), linear(c & 0xFF)};
}

Lab labOf(plot::Rgb c) {
  const auto [r, g, b] = linearOf(c);
  return labOfLinear(r, g, b);
}

// Deuteranopia at severity 1.0 as Machado, Oliveira and Fernandes (2009) simulate
// it, on linear RGB.
Lab deuteranopeLabOf(plot::Rgb c) {
  const auto [r, g, b] = linearOf(c);
  const auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
  return labOfLinear(clamp(0.367322 * r + 0.860646 * g - 0.227968 * b),
                     clamp(0.280085 * r + 0.672501 * g + 0.047413 * b),
                     clamp(-0.011820 * r + 0.042940 * g + 0.968881 * b));
}

double contrastOnWhite(plot::Rgb c) {
  const auto [r, g, b] = linearOf(c);
  return 1.05 / (0.2126 * r + 0.7152 * g + 0.0722 * b + 0.05);
}

// CIEDE2000 (Sharma, Wu and Dalal 2005).
double ciede2000(Lab p, Lab q) {
  constexpr double pi = 3.14159265358979323846;
  const auto deg = [](double r) { return r * 180 / pi; };
  const auto rad = [](double d) { return d * pi / 180; };
  const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b), cm = (c1 + c2) / 2;
  const double g = 0.5 * (1 - std::sqrt(std::pow(cm, 7) / (std::pow(cm, 7) + std::pow(25.0, 7))));
  const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
  const double c1p = std::hypot(a1, p.b), c2p = std::hypot(a2, q.b);
  const auto hue = [&](double b, double a) {
    const double h = deg(std::atan2(b, a));
    return a == 0 && b == 0 ? 0 : (h < 0 ? h + 360 : h);
  };
  const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
  double dh = 0;
  if (c1p * c2p != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  const double dl = q.l - p.l, dc = c2p - c1p, dH = 2 * std::sqrt(c1p * c2p) * std::sin(rad(dh / 2));
  const double lm = (p.l + q.l) / 2, cmp = (c1p + c2p) / 2;
  double hm = h1 + h2;
  if (c1p * c2p != 0)
    hm = std::fabs(h1 - h2) <= 180 ? (h1 + h2) / 2 : (h1 + h2 + (h1 + h2 < 360 ? 360 : -360)) / 2;
  const double t = 1 - 0.17 * std::cos(rad(hm - 30)) + 0.24 * std::cos(rad(2 * hm)) +
                   0.32 * std::cos(rad(3 * hm + 6)) - 0.20 * std::cos(rad(4 * hm - 63));
  const double dtheta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
  const double rc = 2 * std::sqrt(std::pow(cmp, 7) / (std::pow(cmp, 7) + std::pow(25.0, 7)));
  const double sl = 1 + 0.015 * (lm - 50) * (lm - 50) / std::sqrt(20 + (lm - 50) * (lm - 50));
  const double sc = 1 + 0.045 * cmp, sh = 1 + 0.015 * cmp * t, rt = -std::sin(rad(2 * dtheta)) * rc;
  return std::sqrt(std::pow(dl / sl, 2) + std::pow(dc / sc, 2) + std::pow(dH / sh, 2) +
                   rt * (dc / sc) * (dH / sh));
}

// The formula against pairs of the published test data of Sharma, Wu and Dalal,
// the hue's wrap-around and a grey among them.
TEST(PrintPalette, Ciede2000MatchesThePublishedPairs) {
  struct Pair {
    Lab p, q;
    double difference;
  };
  const Pair pairs[] = {
      {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
      {{50, 0, 0}, {50, -1, 2}, 2.3669},
      {{50, 2.49, -0.001}, {50, -2.49, 0.0009}, 7.1792},
      {{50, 2.49, -0.001}, {50, -2.49, 0.0011}, 7.2195},
      {{50, -0.001, 2.49}, {50, 0.0011, -2.49}, 4.7461},
      {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
      {{50, 2.5, 0}, {61, -5, 29}, 22.8977},
      {{50, 2.5, 0}, {56, -27, -3}, 31.9030},
      {{50, 2.5, 0}, {58, 24, 15}, 19.4535},
  };
  for (const Pair& pair : pairs) EXPECT_NEAR(ciede2000(pair.p, pair.q), pair.difference, 5e-5);
}

// The colours of a twelve-trace print figure as the SVG has them: exactly the
// print colours of kalvane's twelve trace colours (and no classic one), each at
// least 4.5:1 on white, any two more than 20 apart in CIEDE2000, and under the
// deuteranopia simulation any two of one line style too. The PNG names the
// palette.
TEST_F(FigurePage, PrintColoursReadBackFromTheSvg) {
  const fs::path dir = folder.path() / "twelve";
  importCase("twelve-stations", folder.path() / "twelve-data", dir);
  const fs::path svg = folder.path() / "print.svg";
  const fs::path png = folder.path() / "print.png";
  ASSERT_EQ(run(PLOTRENDER_PATH, {"kalvane", "--dir", dir.string(), "--figure", "--palette", "print", "--svg",
                                  svg.string(), "--png", png.string()}),
            0);
  const std::string text = readText(svg);
  std::set<plot::Rgb> used;
  const std::regex rgb(R"(rgb\(([0-9.]+)%,([0-9.]+)%,([0-9.]+)%\))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), rgb); it != std::sregex_iterator(); ++it) {
    plot::Rgb c = 0;
    for (int i = 1; i <= 3; ++i) c = c << 8 | static_cast<plot::Rgb>(std::lround(std::stod((*it)[i]) * 2.55));
    if (c != plot::white) used.insert(c);
  }
  std::set<plot::Rgb> traces;
  for (int k = 1; k <= 12; ++k) traces.insert(plot::printPalette[plot::traceColours[k]]);
  EXPECT_EQ(used, traces);

  double closest = 1e9, closestSeen = 1e9;
  for (int i = 1; i <= 12; ++i) {
    const plot::Rgb classicI = plot::palette[plot::traceColours[i]];
    const plot::Rgb ci = plot::printPalette[plot::traceColours[i]];
    EXPECT_GE(contrastOnWhite(ci), 4.5) << "trace " << i;
    for (int j = i + 1; j <= 12; ++j) {
      const plot::Rgb classicJ = plot::palette[plot::traceColours[j]];
      const plot::Rgb cj = plot::printPalette[plot::traceColours[j]];
      closest = std::min(closest, ciede2000(labOf(ci), labOf(cj)));
      const auto di = plot::figureDash(plot::Palette::print, classicI);
      const auto dj = plot::figureDash(plot::Palette::print, classicJ);
      const bool sameStyle =
          di.has_value() == dj.has_value() && (!di || (di->on == dj->on && di->off == dj->off));
      if (sameStyle)
        closestSeen = std::min(closestSeen, ciede2000(deuteranopeLabOf(ci), deuteranopeLabOf(cj)));
    }
  }
  EXPECT_GT(closest, 21);
  EXPECT_GT(closestSeen, 21);
  // Traces 1 to 4 solid, 5 to 8 and 9 to 12 with a dash each of their own.
  for (int k = 1; k <= 12; ++k) {
    const auto dash = plot::figureDash(plot::Palette::print, plot::palette[plot::traceColours[k]]);
    EXPECT_EQ(dash.has_value(), k > 4) << k;
    if (dash) {
      EXPECT_EQ(dash->on, k <= 8 ? plot::longDash.on : plot::shortDash.on) << k;
    }
  }
  std::string software;
  for (const plot::PngChunk& chunk : plot::pngChunks(readText(png)))
    if (chunk.type == "tEXt" && chunk.data.rfind("Software", 0) == 0) software = chunk.data.substr(9);
  EXPECT_EQ(software, "plotrender " PLOT_VERSION " (figure, print palette)");
}

TEST(PrintPalette, BlackAndWhiteStay) {
  EXPECT_EQ(plot::printPalette[0], 0x000000u);
  EXPECT_EQ(plot::printPalette[15], 0xFFFFFFu);
  EXPECT_EQ(plot::figureColour(plot::Palette::classic, 0x00FF00), 0x00FF00u);
  EXPECT_EQ(plot::figureColour(plot::Palette::print, 0x123456), 0x123456u);  // no classic colour
}

TEST(PrintPalette, OnlyForFigures) {
  const std::string dir = std::string(EXAMPLES_DIR) + "/overlay";
  EXPECT_EQ(run(PLOTRENDER_PATH, {"kalvane", "--dir", dir, "--palette", "print", "--png", "/dev/null"}), 2);
  EXPECT_EQ(
      run(PLOTRENDER_PATH, {"kalvane", "--dir", dir, "--figure", "--palette", "sepia", "--png", "/dev/null"}),
      2);
}

// The README's example figures are the build's current output: the same
// pixels, size and texts (the bytes may differ with the deflate the build
// chose). `cmake --build --preset release --target update-doc-figures` copies
// the build's into docs/.
TEST(DocFigures, TheReadmeShowsTheCurrentOutput) {
  for (const char* name : {"kalvane-figure.png", "duvesk-figure.png"}) {
    const fs::path made = fs::path(DOC_FIGURES_DIR) / name;
    const fs::path shown = fs::path(SOURCE_DIR) / "docs" / name;
    plot::Framebuffer current;
    plot::Framebuffer committed;
    ASSERT_TRUE(plot::readPng(made, current)) << made;
    ASSERT_TRUE(plot::readPng(shown, committed)) << shown;
    EXPECT_EQ(committed.width(), current.width()) << name;
    EXPECT_EQ(committed.height(), current.height()) << name;
    EXPECT_TRUE(committed.pixels() == current.pixels()) << name << ": run the target update-doc-figures";
    const auto texts = [](const fs::path& png) {
      std::vector<std::string> found;
      for (const plot::PngChunk& chunk : plot::pngChunks(readText(png)))
        if (chunk.type == "tEXt" || chunk.type == "pHYs") found.push_back(chunk.type + chunk.data);
      return found;
    };
    EXPECT_EQ(texts(shown), texts(made)) << name;
  }
  EXPECT_NE(readText(fs::path(SOURCE_DIR) / "README.md").find("(docs/kalvane-figure.png)"),
            std::string::npos);
  EXPECT_NE(readText(fs::path(SOURCE_DIR) / "README.md").find("(docs/duvesk-figure.png)"), std::string::npos);
}

}  // namespace
