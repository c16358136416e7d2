// A box of pixels in 64-bit coordinates: columns left .. right - 1 and rows
// top .. bottom - 1 (right and bottom one past the last), empty when either range
// is. What a drawing operation paints, or a picture's whole ink, lies in one.
#pragma once

#include <algorithm>
#include <cstdint>

namespace plot {

struct InkBox {
  int64_t left = 0;
  int64_t top = 0;
  int64_t right = 0;
  int64_t bottom = 0;

  bool empty() const { return left >= right || top >= bottom; }
  int64_t width() const { return empty() ? 0 : right - left; }
  int64_t height() const { return empty() ? 0 : bottom - top; }

  // Grows to hold other too (an empty other changes nothing).
  void take(const InkBox& other) {
    if (other.empty()) return;
    if (empty()) {
      *this = other;
      return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
  }
  // The part within limit.
  InkBox within(const InkBox& limit) const {
    InkBox cut{std::max(left, limit.left), std::max(top, limit.top), std::min(right, limit.right),
               std::min(bottom, limit.bottom)};
    return cut.empty() ? InkBox{} : cut;
  }
};

}  // namespace plot
