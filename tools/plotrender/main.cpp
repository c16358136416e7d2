// plotrender: runs kalvane or duvesk, dialogue and plot, over a headless
// display. The usage is --help's (options.h makes it from the option rows).
//
// Every keyboard wait is answered with an empty line; the console transcript
// goes to standard output, unless an output is '-' (standard output), when it is
// not written. Exit status: 0 after a normal run, 1 after a fatal stop, 2 for a
// usage error (one line and a pointer to --help on standard error), an output
// that cannot be written (with the system's reason), an output that would
// overwrite an input, a standard output that is an input or was closed for an
// output '-', a DIR that an import keeps locked (core/directory_lock.h), or
// want of memory (each with a message on standard error).
//
// The files: options.h (the command line), outputs.h (every output kind and the
// road of the outputs), pictures.h (the pictures drawn during the run),
// messages.h (every message).
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/command_line.h"
#include "base/process.h"
#include "core/directory_lock.h"
#include "display/display.h"
#include "display/recorder.h"
#include "duvesk/duvesk.h"
#include "files/byte_sink.h"
#include "files/staged_files.h"
#include "kalvane/kalvane.h"
#include "tools/plotrender/messages.h"
#include "tools/plotrender/options.h"
#include "tools/plotrender/outputs.h"
#include "tools/plotrender/pictures.h"

namespace plot::render {

namespace {

constexpr int exitUsage = 2;

int fail(std::string_view text) {
  std::cerr << programName << ": " << text << '\n';
  return exitUsage;
}

int usageError(std::string_view text) {
  std::cerr << usageErrorText(commandLineSyntax(), text);
  return exitUsage;
}

// --help or --version on standard output.
int answer(CommandRequest request) {
  if (request == CommandRequest::help) {
    std::cout << helpText();
  } else {
    std::cout << software << '\n';
  }
  std::cout.flush();
  if (!std::cout) return fail(message::cannotWriteStandardOutput);
  return 0;
}

// --dir, or the current directory; a message when the current directory cannot
// be found out.
std::optional<std::string> findWorkingDirectory(const Options& options, std::filesystem::path& dir) {
  std::error_code ec;
  dir = options.dir ? *options.dir : std::filesystem::current_path(ec);
  if (ec) return message::noCurrentDirectory(ec.message());
  return std::nullopt;
}

bool isDirectory(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::is_directory(dir, ec);
}

// Bytes that go nowhere: the transcript when standard output carries an output.
bool takeNothing(void*, const void*, std::size_t) { return true; }

// The console transcript: a buffered stream over standard output, or nowhere
// when an output goes there.
struct Transcript {
  DescriptorSink standardOutput{1};
  SinkBuffer buffer;
  std::ostream stream;

  explicit Transcript(bool nowhere)
      : buffer(nowhere ? ByteSink{nullptr, takeNothing} : standardOutput.sink()), stream(&buffer) {}
};

DisplayOptions headlessDisplay(const Options& options, Transcript& transcript,
                               const RunAttachments& attachments, RunPictures& pictures) {
  DisplayOptions display;
  display.programName = options.program == Program::kalvane ? "kalvane" : "duvesk";
  display.headless = true;
  display.screenWidth = options.screenWidth;
  display.screenHeight = options.screenHeight;
  display.transcript = &transcript.stream;
  display.background = options.background;
  display.recorders = attachments.recorders;
  if (pictures.any()) display.recorders.push_back(&pictures);
  return display;
}

// The program's dialogue and plot; the exit status.
int runProgram(Display& display, Program program, const std::filesystem::path& dir) {
  return runGuarded(display, [&] {
    if (program == Program::kalvane) {
      runKalvane(display, dir);
    } else {
      runDuvesk(display, dir);
    }
  });
}

int run(int argc, char** argv) {
  Options options;
  const ParsedCommandLine commandLine = readCommandLine(argc, argv, options);
  if (commandLine.request == CommandRequest::usageError) return usageError(commandLine.problem);
  if (commandLine.request != CommandRequest::run) return answer(commandLine.request);

  std::filesystem::path dir;
  if (const auto problem = findWorkingDirectory(options, dir)) return fail(*problem);
  if (!isDirectory(dir)) return usageError(message::noDirectory(dir.string()));

  // DIR locked for reading from the list of the inputs to the end of the run
  // (core/directory_lock.h; the program takes its own lock beside this one), so
  // that the outputs are checked against the files the run reads.
  DirectoryReadLock readLock;
  if (readLock.take(dir) == DirectoryReadLock::Taken::busy) {
    return fail(message::directoryBeingWritten(dir.string(), DirectoryReadLock::waitLimit.count() / 1000));
  }
  std::vector<std::filesystem::path> inputs;
  if (const auto problem = listInputs(options, dir, inputs)) return fail(*problem);
  std::vector<RunOutput> outputs;
  if (const auto problem = planOutputs(options, inputs, outputs)) return fail(*problem);
  StagedFiles files{std::string(programName)};  // NAME.plotrender-PID-XXXXXX.tmp
  if (const auto problem = openOutputs(outputs, files)) return fail(*problem);
  const RunAttachments attachments = attachOutputs(outputs, options);

  std::optional<RunPictures> pictures;
  try {
    pictures.emplace(options.screenWidth, options.screenHeight, options.scale, options.figure,
                     attachments.pictures, options.background, options.palette.value_or(Palette::classic));
  } catch (const std::bad_alloc&) {
    return fail(message::noMemoryForPicture(options.scale));
  }
  Transcript transcript(attachments.standardOutputTaken);
  Display display(headlessDisplay(options, transcript, attachments, *pictures));
  const int status = runProgram(display, options.program, dir);
  readLock.release();
  // Both programs end a normal run at their closing prompt.
  pictures->finish(display.lastKeyboardWait(), status == 0);
  if (const auto problem = pictures->drawFigure()) return fail(*problem);

  if (const auto problem = writeOutputs(outputs, {display, *pictures})) return fail(*problem);
  if (const auto problem = finishOutputs(outputs, files, transcript.standardOutput)) {
    static_cast<void>(fail(problem->message));
    return problem->status;
  }
  return status;
}

}  // namespace

}  // namespace plot::render

// Every allocation of the run, stream buffers included, happens inside this
// handler; the outputs' destructors remove their temporary files on the way out.
int main(int argc, char** argv) {
  using namespace plot::render;
  plot::openStandardDescriptors();
  plot::reportWriteFaultsAsErrors();
  try {
    std::ios::sync_with_stdio(false);
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << programName << ": " << message::outOfMemory << '\n';
  } catch (const std::exception& error) {
    std::cerr << programName << ": " << error.what() << '\n';
  }
  return 2;
}
