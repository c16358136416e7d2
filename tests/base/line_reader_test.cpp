// The forward line reader.
#include "base/line_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace plot {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test under the test temp dir.
fs::path freshDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(::testing::TempDir()) / "base-line-reader" /
                 (std::string(info->test_suite_name()) + "." + info->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

fs::path writeFile(const fs::path& dir, const std::string& name, const std::string& bytes) {
  const fs::path path = dir / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Every line of the file, as the reader gives them until atEnd.
std::vector<std::string> readAll(const fs::path& path, std::size_t maxLineLength) {
  LineReader reader(maxLineLength);
  EXPECT_TRUE(reader.open(path));
  std::vector<std::string> lines;
  while (!reader.atEnd()) lines.emplace_back(reader.nextLine());
  EXPECT_FALSE(reader.failed());
  return lines;
}

using Lines = std::vector<std::string>;

TEST(LineReader, LineEndsCarriageReturnsAndCuts) {
  struct Row {
    std::string bytes;
    std::size_t maxLineLength;
    Lines expected;
    const char* note;
  };
  const std::size_t whole = LineReader::defaultMaxLineLength;
  const Row rows[] = {
      {"", whole, {}, "an empty file has no line"},
      {"\n", whole, {""}, "one empty line"},
      {"\n\n", whole, {"", ""}, "two empty lines"},
      {"a\nb\n", whole, {"a", "b"}, "a final line end adds no line"},
      {"a\nb", whole, {"a", "b"}, "a last line without a line end is a line"},
      {"a\r\nb\r\n", whole, {"a", "b"}, "CR LF"},
      {"a\r\nb\r", whole, {"a", "b"}, "a CR at the very end of the file"},
      {"\r\n", whole, {""}, "CR LF alone is an empty line"},
      {"a\r\r\n", whole, {"a\r"}, "only one CR is removed"},
      {"a\rb\n", whole, {"a\rb"}, "an inner CR is kept"},
      {"abcdef\nxy\n", 3, {"abc", "xy"}, "cut; the rest of the line is passed over"},
      {"abc\r\nd\n", 3, {"abc", "d"}, "exactly the cut length before CR LF"},
      {"abcd\r\n", 3, {"abc"}, "cut, CR beyond the cut"},
      {"ab\r\n", 2, {"ab"}, "the CR is not part of the cut"},
      {"abc", 0, {"a"}, "a cut length below 1 counts as 1"},
  };
  const fs::path dir = freshDir();
  for (const Row& row : rows) {
    const fs::path path = writeFile(dir, "lines.txt", row.bytes);
    EXPECT_EQ(readAll(path, row.maxLineLength), row.expected) << row.note;
  }
}

TEST(LineReader, PastTheEndGivesEmptyLines) {
  const fs::path path = writeFile(freshDir(), "one.txt", "only\n");
  LineReader reader;
  ASSERT_TRUE(reader.open(path));
  EXPECT_FALSE(reader.atEnd());
  EXPECT_EQ(reader.nextLine(), "only");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(reader.nextLine(), "");
  EXPECT_EQ(reader.nextLine(), "");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_FALSE(reader.failed());
}

// Lines of many lengths, CR LF and LF mixed, over several read buffers: every
// line end falls somewhere else in the buffer, including a CR as the last byte of
// one fill and its LF as the first of the next.
TEST(LineReader, LinesAcrossReadBuffers) {
  std::string bytes;
  Lines expected;
  uint32_t seed = 12345;
  while (bytes.size() < (std::size_t{3} << 20)) {
    seed = seed * 1664525u + 1013904223u;
    const std::size_t length = (seed >> 8) % 3000;
    std::string line(length, static_cast<char>('a' + expected.size() % 26));
    expected.push_back(line);
    bytes += line;
    bytes += (seed & 1) ? "\r\n" : "\n";
  }
  // Lines longer than the read buffer, then lines that put their CR LF pair at
  // every offset around the end of a 256 KiB fill.
  for (std::size_t length : {std::size_t{300} << 10, std::size_t{700} << 10}) {
    expected.emplace_back(length, 'L');
    bytes += expected.back() + "\r\n";
  }
  const std::size_t fill = std::size_t{256} << 10;
  for (std::size_t offset = 0; offset < 6; ++offset) {
    // The line's CR lands at fill - 2 + offset: offset 1 splits the pair.
    const std::size_t start = bytes.size() % fill;
    std::string line((2 * fill - start - 2 + offset) % fill, 'c');
    expected.push_back(line);
    bytes += line + "\r\n";
  }
  const fs::path path = writeFile(freshDir(), "long.txt", bytes);
  EXPECT_EQ(readAll(path, LineReader::defaultMaxLineLength), expected);

  // The same file cut to 100 characters per line.
  Lines cut;
  for (const std::string& line : expected) cut.push_back(line.substr(0, 100));
  EXPECT_EQ(readAll(path, 100), cut);
}

// Short lines of every length, whose line end the reader finds in its first bytes
// sixteen at a time, and the longer ones past that first stretch: each length from
// 0 to 300 once with LF and once with CR LF, then a last line without a line end,
// and a newline in the last byte of a file.
TEST(LineReader, LinesOfEveryLengthAroundTheFirstBytes) {
  std::string bytes;
  Lines expected;
  for (std::size_t length = 0; length <= 300; ++length) {
    for (const char* end : {"\n", "\r\n"}) {
      std::string line(length, static_cast<char>('a' + length % 26));
      if (length > 2) line[length / 2] = '\r';  // a CR inside a line is a character
      expected.push_back(line);
      bytes += line + end;
    }
  }
  const fs::path dir = freshDir();
  EXPECT_EQ(readAll(writeFile(dir, "every.txt", bytes), LineReader::defaultMaxLineLength), expected);

  for (const std::size_t last : {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17},
                                 std::size_t{127}, std::size_t{128}, std::size_t{129}}) {
    Lines withLast = {"x", std::string(last, 'z')};
    EXPECT_EQ(readAll(writeFile(dir, "last.txt", "x\n" + withLast.back()), LineReader::defaultMaxLineLength),
              withLast)
        << last;
  }

  // A last line without a line end in a second, short fill, with the line ends of
  // the first fill still in the buffer behind it: they are no line ends of the file.
  std::string many;
  Lines manyLines;
  while (many.size() < (std::size_t{300} << 10)) {
    many += "abc\n";
    manyLines.emplace_back("abc");
  }
  many += "tail";
  manyLines.emplace_back("tail");
  EXPECT_EQ(readAll(writeFile(dir, "stale.txt", many), LineReader::defaultMaxLineLength), manyLines);
}

TEST(LineReader, OpenFailuresAndReadErrors) {
  const fs::path dir = freshDir();
  LineReader reader;

  EXPECT_FALSE(reader.open(dir / "missing.txt"));
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(reader.nextLine(), "");

  // Only regular files open: a directory, and a named pipe that stands where a
  // file was (it would block or never end), are refused at once.
  EXPECT_FALSE(reader.open(dir));
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(reader.nextLine(), "");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(reader.open(dir / "pipe"));
  EXPECT_TRUE(reader.atEnd());

  // The same reader then reads a good file from its start, with the error cleared.
  writeFile(dir, "good.txt", "first\nsecond\n");
  ASSERT_TRUE(reader.open(dir / "good.txt"));
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(reader.nextLine(), "first");
  ASSERT_TRUE(reader.open(dir / "good.txt"));
  EXPECT_EQ(reader.nextLine(), "first");
  EXPECT_EQ(reader.nextLine(), "second");
  reader.close();
  EXPECT_TRUE(reader.atEnd());
}

}  // namespace
}  // namespace plot
