// Helpers of the tests of the seismic layer and of the import above it: fixture
// bytes (the readers' fixtures are in tests/tools/quorvel-import/data, where the
// whole runs of the import find them too), SAC header edits, scratch
// directories, and every sample of a file as the readers give them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "seismic/input.h"

namespace seismic_test {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

inline fs::path fixture(const std::string& name) { return fs::path(TEST_DATA_DIR) / name; }

inline Bytes bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string textOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The little-endian SAC fixture's header edited in place: word w (0-based) and
// the 8-byte text at a byte offset.
inline void setWord(Bytes& sac, std::size_t w, uint32_t value) {
  for (int i = 0; i < 4; ++i) sac[w * 4 + i] = static_cast<unsigned char>(value >> (8 * i));
}
inline uint32_t word(const Bytes& sac, std::size_t w) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | sac[w * 4 + static_cast<std::size_t>(i)];
  return value;
}
inline void setInt(Bytes& sac, std::size_t w, int32_t v) { setWord(sac, w, std::bit_cast<uint32_t>(v)); }
inline void setFloat(Bytes& sac, std::size_t w, float v) { setWord(sac, w, std::bit_cast<uint32_t>(v)); }
inline void setText(Bytes& sac, std::size_t offset, std::string text) {
  text.resize(8, ' ');
  for (std::size_t i = 0; i < 8; ++i) sac[offset + i] = static_cast<unsigned char>(text[i]);
}
inline constexpr std::size_t kcmpnmOffset = 600;
inline constexpr std::size_t kstnmOffset = 440;

// A scratch directory, removed with everything in it.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "quorvel-import-test.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Every sample of every piece of one file, in the order of the pieces, as the
// readers give them.
inline std::vector<double> recorded(const fs::path& file) {
  plot::import::InputResult input = plot::import::scanInputFile(file);
  EXPECT_EQ(input.error, "");
  std::vector<double> all;
  for (const auto& p : input.pieces) {
    std::string error;
    const std::vector<double> samples = plot::import::samplesOf(p, error);
    EXPECT_EQ(error, "");
    all.insert(all.end(), samples.begin(), samples.end());
  }
  return all;
}

}  // namespace seismic_test
