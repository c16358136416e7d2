// The parameter file: the two readers of its numbers, the window defaults, the
// file list and caption, and the screen rules.
//
// Sections:
//   1. Numbers: the first line of kalvane's and of duvesk's file
//   2. Window defaults
//   3. File list and caption
//   4. Screen rules
#include "core/parameters.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/convert.h"
#include "base/line_reader.h"
#include "base/text.h"

namespace plot {

// ---------------------------------------------------------------------------
// 1. Numbers
// ---------------------------------------------------------------------------

namespace {

bool isListSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

}  // namespace

PlotParameters readParameterList(LineReader& file) {
  constexpr int itemCount = 7;
  // The list is read a character at a time through the reader's pieces, so a
  // line of any length gives the same items as a whole read: only the text of
  // one item is kept, up to this many characters (more never change a number).
  constexpr std::size_t longestItem = std::size_t{1} << 20;
  double items[itemCount] = {};  // items missing at the end of the file stay 0
  int read = 0;
  std::string item;
  std::string next;
  // The next character of the line into next; false at the line end.
  auto take = [&file, &next] {
    next.clear();
    return file.appendPiece(1, next) == 1;
  };
  while (read < itemCount && file.beginPieces()) {
    while (read < itemCount) {
      bool inItem = false;
      while ((inItem = take()) && isListSeparator(next[0])) {
      }
      if (!inItem) break;  // the line end separates too
      item = next;
      while (take() && !isListSeparator(next[0])) {
        if (item.size() < longestItem) item += next[0];
      }
      items[read++] = numericValue(item);
      if (file.lineEnded()) break;
    }
    // The rest of the line that holds the seventh item is passed over.
    file.finishPieces();
  }
  PlotParameters p;
  p.i1 = roundHalfEven(items[0]);
  p.nseis = roundHalfEven(items[1]);
  p.width = items[2];
  p.height = items[3];
  p.n1 = roundHalfEven(items[4]);
  p.n2 = roundHalfEven(items[5]);
  p.scal = items[6];
  return p;
}

PlotParameters parseParameterLine(std::string_view text) {
  std::string_view rest = text;
  // Drops the number just read, the blanks before it and one separator after it.
  auto advance = [&rest] { rest = midOf(rest, numericLength(rest) + 2); };

  PlotParameters p;
  p.i1 = roundHalfEven(numericValue(rest));
  advance();
  p.nseis = roundHalfEven(numericValue(rest));
  advance();
  p.width = numericValue(rest);
  advance();
  p.height = numericValue(rest);
  advance();
  p.n1 = roundHalfEven(numericValue(rest));
  advance();
  p.scal = numericValue(rest);
  advance();
  if (numericLength(rest) > 0) {
    // Seven numbers: the sixth was n2.
    p.n2 = roundHalfEven(p.scal);
    p.scal = numericValue(rest);
  } else {
    p.n2 = 0;
  }
  return p;
}

// ---------------------------------------------------------------------------
// 2. Window defaults
// ---------------------------------------------------------------------------

bool applyWindowDefaults(PlotParameters& parameters, int32_t maxSamples) {
  if (parameters.n1 == 0) parameters.n1 = 1;
  if (parameters.n2 == 0) parameters.n2 = maxSamples;
  // A negative n1 would start the window before sample 1.
  return parameters.n1 >= 1 && parameters.n2 > parameters.n1;
}

void splitLineWidth(PlotParameters& parameters) {
  parameters.lw = std::max(1, floorToInt(parameters.i1 / 10.0));
  parameters.i1 = parameters.i1 % 10;  // C++ division truncates toward zero
}

// ---------------------------------------------------------------------------
// 3. File list and caption
// ---------------------------------------------------------------------------

PlotEntry readEntry(LineReader& file, bool skipIndented) {
  std::string_view line = file.nextLine();
  // Past the end of the file nextLine gives an empty line, which ends the search.
  while (skipIndented && !line.empty() && line.front() == ' ') line = file.nextLine();
  PlotEntry entry;
  entry.line = std::string(line);
  entry.name = fileNameOf(entry.line);
  return entry;
}

void passOverEntries(LineReader& file, int64_t count, bool skipIndented) {
  for (int64_t k = 0; k < count && !file.atEnd(); ++k) {
    std::string_view line = file.nextLine();
    while (skipIndented && !line.empty() && line.front() == ' ') line = file.nextLine();
  }
}

std::string fileNameOf(std::string_view line) {
  const int p = findIn(line, " ") - 1;
  if (p > 0) return std::string(leftOf(line, p));
  return std::string(line);
}

std::string readCaption(LineReader& file) {
  if (file.atEnd()) return {};
  return std::string(file.nextLine());
}

// ---------------------------------------------------------------------------
// 4. Screen rules
// ---------------------------------------------------------------------------

PlotSize stretchToScreen(double width, double height, double screenWidth, double screenHeight) {
  return {width * screenWidth / 1024, height * (screenHeight - 38) / 768};
}

PlotSize fitToScreen(double width, double height, double screenWidth, double screenHeight) {
  const double factor = std::min(screenWidth / 1024, screenHeight / 768);
  return {width * factor, height * factor};
}

}  // namespace plot
