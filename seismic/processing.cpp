// The processing steps and the import's step that applies them.
//
// Sections: numbers as text -> detrend and taper -> the Butterworth design and
// the filter -> rotation -> spectra -> the import's step.
#include "seismic/processing.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <unsupported/Eigen/FFT>
#include <utility>

#include "base/convert.h"
#include "seismic/channels.h"
#include "seismic/messages.h"

namespace plot::import {

namespace {

using Complex = std::complex<double>;
constexpr double pi = std::numbers::pi;
constexpr double degree = pi / 180;

// ---------------------------------------------------------------------------
// numbers as text
// ---------------------------------------------------------------------------

// The shortest text that reads back as v.
std::string shortest(double v) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// v with at most 7 significant digits, as a person writes it (0.1, 1234.567, 1.5e-08).
std::string brief(double v) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, v, std::chars_format::general, 7).ptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// detrend and taper
// ---------------------------------------------------------------------------

std::string detrend(std::span<double> samples, Detrend kind) {
  const std::size_t n = samples.size();
  if (kind == Detrend::none || n == 0) return {};
  double sum = 0;
  for (const double v : samples) sum += v;
  const double mean = sum / static_cast<double>(n);
  if (kind == Detrend::mean) {
    for (double& v : samples) v -= mean;
    return "detrend mean: subtracted the mean " + brief(mean);
  }
  // The least-squares line over the index centred on the middle sample, so that
  // the slope's sums stay small: sum of t^2 = n (n^2 - 1) / 12.
  const double middle = (static_cast<double>(n) - 1) / 2;
  double moment = 0;
  for (std::size_t i = 0; i < n; ++i) moment += (static_cast<double>(i) - middle) * (samples[i] - mean);
  const double nd = static_cast<double>(n);
  const double spread = nd * (nd * nd - 1) / 12;
  const double slope = spread > 0 ? moment / spread : 0;
  for (std::size_t i = 0; i < n; ++i) samples[i] -= mean + slope * (static_cast<double>(i) - middle);
  return "detrend linear: subtracted the least-squares line " + brief(mean - slope * middle) + " + " +
         brief(slope) + " per sample";
}

std::string taper(std::span<double> samples, double fraction) {
  const std::size_t n = samples.size();
  const int64_t w = saturateToInt64(std::floor(fraction * static_cast<double>(n)));
  const std::size_t width = static_cast<std::size_t>(std::clamp<int64_t>(w, 0, static_cast<int64_t>(n / 2)));
  for (std::size_t i = 0; i < width; ++i) {
    const double weight = 0.5 * (1 - std::cos(pi * static_cast<double>(i) / static_cast<double>(width)));
    samples[i] *= weight;
    samples[n - 1 - i] *= weight;
  }
  return "taper: Hann, " + brief(fraction) + " of the span (" + std::to_string(width) +
         " samples) at each end";
}

// ---------------------------------------------------------------------------
// the Butterworth design and the filter
// ---------------------------------------------------------------------------

namespace {

// The poles of a conjugate-symmetric set taken apart as the pairing wants them:
// one member (imaginary part above 0) of each complex pair, sorted by real part
// then by the imaginary part's size, followed by the real ones, sorted. A value
// is real when its imaginary part is within 100 rounding steps of its size.
std::vector<Complex> conjugateHalves(std::vector<Complex> values) {
  const double tolerance = 100 * std::numeric_limits<double>::epsilon();
  std::stable_sort(values.begin(), values.end(), [](const Complex& a, const Complex& b) {
    if (a.real() != b.real()) return a.real() < b.real();
    return std::fabs(a.imag()) < std::fabs(b.imag());
  });
  std::vector<Complex> upper, lower, reals;
  for (const Complex& v : values) {
    if (std::fabs(v.imag()) <= tolerance * std::abs(v))
      reals.emplace_back(v.real(), 0);
    else
      (v.imag() > 0 ? upper : lower).push_back(v);
  }
  // Each upper member meets its conjugate in the same place of the lower list;
  // the pair's mean is kept, so that both halves are exact conjugates.
  std::vector<Complex> halves;
  for (std::size_t i = 0; i < upper.size() && i < lower.size(); ++i)
    halves.push_back((upper[i] + std::conj(lower[i])) / 2.0);
  halves.insert(halves.end(), reals.begin(), reals.end());
  return halves;
}

bool isReal(const Complex& v) { return v.imag() == 0; }

// Index of the value of candidates nearest to target; among the real ones only
// when realOnly.
std::size_t nearestIndex(const std::vector<Complex>& candidates, const Complex& target, bool realOnly) {
  std::size_t best = candidates.size();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (realOnly && !isReal(candidates[i])) continue;
    if (best == candidates.size() || std::abs(candidates[i] - target) < std::abs(candidates[best] - target))
      best = i;
  }
  return best;
}

// The pole of poles nearest the unit circle (the first of equals).
std::size_t worstIndex(const std::vector<Complex>& poles, bool realOnly) {
  std::size_t best = poles.size();
  for (std::size_t i = 0; i < poles.size(); ++i) {
    if (realOnly && !isReal(poles[i])) continue;
    if (best == poles.size() || std::fabs(1 - std::abs(poles[i])) < std::fabs(1 - std::abs(poles[best])))
      best = i;
  }
  return best;
}

Complex takeAt(std::vector<Complex>& values, std::size_t i) {
  const Complex v = values[i];
  values.erase(values.begin() + static_cast<std::ptrdiff_t>(i));
  return v;
}

// The section of two zeros and two poles (each pair real or conjugate).
Section sectionOf(Complex z1, Complex z2, Complex p1, Complex p2) {
  Section s;
  s.b0 = 1;
  s.b1 = -(z1 + z2).real();
  s.b2 = (z1 * z2).real();
  s.a1 = -(p1 + p2).real();
  s.a2 = (p1 * p2).real();
  return s;
}

// Digital zeros, poles and gain into sections: every pole, from the one nearest
// the unit circle on, with its conjugate (a real pole with the next real one)
// and the two zeros nearest to it; the sections in the reverse order, so that
// the poles nearest the unit circle come last, and the gain in the first.
std::vector<Section> sectionsOf(std::vector<Complex> zeros, std::vector<Complex> poles, double gain) {
  if (poles.size() % 2 == 1) {
    poles.emplace_back(0, 0);
    zeros.emplace_back(0, 0);
  }
  const std::size_t count = poles.size() / 2;
  std::vector<Complex> z = conjugateHalves(zeros), p = conjugateHalves(poles);
  std::vector<Section> sections(count);
  for (std::size_t si = count; si-- > 0;) {
    const Complex p1 = takeAt(p, worstIndex(p, false));
    const bool lastReal = isReal(p1) && std::none_of(p.begin(), p.end(), isReal);
    if (lastReal) {
      const Complex z1 = takeAt(z, nearestIndex(z, p1, true));
      sections[si] = sectionOf(z1, 0, p1, 0);
      continue;
    }
    const Complex p2 = isReal(p1) ? takeAt(p, worstIndex(p, true)) : std::conj(p1);
    if (z.empty()) {
      sections[si] = sectionOf(0, 0, p1, p2);
      sections[si].b0 = 0;
      sections[si].b2 = 0;
      continue;
    }
    const Complex z1 = takeAt(z, nearestIndex(z, p1, false));
    if (!isReal(z1)) {
      sections[si] = sectionOf(z1, std::conj(z1), p1, p2);
    } else if (nearestIndex(z, p1, true) < z.size()) {
      const Complex z2 = takeAt(z, nearestIndex(z, p1, true));
      sections[si] = sectionOf(z1, z2, p1, p2);
    } else {
      sections[si] = sectionOf(z1, 0, p1, p2);
    }
  }
  sections[0].b0 *= gain;
  sections[0].b1 *= gain;
  sections[0].b2 *= gain;
  return sections;
}

}  // namespace

std::vector<Section> butterworthSections(const FilterDesign& design, double rate) {
  const int n = std::clamp(design.order, 1, 10);
  // The analog prototype: poles on the left half of the unit circle, no zeros.
  std::vector<Complex> poles;
  for (int m = -n + 1; m < n; m += 2) poles.push_back(-std::exp(Complex(0, pi * m / (2.0 * n))));
  std::vector<Complex> zeros;
  double gain = 1;
  // The corners pre-warped for the bilinear transform (sampling rate 2 after
  // the frequencies are taken relative to Nyquist).
  const auto warped = [&](double f) { return 4 * std::tan(pi * (2 * f / rate) / 2); };
  switch (design.band) {
    case Band::none:
    case Band::lowpass: {
      const double wo = warped(design.high);
      for (Complex& p : poles) p *= wo;
      gain = std::pow(wo, n);
      break;
    }
    case Band::highpass: {
      const double wo = warped(design.low);
      Complex product = 1;
      for (Complex& p : poles) {
        product *= -p;
        p = wo / p;
      }
      zeros.assign(static_cast<std::size_t>(n), 0);
      gain = (1.0 / product).real();
      break;
    }
    case Band::bandpass: {
      const double w0 = warped(design.low), w1 = warped(design.high);
      const double bw = w1 - w0, wo = std::sqrt(w0 * w1);
      std::vector<Complex> moved;
      for (const Complex& p : poles)
        moved.push_back(p * (bw / 2) + std::sqrt(p * p * (bw * bw / 4) - wo * wo));
      for (const Complex& p : poles)
        moved.push_back(p * (bw / 2) - std::sqrt(p * p * (bw * bw / 4) - wo * wo));
      poles = moved;
      zeros.assign(static_cast<std::size_t>(n), 0);
      gain = std::pow(bw, n);
      break;
    }
  }
  // The bilinear transform: s = 4 (z - 1) / (z + 1); the zeros at infinity go to -1.
  constexpr double fs2 = 4;
  Complex numerator = 1, denominator = 1;
  for (Complex& z : zeros) {
    numerator *= fs2 - z;
    z = (fs2 + z) / (fs2 - z);
  }
  for (Complex& p : poles) {
    denominator *= fs2 - p;
    p = (fs2 + p) / (fs2 - p);
  }
  zeros.resize(poles.size(), -1);
  gain *= (numerator / denominator).real();
  return sectionsOf(zeros, poles, gain);
}

namespace {

// The sections applied sample by sample, every section's state carried along, so
// that the sections' dependency chains overlap; backwards in time when reverse.
template <std::size_t count>
void runSections(const Section* sections, std::span<double> samples, bool reverse) {
  double z1[count] = {}, z2[count] = {};
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(samples.size());
  double* data = samples.data();
  for (std::ptrdiff_t step = 0; step < n; ++step) {
    double& v = data[reverse ? n - 1 - step : step];
    double x = v;
    for (std::size_t k = 0; k < count; ++k) {
      const Section& s = sections[k];
      const double y = s.b0 * x + z1[k];
      z1[k] = s.b1 * x - s.a1 * y + z2[k];
      z2[k] = s.b2 * x - s.a2 * y;
      x = y;
    }
    v = x;
  }
}

template <std::size_t... counts>
void runAny(std::span<const Section> sections, std::span<double> samples, bool reverse,
            std::index_sequence<counts...>) {
  (void)((sections.size() == counts + 1 ? (runSections<counts + 1>(sections.data(), samples, reverse), true)
                                        : false) ||
         ...);
}

}  // namespace

void applySections(std::span<const Section> sections, std::span<double> samples, bool reverse) {
  // Up to ten sections at once (a bandpass of order 10); more, ten at a time.
  while (!sections.empty()) {
    const std::span<const Section> part = sections.first(std::min<std::size_t>(sections.size(), 10));
    runAny(part, samples, reverse, std::make_index_sequence<10>());
    sections = sections.subspan(part.size());
  }
}

std::string filterNote(const FilterDesign& design) {
  std::string text;
  switch (design.band) {
    case Band::none:
      return {};
    case Band::lowpass:
      text = "LP " + brief(design.high) + " Hz";
      break;
    case Band::highpass:
      text = "HP " + brief(design.low) + " Hz";
      break;
    case Band::bandpass:
      text = "BP " + brief(design.low) + "-" + brief(design.high) + " Hz";
      break;
  }
  text += " " + std::to_string(design.order);
  if (design.zeroPhase) text += " zph";
  return text;
}

std::string filter(std::span<double> samples, const FilterDesign& design, double rate) {
  if (design.band == Band::none) return {};
  const std::vector<Section> sections = butterworthSections(design, rate);
  applySections(sections, samples);
  if (design.zeroPhase) applySections(sections, samples, true);
  std::string text = "filter: Butterworth ";
  switch (design.band) {
    case Band::none:
      break;
    case Band::lowpass:
      text += "lowpass " + brief(design.high) + " Hz";
      break;
    case Band::highpass:
      text += "highpass " + brief(design.low) + " Hz";
      break;
    case Band::bandpass:
      text += "bandpass " + brief(design.low) + " to " + brief(design.high) + " Hz";
      break;
  }
  text += ", order " + std::to_string(design.order) + ", " + std::to_string(sections.size()) +
          " second-order sections from rest" +
          (design.zeroPhase ? ", forward and backward (zero phase)" : ", forward only (causal)");
  return text;
}

// ---------------------------------------------------------------------------
// rotation
// ---------------------------------------------------------------------------

std::string rotateToNorthEast(std::span<double> first, std::span<double> second, double a1, double a2) {
  // x1 = N c1 + E s1, x2 = N c2 + E s2, solved by Cramer's rule.
  const double c1 = std::cos(a1 * degree), s1 = std::sin(a1 * degree);
  const double c2 = std::cos(a2 * degree), s2 = std::sin(a2 * degree);
  const double det = c1 * s2 - s1 * c2;
  const std::size_t n = std::min(first.size(), second.size());
  for (std::size_t i = 0; i < n; ++i) {
    const double x1 = first[i], x2 = second[i];
    first[i] = (x1 * s2 - x2 * s1) / det;
    second[i] = (x2 * c1 - x1 * c2) / det;
  }
  return "rotated to north and east from the azimuths " + brief(a1) + " and " + brief(a2) + " degrees";
}

std::string rotateToRadialTransverse(std::span<double> north, std::span<double> east, double backAzimuth) {
  const double c = std::cos(backAzimuth * degree), s = std::sin(backAzimuth * degree);
  const std::size_t n = std::min(north.size(), east.size());
  for (std::size_t i = 0; i < n; ++i) {
    const double nv = north[i], ev = east[i];
    north[i] = -ev * s - nv * c;
    east[i] = -ev * c + nv * s;
  }
  return "rotated to radial and transverse for the back-azimuth " + brief(backAzimuth) + " degrees";
}

std::optional<double> backAzimuthOf(double stationLatitude, double stationLongitude, double eventLatitude,
                                    double eventLongitude) {
  for (const double v : {stationLatitude, stationLongitude, eventLatitude, eventLongitude})
    if (!std::isfinite(v)) return std::nullopt;
  if (std::fabs(stationLatitude) > 90 || std::fabs(eventLatitude) > 90) return std::nullopt;
  double azimuthAtStation = 0, azimuthAtEvent = 0;
  GeographicLib::Geodesic::WGS84().Inverse(stationLatitude, stationLongitude, eventLatitude, eventLongitude,
                                           azimuthAtStation, azimuthAtEvent);
  if (!std::isfinite(azimuthAtStation)) return std::nullopt;
  double b = std::fmod(azimuthAtStation, 360.0);
  if (b < 0) b += 360;
  return b;
}

// ---------------------------------------------------------------------------
// spectra
// ---------------------------------------------------------------------------

namespace {

// True when the FFT takes n straight in about n log n: its prime factors are
// small (the FFT's generic step costs the factor itself per sample).
bool smoothLength(std::size_t n) {
  for (const std::size_t p : {2, 3, 5, 7, 11, 13}) {
    while (n % p == 0) n /= p;
  }
  return n == 1;
}

// The smallest length of prime factors 2, 3 and 5 that is at least n.
std::size_t smoothAtLeast(std::size_t n) {
  std::size_t best = SIZE_MAX;
  for (std::size_t p5 = 1; p5 < 2 * n; p5 *= 5)
    for (std::size_t p3 = p5; p3 < 2 * n; p3 *= 3) {
      std::size_t m = p3;
      while (m < n) m *= 2;
      best = std::min(best, m);
    }
  return best;
}

}  // namespace

// The FFT (its plans hold the twiddle factors of each length used) and, for the
// chirp-z road, the chirp of one length and its kernel's transform.
struct SpectrumMaker::Plans {
  Eigen::FFT<double> fft;
  std::size_t length = 0;  // of the chirp below: the samples
  std::size_t size = 0;    // of the convolution
  std::vector<Complex> chirp, kernel;
};

SpectrumMaker::SpectrumMaker() : plans_(std::make_unique<Plans>()) {}
SpectrumMaker::~SpectrumMaker() = default;

std::vector<double> SpectrumMaker::amplitudes(std::span<const double> samples, double interval, Road road) {
  const std::size_t n = samples.size();
  if (n == 0) return {};
  const std::size_t half = n / 2 + 1;
  std::vector<double> out(half);
  if (n == 1) {  // the FFT takes no length 1
    out[0] = interval * std::fabs(samples[0]);
    return out;
  }
  Eigen::FFT<double>& fft = plans_->fft;
  if (road == Road::direct || (road == Road::automatic && smoothLength(n))) {
    fft.SetFlag(Eigen::FFT<double>::HalfSpectrum);
    std::vector<Complex> spectrum(half);
    fft.fwd(spectrum.data(), samples.data(), static_cast<Eigen::Index>(n));
    for (std::size_t k = 0; k < half; ++k) out[k] = interval * std::abs(spectrum[k]);
    return out;
  }
  // The chirp-z road: with c_n = e^(-i pi n^2 / N), sum_n x_n e^(-2 pi i k n / N) =
  // c_k sum_n (x_n c_n) conj(c_(k-n)), a convolution whose lags run from -(N - 1)
  // to half - 1: a cyclic one of at least N + half - 1 points holds it. n^2 is
  // taken modulo 2N first, so the angles stay exact. The inverse transform is the
  // forward one of the conjugate, so one plan serves both.
  Plans& p = *plans_;
  if (p.length != n) {
    p.length = n;
    p.size = smoothAtLeast(n + half - 1);
    p.chirp.assign(n, 0);
    const uint64_t period = 2 * static_cast<uint64_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
      const uint64_t square = (static_cast<uint64_t>(i) * i) % period;
      const double angle = -pi * static_cast<double>(square) / static_cast<double>(n);
      p.chirp[i] = {std::cos(angle), std::sin(angle)};
    }
    std::vector<Complex> kernel(p.size, 0);
    for (std::size_t i = 0; i < half; ++i) kernel[i] = std::conj(p.chirp[i]);
    for (std::size_t i = 1; i < n; ++i) kernel[p.size - i] = std::conj(p.chirp[i]);
    p.kernel.assign(p.size, 0);
    fft.fwd(p.kernel.data(), kernel.data(), static_cast<Eigen::Index>(p.size));
  }
  const auto size = static_cast<Eigen::Index>(p.size);
  std::vector<Complex> work(p.size, 0), transformed(p.size);
  for (std::size_t i = 0; i < n; ++i) work[i] = samples[i] * p.chirp[i];
  fft.fwd(transformed.data(), work.data(), size);
  for (std::size_t i = 0; i < p.size; ++i) transformed[i] = std::conj(transformed[i] * p.kernel[i]);
  fft.fwd(work.data(), transformed.data(), size);
  const double scale = interval / static_cast<double>(p.size);
  for (std::size_t k = 0; k < half; ++k) out[k] = scale * std::abs(std::conj(work[k]) * p.chirp[k]);
  return out;
}

std::vector<double> amplitudesByDefinition(std::span<const double> samples, double interval) {
  const std::size_t n = samples.size();
  std::vector<double> out(n == 0 ? 0 : n / 2 + 1);
  for (std::size_t k = 0; k < out.size(); ++k) {
    Complex sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double angle =
          -2 * pi * static_cast<double>((static_cast<uint64_t>(k) * i) % n) / static_cast<double>(n);
      sum += samples[i] * Complex(std::cos(angle), std::sin(angle));
    }
    out[k] = interval * std::abs(sum);
  }
  return out;
}

double normalize(std::span<double> samples) {
  double peak = 0;
  for (const double v : samples) peak = std::max(peak, std::fabs(v));
  if (peak > 0 && std::isfinite(peak))
    for (double& v : samples) v /= peak;
  return peak;
}

// ---------------------------------------------------------------------------
// the import's step
// ---------------------------------------------------------------------------

namespace {

std::string joined(const std::vector<std::string>& parts, const char* between) {
  std::string text;
  for (const auto& p : parts) text += (text.empty() ? "" : between) + p;
  return text;
}

// The smallest angle between two directions, in degrees (0 .. 180).
double angleBetween(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

// The corners of the filter against each channel's Nyquist frequency.
std::string checkCorners(const std::vector<Trace>& traces, const FilterDesign& f) {
  if (f.band == Band::none) return {};
  for (const Trace& t : traces) {
    const double nyquist = t.rate / 2;
    for (const double corner : {f.low, f.high}) {
      if (corner == 0 && f.band != Band::bandpass) continue;  // the side a lowpass or highpass leaves open
      if (!(corner > 0 && corner < nyquist))
        return message::cornerOutOfRange(brief(corner), brief(nyquist), codeText(t.code), brief(t.rate));
    }
  }
  return {};
}

// A station's components of one band and instrument (NET.STA.LOC and the first
// two letters of the channel code), the vertical one aside.
struct Pair {
  std::size_t north = 0, east = 0;  // the traces that become N (then R) and E (then T)
  double northAzimuth = 0, eastAzimuth = 0;
  double backAzimuth = 0;
};

bool vertical(const Trace& t) {
  const char last = t.code.channel.empty() ? ' ' : t.code.channel.back();
  if (std::isfinite(t.geometry.inclination)) return angleBetween(t.geometry.inclination, 90) > 45;
  return last == 'Z' || last == 'z' || last == '3';
}

std::string groupOf(const ChannelCode& c) {
  return c.network + "." + c.station + "." + c.location + "." +
         c.channel.substr(0, std::min<std::size_t>(2, c.channel.size()));
}

// The azimuth of a horizontal channel: --azimuth, the SAC header's CMPAZ, else
// the one its name gives (N 0, E 90).
std::optional<double> azimuthOf(const Trace& t, const Processing& processing) {
  for (const auto& [pattern, degrees] : processing.azimuths) {
    const auto full = parsePattern(pattern);
    if (full ? matches(*full, t.code) : wildcardMatch(pattern, t.code.channel)) return degrees;
  }
  if (std::isfinite(t.geometry.azimuth)) return t.geometry.azimuth;
  const char last = t.code.channel.empty() ? ' ' : t.code.channel.back();
  if (last == 'N' || last == 'n') return 0.0;
  if (last == 'E' || last == 'e') return 90.0;
  return std::nullopt;
}

// The horizontal pairs of the traces for the rotation, or a refusal.
std::string findPairs(const std::vector<Trace>& traces, const Processing& processing,
                      std::vector<Pair>& pairs) {
  std::vector<std::string> groups;
  for (const Trace& t : traces)
    if (std::find(groups.begin(), groups.end(), groupOf(t.code)) == groups.end())
      groups.push_back(groupOf(t.code));
  for (const std::string& group : groups) {
    std::vector<std::size_t> horizontal;
    for (std::size_t i = 0; i < traces.size(); ++i)
      if (groupOf(traces[i].code) == group && !vertical(traces[i])) horizontal.push_back(i);
    if (horizontal.empty()) continue;  // a vertical alone passes unchanged
    std::vector<std::string> names;
    for (const std::size_t i : horizontal) names.push_back(codeText(traces[i].code));
    if (horizontal.size() != 2) return message::notAPair(group, horizontal.size(), joined(names, ", "));
    const Trace& a = traces[horizontal[0]];
    const Trace& b = traces[horizontal[1]];
    for (const Trace* t : {&a, &b}) {
      if (std::isfinite(t->geometry.inclination) && angleBetween(t->geometry.inclination, 90) > 1)
        return message::notHorizontal(codeText(t->code), brief(t->geometry.inclination));
    }
    const auto azimuthA = azimuthOf(a, processing), azimuthB = azimuthOf(b, processing);
    for (const auto& [t, azimuth] : {std::pair{&a, azimuthA}, std::pair{&b, azimuthB}}) {
      if (!azimuth) return message::orientationUnknown(codeText(t->code), t->code.channel);
    }
    const double apart = angleBetween(*azimuthA, *azimuthB);
    if (apart < 10 || apart > 170)
      return message::azimuthsInOneLine(names[0], brief(*azimuthA), names[1], brief(*azimuthB));
    // N is the component named N or 1, else the one nearer north.
    const auto northLike = [](const Trace& t) {
      const char last = t.code.channel.empty() ? ' ' : t.code.channel.back();
      return last == 'N' || last == 'n' || last == '1';
    };
    bool aNorth = northLike(a) || (!northLike(b) && angleBetween(*azimuthA, 0) <= angleBetween(*azimuthB, 0));
    if (northLike(a) && northLike(b)) aNorth = angleBetween(*azimuthA, 0) <= angleBetween(*azimuthB, 0);
    Pair pair;
    pair.north = aNorth ? horizontal[0] : horizontal[1];
    pair.east = aNorth ? horizontal[1] : horizontal[0];
    pair.northAzimuth = aNorth ? *azimuthA : *azimuthB;
    pair.eastAzimuth = aNorth ? *azimuthB : *azimuthA;
    if (processing.rotation == Rotation::radialTransverse) {
      std::optional<double> baz = processing.backAzimuth;
      for (const Trace* t : {&a, &b})
        if (!baz && std::isfinite(t->geometry.backAzimuth)) baz = t->geometry.backAzimuth;
      for (const Trace* t : {&a, &b}) {
        const Geometry& g = t->geometry;
        if (!baz)
          baz = backAzimuthOf(g.stationLatitude, g.stationLongitude, g.eventLatitude, g.eventLongitude);
      }
      if (!baz) return message::noBackAzimuth(group);
      pair.backAzimuth = *baz;
    }
    pairs.push_back(pair);
  }
  if (pairs.empty()) return std::string(message::onlyVerticals);
  return {};
}

// A rotated pair mixes both components at every moment: each of the two then
// holds the gaps filled in either (one gap of both counted once), each gap with
// the recorded channels that filled it, and counts a window sample as filled
// where either component's was.
void shareFills(Trace& a, Trace& b, std::size_t windowCount) {
  if (a.filledGaps == 0 && b.filledGaps == 0) return;
  constexpr unsigned inA = 1, inB = 2;  // bits of FilledGap::recordedIn: a and b in recordedFills
  std::vector<FilledGap> gaps = a.filled;
  for (FilledGap& g : gaps) g.recordedIn = inA;
  for (FilledGap g : b.filled) {
    const auto known = std::find_if(gaps.begin(), gaps.end(), [&](const FilledGap& h) {
      return h.time == g.time && h.samples == g.samples && h.inWindow == g.inWindow;
    });
    if (known != gaps.end()) {
      known->recordedIn |= inB;
    } else {
      g.recordedIn = inB;
      gaps.push_back(g);
    }
  }
  std::sort(gaps.begin(), gaps.end(), [](const FilledGap& x, const FilledGap& y) { return x.time < y.time; });
  // The known gaps' window samples as index ranges [first, first + inWindow),
  // in time order; their union.
  int64_t samples = 0, end = 0;
  for (const FilledGap& g : gaps) {
    const int64_t first =
        g.time <= a.start ? 0 : roundToInt64(static_cast<double>(g.time - a.start) * a.rate / 1e6);
    const int64_t last = first + g.inWindow;
    if (last > end) {
      samples += last - std::max(first, end);
      end = last;
    }
  }
  // The samples of gaps beyond those kept, as each component counted them.
  const auto unkept = [](const Trace& t) {
    int64_t rest = t.filledSamples;
    for (const FilledGap& g : t.filled) rest -= g.inWindow;
    return rest;
  };
  samples = std::min(samples + unkept(a) + unkept(b), static_cast<int64_t>(windowCount));
  const int64_t count = static_cast<int64_t>(gaps.size()) + a.filledGaps + b.filledGaps -
                        static_cast<int64_t>(a.filled.size() + b.filled.size());
  unsigned more = (a.filledGaps > static_cast<int64_t>(a.filled.size()) ? inA : 0) |
                  (b.filledGaps > static_cast<int64_t>(b.filled.size()) ? inB : 0);
  for (std::size_t i = filledGapsKept; i < gaps.size(); ++i) more |= gaps[i].recordedIn;
  if (gaps.size() > filledGapsKept) gaps.resize(filledGapsKept);
  const std::vector<RecordedFill> fills{{codeText(a.code), a.fillValue}, {codeText(b.code), b.fillValue}};
  for (Trace* t : {&a, &b}) {
    t->filled = gaps;
    t->filledGaps = count;
    t->filledSamples = samples;
    t->recordedFills = fills;
    t->moreRecordedIn = more;
  }
}

void renameLast(Trace& t, char letter) {
  if (!t.code.channel.empty()) t.code.channel.back() = letter;
}

// A filter started from rest takes in a trace's offset as if it were signal; an
// offset matters where it is larger than the samples' spread about it (their
// standard deviation).
std::vector<std::string> offsetNotes(const std::vector<Trace>& traces, const Processing& processing) {
  std::vector<std::string> notes;
  if (processing.detrend != Detrend::none || processing.filter.band == Band::none) return notes;
  for (const Trace& t : traces) {
    if (t.samples.empty()) continue;
    const double n = static_cast<double>(t.samples.size());
    double mean = 0;
    for (const double v : t.samples) mean += v / n;
    double variance = 0;
    for (const double v : t.samples) variance += (v - mean) * (v - mean) / n;
    const double spread = std::sqrt(variance);
    if (std::isfinite(mean) && std::isfinite(spread) && std::fabs(mean) > spread)
      notes.push_back(message::offsetNotRemoved(codeText(t.code), brief(mean), brief(spread)));
  }
  return notes;
}

// A lower corner whose period is longer than the span filtered leaves less than
// one cycle of the pass band's longest period in it: a note per channel.
std::vector<std::string> cornerPeriodNotes(const std::vector<Trace>& traces, const FilterDesign& design) {
  std::vector<std::string> notes;
  if (design.band != Band::highpass && design.band != Band::bandpass) return notes;
  if (!(design.low > 0)) return notes;
  const double period = 1 / design.low;
  for (const Trace& t : traces) {
    if (t.samples.empty() || !(t.rate > 0)) continue;
    const double span = static_cast<double>(t.samples.size()) / t.rate;
    if (span < period)
      notes.push_back(
          message::cornerPeriodPastSpan(codeText(t.code), brief(design.low), brief(period), brief(span)));
  }
  return notes;
}

std::string unitOf(const Trace& t) {
  if (!t.geometry.unit.empty()) return t.geometry.unit;
  return t.integers ? "counts" : "";
}

}  // namespace

ProcessResult processTraces(std::vector<Trace>& traces, const Processing& processing, std::size_t windowFirst,
                            std::size_t windowCount) {
  ProcessResult result;
  if (!processing.any()) return result;
  // Every check first: a refusal leaves the traces as they are.
  if (result.refusal = checkCorners(traces, processing.filter); !result.refusal.empty()) {
    result.usage = true;
    return result;
  }
  std::vector<Pair> pairs;
  if (processing.rotation != Rotation::none)
    if (result.refusal = findPairs(traces, processing, pairs); !result.refusal.empty()) return result;

  result.notes = offsetNotes(traces, processing);
  for (std::string& note : cornerPeriodNotes(traces, processing.filter))
    result.notes.push_back(std::move(note));

  std::vector<std::string> summary;
  if (processing.detrend != Detrend::none)
    summary.push_back(processing.detrend == Detrend::mean ? "mean removed" : "linear trend removed");
  if (processing.taper > 0) summary.push_back("Hann taper " + brief(processing.taper));
  if (processing.filter.band != Band::none) summary.push_back(filterNote(processing.filter));
  for (Trace& t : traces) {
    const std::size_t span = t.samples.size();
    if (processing.pad > 0 && span > windowCount)
      t.processing.push_back("processed over " + std::to_string(span) + " samples: the window and " +
                             std::to_string(windowFirst) + " before it, " +
                             std::to_string(span - windowFirst - std::min(span - windowFirst, windowCount)) +
                             " after it (--pad " + brief(processing.pad) + " s)");
    for (std::string line : {detrend(t.samples, processing.detrend),
                             processing.taper > 0 ? taper(t.samples, processing.taper) : std::string(),
                             filter(t.samples, processing.filter, t.rate)})
      if (!line.empty()) t.processing.push_back(std::move(line));
  }
  for (const Pair& pair : pairs) {
    Trace& north = traces[pair.north];
    Trace& east = traces[pair.east];
    const std::string from = codeText(north.code) + " and " + codeText(east.code);
    const std::string ne =
        rotateToNorthEast(north.samples, east.samples, pair.northAzimuth, pair.eastAzimuth);
    shareFills(north, east, windowCount);
    renameLast(north, 'N');
    renameLast(east, 'E');
    std::string rt;
    if (processing.rotation == Rotation::radialTransverse) {
      rt = rotateToRadialTransverse(north.samples, east.samples, pair.backAzimuth);
      renameLast(north, 'R');
      renameLast(east, 'T');
    }
    for (Trace* t : {&north, &east}) {
      t->processing.push_back(ne + " (" + from + ")");
      if (!rt.empty()) t->processing.push_back(rt);
    }
  }
  if (processing.rotation == Rotation::northEast) summary.push_back("rotated to N/E");
  if (processing.rotation == Rotation::radialTransverse) {
    std::vector<std::string> bazs;
    for (const Pair& pair : pairs) bazs.push_back(brief(pair.backAzimuth));
    summary.push_back("rotated to R/T (back-azimuth " + joined(bazs, ", ") + ")");
  }

  SpectrumMaker spectra;
  for (Trace& t : traces) {
    // The window, cut out of the processed span.
    const std::size_t first = std::min(windowFirst, t.samples.size());
    const std::size_t count = std::min(windowCount, t.samples.size() - first);
    if (first > 0 || count < t.samples.size()) {
      std::copy(t.samples.begin() + static_cast<std::ptrdiff_t>(first),
                t.samples.begin() + static_cast<std::ptrdiff_t>(first + count), t.samples.begin());
      t.samples.resize(count);
      t.samples.shrink_to_fit();
    }
    std::vector<std::string> notes;
    if (processing.filter.band != Band::none) notes.push_back(filterNote(processing.filter));
    std::string unit = unitOf(t);
    if (processing.spectrum) {
      const std::size_t n = t.samples.size();
      t.samples = spectra.amplitudes(t.samples, 1 / t.rate);
      t.spectrumStep = t.rate / static_cast<double>(n);
      t.processing.push_back("amplitude spectrum of the " + std::to_string(n) +
                             "-sample window: dt |DFT|, from 0 Hz every " + shortest(t.spectrumStep) +
                             " Hz (the sampling interval of this file is in hertz)");
      notes.push_back("spectrum");
      if (!unit.empty()) unit += " s";
      if (processing.detrend == Detrend::none && t.samples.size() > 1 &&
          t.samples[0] >= *std::max_element(t.samples.begin() + 1, t.samples.end()))
        result.notes.push_back(message::spectrumOfOffset(codeText(t.code)));
    }
    t.processingNote = joined(notes, ", ");
  }
  // Each trace by its own peak; a particle motion's pair by the larger of the
  // two, so that the curve keeps its shape.
  double common = 0;
  if (processing.normalize && processing.normalizeTogether)
    for (const Trace& t : traces)
      for (const double v : t.samples) common = std::max(common, std::fabs(v));
  for (Trace& t : traces) {
    if (!processing.normalize) break;
    std::string unit = unitOf(t);
    if (processing.spectrum && !unit.empty()) unit += " s";
    double divisor = 0;
    if (processing.normalizeTogether) {
      divisor = common;
      if (divisor > 0 && std::isfinite(divisor))
        for (double& v : t.samples) v /= divisor;
    } else {
      divisor = normalize(t.samples);
    }
    t.processing.push_back("normalized: divided by " +
                           std::string(processing.normalizeTogether ? "the peak of both, " : "the peak ") +
                           shortest(divisor) + (unit.empty() ? "" : " ") + unit);
    t.processingNote +=
        (t.processingNote.empty() ? "/" : ", /") + brief(divisor) + (unit.empty() ? "" : " ") + unit;
  }
  if (processing.spectrum) summary.push_back("amplitude spectra");
  if (processing.normalize)
    summary.push_back(processing.normalizeTogether ? "normalized to the peak of both"
                                                   : "each normalized to its peak");
  if (!summary.empty()) result.summary = "processed: " + joined(summary, ", ");
  // Samples near the limits of a double can overflow on the way (a mean of
  // 1e308s): the trace format holds finite values only.
  for (const Trace& t : traces) {
    if (std::all_of(t.samples.begin(), t.samples.end(), [](double v) { return std::isfinite(v); })) continue;
    result.refusal = message::processingOverflows(codeText(t.code));
    result.summary.clear();
    break;
  }
  return result;
}

}  // namespace plot::import
