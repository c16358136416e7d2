// plotrender's outputs: every kind is one row of outputKinds (its option, its
// name in messages, its extension, and what it does in the run: attach before
// the run, write after it), so the run names none of them. A new output is a
// name in OutputIndex (options.h), a row here and its two functions.
//
// The road of the outputs:
//   0. listInputs: the run's inputs, none of them standard output (the
//      transcript's or an output's file), quorvel.par checked before it is read;
//   1. planOutputs: one RunOutput per output option given, each file checked
//      against the run's inputs (quorvel.par and the listed trace files), the
//      other outputs and the file standard output goes to (files/output_plan.h);
//      a clash ends the run before anything is written;
//   2. openOutputs: each file is staged in the run's StagedFiles
//      (files/staged_files.h), its temporary file beside the target (an
//      unwritable destination is reported before anything is drawn); '-' is
//      standard output itself;
//   3. attachOutputs: each output attaches itself to the run: the pictures ask
//      for what they are drawn from (pictures.h), the operation log streams
//      into its output during the run;
//   4. the run;
//   5. writeOutputs: each output writes what the run left (the PNG, at its
//      scale, the SVG and the PDF, which cairo finishes into the output's sink;
//      the operation log's last bytes);
//   6. finishOutputs: when every output and standard output took all their
//      bytes, StagedFiles::commit syncs every file, then renames each over its
//      target; after a failure up to the syncs none is, every temporary file is
//      removed and the targets stay as they were (status 2); after a failed
//      rename the targets renamed before it are put back as they were (status
//      2, or 3 with each output named as replaced, kept or missing where that
//      could not be done); a failed directory sync after a rename leaves every
//      output written, maybe not yet on the disk (status 3).
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "display/recorder.h"
#include "files/atomic_output.h"
#include "files/byte_sink.h"
#include "files/staged_files.h"
#include "tools/plotrender/options.h"
#include "tools/plotrender/pictures.h"

namespace plot::render {

// An output file named so is standard output.
inline constexpr std::string_view standardOutputFile = "-";

using Problem = std::optional<std::string>;

// One output of the run: a file staged in the run's StagedFiles, or standard
// output ('-'); a streamed output's stream over its sink.
struct RunOutput {
  OutputIndex kind;
  std::filesystem::path path;                    // as given
  AtomicOutput* file = nullptr;                  // in the run's StagedFiles, once opened
  std::optional<DescriptorSink> standardOutput;  // '-'
  std::unique_ptr<SinkBuffer> streamBuffer;      // a streamed output, once attached
  std::unique_ptr<std::ostream> stream;
  std::unique_ptr<Recorder> recorder;  // what writes a streamed output during the run

  ByteSink sink() { return standardOutput ? standardOutput->sink() : file->sink(); }
  bool failed() const { return standardOutput ? standardOutput->error != 0 : file->failed(); }
  int error() const { return standardOutput ? standardOutput->error : file->error(); }
};

// What the outputs attach to before the run.
struct RunAttachments {
  PictureNeeds pictures;             // what the pictures are drawn for
  std::vector<Recorder*> recorders;  // the streamed outputs' recorders of the Display
  bool standardOutputTaken = false;  // an output is '-': the transcript goes nowhere
};

// What the outputs write from after the run.
struct RunResult {
  const Display& display;
  RunPictures& pictures;
};

struct OutputKind {
  std::string_view name;       // "the SVG picture", in messages
  std::string_view option;     // "--svg"
  std::string_view extension;  // ".svg", named in the help
  std::string_view help;       // the option's help after "FILE"
  // Before the run: asks the run for what the output is made of.
  void (*attach)(RunOutput& output, const Options& options, RunAttachments& attachments);
  // After the run: writes what is still to write; a message when the output
  // could not be finished for another reason than a failed write (which shows
  // in the output itself).
  Problem (*write)(RunOutput& output, const RunResult& result);
};

// By OutputIndex.
extern const std::array<OutputKind, outputKindCount> outputKinds;

// Every step of the road above but the run itself, each giving a message for
// the first failure.
Problem listInputs(const Options& options, const std::filesystem::path& dir,
                   std::vector<std::filesystem::path>& inputs);
// An output '-' on a standard output that was closed when the run began is a
// failure (EBADF), not a picture that goes nowhere.
Problem planOutputs(const Options& options, const std::vector<std::filesystem::path>& inputs,
                    std::vector<RunOutput>& outputs);
Problem openOutputs(std::vector<RunOutput>& outputs, StagedFiles& files);
RunAttachments attachOutputs(std::vector<RunOutput>& outputs, const Options& options);
Problem writeOutputs(std::vector<RunOutput>& outputs, const RunResult& result);
// transcriptOutput: the standard output the transcript went to.
// The outputs step's end: its message and the exit status (2: every output as
// it was; outputsChanged: the outputs changed, the message says how).
inline constexpr int outputsChanged = 3;
struct FinishProblem {
  std::string message;
  int status = 2;
};
std::optional<FinishProblem> finishOutputs(const std::vector<RunOutput>& outputs, StagedFiles& files,
                                           const DescriptorSink& transcriptOutput);

}  // namespace plot::render
