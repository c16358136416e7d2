// The colours of a figure: the classic palette of the window, or a palette for
// paper. plotrender --palette print maps each of the 16 classic colours (the pens
// and texts the programs paint, raster/framebuffer.h) to its print colour as the
// figure is drawn, and gives some of kalvane's trace colours a dashed line as a
// second cue beside the colour.
//
// The print colours of kalvane's twelve trace colours (black for trace 1 and the
// eleven after it) each have a contrast of at least 4.5:1 on white, and any two
// differ by more than 21 in CIEDE2000. Under a simulation of deuteranopia (the
// linear-RGB matrix of Machado, Oliveira and Fernandes 2009 at severity 1.0) some
// pairs come closer; traces 1 to 4 are solid, 5 to 8 long-dashed and 9 to 12
// short-dashed, and any two traces of one line style still differ by more than 21
// in CIEDE2000 under that simulation. Black stays black, white white.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "raster/framebuffer.h"

namespace plot {

enum class Palette { classic, print };

// "classic", "print".
std::string_view paletteName(Palette palette);
// The palette of that name.
std::optional<Palette> paletteNamed(std::string_view name);

// The print colour of each classic colour, by palette index.
inline constexpr std::array<Rgb, 16> printPalette = {
    0x000000,  // 0 black
    0x060060,  // 1 blue (trace 11)
    0x006484,  // 2 green (trace 12)
    0x0B8274,  // 3 cyan (trace 8)
    0x800000,  // 4 red (trace 4)
    0x962357,  // 5 magenta (trace 9)
    0x82770A,  // 6 dark yellow (trace 10)
    0x707070,  // 7 light grey
    0x48462E,  // 8 grey (trace 6)
    0x0000FF,  // 9 light blue (trace 3)
    0x178900,  // 10 light green (trace 5)
    0x00708A,  // 11 light cyan
    0xED0000,  // 12 light red (trace 2)
    0xCB0FD8,  // 13 light magenta (trace 7)
    0x8A6D00,  // 14 yellow
    0xFFFFFF,  // 15 white
};

// Lines of a colour with a dash cue are drawn in the pixel columns x with
// (x mod (on + off)) < on and left out in the others, so that a trace keeps the
// same dashes whatever the length of its segments.
struct DashCue {
  int32_t on = 1;
  int32_t off = 0;
  bool draws(int64_t x) const;
};

inline constexpr DashCue longDash{10, 2};
inline constexpr DashCue shortDash{4, 2};

// The figure's colour of a classic colour (one that is not classic is kept).
Rgb figureColour(Palette palette, Rgb classic);
// The dash cue of lines in that classic colour; none for a solid line.
std::optional<DashCue> figureDash(Palette palette, Rgb classic);

}  // namespace plot
