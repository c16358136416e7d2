// File access of the plotting core: the existence test of a listed name and the
// path of a listed name in the working directory. Lines are read by
// base/line_reader.h.
#pragma once

#include <filesystem>
#include <string_view>

namespace plot {

// True when a regular file of that name exists (after following links); a
// directory, a dangling link or an empty name does not count.
bool fileExists(const std::filesystem::path& path);

// The path of a listed name inside the working directory dir.
std::filesystem::path pathIn(const std::filesystem::path& dir, std::string_view name);

}  // namespace plot
