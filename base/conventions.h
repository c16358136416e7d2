// Conventions shared by the whole plotting core, written once here; the other
// headers point to this one.
//
// The road of a trace:
//   quorvel.par -> PlotJob (parameters.h) -> readTraceFile (trace_file.h)
//   -> scaleTrace -> toPixel (scaling.h) -> drawing into the PlotBox (plot_box.h)
//
// - Samples count from 1. Index 0 of every trace buffer exists but is never used.
// - Text positions (leftOf, midOf, findIn, ...) count from 1.
// - Pixel coordinates: origin at the top-left corner of the drawing area, x grows
//   to the right, y grows downward. "Top" is the smaller y, "bottom" the larger y.
// - 40 pixels make one centimetre of plot, in both directions.
// - A real position becomes a pixel as floor(v + 0.5) (convert.h: pixelOf), so a
//   position exactly halfway between two pixels goes to the larger coordinate.
// - Storing a real into an integer field rounds to nearest, halves to even
//   (convert.h: roundHalfEven). "The integer part" means floor unless a place
//   says toward zero. Every real-to-integer conversion saturates at the limits
//   of a 32-bit integer; NaN becomes 0.
// - A "blank" is the space character alone; a tab is an ordinary character.
#pragma once

#include <cstdint>

namespace plot {

inline constexpr int32_t pixelsPerCm = 40;
inline constexpr int32_t leftMargin = 20;  // pixels from the left edge of the surface to the box
inline constexpr int32_t topMargin = 40;   // pixels from the top edge of the surface to the box

}  // namespace plot
