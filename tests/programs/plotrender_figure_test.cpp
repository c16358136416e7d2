// plotrender's pictures for publication: --figure against the window's picture
// (the closing prompt gone, everything else the same, the operation log
// unchanged), the PNG's true size and texts at scales 1 and 3, the SVG's and
// PDF's title, and '-' as the file of each output kind.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/convert.h"
#include "base/version.h"
#include "raster/font.h"
#include "raster/framebuffer.h"
#include "tests/programs/kalvane_test_support.h"
#include "tests/support/picture_compare.h"
#include "tests/support/png_chunks.h"
#include "tests/support/read_png.h"

namespace {

using namespace kalvane_test;

std::string commandLine(const std::vector<std::string>& args) {
  std::string command = plot::shellQuoted(PLOTRENDER_PATH);
  for (const std::string& arg : args) command += ' ' + plot::shellQuoted(arg);
  return command;
}

// plotrender's exit status; standard output into out (when given), standard
// error thrown away.
int plotrender(const std::vector<std::string>& args, const fs::path& out = "/dev/null") {
  const int raw = std::system(
      (commandLine(args) + " >" + plot::shellQuoted(out.string()) + " 2>/dev/null </dev/null").c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A text of the operation log as printed: \" \\ and \xHH undone.
std::string unquoted(const std::string& quoted) {
  std::string text;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] != '\\') {
      text += quoted[i];
    } else if (quoted[i + 1] == 'x') {
      text += static_cast<char>(std::stoi(quoted.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      text += quoted[++i];
    }
  }
  return text;
}

// The closing prompt's line box: the last print item before the last readLine of
// the log, placed by a model of the console (print position, text size, zones).
struct TextBox {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::string text;
};

TextBox closingPromptBox(const std::string& ops) {
  plot::Font font;
  font.setSize(10);
  int32_t x = 0;
  int32_t y = 0;
  TextBox last;
  TextBox prompt;
  for (const std::string& line : linesOf(ops)) {
    const std::string word = line.substr(0, line.find(' '));
    const std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
    if (word == "textSize") {
      font.setSize(std::stod(rest));
    } else if (word == "textPos") {
      const std::size_t blank = rest.find(' ');
      x = plot::pixelOf(std::stod(rest.substr(0, blank)));
      y = plot::pixelOf(std::stod(rest.substr(blank + 1)));
    } else if (word == "newLine") {
      x = 0;
      y += font.lineHeight();
    } else if (word == "clear") {
      x = 0;
      y = 0;
    } else if (word == "zone") {
      const int32_t zone = 14 * font.cellWidth();
      x = (x / zone + 1) * zone;
    } else if (word == "print") {
      const std::string text = unquoted(rest);
      const auto width = static_cast<int32_t>(plot::Font::cellCount(text) * font.cellWidth());
      last = {x, y, width, font.lineHeight(), text};
      x += width;
    } else if (word == "readLine") {
      prompt = last;
    }
  }
  return prompt;
}

// The box of a picture's pixels that are not white.
plot::InkBox inkOf(const plot::Framebuffer& picture) {
  plot::InkBox box;
  for (int32_t y = 0; y < picture.height(); ++y)
    for (int32_t x = 0; x < picture.width(); ++x)
      if (picture.at(x, y) != plot::white) box.take({x, y, x, y});
  return box;
}

// The figure is the picture's ink with 16 pixels (4 mm) of white on every side:
// the picture's pixels within that box, white where the box reaches beyond it.
void expectFigureOf(const plot::Framebuffer& picture, const plot::Framebuffer& figure,
                    const std::string& what) {
  const plot::InkBox ink = inkOf(picture);
  ASSERT_FALSE(ink.empty()) << what;
  ASSERT_EQ(figure.width(), ink.width() + 32) << what;
  ASSERT_EQ(figure.height(), ink.height() + 32) << what;
  int64_t differ = 0;
  for (int32_t y = 0; y < figure.height(); ++y) {
    for (int32_t x = 0; x < figure.width(); ++x) {
      const int64_t px = ink.left - 16 + x;
      const int64_t py = ink.top - 16 + y;
      const bool inside = px >= 0 && py >= 0 && px < picture.width() && py < picture.height();
      const plot::Rgb expected =
          inside ? picture.at(static_cast<int32_t>(px), static_cast<int32_t>(py)) : plot::white;
      differ += figure.at(x, y) != expected ? 1 : 0;
    }
  }
  EXPECT_EQ(differ, 0) << what << ": pixels of the figure differ from the picture's";
}

struct FigureCase {
  const char* program;
  const char* example;
  const char* caption;
  const char* repeated;  // a text the program draws more than once at one place, or ""
};

const FigureCase figureCases[] = {
    {"kalvane", "overlay",
     "Synthetic local earthquake at two stations: P and S arrivals with their coda, mean removed",
     "F.S. +/- 700"},
    {"duvesk", "xy", "Particle motion of a synthetic surface-wave train: N against E", ""},
};

class PlotrenderFigure : public ::testing::Test {
 protected:
  ScratchDir scratch{"kalvane-no-parameter-file"};
  fs::path in(const std::string& name) const { return scratch.path() / name; }
};

// The figure is the window's picture with the closing prompt's box white, on a
// page of its ink and the margin: nothing else differs, the prompt was there to
// take away, and the log is the window's.
// The PDF's text keeps the caption without the prompt, and a label drawn several
// times at one place is there once.
TEST_F(PlotrenderFigure, LeavesOutTheClosingPromptAndNothingElse) {
  for (const FigureCase& c : figureCases) {
    const std::string dir = std::string(EXAMPLES_DIR) + "/" + c.example;
    for (const bool figure : {false, true}) {
      const std::string name = std::string(c.program) + (figure ? "-figure" : "-window");
      std::vector<std::string> args = {c.program,
                                       "--dir",
                                       dir,
                                       "--png",
                                       in(name + ".png").string(),
                                       "--ops",
                                       in(name + ".ops").string(),
                                       "--pdf",
                                       in(name + ".pdf").string()};
      if (figure) args.push_back("--figure");
      ASSERT_EQ(plotrender(args), 0) << name;
    }
    const std::string window = std::string(c.program) + "-window";
    const std::string figure = std::string(c.program) + "-figure";
    // The start-up date line aside, which may tick between the two runs.
    EXPECT_TRUE(fromFirstConsoleOperation(readFile(in(figure + ".ops"))) ==
                fromFirstConsoleOperation(readFile(in(window + ".ops"))))
        << c.program << ": the operation logs differ";

    const TextBox prompt = closingPromptBox(readFile(in(window + ".ops")));
    EXPECT_EQ(prompt.text, "      type <return> to exit: ") << c.program;
    plot::Framebuffer windowPicture;
    plot::Framebuffer figurePicture;
    ASSERT_TRUE(plot::readPng(in(window + ".png"), windowPicture));
    ASSERT_TRUE(plot::readPng(in(figure + ".png"), figurePicture));
    plot::Framebuffer expected = windowPicture;
    int64_t promptInk = 0;
    for (int32_t y = prompt.y; y < prompt.y + prompt.height; ++y) {
      for (int32_t x = prompt.x; x < prompt.x + prompt.width; ++x) {
        promptInk += expected.at(x, y) != plot::white ? 1 : 0;
        expected.set(x, y, plot::white);
      }
    }
    EXPECT_GT(promptInk, 100) << c.program << ": the window's picture shows the prompt";
    expectFigureOf(expected, figurePicture, c.program);

    const std::string windowText =
        plot::commandOutput("pdftotext -raw " + plot::shellQuoted(in(window + ".pdf").string()) + " -");
    const std::string figureText =
        plot::commandOutput("pdftotext -raw " + plot::shellQuoted(in(figure + ".pdf").string()) + " -");
    EXPECT_NE(windowText.find("type <return> to exit:"), std::string::npos) << c.program;
    EXPECT_EQ(figureText.find("type <return>"), std::string::npos) << c.program << '\n' << figureText;
    EXPECT_NE(figureText.find(c.caption), std::string::npos) << c.program << '\n' << figureText;
    if (*c.repeated != '\0') {
      const auto count = [&](const std::string& text) {
        int n = 0;
        for (std::size_t at = text.find(c.repeated); at != std::string::npos;
             at = text.find(c.repeated, at + 1))
          ++n;
        return n;
      };
      EXPECT_GT(count(windowText), 1) << c.program;
      EXPECT_EQ(count(figureText), 1) << c.program;
    }
  }
}

// A fatal stop has no closing prompt: the figure is the stopped picture on its
// fitted page, and no
// caption was reached, so there is no title.
TEST_F(PlotrenderFigure, AStoppedRunKeepsItsPicture) {
  const std::string dir = fixture("kalvane-second-trace-format-not-recognized").string();
  ASSERT_EQ(plotrender({"kalvane", "--dir", dir, "--png", in("window.png").string()}), 1);
  ASSERT_EQ(plotrender({"kalvane", "--dir", dir, "--figure", "--png", in("figure.png").string()}), 1);
  plot::Framebuffer window;
  plot::Framebuffer figure;
  ASSERT_TRUE(plot::readPng(in("window.png"), window));
  ASSERT_TRUE(plot::readPng(in("figure.png"), figure));
  expectFigureOf(window, figure, "the stopped run");
  for (const plot::PngChunk& chunk : plot::pngChunks(readFile(in("figure.png")))) {
    EXPECT_NE(chunk.data.rfind("Title", 0), 0u) << chunk.type;
  }
}

// Every PNG says its true size, 40 pixels a centimetre times the scale, the
// program and the caption; SVG and PDF carry the same title.
TEST_F(PlotrenderFigure, PicturesCarryTheirSizeAndTitle) {
  for (const FigureCase& c : figureCases) {
    const std::string dir = std::string(EXAMPLES_DIR) + "/" + c.example;
    for (const char* scale : {"1", "3"}) {
      const fs::path png = in(std::string(c.program) + "-" + scale + ".png");
      ASSERT_EQ(plotrender({c.program, "--dir", dir, "--scale", scale, "--png", png.string(), "--svg",
                            in("titled.svg").string(), "--pdf", in("titled.pdf").string()}),
                0);
      uint32_t pixelsPerMetre = 0;
      std::vector<std::string> texts;
      for (const plot::PngChunk& chunk : plot::pngChunks(readFile(png))) {
        if (chunk.type == "pHYs") pixelsPerMetre = plot::pngPixelsPerMetre(chunk);
        if (chunk.type == "tEXt") texts.push_back(chunk.data);
      }
      EXPECT_EQ(pixelsPerMetre, 4000u * static_cast<uint32_t>(std::stoi(scale))) << c.program << " " << scale;
      EXPECT_EQ(texts, (std::vector<std::string>{std::string("Software\0plotrender " PLOT_VERSION, 25),
                                                 "Title" + std::string(1, '\0') + c.caption}))
          << c.program << " " << scale;
    }
    EXPECT_NE(readFile(in("titled.svg")).find("<title>" + std::string(c.caption) + "</title>"),
              std::string::npos)
        << c.program;
    const std::string info = plot::commandOutput("pdfinfo " + plot::shellQuoted(in("titled.pdf").string()));
    EXPECT_TRUE(std::regex_search(
        info,
        std::regex("(^|\n)Title: +" +
                   std::regex_replace(std::string(c.caption), std::regex(R"([.+()])"), R"(\$&)") + "\n")))
        << info;
  }
}

// '-' writes an output to standard output, the very bytes of the file (the PDF's
// creation time and the log's start-up date aside), and the transcript is then not written there; one
// output at most may be '-'.
TEST_F(PlotrenderFigure, DashIsStandardOutputForEachKind) {
  const std::string dir = std::string(EXAMPLES_DIR) + "/overlay";
  const std::regex creationDate(R"(/(Creation|Mod)Date \(D:[0-9+\-':Z]*\))");
  for (const char* option : {"--png", "--svg", "--pdf", "--ops"}) {
    const std::string kind = std::string(option).substr(2);
    const fs::path file = in("file." + kind);
    const fs::path piped = in("piped." + kind);
    ASSERT_EQ(plotrender({"kalvane", "--dir", dir, "--figure", option, file.string()}, in("transcript.txt")),
              0)
        << option;
    ASSERT_EQ(plotrender({"kalvane", "--dir", dir, "--figure", option, "-"}, piped), 0) << option;
    EXPECT_NE(readFile(in("transcript.txt")).find("type <return> to exit"), std::string::npos) << option;
    std::string fromFile = readFile(file);
    std::string fromPipe = readFile(piped);
    if (kind == "pdf") {
      fromFile = std::regex_replace(fromFile, creationDate, "");
      fromPipe = std::regex_replace(fromPipe, creationDate, "");
    }
    if (kind == "ops") {  // kalvane's start-up date line may tick between the runs
      fromFile = fromFirstConsoleOperation(fromFile);
      fromPipe = fromFirstConsoleOperation(fromPipe);
    }
    EXPECT_GT(fromFile.size(), 100u) << option;
    EXPECT_TRUE(fromPipe == fromFile) << option << ": " << fromPipe.size() << " bytes on standard output, "
                                      << fromFile.size() << " in the file";
  }
  EXPECT_EQ(plotrender({"kalvane", "--dir", dir, "--png", "-", "--ops", "-"}, in("two.txt")), 2);
  EXPECT_EQ(readFile(in("two.txt")), "");
  // An output that standard output does not take is no success.
  if (fs::exists("/dev/full")) {
    for (const char* option : {"--png", "--svg", "--pdf", "--ops"}) {
      EXPECT_EQ(plotrender({"kalvane", "--dir", dir, option, "-"}, "/dev/full"), 2) << option;
    }
  }
}

}  // namespace
