// Whole imports with processing: three SAC components of known polarisation
// (made here) through the options, read back through the plotters' reader; the
// usage errors and refusals, each leaving DIR without a file.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <regex>
#include <sstream>

#include "import_support.h"
#include "seismic/processing.h"

namespace {

using namespace import_test;

// A little-endian SAC file of one channel at 20 Hz from 2024-03-01T12:00:00:
// samples, the channel code and the header's angles and positions (NaN: undefined).
struct SacChannel {
  std::string channel;
  std::vector<float> samples;
  float cmpaz = -12345, cmpinc = -12345, baz = -12345;
  float stla = -12345, stlo = -12345, evla = -12345, evlo = -12345;
};

void writeSac(const fs::path& path, const SacChannel& c) {
  Bytes sac(plot::import::sacHeaderBytes + 4 * c.samples.size(), 0);
  for (std::size_t w = 0; w < 70; ++w) setFloat(sac, w, -12345);
  for (std::size_t w = 70; w < 110; ++w) setInt(sac, w, -12345);
  for (std::size_t offset = 440; offset < 632; offset += 8) setText(sac, offset, "-12345");
  setFloat(sac, 0, 0.05f);  // delta
  setFloat(sac, 5, 0);      // b
  setFloat(sac, 31, c.stla);
  setFloat(sac, 32, c.stlo);
  setFloat(sac, 35, c.evla);
  setFloat(sac, 36, c.evlo);
  setFloat(sac, 52, c.baz);
  setFloat(sac, 57, c.cmpaz);
  setFloat(sac, 58, c.cmpinc);
  const int32_t time[] = {2024, 61, 12, 0, 0, 0};  // nzyear .. nzmsec
  for (std::size_t i = 0; i < 6; ++i) setInt(sac, 70 + i, time[i]);
  setInt(sac, 76, 6);  // nvhdr
  setInt(sac, 79, static_cast<int32_t>(c.samples.size()));
  setInt(sac, 85, 1);   // iftype: time series
  setInt(sac, 86, 7);   // idep: velocity, nm/s
  setInt(sac, 105, 1);  // leven
  setText(sac, 608, "XX");
  setText(sac, kstnmOffset, "QRV");
  setText(sac, kcmpnmOffset, c.channel);
  for (std::size_t i = 0; i < c.samples.size(); ++i)
    setFloat(sac, plot::import::sacHeaderBytes / 4 + i, c.samples[i]);
  writeBytes(path, sac);
}

constexpr std::size_t count = 2000;

// A wave from the back-azimuth 210 degrees (ground motion along 30 degrees) on a
// sensor turned by 20 degrees (1 at 20, 2 at 110), a 0.5 Hz wavelet riding on a
// drift, and a vertical.
struct Station {
  std::vector<fs::path> files;
};
Station threeComponents(const fs::path& folder, bool withAzimuths = true, bool withCoordinates = false) {
  fs::create_directories(folder);
  const double r = std::numbers::pi / 180;
  SacChannel one{"HH1", {}}, two{"HH2", {}}, z{"HHZ", {}};
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / 20;
    const double u = 1000 * std::sin(2 * std::numbers::pi * 0.5 * t) * std::exp(-std::pow((t - 50) / 10, 2));
    const double north = u * std::cos(30 * r), east = u * std::sin(30 * r);
    one.samples.push_back(
        static_cast<float>(north * std::cos(20 * r) + east * std::sin(20 * r) + 5 + 0.01 * t));
    two.samples.push_back(static_cast<float>(north * std::cos(110 * r) + east * std::sin(110 * r) - 3));
    z.samples.push_back(static_cast<float>(0.3 * u + 7));
  }
  if (withAzimuths) {
    one.cmpaz = 20;
    two.cmpaz = 110;
    one.cmpinc = two.cmpinc = 90;
    z.cmpaz = 0;
    z.cmpinc = 0;
  }
  if (withCoordinates) {
    // An event due south-south-west of the station.
    one.stla = 0;
    one.stlo = 0;
    one.evla = -10;
    one.evlo = -5.7735f;
  }
  Station s;
  for (const SacChannel* c : {&one, &two, &z}) {
    s.files.push_back(folder / (c->channel + ".sac"));
    writeSac(s.files.back(), *c);
  }
  return s;
}

std::vector<std::string> argsWith(const fs::path& dir, std::vector<std::string> options, const Station& s) {
  std::vector<std::string> args{"--dir", dir.string()};
  args.insert(args.end(), options.begin(), options.end());
  for (const auto& f : s.files) args.push_back(f.string());
  return args;
}

double peakOf(const std::vector<double>& v) {
  double peak = 0;
  for (const double x : v) peak = std::max(peak, std::fabs(x));
  return peak;
}

TEST(ImportProcessing, FilteredRotatedTracesRecordWhatWasDone) {
  Scratch scratch;
  const Station s = threeComponents(scratch / "in");
  const fs::path dir = scratch / "out";
  const RunResult run = importWith(argsWith(dir,
                                            {"--detrend", "linear", "--taper", "0.05", "--bandpass", "0.1,2",
                                             "--zerophase", "--rotate", "rt", "--baz", "210"},
                                            s));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(
      run.out.find("  processed: linear trend removed, Hann taper 0.05, BP 0.1-2 Hz 4 zph, rotated to R/T "
                   "(back-azimuth 210)\n"),
      std::string::npos)
      << run.out;
  const std::string par = textOf(dir / "quorvel.par");
  EXPECT_NE(par.find("XX.QRV..HHR.asc  20 Hz  BP 0.1-2 Hz 4 zph\n"), std::string::npos) << par;
  EXPECT_NE(par.find("XX.QRV..HHT.asc  20 Hz  BP 0.1-2 Hz 4 zph\n"), std::string::npos) << par;

  const ReadBack radial = readBack(dir, "XX.QRV..HHR.asc");
  const ReadBack transverse = readBack(dir, "XX.QRV..HHT.asc");
  const ReadBack vertical = readBack(dir, "XX.QRV..HHZ.asc");
  ASSERT_EQ(radial.samples.size(), count);
  // The wave is radial: the transverse holds only the float rounding of the files.
  EXPECT_GT(peakOf(radial.samples), 900);
  EXPECT_LT(peakOf(transverse.samples), 1e-3 * peakOf(radial.samples));
  EXPECT_NEAR(peakOf(vertical.samples), 0.3 * peakOf(radial.samples), 0.01 * peakOf(radial.samples));

  // The file: reals of nine digits in the exponent form, five fields of 17
  // columns a line, which the plotters read as written; the steps in its
  // comment lines.
  const std::string text = textOf(dir / "XX.QRV..HHR.asc");
  const std::size_t format = text.find("      2000(1p5e17.8)                0.05\n");
  ASSERT_NE(format, std::string::npos) << text.substr(0, 900);
  std::istringstream lines(text.substr(text.find('\n', format) + 1));
  std::size_t sample = 0;
  for (std::string line; std::getline(lines, line);) {
    ASSERT_EQ(line.size(), sample + 5 <= count ? 85u : 17 * (count - sample)) << line;
    for (std::size_t at = 0; at < line.size(); at += 17, ++sample) {
      const std::string field = line.substr(at, 17);
      ASSERT_TRUE(std::regex_match(field, std::regex(" +-?[0-9]\\.[0-9]{8}e[-+][0-9]{2,3}"))) << field;
      ASSERT_EQ(radial.samples[sample], std::stod(field)) << field;
    }
  }
  EXPECT_EQ(sample, count);
  for (const char* line :
       {"% detrend linear: subtracted the least-squares line ",
        "% taper: Hann, 0.05 of the span (100 samples) at each end\n",
        "% filter: Butterworth bandpass 0.1 to 2 Hz, order 4, 4 second-order sections from rest, "
        "forward and backward (zero phase)\n",
        "% rotated to north and east from the azimuths 20 and 110 degrees (XX.QRV..HH1 and "
        "XX.QRV..HH2)\n",
        "% rotated to radial and transverse for the back-azimuth 210 degrees\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(ImportProcessing, DuveskGetsTransverseOnXAndRadialOnYAtOneScale) {
  Scratch scratch;
  const Station s = threeComponents(scratch / "in", true, true);
  const fs::path dir = scratch / "out";
  const RunResult run =
      importWith(argsWith(dir, {"--program", "duvesk", "--select", "XX.QRV..HH1,HH2", "--rotate", "rt"}, s));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string par = textOf(dir / "quorvel.par");
  EXPECT_EQ(par.substr(par.find('\n') + 1, 15), "XX.QRV..HHT.asc");
  EXPECT_NE(par.find("\nXX.QRV..HHR.asc"), std::string::npos);
  // scal from the rotated values: the radial's peak |x - mean|, rounded up.
  const ReadBack radial = readBack(dir, "XX.QRV..HHR.asc");
  double sum = 0;
  for (const double v : radial.samples) sum += v;
  double peak = 0;
  for (const double v : radial.samples) peak = std::max(peak, std::fabs(v - sum / count));
  const double scal = -std::stod(par.substr(par.rfind(' ', par.find('\n')) + 1));
  EXPECT_GE(scal, peak);
  EXPECT_LT(scal, peak * 1.1);
  // The back-azimuth from the coordinates: the event at 30 degrees west of south.
  const std::string text = textOf(dir / "XX.QRV..HHR.asc");
  EXPECT_NE(text.find("for the back-azimuth 209.8"), std::string::npos) << text.substr(0, 900);
}

TEST(ImportProcessing, SpectraAndNormalizedTracesForKalvane) {
  Scratch scratch;
  const Station s = threeComponents(scratch / "in");
  const fs::path dir = scratch / "out";
  const RunResult run = importWith(argsWith(dir, {"--select", "*.*.*.HHZ", "--spectrum", "--normalize"}, s));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string par = textOf(dir / "quorvel.par");
  EXPECT_EQ(par.substr(0, par.find('\n')), "10 1 25 16 0 0 -1");  // no mean taken off a spectrum
  EXPECT_NE(par.find("XX.QRV..HHZ.asc  20 Hz  spectrum, /"), std::string::npos) << par;
  EXPECT_NE(par.find(" nm/s s\n"), std::string::npos) << par;
  EXPECT_NE(par.find("2024-03-01T12:00:00 to 2024-03-01T12:01:39.950000 UTC"), std::string::npos) << par;
  const ReadBack spectrum = readBack(dir, "XX.QRV..HHZ.asc");
  EXPECT_EQ(spectrum.header.sampleCount, static_cast<int32_t>(count / 2 + 1));
  EXPECT_DOUBLE_EQ(spectrum.header.interval, 0.01);  // 20 Hz / 2000 samples
  EXPECT_EQ(peakOf(spectrum.samples), 1);
  // The wavelet's peak lies at 0.5 Hz, bin 50 (the mean at 0 Hz was removed by no one: 7 x 100 s).
  const auto top = std::max_element(spectrum.samples.begin() + 10, spectrum.samples.end());
  EXPECT_EQ(top - spectrum.samples.begin(), 50);

  const fs::path normalized = scratch / "normalized";
  ASSERT_EQ(importWith(argsWith(normalized, {"--detrend", "mean", "--normalize"}, s)).status, 0);
  for (const char* name : {"XX.QRV..HH1.asc", "XX.QRV..HH2.asc", "XX.QRV..HHZ.asc"})
    EXPECT_EQ(peakOf(readBack(normalized, name).samples), 1) << name;
  EXPECT_EQ(textOf(normalized / "quorvel.par").substr(0, 17), "11 3 25 16 0 0 -1");

  // duvesk's pair by one divisor, the larger peak: the particle motion keeps its shape.
  const fs::path pair = scratch / "pair";
  const RunResult both = importWith(argsWith(
      pair, {"--program", "duvesk", "--select", "XX.QRV..HH1,HH2", "--detrend", "mean", "--normalize"}, s));
  ASSERT_EQ(both.status, 0) << both.err;
  const double one = peakOf(readBack(pair, "XX.QRV..HH1.asc").samples);
  const double two = peakOf(readBack(pair, "XX.QRV..HH2.asc").samples);
  EXPECT_EQ(std::max(one, two), 1);
  EXPECT_LT(std::min(one, two), 0.99);
}

TEST(ImportProcessing, PadFiltersBeyondTheWindowAndNotesWhatTheDataHold) {
  Scratch scratch;
  const Station s = threeComponents(scratch / "in");
  const fs::path padded = scratch / "padded", whole = scratch / "whole";
  const RunResult run =
      importWith(argsWith(padded,
                          {"--select", "*.*.*.HHZ", "--start", "2024-03-01T12:00:40", "--end",
                           "2024-03-01T12:01:00", "--highpass", "0.2", "--pad", "50"},
                          s));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("note: --pad 50 s: the data hold 40 s before the window and 39.95 s after it"),
            std::string::npos)
      << run.err;
  EXPECT_NE(
      textOf(padded / "XX.QRV..HHZ.asc")
          .find("% processed over 2000 samples: the window and 800 before it, 799 after it (--pad 50 s)\n"),
      std::string::npos);
  EXPECT_EQ(textOf(padded / "XX.QRV..HHZ.asc").substr(0, 37), "XX.QRV..HHZ  2024-03-01T12:00:40 UTC\n");
  EXPECT_NE(textOf(padded / "quorvel.par").find("2024-03-01T12:00:40 to 2024-03-01T12:01:00 UTC"),
            std::string::npos);
  // Unfilled, a pad stops at a gap outside the window (gap.mseed: none from 12:00:02 to 12:00:02.5).
  const fs::path gap = scratch / "gap";
  const RunResult stopped = importWith({"--dir", gap.string(), "--start", "2024-03-01T12:00:02.6", "--pad",
                                        "1", "--highpass", "1", fixture("gap.mseed").string()});
  ASSERT_EQ(stopped.status, 0) << stopped.err;
  EXPECT_NE(stopped.err.find("the data hold 0.1 s before the window and 0 s after it"), std::string::npos)
      << stopped.err;
  EXPECT_NE(textOf(gap / "XX.GAP..HHZ.asc")
                .find("% processed over 150 samples: the window and 10 before it, 0 after it (--pad 1 s)\n"),
            std::string::npos);
  // The window of the padded run is that of the whole recording filtered.
  ASSERT_EQ(importWith(argsWith(whole, {"--select", "*.*.*.HHZ", "--highpass", "0.2"}, s)).status, 0);
  const ReadBack a = readBack(padded, "XX.QRV..HHZ.asc"), b = readBack(whole, "XX.QRV..HHZ.asc");
  ASSERT_EQ(a.samples.size(), 401u);
  EXPECT_EQ(a.samples, std::vector<double>(b.samples.begin() + 800, b.samples.begin() + 1201));
}

TEST(ImportProcessing, UsageErrorsAndRefusalsWriteNothing) {
  Scratch scratch;
  const Station s = threeComponents(scratch / "in");
  const Station bare = threeComponents(scratch / "bare", false);
  struct Case {
    std::vector<std::string> options;
    const Station* station;
    int status;
    const char* words;
  };
  const std::vector<Case> cases = {
      {{"--taper", "0.6"}, &s, 2, "--taper takes a fraction above 0 and at most 0.5"},
      {{"--taper", "0"}, &s, 2, "--taper takes a fraction"},
      {{"--lowpass", "10"}, &s, 2, "Nyquist frequency 10 Hz of XX.QRV..HH1"},
      {{"--bandpass", "1,12"},
       &s,
       2,
       "the filter corner 12 Hz must lie between 0 and the Nyquist frequency 10 Hz"},
      {{"--bandpass", "2,1"}, &s, 2, "--bandpass takes two frequencies in hertz, the lower first"},
      {{"--lowpass", "1", "--highpass", "0.1"}, &s, 2, "give one of --bandpass, --lowpass and --highpass"},
      {{"--corners", "11", "--lowpass", "1"}, &s, 2, "--corners takes a whole number from 1 to 10"},
      {{"--zerophase"}, &s, 2, "--zerophase sets the filter of --bandpass"},
      {{"--spectrum", "--program", "duvesk"}, &s, 2, "duvesk plots one time series against another"},
      {{"--rotate", "ne"}, &bare, 1, "give it with --azimuth HH1=DEGREES"},
      {{"--rotate", "rt"}, &s, 1, "give --baz DEGREES, or SAC files whose headers hold BAZ"},
      {{"--rotate", "ne", "--azimuth", "HH1=20", "--azimuth", "HH2=25"}, &bare, 1, "within 10 degrees"},
      {{"--baz", "30"}, &s, 2, "--baz is the back-azimuth of --rotate rt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    const fs::path dir = scratch / "refused";
    const RunResult run = importWith(argsWith(dir, c.options, *c.station));
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "quorvel.par"));
  }
  // --azimuth gives a bare pair its orientation.
  const RunResult given = importWith(argsWith(
      scratch / "given", {"--rotate", "ne", "--azimuth", "HH1=20", "--azimuth", "XX.QRV..HH2=110"}, bare));
  EXPECT_EQ(given.status, 0) << given.err;
  EXPECT_TRUE(fs::exists(scratch / "given" / "XX.QRV..HHN.asc"));
}

}  // namespace

// Raw counts far from 0 (gaps.mseed: near -20,700, varying by about 80) filtered
// or made a spectrum without --detrend: a note per channel says what the offset
// does and what removes it; with a detrend, or of a wavelet about a small offset,
// no note. Processing that leaves the samples as they are (--pad alone) has no
// summary line.
// A lower corner whose period is longer than the span filtered (three-components:
// 3 s at 100 Hz) is noted per channel, for a highpass and a bandpass alike; a
// corner of a shorter period, or a lowpass, gives no such note.
TEST(ImportProcessing, ACornerPeriodLongerThanTheSpanIsNoted) {
  Scratch scratch;
  const std::string three = fixture("three-components.mseed").string();
  const auto errOf = [&](const char* dir, std::vector<std::string> options) {
    std::vector<std::string> args{"--dir", (scratch / dir).string(), "--detrend", "linear"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(three);
    const RunResult run = importWith(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.err;
  };
  const std::string bandpass = errOf("bandpass", {"--bandpass", "0.02,0.1"});
  EXPECT_NE(bandpass.find("note: XX.QRV..HHE: the filter's lower corner 0.02 Hz has a period of 50 s, longer "
                          "than the 3 s filtered: what passes is mostly the filter's start and end; take a "
                          "longer window (or --pad), or a higher corner\n"),
            std::string::npos)
      << bandpass;
  EXPECT_NE(bandpass.find("note: XX.QRV..HHZ: the filter's lower corner"), std::string::npos) << bandpass;
  EXPECT_NE(errOf("highpass", {"--highpass", "0.1"}).find("lower corner 0.1 Hz has a period of 10 s"),
            std::string::npos);
  for (const auto& [dir, options] : std::vector<std::pair<const char*, std::vector<std::string>>>{
           {"short-period", {"--bandpass", "1,10"}}, {"lowpass", {"--lowpass", "0.1"}}})
    EXPECT_EQ(errOf(dir, options).find("lower corner"), std::string::npos) << dir;
}

TEST(ImportProcessing, AnOffsetLeftInBeforeAFilterIsNoted) {
  Scratch scratch;
  const std::string gaps = fixture("gaps.mseed").string();
  const auto importOf = [&](const char* dir, std::vector<std::string> options) {
    std::vector<std::string> args{"--dir", (scratch / dir).string(), "--fill-gaps", "linear"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(gaps);
    return importWith(args);
  };
  const RunResult filtered = importOf("filtered", {"--bandpass", "1,5"});
  ASSERT_EQ(filtered.status, 0) << filtered.err;
  const std::regex filterNote(
      "note: XX\\.GPS\\.\\.BH1: its samples lie around -20[0-9]{3}\\.[0-9]+ \\(they vary by [0-9.]+ about "
      "it\\) "
      "and no "
      "--detrend removes that offset: the filter turns it into a transient; add --detrend mean or linear\n");
  EXPECT_TRUE(std::regex_search(filtered.err, filterNote)) << filtered.err;
  EXPECT_NE(filtered.err.find("note: XX.GPS..BH2: "), std::string::npos) << filtered.err;
  const RunResult spectrum = importOf("spectrum", {"--spectrum"});
  ASSERT_EQ(spectrum.status, 0) << spectrum.err;
  EXPECT_NE(
      spectrum.err.find("note: XX.GPS..BH1: the spectrum is largest at 0 Hz, the offset of its samples, "
                        "which no --detrend removes; add --detrend mean or linear\n"),
      std::string::npos)
      << spectrum.err;
  const RunResult detrended = importOf("detrended", {"--detrend", "mean", "--bandpass", "1,5"});
  ASSERT_EQ(detrended.status, 0) << detrended.err;
  EXPECT_EQ(detrended.err.find("--detrend removes"), std::string::npos) << detrended.err;
  const RunResult detrendedSpectrum = importOf("detrended-spectrum", {"--detrend", "linear", "--spectrum"});
  ASSERT_EQ(detrendedSpectrum.status, 0) << detrendedSpectrum.err;
  EXPECT_EQ(detrendedSpectrum.err.find("--detrend removes"), std::string::npos) << detrendedSpectrum.err;
  const RunResult padded = importOf("padded", {"--pad", "1"});
  ASSERT_EQ(padded.status, 0) << padded.err;
  EXPECT_EQ(padded.out.find("processed:"), std::string::npos) << padded.out;
  // A wavelet about a small offset is left unremarked.
  const Station s = threeComponents(scratch / "in");
  for (const char* option : {"--lowpass", "--spectrum"}) {
    std::vector<std::string> options{option};
    if (options[0] == "--lowpass") options.push_back("2");
    const RunResult wavelet = importWith(argsWith(scratch / "wavelet", options, s));
    ASSERT_EQ(wavelet.status, 0) << wavelet.err;
    EXPECT_EQ(wavelet.err.find("--detrend removes"), std::string::npos) << option << '\n' << wavelet.err;
    fs::remove_all(scratch / "wavelet");
  }
}

// gaps.mseed's two components, each with a gap of its own, rotated: both legend
// lines and both trace files tell of both gaps.
TEST(ImportProcessing, ARotatedPairTellsOfTheGapsOfBoth) {
  Scratch scratch;
  const RunResult run =
      importWith({"--dir", scratch.path().string(), "--fill-gaps", "linear", "--rotate", "ne", "--azimuth",
                  "BH1=20", "--azimuth", "BH2=110", fixture("gaps.mseed").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(textOf(scratch / "quorvel.par")
                .find("XX.GPS..BHN.asc  20 Hz  62 of 300 samples filled linearly\n"
                      "XX.GPS..BHE.asc  20 Hz  62 of 300 samples filled linearly\n"),
            std::string::npos)
      << textOf(scratch / "quorvel.par");
  for (const char* name : {"XX.GPS..BHN.asc", "XX.GPS..BHE.asc"}) {
    const std::string text = textOf(scratch / name);
    EXPECT_NE(text.find("% gap of 15 samples at 2024-03-01T12:00:06 filled linearly\n"
                        "% gap of 47 samples at 2024-03-01T12:00:10 filled linearly\n"),
              std::string::npos)
        << name << '\n'
        << text;
  }
}

// --fill-gaps mean fills each recorded channel with its own mean: a trace file
// gives that value, and a rotated component, which mixes both, names each gap's
// recorded channel and its value.
TEST(ImportProcessing, MeanFillLinesNameTheRecordedChannelsOfARotatedPair) {
  const std::string first = "% gap of 15 samples at 2024-03-01T12:00:06 filled with the mean";
  const std::string second = "% gap of 47 samples at 2024-03-01T12:00:10 filled with the mean";
  const std::string rotated = first + " in XX.GPS..BH1 (-20698) before the rotation\n" + second +
                              " in XX.GPS..BH2 (-20648) before the rotation\n";
  const struct {
    std::vector<std::string> options;
    std::vector<std::pair<std::string, std::string>> files;  // name, its gap lines
  } cases[] = {
      {{}, {{"XX.GPS..BH1.asc", first + " (-20698)\n"}, {"XX.GPS..BH2.asc", second + " (-20648)\n"}}},
      {{"--rotate", "ne", "--azimuth", "BH1=20", "--azimuth", "BH2=110"},
       {{"XX.GPS..BHN.asc", rotated}, {"XX.GPS..BHE.asc", rotated}}},
  };
  for (const auto& c : cases) {
    Scratch scratch;
    std::vector<std::string> args{"--dir", scratch.path().string(), "--fill-gaps", "mean"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(fixture("gaps.mseed").string());
    const RunResult run = importWith(args);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& [name, lines] : c.files) {
      const std::string text = textOf(scratch / name);
      EXPECT_NE(text.find("Hz, recorded as integers\n" + lines), std::string::npos) << name << '\n' << text;
    }
  }
}

// duvesk's pair taken of three components and rotated: the note names the
// channels plotted, as the summary does, and the recorded ones they come from.
TEST(ImportProcessing, TheNoteOnDuvesksPairNamesTheRotatedChannels) {
  Scratch scratch;
  const RunResult run = importWith({"--program", "duvesk", "--rotate", "rt", "--baz", "30", "--dir",
                                    scratch.path().string(), fixture("three-components.mseed").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "quorvel-import: note: duvesk plots 2 of the 3 components selected (XX.QRV..HHE, XX.QRV..HHN, "
            "XX.QRV..HHZ): the horizontal pair rotated, XX.QRV..HHT as the x-axis channel and XX.QRV..HHR as "
            "the y-axis channel, each made from XX.QRV..HHE and XX.QRV..HHN; choose others with two "
            "--select, the x-axis channel first\n");
  EXPECT_NE(run.out.find("  XX.QRV..HHT.asc  300 samples from 2024-03-01T12:00:00  (x axis)\n"
                         "  XX.QRV..HHR.asc  300 samples from 2024-03-01T12:00:00  (y axis)\n"),
            std::string::npos)
      << run.out;
}
