// The processing a seismologist applies between reading and plotting: detrend,
// taper, Butterworth filters, rotation of horizontal pairs, normalization and
// amplitude spectra.
//
// Each step is a function from samples to samples that also returns the line
// that records it, with its parameters, in the trace file's comments; the
// import's step processTraces applies them, in a fixed order, to the traces of
// one plot:
//   span (the window, widened by the pad where data exist)
//   -> detrend -> taper -> filter -> rotate   (on the whole span)
//   -> cut back to the window -> spectrum -> normalize
// A spectrum is normalized after it is computed, so that with both options each
// plotted curve peaks at 1.
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "seismic/assemble.h"

namespace plot::import {

// ---------------------------------------------------------------------------
// The steps
// ---------------------------------------------------------------------------

enum class Detrend { none, mean, linear };

// Subtracts the mean, or the least-squares straight line over the sample index,
// of samples. The line records what was removed.
std::string detrend(std::span<double> samples, Detrend kind);

// A Hann taper over w = floor(fraction * n) samples at each end (0 < fraction <=
// 0.5): sample i < w multiplied by 0.5 (1 - cos(pi i / w)), sample n - 1 - i by
// the same, the rest left alone.
std::string taper(std::span<double> samples, double fraction);

enum class Band { none, lowpass, highpass, bandpass };

struct FilterDesign {
  Band band = Band::none;
  double low = 0;   // Hz: the highpass corner, or the bandpass's lower one
  double high = 0;  // Hz: the lowpass corner, or the bandpass's upper one
  int order = 4;    // 1 to 10
  bool zeroPhase = false;
};

// One second-order section: (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct Section {
  double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// The digital Butterworth filter of design at the sampling rate (Hz): the analog
// prototype's poles, the frequency transform to the band, the bilinear transform
// with the corners pre-warped, then the poles paired with their nearest zeros
// into sections, the poles nearest the unit circle last and the gain in the first.
// The corners must lie strictly between 0 and rate / 2 (checked by the caller).
std::vector<Section> butterworthSections(const FilterDesign& design, double rate);

// Runs samples through the sections from rest, in place (transposed direct form
// II); from the last sample to the first when reverse.
void applySections(std::span<const Section> sections, std::span<double> samples, bool reverse = false);

// The filter of design applied from rest; with zeroPhase the result once more
// backwards in time (forward then backward: twice the order, no delay).
std::string filter(std::span<double> samples, const FilterDesign& design, double rate);

// Turns two horizontal components of azimuths a1 and a2 (degrees clockwise from
// north) into north and east, in place: first becomes N and second E, solving
// x1 = N cos a1 + E sin a1, x2 = N cos a2 + E sin a2.
std::string rotateToNorthEast(std::span<double> first, std::span<double> second, double a1, double a2);

// Turns north and east into radial and transverse for the back-azimuth b
// (degrees), in place: north becomes R = -E sin b - N cos b and east
// T = -E cos b + N sin b.
std::string rotateToRadialTransverse(std::span<double> north, std::span<double> east, double backAzimuth);

// The back-azimuth (degrees in [0, 360)) at the station towards the event, along
// the geodesic on the WGS84 ellipsoid; nothing for coordinates out of range.
std::optional<double> backAzimuthOf(double stationLatitude, double stationLongitude, double eventLatitude,
                                    double eventLongitude);

// The amplitude spectrum of samples taken every interval seconds:
// A_k = interval * |sum_n x_n e^(-2 pi i k n / N)|, k = 0 .. floor(N / 2), with N
// = samples.size() (no padding). N log N for every N: lengths whose prime factors
// are small go straight through the FFT; others (a prime) through a chirp-z
// convolution on an FFT of a length of prime factors 2, 3 and 5. The FFT's plans
// and the chirp of the last length are kept for the next channel.
class SpectrumMaker {
 public:
  enum class Road { automatic, direct, chirp };
  SpectrumMaker();
  ~SpectrumMaker();
  SpectrumMaker(const SpectrumMaker&) = delete;
  SpectrumMaker& operator=(const SpectrumMaker&) = delete;
  std::vector<double> amplitudes(std::span<const double> samples, double interval,
                                 Road road = Road::automatic);

 private:
  struct Plans;
  std::unique_ptr<Plans> plans_;
};

// The plain sum of the spectrum's definition, N^2: the tests' reference.
std::vector<double> amplitudesByDefinition(std::span<const double> samples, double interval);

// Divides samples by their peak absolute value; gives the divisor (0 leaves them
// alone).
double normalize(std::span<double> samples);

// ---------------------------------------------------------------------------
// The import's step
// ---------------------------------------------------------------------------

enum class Rotation { none, northEast, radialTransverse };

struct Processing {
  double pad = 0;  // seconds on each side
  Detrend detrend = Detrend::none;
  double taper = 0;  // 0: none
  FilterDesign filter;
  Rotation rotation = Rotation::none;
  // --azimuth CODE=DEGREES: a pattern (NET.STA.LOC.CHA, or the channel code
  // alone) and the azimuth of the channels it matches.
  std::vector<std::pair<std::string, double>> azimuths;
  std::optional<double> backAzimuth;
  bool normalize = false;
  bool normalizeTogether = false;  // one divisor for all traces (duvesk's pair): the largest peak
  bool spectrum = false;

  bool any() const {
    return pad > 0 || detrend != Detrend::none || taper > 0 || filter.band != Band::none ||
           rotation != Rotation::none || normalize || spectrum;
  }
};

struct ProcessResult {
  std::string refusal;             // empty when the traces are processed
  bool usage = false;              // the refusal is a usage error (a corner past Nyquist)
  std::vector<std::string> notes;  // for standard error
  std::string summary;             // one line: what was done
};

// Applies processing to traces (their processed span), cuts them to the window
// (windowCount samples from windowFirst, Assembly's), and
// records each step in the trace's processing lines and its legend note.
// Rotated channels take the last letter N/E or R/T of their channel code.
// Refusals: a corner at or past a channel's Nyquist frequency, a rotation without
// an orientation or back-azimuth (saying which to give), a pair that is not
// horizontal or whose azimuths are within 10 degrees of each other (or of
// opposite directions), and processed values that overflow a double. Nothing is
// changed when it refuses before processing; after it, the traces are not to be
// written.
ProcessResult processTraces(std::vector<Trace>& traces, const Processing& processing, std::size_t windowFirst,
                            std::size_t windowCount);

// The short legend text of a processing ("BP 0.1-1 Hz 4 zph"), empty without a
// filter.
std::string filterNote(const FilterDesign& design);

}  // namespace plot::import
