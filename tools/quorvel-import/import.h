// The whole run of quorvel-import: the command line (options.h), the inputs,
// the checks and the written working directory (directory.h).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace plot::import {

// Exit statuses.
inline constexpr int written = 0;
inline constexpr int refused = 1;
inline constexpr int usageError = 2;   // also an output that would overwrite an input
inline constexpr int leftChanged = 3;  // failed after DIR began to change

// Runs the import with args (without the program name). Messages go to err, the
// summary, --help and --version to out. Returns written, refused, usageError or
// leftChanged. A refusal changes nothing in DIR: quorvel.par and the trace files
// are committed together after every check has passed (directory.h), and a
// failure after the commit began is leftChanged, its message naming what DIR
// holds now.
int runImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace plot::import
