// The points of an XY curve (xy_points.h).
#include "core/xy_points.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plot {
namespace {

#if defined(__SSE2__)

// toPixel of two samples in the two lanes, each step the one of the scalar form:
//   v = (sample - offset) * pixelFactor, a NaN v becomes +0 (the AND with the
//   mask of ordered lanes; -0 stays -0);
//   v clipped to +-edge: MINPD and MAXPD with the edge first return v where v
//   does not pass it (and where the edge is NaN, as the scalar comparisons keep
//   v), the edge where it does;
//   position = centre - v (vertical) or centre + v, as centre + v with v's sign
//   bit flipped, which IEEE arithmetic defines to be the same;
//   pixelOf(position): sum = position + 0.5, a NaN sum becomes 0, the sum is
//   clipped to the int32 range and truncated, then one less where the
//   truncation rounded it up (a truncated INT32_MIN never exceeds a sum clipped
//   to it, so it needs no exception here).
// Where every position the clipped v can give lies in the int32 range and no
// sum is negative (inRange: the centre and edge finite, centre - edge >= 0 and
// centre + edge + 0.5 below 2^31, each as computed in doubles), the sum's
// steps are left out: rounding is monotonic, so every sum lies between 0.5 and
// that upper bound, its truncation is its floor (INT32_MAX for the sums from
// 2^31 - 1 on, as saturation gives it), and it is no NaN. That is a
// box on the screen, the usual case.
struct AxisLanes {
  __m128d offset;
  __m128d factor;
  __m128d edge;
  __m128d negativeEdge;
  __m128d centre;
  __m128d sign;  // -0 (the sign bit) where v is taken off the centre, else +0
  bool inRange;

  explicit AxisLanes(const AxisMapping& a)
      : offset(_mm_set1_pd(a.scaling.offset)),
        factor(_mm_set1_pd(a.scaling.pixelFactor)),
        edge(_mm_set1_pd(std::fabs(a.halfSize))),
        negativeEdge(_mm_set1_pd(-std::fabs(a.halfSize))),
        centre(_mm_set1_pd(a.centre)),
        sign(_mm_set1_pd(a.direction == Direction::vertical ? -0.0 : 0.0)),
        inRange(a.centre - std::fabs(a.halfSize) >= 0 &&
                (a.centre + std::fabs(a.halfSize)) + 0.5 < 2147483648.0) {}

  // The two pixels in the low two int32 lanes; InRange only where inRange holds.
  template <bool InRange>
  __m128i pixels(__m128d samples) const {
    __m128d v = _mm_mul_pd(_mm_sub_pd(samples, offset), factor);
    v = _mm_and_pd(v, _mm_cmpord_pd(v, v));
    v = _mm_min_pd(edge, v);
    v = _mm_max_pd(negativeEdge, v);
    const __m128d position = _mm_add_pd(centre, _mm_xor_pd(v, sign));
    __m128d sum = _mm_add_pd(position, _mm_set1_pd(0.5));
    if constexpr (InRange) return _mm_cvttpd_epi32(sum);
    sum = _mm_and_pd(sum, _mm_cmpord_pd(sum, sum));
    sum = _mm_max_pd(_mm_set1_pd(-2147483648.0), sum);
    sum = _mm_min_pd(_mm_set1_pd(2147483647.0), sum);
    const __m128i truncated = _mm_cvttpd_epi32(sum);
    const __m128d roundedUp = _mm_cmpgt_pd(_mm_cvtepi32_pd(truncated), sum);
    // The 64-bit masks' low halves into int32 lanes 0 and 1: -1 where rounded up.
    return _mm_add_epi32(truncated, _mm_shuffle_epi32(_mm_castpd_si128(roundedUp), _MM_SHUFFLE(2, 0, 2, 0)));
  }
};

// Points 0 .. count - 1 rounded down to pairs; returns the points done.
template <bool InRange>
int32_t pairsOfPoints(const double* xs, const double* ys, int32_t count, const AxisLanes& laneX,
                      const AxisLanes& laneY, PixelPoint* points) {
  int32_t k = 0;
  for (; k + 2 <= count; k += 2) {
    const __m128i columns = laneX.pixels<InRange>(_mm_loadu_pd(xs + k));
    const __m128i rows = laneY.pixels<InRange>(_mm_loadu_pd(ys + k));
    // (x0, y0, x1, y1): points k and k + 1.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(points + k), _mm_unpacklo_epi32(columns, rows));
  }
  return k;
}

#endif

PixelPoint pointOf(double sx, double sy, const AxisMapping& x, const AxisMapping& y) {
  return {toPixel(sx, x.scaling, x.halfSize, x.centre, x.direction),
          toPixel(sy, y.scaling, y.halfSize, y.centre, y.direction)};
}

}  // namespace

void toPixelPoints(const double* xs, const double* ys, int32_t count, const AxisMapping& x,
                   const AxisMapping& y, PixelPoint* points) {
  int32_t k = 0;
#if defined(__SSE2__)
  const AxisLanes laneX(x);
  const AxisLanes laneY(y);
  k = laneX.inRange && laneY.inRange ? pairsOfPoints<true>(xs, ys, count, laneX, laneY, points)
                                     : pairsOfPoints<false>(xs, ys, count, laneX, laneY, points);
#endif
  for (; k < count; ++k) points[k] = pointOf(xs[k], ys[k], x, y);
}

}  // namespace plot
