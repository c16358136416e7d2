// The chunks of a PNG file as they stand in its bytes, for the tests that check
// what a PNG says besides its pixels (pHYs, tEXt, iTXt) and where.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plot {

struct PngChunk {
  std::string type;  // "IHDR", "pHYs", ...
  std::string data;
};

// The chunks after the signature, in file order; those after a cut-off chunk are
// left out (the tests compare with what they expect, so a short list fails them).
inline std::vector<PngChunk> pngChunks(std::string_view bytes) {
  std::vector<PngChunk> chunks;
  std::size_t at = 8;
  while (at + 12 <= bytes.size()) {
    uint32_t length = 0;
    for (std::size_t i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(bytes[at + i]);
    if (length > bytes.size() - at - 12) break;
    chunks.push_back({std::string(bytes.substr(at + 4, 4)), std::string(bytes.substr(at + 8, length))});
    at += 12 + std::size_t{length};
  }
  return chunks;
}

// The pixels a metre of a pHYs chunk's x axis, 0 unless its unit is the metre and
// both axes agree.
inline uint32_t pngPixelsPerMetre(const PngChunk& pHYs) {
  if (pHYs.data.size() != 9 || pHYs.data.substr(0, 4) != pHYs.data.substr(4, 4) || pHYs.data[8] != 1)
    return 0;
  uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(pHYs.data[i]);
  return value;
}

}  // namespace plot
