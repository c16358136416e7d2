// The output plan (output_plan.h).
#include "files/output_plan.h"

#include <sys/stat.h>

#include <system_error>

#include "base/process.h"
#include "base/text.h"
#include "files/atomic_output.h"

namespace plot {

namespace {

// The file standard output goes to, by name.
constexpr const char* standardOutputName = "/dev/stdout";

std::string shown(const std::filesystem::path& path) { return escapedText(path.native()); }

}  // namespace

std::optional<std::string> checkOutputPlan(const std::vector<PlannedOutput>& outputs,
                                           const std::vector<std::filesystem::path>& inputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const PlannedOutput& output = outputs[i];
    if (const auto problem = linkProblem(output.path)) return output.what + " " + problem->message;
    for (const std::filesystem::path& input : inputs) {
      if (sameFileOrPath(output.path, input)) {
        return output.what + " '" + shown(output.path) + "' would overwrite the input '" + shown(input) + "'";
      }
    }
    // Devices and pipes are written in place (/dev/null may take two outputs).
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(output.path, ec);
    const bool inPlace = std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
                         !std::filesystem::is_directory(status);
    if (inPlace) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (sameFileOrPath(output.path, outputs[j].path)) {
        return output.what + " and " + outputs[j].what + " name the same file '" + shown(output.path) + "'";
      }
    }
    // Standard output redirected to a file is an output too (its name, through
    // /dev/stdout, also when the output file does not exist yet).
    if (std::filesystem::is_regular_file(standardOutputName, ec) &&
        sameFileOrPath(output.path, standardOutputName)) {
      return output.what + " '" + shown(output.path) + "' is the file that standard output goes to";
    }
  }
  return std::nullopt;
}

std::optional<std::string> checkStandardOutputIsNoInput(const std::vector<std::filesystem::path>& inputs) {
  struct stat out {};
  if (retryInterrupted([&] { return ::fstat(1, &out); }) != 0) {
    return "cannot examine standard output: " + systemReason(errno);
  }
  if (S_ISCHR(out.st_mode)) return std::nullopt;
  for (const std::filesystem::path& input : inputs) {
    struct stat in {};
    if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
      std::string text = "'";  // built by appending: g++ 12 warns falsely about "'" + string
      text += shown(input);
      text += "': input file is output file (standard output)";
      return text;
    }
  }
  return std::nullopt;
}

}  // namespace plot
