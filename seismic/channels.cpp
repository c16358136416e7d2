// Channel codes and --select patterns.
#include "seismic/channels.h"

namespace plot::import {

std::string codeText(const ChannelCode& code) {
  return code.network + "." + code.station + "." + code.location + "." + code.channel;
}

// An empty part has no character to fail on, so a channel with an empty location still passes.
bool isPlainCode(const ChannelCode& code) {
  for (const std::string* part : {&code.network, &code.station, &code.location, &code.channel}) {
    for (const char c : *part) {
      const bool plain =
          (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
      if (!plain) return false;
    }
  }
  return true;
}

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Each comma-separated alternative of a part.
std::vector<std::string> alternatives(const std::string& part) {
  // Starting with one empty entry makes an empty part yield one empty alternative, which matches
  // only an empty code; "00,,10" gives 00, "" and 10.
  std::vector<std::string> list(1);
  for (const char c : part) {
    if (c == ',')
      list.emplace_back();
    else
      list.back() += c;
  }
  return list;
}

}  // namespace

std::optional<CodePattern> parsePattern(std::string_view text) {
  CodePattern pattern;
  pattern.text = std::string(text);
  std::size_t part = 0;
  for (const char c : text) {
    if (c == '.') {
      // Refusing the fourth dot here keeps the index within parts[0..3] for the characters that
      // follow.
      if (++part > 3) return std::nullopt;
    } else {
      pattern.parts[part] += c;
    }
  }
  if (part != 3) return std::nullopt;
  return pattern;
}

bool wildcardMatch(std::string_view pattern, std::string_view text) {
  // Iterative match with one back-track point: the last '*' seen.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || upper(pattern[p]) == upper(text[t]))) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      // The last '*' takes one character more and the rest of the pattern is tried again: for
      // "H*Z" against "HZZ" the first Z uses up the pattern with text left, so resume goes from 1
      // to 2 and the second Z completes the match.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // With the text used up, anything but trailing '*' left in the pattern means no match: "HH?"
  // fails on "HH".
  return p == pattern.size();
}

namespace {

bool partMatches(const std::string& part, const std::string& code, bool location) {
  for (const std::string& one : alternatives(part))
    if (wildcardMatch(location && one == "--" ? "" : one, code)) return true;
  return false;
}

}  // namespace

// All four parts must match, and only the location reads "--" as empty.
bool matches(const CodePattern& pattern, const ChannelCode& code) {
  return partMatches(pattern.parts[0], code.network, false) &&
         partMatches(pattern.parts[1], code.station, false) &&
         partMatches(pattern.parts[2], code.location, true) &&
         partMatches(pattern.parts[3], code.channel, false);
}

}  // namespace plot::import
