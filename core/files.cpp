// File access: the existence test and the path of a listed name.
#include "core/files.h"

#include <string>
#include <system_error>

namespace plot {

bool fileExists(const std::filesystem::path& path) {
  const auto& native = path.native();
  // An empty name never exists; a NUL byte would silently cut the name short.
  if (native.empty() || native.find('\0') != std::filesystem::path::string_type::npos) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

std::filesystem::path pathIn(const std::filesystem::path& dir, std::string_view name) {
  return dir / std::filesystem::path(std::string(name));
}

}  // namespace plot
