// The processing steps against independent references: the Butterworth sections
// and filtered samples against SciPy's (data/processing-reference.txt, written by
// data/make-processing-fixtures), spectra against the plain sum of their
// definition on small lengths and NumPy's on large ones, rotation against a wave
// of known polarisation; then the import's step: its refusals, names and cut.
#include "seismic/processing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace plot::import;

// The signal of the reference file.
std::vector<double> testSignal(std::size_t n) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double d = static_cast<double>(i);
    // The third term scrambles i through integers, so it is the same on every platform: 7919 * i %
    // 101 lies in 0 to 100, giving -1 to 1, and i = 1 gives 41, so -0.18. The stored expected
    // values depend on this exact formula; changing a constant means regenerating them.
    x[i] = std::sin(0.05 * d) + 0.5 * std::cos(1.3 * d) +
           static_cast<double>(static_cast<int64_t>((7919 * i) % 101) - 50) / 50.0 + 0.001 * d;
  }
  return x;
}

// The largest absolute value, or 0 for an empty vector.
double peakOf(const std::vector<double>& v) {
  double peak = 0;
  for (const double x : v) peak = std::max(peak, std::fabs(x));
  return peak;
}

// The largest difference of a and b, relative to b's peak.
double relativeError(const std::vector<double>& a, const std::vector<double>& b) {
  // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value. The
  // loop below therefore stops at the shorter length, so a wrong size fails the test without
  // reading past an end.
  EXPECT_EQ(a.size(), b.size());
  double worst = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    worst = std::max(worst, std::fabs(a[i] - b[i]));
  // The floor avoids 0 / 0 when b is all zeros; a nonzero difference then gives a huge ratio and
  // fails.
  return worst / std::max(peakOf(b), 1e-300);
}

// Any name other than the first two counts as a bandpass.
Band bandNamed(const std::string& name) {
  return name == "lowpass" ? Band::lowpass : name == "highpass" ? Band::highpass : Band::bandpass;
}

// If the file can't be opened, the callers' loops read nothing and their final counts fail as
// well.
std::ifstream reference() {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/processing-reference.txt");
  EXPECT_TRUE(in) << "processing-reference.txt is missing";
  return in;
}

TEST(Butterworth, SectionsAndFilteredSamplesMatchTheReference) {
  std::ifstream in = reference();
  std::string line;
  int sectionsSeen = 0, filteredSeen = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, band;
    FilterDesign design;
    double rate = 0;
    words >> kind;
    // The numbers of a record are read from the stream itself with >>, which stops before the
    // line's end. The next getline then returns that empty rest, whose kind is empty, and it is
    // skipped here like records of another kind.
    if (kind != "sections" && kind != "filtered") continue;
    words >> band >> design.low >> design.high >> design.order >> rate;
    design.band = bandNamed(band);
    const std::vector<Section> sections = butterworthSections(design, rate);
    SCOPED_TRACE(line);
    if (kind == "sections") {
      std::size_t count = 0;
      words >> count;
      ASSERT_EQ(sections.size(), count);
      for (std::size_t i = 0; i < count; ++i) {
        // The five coefficients stand in the file in the order b0, b1, b2, a1, a2. They are
        // compared as one vector, so the tolerance is relative to the largest of them and a
        // coefficient that should be 0 may be off by rounding.
        std::vector<double> expected(5);
        for (double& v : expected) in >> v;
        const Section& s = sections[i];
        EXPECT_LT(relativeError({s.b0, s.b1, s.b2, s.a1, s.a2}, expected), 1e-9) << "section " << i;
      }
      ++sectionsSeen;
    } else {
      std::string phase;
      std::size_t n = 0;
      words >> phase >> n;
      std::vector<double> expected(n);
      for (double& v : expected) in >> v;
      // The sections were made before this is set; only the call of filter below sees the choice
      // of phase.
      design.zeroPhase = phase == "zero";
      std::vector<double> x = testSignal(n);
      filter(x, design, rate);
      EXPECT_LT(relativeError(x, expected), 1e-9);
      ++filteredSeen;
    }
  }
  // Exact counts, so that a truncated file or a renamed record kind can't let the test pass with
  // nothing compared. Adding records to the reference means raising them.
  EXPECT_EQ(sectionsSeen, 13);
  EXPECT_EQ(filteredSeen, 26);
}

TEST(Spectrum, BothRoadsEqualTheDefinitionOnSmallLengths) {
  SpectrumMaker maker;
  // The lengths mix powers of two, primes such as 97, 257 and 1009, and other composites, both
  // even and odd. One maker serves them all, so anything it kept from an earlier length would show
  // up as an error in a later one.
  for (const std::size_t n :
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 16, 17, 30, 97, 100, 101, 128, 210, 257, 1000, 1009}) {
    SCOPED_TRACE(n);
    const std::vector<double> x = testSignal(n);
    const std::vector<double> expected = amplitudesByDefinition(x, 0.01);
    ASSERT_EQ(expected.size(), n / 2 + 1);
    // First the road the maker picks by itself, then each one forced, so both are tested at every
    // length whatever the choice is.
    EXPECT_LT(relativeError(maker.amplitudes(x, 0.01), expected), 1e-12);
    EXPECT_LT(relativeError(maker.amplitudes(x, 0.01, SpectrumMaker::Road::direct), expected), 1e-12);
    EXPECT_LT(relativeError(maker.amplitudes(x, 0.01, SpectrumMaker::Road::chirp), expected), 1e-12);
  }
  EXPECT_TRUE(maker.amplitudes({}, 1).empty());
}

TEST(Spectrum, LargeLengthsMatchTheReference) {
  std::ifstream in = reference();
  std::string line;
  SpectrumMaker maker;
  int seen = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    std::size_t n = 0, count = 0;
    double interval = 0;
    words >> kind;
    if (kind != "spectrum") continue;
    words >> n >> interval >> count;
    SCOPED_TRACE(line);
    const std::vector<double> a = maker.amplitudes(testSignal(n), interval);
    ASSERT_EQ(a.size(), n / 2 + 1);
    // The tolerance is taken from the peak, as rounding errors in a bin scale with the whole
    // signal and not with that bin's own, perhaps tiny, amplitude.
    const double peak = peakOf(a);
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t k = 0;
      double expected = 0;
      in >> k >> expected;
      EXPECT_NEAR(a[k], expected, 1e-9 * peak) << "bin " << k;
    }
    std::string word;
    // The file lists only some bins; the sum over all amplitudes also covers the others. The word
    // before it is read just to step over it.
    double sum = 0, expectedSum = 0;
    in >> word >> expectedSum;
    for (const double v : a) sum += v;
    EXPECT_NEAR(sum, expectedSum, 1e-9 * expectedSum);
    ++seen;
  }
  EXPECT_EQ(seen, 3);
}

TEST(Detrend, RemovesTheMeanOrTheLine) {
  std::vector<double> line(1001), wave(1001);
  for (std::size_t i = 0; i < line.size(); ++i) {
    // The mean of i over 0 to 1000 is 500, so the mean of the line is 30000 + 0.25 * 500 = 30125,
    // and its ends lie 125 below and above that.
    line[i] = 3e4 + 0.25 * static_cast<double>(i);
    wave[i] = line[i] + std::cos(2 * std::numbers::pi * static_cast<double>(i) / 1000);
  }
  std::vector<double> x = line;
  detrend(x, Detrend::linear);
  EXPECT_LT(peakOf(x), 1e-9);
  x = line;
  const std::string record = detrend(x, Detrend::mean);
  EXPECT_EQ(record, "detrend mean: subtracted the mean 30125");
  EXPECT_DOUBLE_EQ(x.front(), -125);
  EXPECT_DOUBLE_EQ(x.back(), 125);
  // The cosine's own slope and mean over the span are tiny: what is left is it.
  x = wave;
  detrend(x, Detrend::linear);
  // The 1001 samples hold one full period plus its first sample again, so they are symmetric about
  // i = 500 and have no slope, while their mean is 1 / 1001. That leaves about 0.999 here and
  // -1.001 in the middle, within the tolerance of 0.002.
  EXPECT_NEAR(x[0], 1, 2e-3);
  EXPECT_NEAR(x[500], -1, 2e-3);
  // A single sample determines no slope; it must come out as 0 and not as a division by zero.
  std::vector<double> one{5};
  detrend(one, Detrend::linear);
  EXPECT_EQ(one[0], 0);
}

TEST(Taper, HannWeightsOverFloorOfTheFractionAtEachEnd) {
  struct Case {
    std::size_t n;
    double fraction;
    std::size_t width;
  };
  // The widths are floors: 21 * 0.5 = 10.5 gives 10, leaving the middle sample whole, and 10 *
  // 0.05 = 0.5 gives 0, so nothing is tapered. With 3 samples and width 1 only the two end samples
  // change, to 0.
  for (const Case c : {Case{20, 0.25, 5}, Case{21, 0.5, 10}, Case{10, 0.05, 0}, Case{3, 0.5, 1}}) {
    SCOPED_TRACE(c.n);
    std::vector<double> x(c.n, 2.0);
    const std::string record = taper(x, c.fraction);
    std::string width = "(";  // appended: g++ 12 warns falsely about "(" + string
    width += std::to_string(c.width) + " samples)";
    EXPECT_NE(record.find(width), std::string::npos) << record;
    for (std::size_t i = 0; i < c.n; ++i) {
      // The distance to the nearer end makes one formula serve both sides. For width 5 the weight
      // is 0 at the end sample and 0.5 * (1 - cos 36°) = 0.095 at the next, and reaches 1 at
      // distance 5, the first sample outside the taper.
      const std::size_t fromEnd = std::min(i, c.n - 1 - i);
      const double weight = fromEnd < c.width
                                ? 0.5 * (1 - std::cos(std::numbers::pi * static_cast<double>(fromEnd) /
                                                      static_cast<double>(c.width)))
                                : 1;
      EXPECT_DOUBLE_EQ(x[i], 2 * weight) << i;
    }
  }
}

// A wave arriving from the back-azimuth 210 degrees moves the ground along 30 degrees.
struct Wave {
  std::vector<double> north, east, motion;
};
Wave waveAlong(double azimuth, std::size_t n) {
  Wave w;
  for (std::size_t i = 0; i < n; ++i) {
    const double u = std::sin(0.1 * static_cast<double>(i)) * std::exp(-0.001 * static_cast<double>(i));
    w.motion.push_back(u);
    // Azimuths run clockwise from north, so 30 degrees puts 0.866 of the motion on north and 0.5
    // on east.
    w.north.push_back(u * std::cos(azimuth * std::numbers::pi / 180));
    w.east.push_back(u * std::sin(azimuth * std::numbers::pi / 180));
  }
  return w;
}

TEST(Rotation, ASensorTurnedByAnyAngleGivesNorthEastThenRadialAndNoTransverse) {
  const Wave w = waveAlong(30, 500);
  for (const double a1 : {0.0, 17.0, 100.0, 271.5}) {
    SCOPED_TRACE(a1);
    // Not reduced to below 360: for a1 = 271.5 this is 361.5, which the rotation has to accept.
    const double a2 = a1 + 90;
    std::vector<double> x1, x2;
    for (std::size_t i = 0; i < w.north.size(); ++i) {
      const double r = std::numbers::pi / 180;
      // What a sensor pointing along a1 records is the projection of the ground's motion on that
      // direction; the rotation must undo it.
      x1.push_back(w.north[i] * std::cos(a1 * r) + w.east[i] * std::sin(a1 * r));
      x2.push_back(w.north[i] * std::cos(a2 * r) + w.east[i] * std::sin(a2 * r));
    }
    rotateToNorthEast(x1, x2, a1, a2);
    EXPECT_LT(relativeError(x1, w.north), 1e-12);
    EXPECT_LT(relativeError(x2, w.east), 1e-12);
    // Both rotations work in place, so the input here is the north and east just recovered. The
    // back-azimuth is 30 + 180, and radial points away from the source, so it must equal the
    // motion with its sign kept.
    rotateToRadialTransverse(x1, x2, 210);
    EXPECT_LT(relativeError(x1, w.motion), 1e-12);
    // An absolute bound, as the expected transverse is zero and has no peak to be relative to.
    EXPECT_LT(peakOf(x2), 1e-12);
  }
}

TEST(Rotation, BackAzimuthOnTheEllipsoid) {
  // The station's latitude and longitude come first, then the event's; swapping the pairs would
  // give 270 here.
  EXPECT_NEAR(*backAzimuthOf(0, 0, 0, 10), 90, 1e-9);       // the event due east
  EXPECT_NEAR(*backAzimuthOf(10, 20, -30, 20), 180, 1e-9);  // due south
  EXPECT_NEAR(*backAzimuthOf(45, 10, 50, 10), 0, 1e-9);
  const double b = *backAzimuthOf(35, 139, 38.3, 142.4);  // north-east, bent by the ellipsoid
  EXPECT_GT(b, 30);
  EXPECT_LT(b, 45);
  // A latitude beyond 90 degrees or a coordinate that is not a number yields no value instead of
  // an angle.
  EXPECT_FALSE(backAzimuthOf(91, 0, 0, 0));
  EXPECT_FALSE(backAzimuthOf(0, std::nan(""), 0, 0));
}

// Three components of one station, every sample the same moment.
std::vector<Trace> station(const std::vector<std::string>& channels, std::size_t n, double rate = 20) {
  std::vector<Trace> traces;
  for (const auto& c : channels) {
    Trace t;
    t.code = {"XX", "QRV", "", c};
    t.rate = rate;
    // Every channel gets the same samples; tests that need different ones overwrite them. The
    // default rate of 20 Hz puts the Nyquist frequency at 10 Hz.
    t.samples = testSignal(n);
    traces.push_back(std::move(t));
  }
  return traces;
}

TEST(ProcessTraces, RefusesWhatItCannotDoAndChangesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> channels;
    Processing processing;
    // Applied to the traces before processing; null where the plain station will do.
    std::function<void(std::vector<Trace>&)> edit;
    std::string words;
    // True in the cases where a corner frequency doesn't fit the rate, false where the traces or
    // their orientation don't allow the rotation.
    bool usage;
  };
  Processing atNyquist;
  atNyquist.filter = {Band::lowpass, 0, 10, 4, false};
  Processing bandPastNyquist;
  bandPastNyquist.filter = {Band::bandpass, 1, 12, 4, true};
  Processing ne;
  ne.rotation = Rotation::northEast;
  Processing rt;
  rt.rotation = Rotation::radialTransverse;
  Processing closeAzimuths = ne;
  // An azimuth may be keyed by the channel alone or by the full code; both forms must be matched
  // for the 5 degrees between them to be noticed.
  closeAzimuths.azimuths = {{"HH1", 10}, {"XX.QRV..HH2", 15}};
  Processing opposite = ne;
  // 175 degrees apart is only 5 from exactly opposite, and such a pair measures nearly the same
  // direction, just as one 5 degrees apart does.
  opposite.azimuths = {{"HH1", 10}, {"HH2", 185}};
  const std::vector<Case> cases = {
      {"a corner at Nyquist", {"HHZ"}, atNyquist, nullptr, "Nyquist frequency 10 Hz of XX.QRV..HHZ", true},
      {"a bandpass past Nyquist", {"HHZ"}, bandPastNyquist, nullptr, "corner 12 Hz", true},
      {"1/2 without orientation", {"HH1", "HH2", "HHZ"}, ne, nullptr, "--azimuth HH1=DEGREES", false},
      {"azimuths 5 degrees apart", {"HH1", "HH2"}, closeAzimuths, nullptr, "within 10 degrees", false},
      {"azimuths on one line", {"HH1", "HH2"}, opposite, nullptr, "within 10 degrees", false},
      {"one horizontal", {"HHN", "HHZ"}, ne, nullptr, "has 1 (XX.QRV..HHN)", false},
      {"verticals only", {"HHZ"}, ne, nullptr, "only vertical", false},
      {"no back-azimuth", {"HHN", "HHE"}, rt, nullptr, "give --baz DEGREES", false},
      {"an inclined component",
       {"HHN", "HHE"},
       ne,
       [](std::vector<Trace>& t) { t[0].geometry.inclination = 60; },
       "inclined 60 degrees",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Trace> traces = station(c.channels, 100);
    if (c.edit) c.edit(traces);
    // Copied after the edit, so a difference below can only come from processTraces.
    const std::vector<Trace> before = traces;
    const ProcessResult result = processTraces(traces, c.processing, 0, 100);
    EXPECT_NE(result.refusal.find(c.words), std::string::npos) << result.refusal;
    EXPECT_EQ(result.usage, c.usage);
    for (std::size_t i = 0; i < traces.size(); ++i) {
      EXPECT_EQ(traces[i].samples, before[i].samples);
      EXPECT_EQ(traces[i].code, before[i].code);
    }
  }
  // Samples whose mean overflows: refused after the processing, not written as inf.
  std::vector<Trace> huge = station({"HHZ"}, 4);
  // Each sample is finite, but the first two already add up to 3e308, past the largest double of
  // about 1.8e308.
  huge[0].samples = {1.5e308, 1.5e308, -1e308, 1e308};
  Processing mean;
  mean.detrend = Detrend::mean;
  EXPECT_NE(processTraces(huge, mean, 0, 4).refusal.find("beyond the range of a double"), std::string::npos);
}

TEST(ProcessTraces, RotatesAPairFromTheHeadersAndNamesItRT) {
  // HH1 at 20 degrees and HH2 at 110 degrees (SAC CMPAZ), a wave from 210 degrees.
  const Wave w = waveAlong(30, 400);
  // HH2 stands before HH1 on purpose: the pair must be told apart by its azimuths and not by its
  // order. Radial ends up in the place of HH1 and transverse in that of HH2.
  std::vector<Trace> traces = station({"HHZ", "HH2", "HH1"}, 400);
  const double r = std::numbers::pi / 180;
  for (std::size_t i = 0; i < 400; ++i) {
    traces[2].samples[i] = w.north[i] * std::cos(20 * r) + w.east[i] * std::sin(20 * r);
    traces[1].samples[i] = w.north[i] * std::cos(110 * r) + w.east[i] * std::sin(110 * r);
  }
  traces[2].geometry.azimuth = 20;
  traces[1].geometry.azimuth = 110;
  traces[1].geometry.stationLatitude = 0;
  traces[1].geometry.stationLongitude = 0;
  traces[1].geometry.eventLatitude = -10;  // due south: 180 degrees
  traces[1].geometry.eventLongitude = 0;
  const std::vector<double> vertical = traces[0].samples;
  Processing p;
  p.rotation = Rotation::radialTransverse;
  p.backAzimuth = 210;  // --baz before the coordinates
  const ProcessResult result = processTraces(traces, p, 0, 400);
  ASSERT_EQ(result.refusal, "");
  EXPECT_EQ(traces[0].code.channel, "HHZ");
  EXPECT_EQ(traces[0].samples, vertical);
  EXPECT_EQ(traces[1].code.channel, "HHT");
  EXPECT_EQ(traces[2].code.channel, "HHR");
  EXPECT_LT(peakOf(traces[1].samples), 1e-12);
  EXPECT_LT(relativeError(traces[2].samples, w.motion), 1e-12);
  EXPECT_EQ(result.summary, "processed: rotated to R/T (back-azimuth 210)");
  ASSERT_EQ(traces[2].processing.size(), 2u);
  EXPECT_EQ(traces[2].processing[1], "rotated to radial and transverse for the back-azimuth 210 degrees");

  // Without --baz the coordinates give it.
  std::vector<Trace> again = station({"HHN", "HHE"}, 10);
  // Only one trace of the pair gets the coordinates, which has to be enough.
  again[0].geometry = traces[1].geometry;
  // Without the reset the 210 from above would still win over the coordinates.
  p.backAzimuth.reset();
  ASSERT_EQ(processTraces(again, p, 0, 10).refusal, "");
  EXPECT_NE(again[0].processing.back().find("back-azimuth 180 degrees"), std::string::npos);
}

// Each rotated component mixes both: it holds the gaps filled in either, one gap
// of both (the station's outage) once, and counts the window's samples filled in
// either, overlapping gaps as their union.
TEST(ProcessTraces, ARotatedPairHoldsTheGapsFilledInEither) {
  // One sample lasts 50,000 microseconds, so a gap at 1'000'000 begins at sample 20 and one at
  // 3'000'000 at sample 60.
  std::vector<Trace> traces = station({"HHN", "HHE", "HHZ"}, 200);  // 20 Hz from 0
  const FilledGap outage{3'000'000, 4, 4};                          // samples 60 to 63 of both
  traces[0].filled = {{1'000'000, 5, 5}, outage};                   // samples 20 to 24
  traces[1].filled = {{1'100'000, 8, 8}, outage};                   // samples 22 to 29
  for (Trace* t : {&traces[0], &traces[1]}) {
    t->filledGaps = 2;
    t->filledSamples = t->filled[0].inWindow + 4;
  }
  traces[2].filled = {{5'000'000, 3, 3}};
  traces[2].filledGaps = 1;
  traces[2].filledSamples = 3;
  Processing p;
  p.rotation = Rotation::northEast;
  ASSERT_EQ(processTraces(traces, p, 0, 200).refusal, "");
  for (const Trace* t : {&traces[0], &traces[1]}) {
    SCOPED_TRACE(t->code.channel);
    // Two gaps from each side make four, and the shared outage counts once. The two overlapping
    // gaps start at different times and stay separate entries, although their samples are counted
    // as a union.
    ASSERT_EQ(t->filled.size(), 3u);
    EXPECT_EQ(t->filled[0].time, 1'000'000);
    EXPECT_EQ(t->filled[1].time, 1'100'000);
    EXPECT_EQ(t->filled[2].time, 3'000'000);
    EXPECT_EQ(t->filledGaps, 3);
    // Adding up the two traces' own counts, 9 and 12, would give 21.
    EXPECT_EQ(t->filledSamples, 14);  // 20 to 29, and 60 to 63
    // Which recorded channel filled each: HHN, HHE, both (bits of recordedFills).
    ASSERT_EQ(t->recordedFills.size(), 2u);
    EXPECT_EQ(t->recordedFills[0].channel, "XX.QRV..HHN");
    EXPECT_EQ(t->recordedFills[1].channel, "XX.QRV..HHE");
    EXPECT_EQ(t->filled[0].recordedIn, 1u);
    EXPECT_EQ(t->filled[1].recordedIn, 2u);
    EXPECT_EQ(t->filled[2].recordedIn, 3u);
    EXPECT_EQ(t->moreRecordedIn, 0u);
  }
  EXPECT_EQ(traces[2].filledGaps, 1) << "the vertical keeps its own";
  EXPECT_EQ(traces[2].filledSamples, 3);
}

TEST(ProcessTraces, FiltersThePaddedSpanThenCutsNormalizesAndMakesSpectra) {
  std::vector<Trace> traces = station({"HHZ"}, 300);
  traces[0].integers = true;
  Processing p;
  p.pad = 2;  // 40 samples at 20 Hz on each side
  p.detrend = Detrend::linear;
  p.filter = {Band::bandpass, 0.5, 2, 2, true};
  p.normalize = true;
  // The expected samples come from the same steps called one by one on all 300 samples. The order
  // matters: filtering after the cut would put the filter's edge effects inside the window, and
  // normalizing before it could take the peak from the padding.
  std::vector<double> expected = traces[0].samples;
  detrend(expected, Detrend::linear);
  filter(expected, p.filter, 20);
  // The last two arguments of processTraces are the window's first sample and its length: 40 and
  // 220 keep samples 40 to 259, with 40 of padding left on each side.
  expected = std::vector<double>(expected.begin() + 40, expected.begin() + 260);
  normalize(expected);
  const ProcessResult result = processTraces(traces, p, 40, 220);
  ASSERT_EQ(result.refusal, "");
  EXPECT_EQ(traces[0].samples, expected);
  EXPECT_EQ(peakOf(traces[0].samples), 1);
  // Just the first 20 characters, since the number the samples were divided by follows the slash.
  EXPECT_EQ(traces[0].processingNote.substr(0, 20), "BP 0.5-2 Hz 2 zph, /");
  EXPECT_NE(traces[0].processingNote.find(" counts"), std::string::npos);
  EXPECT_EQ(traces[0].processing.front(),
            "processed over 300 samples: the window and 40 before it, 40 after it (--pad 2 s)");
  EXPECT_EQ(result.summary,
            "processed: linear trend removed, BP 0.5-2 Hz 2 zph, each normalized to its peak");

  // A spectrum of the window: N / 2 + 1 amplitudes every rate / N hertz.
  std::vector<Trace> spectra = station({"HHZ"}, 101);
  Processing s;
  s.spectrum = true;
  ASSERT_EQ(processTraces(spectra, s, 0, 101).refusal, "");
  EXPECT_EQ(spectra[0].samples.size(), 51u);
  // 20 / 101 is about 0.198 Hz, so the last of the 51 amplitudes lies at 50 steps, 9.9 Hz, just
  // below the Nyquist frequency.
  EXPECT_DOUBLE_EQ(spectra[0].spectrumStep, 20.0 / 101);
  EXPECT_LT(relativeError(spectra[0].samples, amplitudesByDefinition(testSignal(101), 0.05)), 1e-12);
}

TEST(FilterNote, SaysItInAFewCharacters) {
  EXPECT_EQ(filterNote({Band::bandpass, 0.1, 1, 4, true}), "BP 0.1-1 Hz 4 zph");
  // The corner a band doesn't use is left out of the note, and "zph" appears only for zero phase;
  // the last number is the order.
  EXPECT_EQ(filterNote({Band::lowpass, 0, 2.5, 2, false}), "LP 2.5 Hz 2");
  EXPECT_EQ(filterNote({Band::highpass, 0.01, 0, 10, false}), "HP 0.01 Hz 10");
  EXPECT_EQ(filterNote({}), "");
}

}  // namespace
