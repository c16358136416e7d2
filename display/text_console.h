// The console of a Display: the print position, the console line with its zones,
// the transcript, the keyboard line and its echo, and the console as it stood at
// the last wait for Return. It paints through the Painter and waits for keys
// through the WindowPump; it knows no recorder.
//
// Transcript (format in the project's decisions): one line per line end, zones as
// blanks to the next multiple of 14 characters, a clear as a form feed line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace plot {

class Painter;
class WindowPump;

// The console at a keyboard wait: the unfinished console line as it stood (zones
// as blanks) and its last print item, with the pixel where that item was painted.
// A program's closing prompt is the last item before its last wait; plotrender
// leaves it out of a figure and takes the rest of the line as the picture's title.
struct KeyboardWait {
  std::string line;
  std::size_t itemStart = 0;  // where the last print item begins in line (line.size(): none)
  int32_t itemX = 0;
  int32_t itemY = 0;

  std::string_view item() const { return std::string_view(line).substr(itemStart); }
};

class TextConsole {
 public:
  // transcript may be null (none written); answers are the headless keyboard lines.
  TextConsole(std::ostream* transcript, std::vector<std::string> answers);

  // An item at the print position, which moves on by its advance.
  void print(Painter& painter, std::string_view text);
  // To the next zone boundary (14 cells) strictly right of the print position.
  void zone(int32_t cellWidth);
  // x = 0, one line height down.
  void newLine(int32_t lineHeight);
  // A clear of the window: the open line ends, a form feed line, position (0, 0).
  void clear();
  void setPosition(int32_t x, int32_t y) {
    printX_ = x;
    printY_ = y;
  }
  // The keyboard line (display.h: readKeyboardLine), echoed at the print position.
  std::string readLine(Painter& painter, WindowPump& pump, bool headless);

  // The message of a fatal stop: the last ended console line, or the unfinished one.
  const std::string& stopMessage() const { return lineOpen_ ? line_ : lastLine_; }
  // The end of the run: an unfinished line into the transcript, which is flushed.
  void finish();
  const KeyboardWait& lastWait() const { return lastWait_; }

 private:
  void endLine();

  std::ostream* transcript_;
  std::vector<std::string> answers_;
  std::size_t nextAnswer_ = 0;
  int32_t printX_ = 0;  // the print position: the top-left corner of the next item
  int32_t printY_ = 0;
  std::string line_;           // the unfinished console line, zones as blanks
  int64_t cells_ = 0;          // its length in characters
  bool lineOpen_ = false;      // something was printed since the last line end
  std::size_t itemStart_ = 0;  // where the last print item begins in line_
  int32_t itemX_ = 0;          // and where it was painted
  int32_t itemY_ = 0;
  KeyboardWait lastWait_;
  std::string lastLine_;  // the last ended console line
};

}  // namespace plot
