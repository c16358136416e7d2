// parse-baseline: what a plain, careful reader of the same trace files costs.
//
//   parse-baseline DIR        the trace files named in DIR/quorvel.par
//   parse-baseline FILE...    these trace files
//
// Each file is read in 1 MiB blocks (no stream per line). Line 1 and the "%"
// comment lines are skipped, then the format line; on every data line each
// blank-separated number is parsed with std::from_chars and kept in a running
// minimum and maximum per field column. The checksum line at the end keeps the
// compiler from dropping the work and must not change between runs.
//
// The file list of quorvel.par: the second number of line 1 is the trace count;
// the file lines follow (lines that begin with a blank are passed over), the
// name running up to the first blank. Good for both programs' parameter files as
// bench-gen writes them.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t blockSize = 1 << 20;

struct Totals {
  std::vector<double> minimum, maximum;  // per field column
  uint64_t values = 0;
  uint64_t unreadable = 0;  // tokens that are no number
  double sum = 0;
};

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r'; }

void parseDataLine(std::string_view line, Totals& t) {
  const char* p = line.data();
  const char* const end = p + line.size();
  std::size_t column = 0;
  while (true) {
    while (p != end && isSeparator(*p)) ++p;
    if (p == end) return;
    double v = 0;
    const auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc() || r.ptr == p) {
      ++t.unreadable;
      while (p != end && !isSeparator(*p)) ++p;
      continue;
    }
    p = r.ptr;
    if (column == t.minimum.size()) {
      t.minimum.push_back(std::numeric_limits<double>::infinity());
      t.maximum.push_back(-std::numeric_limits<double>::infinity());
    }
    t.minimum[column] = std::min(t.minimum[column], v);
    t.maximum[column] = std::max(t.maximum[column], v);
    t.sum += v;
    ++t.values;
    ++column;
  }
}

// Reads one trace file; returns false when it cannot be opened or read.
bool parseFile(const std::string& path, Totals& t, std::vector<char>& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  enum class State { title, header, data } state = State::title;
  std::size_t held = 0;  // bytes of an unfinished line at the start of buffer
  bool ok = true;
  while (true) {
    if (buffer.size() - held < blockSize) buffer.resize(held + blockSize);
    const ssize_t got = ::read(fd, buffer.data() + held, blockSize);
    if (got < 0) {
      ok = false;
      break;
    }
    const std::size_t filled = held + static_cast<std::size_t>(got);
    const char* p = buffer.data();
    const char* const end = p + filled;
    while (true) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (!nl) {
        if (got != 0) break;  // the rest waits for the next block
        if (p == end) break;  // end of file after a line end
        nl = end;             // the last line has no line end
      }
      const std::string_view line(p, static_cast<std::size_t>(nl - p));
      switch (state) {
        case State::title:
          state = State::header;
          break;
        case State::header:
          if (line.empty() || line.front() != '%') state = State::data;  // the format line
          break;
        case State::data:
          parseDataLine(line, t);
          break;
      }
      p = nl == end ? end : nl + 1;
    }
    held = static_cast<std::size_t>(end - p);
    std::memmove(buffer.data(), p, held);
    if (got == 0) break;
  }
  ::close(fd);
  return ok;
}

// The trace files of a quorvel.par.
std::vector<std::string> filesOf(const std::filesystem::path& dir) {
  std::vector<std::string> files;
  std::FILE* f = std::fopen((dir / "quorvel.par").c_str(), "r");
  if (!f) return files;
  std::vector<std::string> lines;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, f)) {
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  std::fclose(f);
  if (lines.empty()) return files;

  // The second number of line 1 is the trace count.
  int count = 0;
  {
    const std::string& first = lines[0];
    const char* p = first.data();
    const char* const end = p + first.size();
    for (int item = 0; item < 2 && p != end; ++item) {
      while (p != end && (*p == ' ' || *p == ',' || *p == '\t')) ++p;
      double v = 0;
      const auto r = std::from_chars(p, end, v);
      if (r.ptr == p) break;
      p = r.ptr;
      if (item == 1) count = static_cast<int>(std::clamp(v, 0.0, 12.0));
    }
  }
  for (std::size_t i = 1; i < lines.size() && static_cast<int>(files.size()) < count; ++i) {
    const std::string& line = lines[i];
    if (!line.empty() && line.front() == ' ') continue;
    files.push_back((dir / line.substr(0, line.find(' '))).string());
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: parse-baseline DIR | parse-baseline FILE...\n");
    return 2;
  }
  std::vector<std::string> files;
  if (argc == 2 && std::filesystem::is_directory(argv[1])) {
    files = filesOf(argv[1]);
    if (files.empty()) {
      std::fprintf(stderr, "parse-baseline: no trace files listed in %s/quorvel.par\n", argv[1]);
      return 1;
    }
  } else {
    files.assign(argv + 1, argv + argc);
  }

  Totals totals;
  std::vector<char> buffer;
  for (const auto& file : files) {
    if (!parseFile(file, totals, buffer)) {
      std::fprintf(stderr, "parse-baseline: cannot read %s\n", file.c_str());
      return 1;
    }
  }

  std::printf("parse-baseline: %zu files, %llu values, %llu unreadable, sum %.17g\n", files.size(),
              static_cast<unsigned long long>(totals.values),
              static_cast<unsigned long long>(totals.unreadable), totals.sum);
  for (std::size_t c = 0; c < totals.minimum.size(); ++c)
    std::printf("  column %zu: min %.17g max %.17g\n", c + 1, totals.minimum[c], totals.maximum[c]);
  return 0;
}
