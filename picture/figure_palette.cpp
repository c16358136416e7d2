// The colours of a figure (figure_palette.h).
#include "picture/figure_palette.h"

#include <cstddef>

namespace plot {

namespace {

// The classic index of a colour; none when it is no classic colour.
std::optional<std::size_t> classicIndex(Rgb colour) {
  for (std::size_t k = 0; k < palette.size(); ++k)
    if (palette[k] == colour) return k;
  return std::nullopt;
}

}  // namespace

std::string_view paletteName(Palette p) { return p == Palette::print ? "print" : "classic"; }

std::optional<Palette> paletteNamed(std::string_view name) {
  if (name == "classic") return Palette::classic;
  if (name == "print") return Palette::print;
  return std::nullopt;
}

bool DashCue::draws(int64_t x) const {
  const int64_t period = int64_t{on} + off;
  if (period <= 0) return true;
  const int64_t phase = ((x % period) + period) % period;
  return phase < on;
}

Rgb figureColour(Palette p, Rgb classic) {
  if (p == Palette::classic) return classic;
  const auto k = classicIndex(classic);
  return k ? printPalette[*k] : classic;
}

std::optional<DashCue> figureDash(Palette p, Rgb classic) {
  if (p == Palette::classic) return std::nullopt;
  const auto k = classicIndex(classic);
  if (!k) return std::nullopt;
  // kalvane's traces 5 to 8 (light green, grey, light magenta, cyan) and 9 to 12
  // (magenta, dark yellow, blue, green).
  switch (*k) {
    case 10:
    case 8:
    case 13:
    case 3:
      return longDash;
    case 5:
    case 6:
    case 1:
    case 2:
      return shortDash;
    default:
      return std::nullopt;
  }
}

}  // namespace plot
