// The output plan: the files a run is about to write, checked before the first
// of them is opened.
//
// An output must not be one of the run's inputs, nor another output, nor the
// file that standard output goes to. "The same file" is the same device and
// inode when both exist (hard links and symbolic links to one file alike), or
// else the same resolved path (atomic_output.h: resolvedPath), so that an output
// that does not exist yet still clashes with "d/./x" or a dangling link to it.
// Devices and pipes (/dev/null) are written in place and may take several
// outputs. An output whose links would not be followed (atomic_output.h:
// linkProblem: another user's link in a sticky, world-writable directory, a
// loop, a link to nothing) is refused too. Paths in the messages are shown with
// their control characters escaped (base/text.h: escapedText).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plot {

struct PlannedOutput {
  std::string what;  // for messages: "the picture", "the trace file"
  std::filesystem::path path;
};

// A message when an output names an input, another output or the file standard
// output goes to; nothing when the plan holds. The messages:
//   the picture 'a.png' would overwrite the input 'd/quorvel.par'
//   the picture and the operation log name the same file 'a.png'
//   the picture 'a.png' is the file that standard output goes to
//   the picture '/tmp/st/a.png' leads through the symbolic link ... which is not followed
std::optional<std::string> checkOutputPlan(const std::vector<PlannedOutput>& outputs,
                                           const std::vector<std::filesystem::path>& inputs);

// A message when standard output (descriptor 1: the console transcript, a
// summary, an output named '-') is one of the inputs, by device and inode, as
// cat tells it: "'d/quorvel.par': input file is output file (standard
// output)". Checked before the inputs are read, so that nothing is written into
// a file that is being read. A terminal, /dev/null or any other character
// device is no input's file; nothing when standard output is none of them. A
// standard output that cannot be examined (fstat fails) is a message too.
std::optional<std::string> checkStandardOutputIsNoInput(const std::vector<std::filesystem::path>& inputs);

}  // namespace plot
