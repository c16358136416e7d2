// The whole-run harness of fuzz_kalvane_run and fuzz_duvesk_run.
//
// Input format (pieces cut at "\n@@\n", fuzz_support.h):
//   quorvel.par  @@  a.dat  @@  b.dat  @@  options
// A piece that the input does not reach is a file that does not exist. The
// options piece is "WxH" (each side 1 .. 1024; without it the screen is 64x48),
// optionally followed by the word "entry".
//
// With "entry" the program's own entry runs (runKalvane, runDuvesk), which
// allocates the run's trace buffer (8 MB for kalvane, 9.6 MB for duvesk) and
// fills it with zeros, slow under the sanitizers (bench/README.md has the
// figure). Without it the program's two stages run, dialogue and plot, over
// a trace buffer that lives as long as the process and is filled with NaN bytes
// before each run, so no value of an earlier run can be read back unnoticed as
// a plausible sample. The stages are what the entries are made of.
//
// The run goes through a headless display, every keyboard wait answered with
// an empty line, with the transcript and the operation log being written (of
// the log only its last bytes are kept, so its formatting still runs), and the
// picture drawn twice as large, both recorders of the display.
//
// Checks: the run ends with status 0 or 1; after a fatal stop the last
// transcript line is one of the programs' fatal messages or a file line ending
// in "   NOT FOUND", and the log ends with "stop"; after a normal run the last
// transcript line ends with the exit prompt and the log with "close"; the
// framebuffer keeps the screen's size, the larger picture twice that.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "base/text.h"
#include "core/messages.h"
#include "core/trace_file.h"
#include "display/display.h"
#include "display/operation_log.h"
#include "fuzz/fuzz_support.h"
#include "picture/scaled_picture.h"

namespace fuzz {

struct RunOptions {
  int32_t width = 64;
  int32_t height = 48;
  bool entry = false;  // through runKalvane / runDuvesk
};

// "200x100" -> 200, 100; "64x48 entry" also sets entry. A size that is not
// understood keeps the default.
inline RunOptions runOptionsOf(std::string_view text) {
  RunOptions options;
  options.entry = text.find("entry") != std::string_view::npos;
  const std::size_t cross = text.find('x');
  if (cross == std::string_view::npos) return options;
  const int32_t width = plot::integerValue(text.substr(0, cross));
  const int32_t height = plot::integerValue(text.substr(cross + 1));
  if (width < 1 || width > 1024 || height < 1 || height > 1024) return options;
  options.width = width;
  options.height = height;
  return options;
}

// An output that keeps only the last bytes written to it.
class TailBuffer : public std::streambuf {
 public:
  std::string tail() const { return std::string(last_, filled_); }

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) push(static_cast<char>(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = std::max<std::streamsize>(0, n - kept); i < n; ++i) push(s[i]);
    return n;
  }

 private:
  static constexpr std::streamsize kept = 16;
  void push(char c) {
    if (filled_ == kept) {
      std::memmove(last_, last_ + 1, kept - 1);
      --filled_;
    }
    last_[filled_++] = c;
  }
  char last_[kept] = {};
  std::size_t filled_ = 0;
};

inline bool endsWithText(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && std::string_view(text).substr(text.size() - tail.size()) == tail;
}

// Fills a trace buffer with NaN (every byte 0xFF is a NaN pattern).
inline void poison(plot::TraceBuffer& buffer) {
  std::memset(buffer.values.data(), 0xFF, buffer.values.size() * sizeof(double));
}

inline bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

inline bool startsWith(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}

inline void checkFatalMessage(std::string_view transcript) {
  FUZZ_CHECK(!transcript.empty() && transcript.back() == '\n');
  transcript.remove_suffix(1);
  const std::size_t start = transcript.rfind('\n');
  const std::string_view last = start == std::string_view::npos ? transcript : transcript.substr(start + 1);
  namespace m = plot::message;
  const bool known = last == m::kalvaneNoParameterFile || last == m::duveskNoParameterFile ||
                     last == m::impossibleWindow || last == m::twoSeismogramsRequired ||
                     last == m::fixedScalingRequired || last == m::formatNotRecognized ||
                     startsWith(last, m::cannotReadFile) || endsWith(last, m::notFound);
  if (!known) {
    std::fprintf(stderr, "unexpected last line of a stopped run: \"%.*s\"\n", static_cast<int>(last.size()),
                 last.data());
  }
  FUZZ_CHECK(known);
}

// run(display, dir, entry) runs the program.
template <class Run>
int runWholeProgram(const uint8_t* data, std::size_t size, const char* programName, Run run) {
  quietStandardError();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> pieces = splitPieces(input, 4);
  const std::filesystem::path dir = freshWorkDir();
  writeFile(dir / "quorvel.par", pieces[0]);
  if (pieces.size() > 1) writeFile(dir / "a.dat", pieces[1]);
  if (pieces.size() > 2) writeFile(dir / "b.dat", pieces[2]);
  const RunOptions screen = pieces.size() > 3 ? runOptionsOf(pieces[3]) : RunOptions{};

  std::ostringstream transcript;
  TailBuffer logTail;
  std::ostream discard(&logTail);
  plot::ScaledPicture scaled(screen.width, screen.height, 2);
  plot::OperationLog log(discard);
  plot::DisplayOptions options;
  options.programName = programName;
  options.screenWidth = screen.width;
  options.screenHeight = screen.height;
  options.transcript = &transcript;
  options.recorders = {&log, &scaled};
  plot::Display display(std::move(options));
  const int status = plot::runGuarded(display, [&] { run(display, dir, screen.entry); });

  FUZZ_CHECK(status == 0 || status == 1);
  if (status == 1) {
    checkFatalMessage(transcript.view());
    FUZZ_CHECK(endsWithText(logTail.tail(), "\nstop\n"));
  } else {
    const std::string text = transcript.str();
    FUZZ_CHECK(endsWithText(text, "      type <return> to exit: \n"));
    FUZZ_CHECK(endsWithText(logTail.tail(), "\nclose\n"));
  }
  FUZZ_CHECK(display.framebuffer().width() == screen.width &&
             display.framebuffer().height() == screen.height);
  FUZZ_CHECK(scaled.framebuffer().width() == 2 * screen.width &&
             scaled.framebuffer().height() == 2 * screen.height);

  // The same run without the operation log must draw the same picture: the log
  // records the segments and never changes the road that draws them (unless
  // the console's date line moved on between the two runs: then the
  // transcripts differ).
  std::ostringstream quietTranscript;
  plot::DisplayOptions quiet;
  quiet.programName = programName;
  quiet.screenWidth = screen.width;
  quiet.screenHeight = screen.height;
  quiet.transcript = &quietTranscript;
  plot::Display quietDisplay(std::move(quiet));
  const int quietStatus = plot::runGuarded(quietDisplay, [&] { run(quietDisplay, dir, screen.entry); });
  FUZZ_CHECK(quietStatus == status);
  if (quietTranscript.view() == transcript.view()) {
    FUZZ_CHECK(quietDisplay.framebuffer().pixels() == display.framebuffer().pixels());
  }
  return 0;
}

}  // namespace fuzz
