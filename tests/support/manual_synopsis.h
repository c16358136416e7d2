// The SYNOPSIS of a manual page as roff sets it, for the tests that hold the
// pages to the programs' --help: the macro lines from the SYNOPSIS heading up to
// its first .br, each line's words joined as roff sets them (the fonts
// alternate, with no blank between), the lines joined by a blank, "\-" read as
// "-". manualSynopsis of ".SH SYNOPSIS\n.B plotrender\n.RB [ \-\-dir \" DIR\" ]\n.br"
// is "plotrender [--dir DIR]".
#pragma once

#include <sstream>
#include <string>
#include <string_view>

namespace plot::test {

inline std::string manualSynopsis(const std::string& manual) {
  constexpr std::string_view heading = "\n.SH SYNOPSIS\n";
  const std::size_t from = manual.find(heading);
  if (from == std::string::npos) return "";
  std::istringstream lines(manual.substr(from + heading.size()));
  std::string synopsis;
  for (std::string line; std::getline(lines, line) && line != ".br";) {
    std::string words;
    for (std::size_t at = line.find(' '); at != std::string::npos;) {
      const std::size_t next = line.find(' ', at + 1);
      words += line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
      at = next;
    }
    for (std::size_t dash; (dash = words.find("\\-")) != std::string::npos;) words.erase(dash, 1);
    synopsis += (synopsis.empty() ? "" : " ") + words;
  }
  return synopsis;
}

}  // namespace plot::test
