// Whole runs of the import: what it writes reads back through the plotters'
// trace reader as the recorded samples; quorvel.par; the window, the gaps, the
// refusals (each with its message, nothing written) and the command line; then
// plotrender on the written directories.
#include "tools/quorvel-import/import.h"

#include <gtest/gtest.h>
#include <libmseed.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

#include "base/version.h"
#include "seismic/channels.h"
#include "tests/support/manual_synopsis.h"
#include "tests/tools/quorvel-import/import_support.h"
#include "tools/quorvel-import/messages.h"
#include "tools/quorvel-import/output.h"

namespace plot::import {
namespace {

using namespace import_test;

// Every channel of the files as the readers give them, the pieces in time order.
std::map<std::string, std::vector<double>> recordedChannels(const std::vector<fs::path>& files) {
  // The pieces of all the files are gathered first and sorted afterwards, so a channel spread over
  // several files is joined by time and not by the order of the arguments. An unreadable file
  // shows as a failed expectation here, and the loop goes on with the next.
  std::vector<Piece> pieces;
  for (const auto& f : files) {
    InputResult input = scanInputFile(f);
    EXPECT_EQ(input.error, "") << f;
    for (auto& p : input.pieces) pieces.push_back(std::move(p));
  }
  // Stable, so pieces that start at the same moment stay in file order. The loop below lays the
  // pieces end to end without marking a gap or dropping an overlap; the result equals a written
  // trace just for channels that have neither.
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece& a, const Piece& b) { return a.start < b.start; });
  std::map<std::string, std::vector<double>> channels;
  for (const Piece& p : pieces) {
    std::string error;
    const std::vector<double> samples = samplesOf(p, error);
    EXPECT_EQ(error, "");
    // The key is the channel's code as text. A std::map hands its keys out in alphabetical order,
    // and EverySampleReadsBackAsRecorded relies on that when it walks this map beside its own list
    // of names.
    auto& all = channels[codeText(p.code)];
    all.insert(all.end(), samples.begin(), samples.end());
  }
  return channels;
}

// A miniSEED file of one channel written by libmseed with the given encoding.
template <class T>
void writeMiniSeed(const fs::path& path, const char* channel, std::vector<T> samples, char type,
                   int8_t encoding) {
  // mst_init with a null pointer allocates a fresh trace, which mst_free at the end releases
  // together with the sample buffer. The strcpy calls below copy into fixed arrays of that struct,
  // so the codes passed in have to be short.
  MSTrace* trace = mst_init(nullptr);
  std::strcpy(trace->network, "XX");
  std::strcpy(trace->station, "FLT");
  std::strcpy(trace->channel, channel);
  // libmseed counts time in microseconds here: 1,709,294,400 s since 1970, times 1,000,000.
  trace->starttime = 1709294400000000;  // 2024-03-01T12:00:00
  trace->samprate = 40;
  // libmseed owns the samples (mst_pack moves and frees them).
  void* owned = std::malloc(samples.size() * sizeof(T));
  // The vector's own storage could not be handed over: libmseed releases the buffer with free,
  // while the vector would release the same memory again in its destructor. Hence a malloc block
  // and a copy of samples.size() * sizeof(T) bytes.
  std::memcpy(owned, samples.data(), samples.size() * sizeof(T));
  trace->datasamples = owned;
  trace->numsamples = static_cast<int64_t>(samples.size());
  trace->samplecnt = trace->numsamples;
  // The letter tells libmseed how wide one element of the buffer is: 'i' a 32-bit integer, 'f' a
  // float, 'd' a double, 'a' a character. It has to agree with T, or the block is read at the
  // wrong width, and with the encoding, which says how the values are stored in the file.
  trace->sampletype = type;
  // The arguments after the path: overwrite the file, records of 512 bytes, the encoding,
  // big-endian order, no messages. The call returns the number of records written, or -1. A fatal
  // assertion returns from this helper alone, so a calling test carries on and fails later on the
  // missing data.
  ASSERT_GT(mst_writemseed(trace, path.c_str(), 1, 512, encoding, 1, 0), 0);
  mst_free(&trace);
}

// The round trip: for every fixture, each written trace read back through the
// plotters' reader equals the recorded samples, sample by sample, as doubles.
TEST(Import, EverySampleReadsBackAsRecorded) {
  Scratch scratch;
  const double tiny = std::numeric_limits<double>::denorm_min();
  // Values at the edges of a double: the smallest subnormal, the smallest normal number, negative
  // zero, very large magnitudes, and fractions such as 0.1 that have no exact binary form. Getting
  // each of them back takes 17 significant digits, which 1p4e25.16 gives: one digit before the
  // point and 16 after it.
  writeMiniSeed(scratch / "float64.mseed", "HHZ",
                std::vector<double>{tiny, -2.2250738585072014e-308, 0.1, 1.0 / 3, -0.0, 1e300, -1e300,
                                    123456789.12345679, -9.999999999999999e22, 4.9406564584124654e-300},
                'd', DE_FLOAT64);
  // The same for 32-bit floats, among them the smallest subnormal and the largest finite value.
  // The literal 16777217.0f is 2^24 + 1, which a float cannot hold, so what is stored and expected
  // back is 16777216.
  writeMiniSeed(
      scratch / "float32.mseed", "HHZ",
      std::vector<float>{0.1f, 1e-45f, 3.4028235e38f, -0.0f, 16777217.0f, -1.17549435e-38f, 2.5f, 1.0f / 3},
      'f', DE_FLOAT32);
  struct Case {
    std::vector<fs::path> files;
    std::vector<std::string> names;
    const char* formatField;
  };
  // The format follows how the samples were recorded. The cola recording comes out as (6i12) from
  // miniSEED integers but as (1p4e25.16) from its SAC copies, since SAC holds 32-bit floats. The
  // names of a row stand in alphabetical order, to match the map they are compared with.
  const Case cases[] = {
      {{fixture("test.mseed")}, {"IU.COLA.00.LHZ.asc"}, "(6i12)"},
      {{fixture("cola-little-endian.sac")}, {"IU.COLA.00.LHZ.asc"}, "(1p4e25.16)"},
      {{fixture("cola-big-endian.sac")}, {"IU.COLA.00.LHZ.asc"}, "(1p4e25.16)"},
      {{fixture("three-components.mseed")},
       {"XX.QRV..HHE.asc", "XX.QRV..HHN.asc", "XX.QRV..HHZ.asc"},
       "(6i12)"},
      {{fixture("floats.mseed")}, {"XX.QRV.10.HNZ.asc"}, "(1p4e25.16)"},
      {{fixture("wide.mseed")}, {"XX.WID..HHZ.asc"}, "(6i12)"},
      {{scratch / "float64.mseed"}, {"XX.FLT..HHZ.asc"}, "(1p4e25.16)"},
      {{scratch / "float32.mseed"}, {"XX.FLT..HHZ.asc"}, "(1p4e25.16)"},
  };
  // Numbers the output directories, one per case. A shared one would already hold a quorvel.par
  // after the first case, and the import refuses to replace that without --force.
  int k = 0;
  for (const Case& c : cases) {
    const fs::path dir = scratch / ("out" + std::to_string(k++));
    std::vector<std::string> args{"--dir", dir.string()};
    for (const auto& f : c.files) args.push_back(f.string());
    const RunResult run = importWith(args);
    ASSERT_EQ(run.status, written) << run.err;
    const auto channels = recordedChannels(c.files);
    ASSERT_EQ(channels.size(), c.names.size());
    // Walks the map in step with c.names. The size check above must come first: with fewer
    // channels than names the iterator would run past the end.
    auto expected = channels.begin();
    for (const std::string& name : c.names) {
      const ReadBack back = readBack(dir, name);
      // The format field of the header is 20 characters wide and padded with blanks: "(6i12)" has
      // 6 characters and gets 14 blanks, "(1p4e25.16)" has 11 and gets 9.
      EXPECT_EQ(back.header.formatField,
                std::string(c.formatField) + std::string(20 - std::strlen(c.formatField), ' '));
      EXPECT_EQ(back.header.sampleCount, static_cast<int32_t>(expected->second.size())) << name;
      // Fatal, unlike the count check before it, because the loop below indexes both vectors by
      // the length of the first.
      ASSERT_EQ(back.samples.size(), expected->second.size()) << name;
      for (std::size_t i = 0; i < back.samples.size(); ++i) {
        // Bit for bit: -0 stays -0.
        ASSERT_EQ(std::bit_cast<uint64_t>(back.samples[i]), std::bit_cast<uint64_t>(expected->second[i]))
            << name << " sample " << i + 1 << ": " << back.samples[i] << " for " << expected->second[i];
      }
      ++expected;
    }
  }
}

// One file holds nothing but text, the other four integers. The run still succeeds, since one
// channel with samples remains.
TEST(Import, PassesOverTextRecordsWithANote) {
  Scratch scratch;
  const std::string log = "station log: sensor swapped\n";
  writeMiniSeed(scratch / "log.mseed", "LOG", std::vector<char>(log.begin(), log.end()), 'a', DE_ASCII);
  writeMiniSeed(scratch / "hhz.mseed", "HHZ", std::vector<int32_t>{1, -2, 3, -4}, 'i', DE_INT32);
  const RunResult run = importWith({"--dir", (scratch / "out").string(), (scratch / "log.mseed").string(),
                                    (scratch / "hhz.mseed").string()});
  ASSERT_EQ(run.status, written) << run.err;
  // The whole of the error stream is compared, so a second note, or a different one, fails here
  // too.
  EXPECT_EQ(run.err, "quorvel-import: " + (scratch / "log.mseed").string() +
                         ": XX.FLT..LOG holds text, not samples: passed over\n");
  EXPECT_EQ(readBack(scratch / "out", "XX.FLT..HHZ.asc").samples, (std::vector<double>{1, -2, 3, -4}));
  EXPECT_FALSE(fs::exists(scratch / "out" / "XX.FLT..LOG.asc"));
}

TEST(Import, WritesQuorvelParForKalvane) {
  Scratch scratch;
  const RunResult run = importWith({"--dir", (scratch / "cola").string(), fixture("test.mseed").string()});
  ASSERT_EQ(run.status, written) << run.err;
  // The second number of the first line is the count of trace files, and the last is the full
  // scale with a minus sign. The span names its last sample, not the moment after it: 4200 samples
  // at 1 Hz end 4199 s after 06:50:00, at 07:59:59.
  EXPECT_EQ(textOf(scratch / "cola" / "quorvel.par"),
            "11 1 25 16 0 0 -1900000\n"
            "IU.COLA.00.LHZ.asc  1 Hz\n"
            "IU.COLA  2010-02-27T06:50:00.069539 to 2010-02-27T07:59:59.069539 UTC\n");
  const std::string trace = textOf(scratch / "cola" / "IU.COLA.00.LHZ.asc");
  // Cuts the text just before the first sample, -231946, which is right-aligned in 12 columns
  // (five blanks and seven characters). What is left is the head of the file, ending in the line
  // of count (10 columns), format (20) and sample interval (10).
  EXPECT_EQ(trace.substr(0, trace.find("\n     -231946")),
            "IU.COLA.00.LHZ  2010-02-27T06:50:00.069539 UTC\n"
            "% written by quorvel-import " PLOT_VERSION " from " +
                fixture("test.mseed").string() +
                "\n"
                "% 4200 samples at 1 Hz, recorded as integers\n"
                "      4200(6i12)                       1");
  // scal: the peak after the mean is taken off, rounded up to two digits.
  const ReadBack back = readBack(scratch / "cola", "IU.COLA.00.LHZ.asc");
  // The peak is worked out again from the samples read back. In this decade two digits mean steps
  // of 100,000, so a peak above 1,800,000 and at most 1,900,000 shows that 1900000 is the smallest
  // two-digit value that still covers it.
  double sum = 0, peak = 0;
  for (const double v : back.samples) sum += v;
  for (const double v : back.samples) peak = std::max(peak, std::fabs(v - sum / 4200));
  EXPECT_GT(peak, 1800000);
  EXPECT_LE(peak, 1900000);
}

TEST(Import, KalvaneScalRoundsThePeakUpToTwoDigits) {
  // Sets nothing but the samples: the rate, code and sources keep their defaults, so the text
  // returned depends on the values alone.
  const auto scalOf = [](std::vector<double> samples) {
    Trace t;
    t.samples = std::move(samples);
    return kalvaneScal({t});
  };
  // The mean is 0 and the peak 1234.5. In steps of 100 that is 12.345, rounded up to 13, hence
  // 1300, with the minus sign quorvel.par wants.
  EXPECT_EQ(scalOf({-1234.5, 1234.5}), "-1300");
  EXPECT_EQ(scalOf({-1200, 1200}), "-1200") << "already two digits";
  EXPECT_EQ(scalOf({0, 0.000246}), "-0.00013") << "mean 0.000123 taken off";
  // 99.1 goes up in steps of 1 and lands on 100, which has one digit more. The result has to be
  // written as that and not cut back to two characters.
  EXPECT_EQ(scalOf({-99.1, 99.1}), "-100") << "into the next decade";
  // With no deviation from the mean the peak is 0, which has no decade to round in and would give
  // a full scale of 0; the answer is then -1.
  EXPECT_EQ(scalOf({7, 7, 7}), "-1") << "a constant trace";
  EXPECT_EQ(scalOf({-150000, 150000}), "-150000") << "written out, as people write it";
  // 199999 rounds up to 200000, whose shortest text would be 2e+05. The next row shows the other
  // side of the rule: a value as small as 1.2e-17 does keep its exponent.
  EXPECT_EQ(scalOf({-199999, 199999}), "-200000") << "no exponent where the shortest text has one";
  EXPECT_EQ(scalOf({0, 2.4e-17}), "-1.2e-17") << "the plain text too long";
  // These two large values cancel, so the sum stays finite and the peak can be written. In the
  // next row the first two have the same sign, their sum exceeds the largest double, and the empty
  // string reports that no scale can be given.
  EXPECT_EQ(scalOf({-1.7e308, 1.7e308}), "-1.7e+308");
  EXPECT_EQ(scalOf({1.7e308, 1.7e308, -1.7e308}), "") << "the sum overflows";
}

// duvesk: one full scale for both axes, computed here from the samples read back
// (the larger peak after the mean is taken off, rounded up to two digits); a
// horizontal pair in map view, east on the x axis, unless two --select fix the order.
TEST(Import, DuveskPlotsAtTrueProportionsInMapView) {
  Scratch scratch;
  // LH1 the cola recording, LH2 the same times minus half of it.
  Bytes sac = bytesOf(fixture("cola-little-endian.sac"));
  // One buffer serves for both files: the channel code is changed in place and the bytes written
  // out, then changed again for the second file. Each write has to come before the next edit.
  setText(sac, kcmpnmOffset, "LH1");
  writeBytes(scratch / "lh1.sac", sac);
  setText(sac, kcmpnmOffset, "LH2");
  const std::vector<double> cola = recorded(fixture("cola-little-endian.sac"));
  // Samples begin at word 158, right after the 632 bytes of the header. Halving makes this
  // channel's peak half of LH1's, so the common scale must come from LH1 on whichever axis it
  // lands, and a scale taken from one axis alone would show.
  for (std::size_t i = 0; i < cola.size(); ++i) setFloat(sac, 158 + i, static_cast<float>(-0.5 * cola[i]));
  writeBytes(scratch / "lh2.sac", sac);
  const std::string lh1 = (scratch / "lh1.sac").string(), lh2 = (scratch / "lh2.sac").string(),
                    three = fixture("three-components.mseed").string();
  struct Case {
    std::vector<std::string> args;
    const char *x, *y;
  };
  // A single --select with a comma list, or none, leaves the order to the program, which puts the
  // east-like channel (LH2, HHE) on x. Two separate --select fix the order as given, even where
  // that puts north or the vertical on x.
  const Case cases[] = {
      {{"--select", "IU.COLA.00.LH1,LH2", lh1, lh2}, "IU.COLA.00.LH2", "IU.COLA.00.LH1"},
      {{lh1, lh2}, "IU.COLA.00.LH2", "IU.COLA.00.LH1"},
      {{"--select", "*.*.*.LH1", "--select", "*.*.*.LH2", lh1, lh2}, "IU.COLA.00.LH1", "IU.COLA.00.LH2"},
      {{"--select", "xx.qrv..hhn,hhe", three}, "XX.QRV..HHE", "XX.QRV..HHN"},
      {{"--select", "XX.QRV..HHN", "--select", "*.*.*.HHE", three}, "XX.QRV..HHN", "XX.QRV..HHE"},
      {{"--select", "XX.QRV..HHZ", "--select", "XX.QRV..HHE", three}, "XX.QRV..HHZ", "XX.QRV..HHE"},
  };
  int k = 0;
  for (const Case& c : cases) {
    // The slash binds tighter than +=, and += on a path appends text without a separator. This
    // gives the directory d0, then d1, and not d/0.
    const fs::path dir = scratch.path() / "d" += std::to_string(k++);
    std::vector<std::string> args{"--dir", dir.string(), "--program", "duvesk"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = importWith(args);
    ASSERT_EQ(run.status, written) << run.err;
    double peak = 0;
    // Each channel has its own mean taken off, but the peak runs on over both, because the two
    // axes share one scale.
    for (const char* code : {c.x, c.y}) {
      const std::vector<double> v = readBack(dir, std::string(code) + ".asc").samples;
      double sum = 0;
      for (const double x : v) sum += x;
      for (const double x : v) peak = std::max(peak, std::fabs(x - sum / static_cast<double>(v.size())));
    }
    // One unit of the second digit. A peak of 1,850,000 has the logarithm 6.27, so the unit is
    // 10^(6-1) = 100,000; the peak is 18.5 units, rounded up to 19, and the scale is 1,900,000.
    const double unit = std::pow(10.0, std::floor(std::log10(peak)) - 1);
    const double scale = std::ceil(peak / unit) * unit;
    const std::string par = textOf(dir / "quorvel.par");
    // The expected start is 13 characters long with the minus sign at index 12, which is where
    // strtod begins below. The assertion is fatal, so the number is not read from a line of
    // another shape.
    ASSERT_EQ(par.rfind("1 2 16 16 0 -", 0), 0u) << par;
    const double scal = std::strtod(par.c_str() + 12, nullptr);
    // The tolerance is relative because unit times count may be off in its last binary digits. The
    // next check is the rule that matters for the plot: the written scale is not smaller than the
    // largest deviation, so no sample exceeds it.
    EXPECT_NEAR(scal, -scale, scale * 1e-12) << par;
    EXPECT_GE(-scal, peak);
    const std::string x = std::string(c.x) + ".asc", y = std::string(c.y) + ".asc";
    EXPECT_NE(par.find("\n" + x + "  "), std::string::npos) << par;
    EXPECT_NE(par.find("\n" + y + "  "), std::string::npos) << par;
    // The newline in front ties each name to the start of a line. The order of the lines matters:
    // the first file listed is the x axis.
    EXPECT_LT(par.find("\n" + x), par.find("\n" + y)) << par;
    EXPECT_NE(run.out.find("\n  " + x + "  "), std::string::npos) << run.out;
    // A text that is not found gives npos, the largest possible position, so the comparison also
    // fails when the x-axis line is missing or is not followed directly by the y channel.
    EXPECT_LT(run.out.find("  (x axis)\n  " + y + "  "), run.out.find("  (y axis)\n")) << run.out;
    EXPECT_NE(run.out.find(", one full scale for both axes)"), std::string::npos) << run.out;
  }
}

// --start and --end narrow the window; channels that begin at different times are
// cut to the span they share; a grid half a sample off is reported.
TEST(Import, CutsEveryTraceToOneCommonWindow) {
  Scratch scratch;
  const auto three = recordedChannels({fixture("three-components.mseed")});
  RunResult run = importWith({"--dir", (scratch / "narrow").string(), "--start", "2024-03-01T12:00:01",
                              "--end", "2024-03-01T12:00:02Z", fixture("three-components.mseed").string()});
  ASSERT_EQ(run.status, written) << run.err;
  for (const char* code : {"XX.QRV..HHE", "XX.QRV..HHN", "XX.QRV..HHZ"}) {
    const ReadBack back = readBack(scratch / "narrow", std::string(code) + ".asc");
    const auto& all = three.at(code);
    // At 100 Hz, 12:00:01 is index 100 and 12:00:02 is index 200. Both ends of the window belong
    // to it, which makes 101 samples, the range from 100 up to but not including 201.
    EXPECT_EQ(back.samples, std::vector<double>(all.begin() + 100, all.begin() + 201)) << code;
  }

  // LHN begins 10.3 s after LHZ (1 Hz): sample k of both is one moment within 0.3 s.
  Bytes later = bytesOf(fixture("cola-little-endian.sac"));
  setText(later, kcmpnmOffset, "LHN");
  // Word 5 is b, the start in seconds after the reference time. The fixture's own b is 0.000539,
  // so 10.300539 puts this copy exactly 10.3 s later.
  setFloat(later, 5, 10.300539f);
  writeBytes(scratch / "lhn.sac", later);
  run = importWith({"--dir", (scratch / "shared").string(), fixture("cola-little-endian.sac").string(),
                    (scratch / "lhn.sac").string()});
  ASSERT_EQ(run.status, written) << run.err;
  EXPECT_EQ(run.err, "");
  const ReadBack n = readBack(scratch / "shared", "IU.COLA.00.LHN.asc");
  const ReadBack z = readBack(scratch / "shared", "IU.COLA.00.LHZ.asc");
  const std::vector<double> cola = recorded(fixture("cola-little-endian.sac"));
  // LHN begins 0.3 s after sample 10 of LHZ, the nearest one. LHZ therefore loses its first 10
  // samples and LHN its last 10, and both keep 4190, so that sample k of one stays beside sample k
  // of the other.
  EXPECT_EQ(n.samples, std::vector<double>(cola.begin(), cola.end() - 10));
  EXPECT_EQ(z.samples, std::vector<double>(cola.begin() + 10, cola.end()));
  // Starts 0.3 s apart: each legend line gives its own.
  EXPECT_EQ(textOf(scratch / "shared" / "quorvel.par"),
            "11 2 25 16 0 0 -1900000\n"
            "IU.COLA.00.LHN.asc  1 Hz  start 2010-02-27T06:50:10.369539\n"
            "IU.COLA.00.LHZ.asc  1 Hz  start 2010-02-27T06:50:10.069539\n"
            "IU.COLA  2010-02-27T06:50:10.369539 to 2010-02-27T07:59:59.369539 UTC\n");

  // Now 10.5 s, exactly half a sample between the two grids. The run still succeeds and writes its
  // files; the difference from the 0.3 s case, where the error stream stayed empty, is the note.
  setFloat(later, 5, 10.500539f);
  writeBytes(scratch / "lhn.sac", later);
  run = importWith({"--dir", (scratch / "half").string(), fixture("cola-little-endian.sac").string(),
                    (scratch / "lhn.sac").string()});
  ASSERT_EQ(run.status, written) << run.err;
  EXPECT_EQ(run.err,
            "quorvel-import: note: the samples of IU.COLA.00.LHZ lie half a sample (0.5 s) from those of "
            "IU.COLA.00.LHN: sample k of the two is not one moment within half a sample\n");
}

TEST(Import, FillsGapsOnRequestAndSaysSo) {
  Scratch scratch;
  // The mean of the 350 recorded samples 100 .. 299 and 400 .. 549, to the nearest integer.
  const double mean = std::round((200 * 199.5 + 150 * 474.5) / 350);
  // Each way of filling gets its own directory. The mean of 317 comes from 200 samples averaging
  // 199.5 and 150 averaging 474.5, that is 111075 / 350 = 317.36, rounded to an integer like the
  // recorded samples around it.
  for (const std::string fill : {"linear", "mean", "zero"}) {
    const fs::path dir = scratch / fill;
    const RunResult run =
        importWith({"--dir", dir.string(), "--fill-gaps", fill, fixture("gap.mseed").string()});
    ASSERT_EQ(run.status, written) << run.err;
    // The samples run from 100 to 549: a fill of 0 lies outside them.
    EXPECT_EQ(run.out.find("\n  warning: XX.GAP..HHZ's gaps are filled with 0") != std::string::npos,
              fill == "zero")
        << run.out;
    const std::string how = fill == "linear" ? "filled linearly"
                            : fill == "mean" ? "filled with the mean"
                                             : "filled with zeros";
    // The count in the legend is of the window: 50 filled out of 400 samples, of which 350 were
    // recorded. The wording is the same in quorvel.par and in the trace file, but only the latter
    // adds the value of a mean fill.
    EXPECT_NE(textOf(dir / "quorvel.par").find("\nXX.GAP..HHZ.asc  100 Hz  50 of 400 samples " + how + "\n"),
              std::string::npos);
    EXPECT_NE(textOf(dir / "XX.GAP..HHZ.asc")
                  .find("\n% gap of 50 samples at 2024-03-01T12:00:02 " + how +
                        (fill == "mean" ? " (" + std::to_string(static_cast<int>(mean)) + ")" : "") + "\n"),
              std::string::npos);
    const ReadBack back = readBack(dir, "XX.GAP..HHZ.asc");
    ASSERT_EQ(back.samples.size(), 400u);
    // 100 .. 299, the 50 missing samples, then 400 .. 549.
    for (int i = 0; i < 400; ++i) {
      // Indices 0 to 199 hold 100 to 299, and 250 to 399 hold 400 to 549. For the 50 indices
      // between, the value set here is replaced below. The linear fill runs from 299 at index 199
      // to 400 at index 250 in 51 steps: index 200 gets 299 + 101/51 = 300.98, rounded to 301.
      double expected = i < 200 ? 100 + i : 400 + (i - 250);
      if (i >= 200 && i < 250)
        expected = fill == "zero" ? 0 : fill == "mean" ? mean : std::round(299 + 101.0 * (i - 199) / 51);
      ASSERT_EQ(back.samples[static_cast<std::size_t>(i)], expected) << fill << " sample " << i + 1;
    }
  }

  // Raw counts near -20,700 in two channels: a window of 81 samples, 47 of them
  // BH2's gap; zero fills warn in the summary, naming mean and linear.
  const RunResult part =
      importWith({"--dir", (scratch / "part").string(), "--fill-gaps", "linear", "--start",
                  "2024-03-01 12:00:09", "--end", "2024-03-01 12:00:13", fixture("gaps.mseed").string()});
  ASSERT_EQ(part.status, written) << part.err;
  // Four seconds at 20 Hz with both ends make 81 samples. BH1's gap is over at 12:00:06.75, before
  // this window, so its legend line says nothing of a fill, while BH2's 47 missing samples from
  // 12:00:10 lie wholly inside.
  const std::string par = textOf(scratch / "part" / "quorvel.par");
  EXPECT_NE(par.find("\nXX.GPS..BH1.asc  20 Hz\n"), std::string::npos) << par;
  EXPECT_NE(par.find("\nXX.GPS..BH2.asc  20 Hz  47 of 81 samples filled linearly\n"), std::string::npos)
      << par;
  const RunResult zero = importWith(
      {"--dir", (scratch / "zeros").string(), "--fill-gaps", "zero", fixture("gaps.mseed").string()});
  ASSERT_EQ(zero.status, written) << zero.err;
  // The warning stands directly under the line of its channel and gives the range of the recorded
  // samples, from which a reader can see how far off 0 lies. The gap.mseed loop above checks that
  // linear and mean fills bring no such warning.
  EXPECT_NE(zero.out.find("  XX.GPS..BH2.asc  300 samples from 2024-03-01T12:00:00\n  warning: XX.GPS..BH2's "
                          "gaps are filled with 0, outside the range of its samples (-20858 to -20475): the "
                          "fill stands out as a spike and sets the full scale; --fill-gaps mean or "
                          "--fill-gaps linear keep the signal in view\n"),
            std::string::npos)
      << zero.out;
  EXPECT_NE(zero.out.find("  warning: XX.GPS..BH1's gaps are filled with 0"), std::string::npos) << zero.out;
  // A window that begins inside the gap: the line still runs from the sample
  // before the gap, which lies outside the window.
  const RunResult run =
      importWith({"--dir", (scratch / "inside").string(), "--fill-gaps", "linear", "--start",
                  "2024-03-01T12:00:02.2", "--end", "2024-03-01T12:00:02.6", fixture("gap.mseed").string()});
  ASSERT_EQ(run.status, written) << run.err;
  // From 2.2 s to 2.6 s at 100 Hz are the indices 220 to 260, 41 samples. The first is 299 + 101 *
  // 21 / 51 = 340.59, rounded to 341; a line started at the window's edge would not give that.
  const ReadBack back = readBack(scratch / "inside", "XX.GAP..HHZ.asc");
  ASSERT_EQ(back.samples.size(), 41u);
  for (int i = 220; i <= 260; ++i)
    EXPECT_EQ(back.samples[static_cast<std::size_t>(i - 220)],
              i < 250 ? std::round(299 + 101.0 * (i - 199) / 51) : 400 + (i - 250))
        << "sample at index " << i;
}

// The same data twice (one file given twice; the miniSEED record and the SAC file
// Debian's mseed2sac made of it): taken once, with a note; the advice of a
// refusal of differing data works.
TEST(Import, DataRecordedTwiceIsTakenOnce) {
  Scratch scratch;
  const std::string mseed = fixture("test.mseed").string(), sac = fixture("cola-little-endian.sac").string();
  struct Case {
    std::vector<std::string> files;
    std::string sources;
  };
  // The wording depends on the sources: "both in" for one file given twice, "in A and B" for two.
  // The miniSEED integers and the SAC floats count as the same values here, because every one of
  // them compares equal as a double.
  const Case cases[] = {
      {{mseed, mseed}, "both in " + mseed},
      {{mseed, sac}, "in " + mseed + " and " + sac},
      {{sac, fixture("cola-big-endian.sac").string()},
       "in " + sac + " and " + fixture("cola-big-endian.sac").string()},
  };
  const std::vector<double> cola = recorded(fixture("test.mseed"));
  int k = 0;
  for (const Case& c : cases) {
    const fs::path dir = scratch / ("twice" + std::to_string(k++));
    std::vector<std::string> args{"--dir", dir.string()};
    args.insert(args.end(), c.files.begin(), c.files.end());
    const RunResult run = importWith(args);
    ASSERT_EQ(run.status, written) << run.err;
    EXPECT_EQ(run.err,
              "quorvel-import: note: IU.COLA.00.LHZ: 4200 samples of the window are recorded twice, "
              "with the same values (" +
                  c.sources + "): taken once\n");
    EXPECT_NE(textOf(dir / "quorvel.par").find("\nIU.COLA.00.LHZ.asc  1 Hz  4200 samples recorded twice\n"),
              std::string::npos);
    // The full comparison shows that the samples are there once: 4200 values, not 8400 and not a
    // sum or mean of the two copies.
    EXPECT_EQ(readBack(dir, "IU.COLA.00.LHZ.asc").samples, cola);
  }

  // Integers above 2^24 and their 32-bit float copy (Debian's mseed2sac): the same
  // to the float's rounding, in either order; the integers are written.
  const std::string counts = fixture("large-counts.mseed").string(),
                    floats = fixture("large-counts.sac").string();
  // A float holds 24 binary digits, so from 2^24 upwards the odd integers, and higher up more of
  // them, move to a neighbouring value. The check below guards the test itself: with equal files
  // the run would take the plain "same values" path and prove nothing about rounding.
  const std::vector<double> integers = recorded(fixture("large-counts.mseed"));
  ASSERT_NE(integers, recorded(fixture("large-counts.sac")));  // the copy does differ
  // The message lists the files in the order given, but the integers must be chosen both times, so
  // the choice cannot rest on which file came first. The counter k runs on from the loop above and
  // keeps the directory names apart.
  for (const auto& [first, second] : {std::pair{counts, floats}, std::pair{floats, counts}}) {
    const fs::path dir = scratch / ("float-copy" + std::to_string(k++));
    const RunResult copy = importWith({"--dir", dir.string(), first, second});
    ASSERT_EQ(copy.status, written) << copy.err;
    EXPECT_EQ(copy.err,
              "quorvel-import: note: XX.BIG..HHZ: 200 samples of the window are recorded twice (in " + first +
                  " and " + second +
                  "), 107 of them differing only by the rounding of the 32-bit float copy: the "
                  "integer copy is taken\n");
    EXPECT_NE(textOf(dir / "XX.BIG..HHZ.asc").find("\n% 200 samples at 100 Hz, recorded as integers\n"),
              std::string::npos);
    EXPECT_EQ(readBack(dir, "XX.BIG..HHZ.asc").samples, integers);
  }

  // 1200 samples recorded twice with other values, then 3000 more: the --start offered.
  Bytes shifted = bytesOf(fixture("cola-little-endian.sac"));
  // The values 0 to 12 repeated, unlike the recording. With b at 3000 the copy overlaps samples
  // 3000 to 4199 of the original, 1200 of them, and goes on for 3000 more.
  for (std::size_t i = 0; i < 4200; ++i) setFloat(shifted, 158 + i, static_cast<float>(i % 13));
  setFloat(shifted, 5, 3000);
  writeBytes(scratch / "later.sac", shifted);
  const RunResult run = importWith({"--dir", (scratch / "advised").string(), "--start",
                                    "2010-02-27T08:00:00.069539", sac, (scratch / "later.sac").string()});
  ASSERT_EQ(run.status, written) << run.err;
  // The start given lies 0.000539 s after this file's sample at 08:00:00.069, as b was set to 3000
  // without that fraction. The count of 3000 shows that this sample still belongs to the window; a
  // strict comparison would leave 2999.
  EXPECT_EQ(readBack(scratch / "advised", "IU.COLA.00.LHZ.asc").samples.size(), 3000u);
}

// Beyond the first gaps filled, the trace file sums the rest up in one line.
TEST(Import, ManyGapsFilledAreSummedUpInTheTraceFile) {
  plot::import::Trace trace;
  trace.code = {"XX", "GAP", "", "HHZ"};
  trace.rate = 100;
  trace.integers = true;
  trace.samples.assign(400, 1.0);
  trace.sources = {"many.mseed"};
  // Fills the list of gaps up to its limit with gaps of one sample, 20 ms apart. The last has i =
  // 99 and starts at 99 * 20000 + 10000 = 1,990,000 microseconds, the 00:00:01.990000 expected
  // below.
  for (std::size_t i = 0; i < plot::import::filledGapsKept; ++i)
    trace.filled.push_back({static_cast<plot::import::Microseconds>(i) * 20000 + 10000, 1, 1});
  // The totals count all gaps, also those the list has no room for. With 100 listed gaps of one
  // sample each, 30 gaps and 150 - 100 = 50 samples remain for the summing line.
  trace.filledGaps = 130;
  trace.filledSamples = 150;  // the last 30 gaps of the window hold 50 samples
  const std::string text = plot::import::traceFileText(trace, plot::import::GapFill::linear);
  EXPECT_NE(text.find("\n% gap of 1 samples at 1970-01-01T00:00:01.990000 filled linearly\n"
                      "% and 30 more gaps (50 samples of the window) filled linearly\n"),
            std::string::npos)
      << text.substr(0, 400);
}

// A rotated component's gaps were filled in its recorded channels, each with its
// own mean: every line names the ones that filled it, a gap of both and the
// gaps summed up alike.
TEST(Import, ARotatedComponentsMeanFillsNameTheirRecordedChannels) {
  plot::import::Trace trace;
  trace.code = {"XX", "GAP", "", "HHR"};
  trace.rate = 100;
  trace.samples.assign(400, 1.0);
  trace.sources = {"many.mseed"};
  // The position in this list is the bit by which a gap names its channel: 1 stands for HHN, 2 for
  // HHE, and 3 for both.
  trace.recordedFills = {{"XX.GAP..HHN", -12}, {"XX.GAP..HHE", 3.5}};
  // The first gap belongs to both channels; after it odd i gives 2 (HHE) and even i gives 1 (HHN).
  // So the lines for 0.01, 0.03 and 0.05 s name both, then HHE, then HHN, each with that channel's
  // own mean.
  for (std::size_t i = 0; i < plot::import::filledGapsKept; ++i)
    trace.filled.push_back({static_cast<plot::import::Microseconds>(i) * 20000 + 10000, 1, 1,
                            i == 0 ? 3u : static_cast<unsigned>(i % 2 + 1)});
  trace.filledGaps = 130;
  trace.filledSamples = 150;
  // The same bits for the gaps beyond the list. They have no entries of their own, so their
  // channels are kept together in one value, here HHE alone.
  trace.moreRecordedIn = 2;
  const std::string text = plot::import::traceFileText(trace, plot::import::GapFill::mean);
  EXPECT_NE(
      text.find("\n% gap of 1 samples at 1970-01-01T00:00:00.010000 filled with the mean in XX.GAP..HHN "
                "(-12) and in XX.GAP..HHE (3.5) before the rotation\n"
                "% gap of 1 samples at 1970-01-01T00:00:00.030000 filled with the mean in XX.GAP..HHE "
                "(3.5) before the rotation\n"
                "% gap of 1 samples at 1970-01-01T00:00:00.050000 filled with the mean in XX.GAP..HHN "
                "(-12) before the rotation\n"),
      std::string::npos)
      << text.substr(0, 600);
  EXPECT_NE(text.find("\n% and 30 more gaps (50 samples of the window) filled with the mean in XX.GAP..HHE "
                      "(3.5) before the rotation\n"),
            std::string::npos)
      << text;
}

// duvesk given three components takes their horizontal pair, east on the x axis.
TEST(Import, DuveskTakesTheHorizontalPairOfThreeComponents) {
  Scratch scratch;
  const RunResult run = importWith({"--dir", (scratch / "xy").string(), "--program", "duvesk",
                                    fixture("three-components.mseed").string()});
  ASSERT_EQ(run.status, written) << run.err;
  // Three channels are one too many for duvesk, but they hold one horizontal pair, so this is a
  // note and not the refusal that other selections meet. The text says which channels were taken
  // and how to choose others.
  EXPECT_EQ(run.err,
            "quorvel-import: note: duvesk plots 2 of the 3 components selected (XX.QRV..HHE, XX.QRV..HHN, "
            "XX.QRV..HHZ): the horizontal pair, XX.QRV..HHE as the x-axis channel and XX.QRV..HHN as the "
            "y-axis channel; choose others with two --select, the x-axis channel first\n");
  EXPECT_NE(run.out.find("  XX.QRV..HHE.asc  300 samples from 2024-03-01T12:00:00  (x axis)\n"
                         "  XX.QRV..HHN.asc  300 samples from 2024-03-01T12:00:00  (y axis)\n"),
            std::string::npos)
      << run.out;
  // Rotated components: T (transverse) on the x axis, R (radial) on the y axis, as E and N.
  std::vector<std::string> rotated;
  // Given as Z, R, T: neither the order of the files nor that of the alphabet puts T first, so
  // finding it on the x axis shows that the component letter decides. All three are copies of one
  // recording and differ in the channel code alone.
  for (const char* component : {"BHZ", "BHR", "BHT"}) {
    Bytes sac = bytesOf(fixture("cola-little-endian.sac"));
    setText(sac, kcmpnmOffset, component);
    rotated.push_back((scratch / (std::string(component) + ".sac")).string());
    writeBytes(rotated.back(), sac);
  }
  std::vector<std::string> args{"--dir", (scratch / "rt").string(), "--program", "duvesk"};
  args.insert(args.end(), rotated.begin(), rotated.end());
  const RunResult rt = importWith(args);
  ASSERT_EQ(rt.status, written) << rt.err;
  EXPECT_NE(rt.out.find("IU.COLA.00.BHT.asc  4200 samples from 2010-02-27T06:50:00.069539  (x axis)\n"
                        "  IU.COLA.00.BHR.asc"),
            std::string::npos)
      << rt.out;
}

// A SAC file without a reference time, and one cut short: read, with notes; the
// trace made from the cut file says so in its comment lines.
TEST(Import, ReadsSacFilesWithoutReferenceTimeOrCutShort) {
  Scratch scratch;
  Bytes sac = bytesOf(fixture("cola-little-endian.sac"));
  // -12345 is SAC's mark for an undefined header value. Without a reference time the times count
  // from 1970, and b still applies, which is why the trace starts at 0.000539 s and not at 0.
  for (std::size_t w = 70; w <= 75; ++w) setInt(sac, w, -12345);  // nzyear .. nzmsec
  // Cuts the data to 3000 samples and leaves the header's count at 4200, so the two disagree as in
  // a broken download.
  sac.resize(sacHeaderBytes + 4 * 3000);
  const std::string file = (scratch / "synthetic.sac").string();
  writeBytes(file, sac);
  const RunResult run = importWith({"--dir", (scratch / "out").string(), file});
  ASSERT_EQ(run.status, written) << run.err;
  // Both notes are compared in full and in order, the reference time first and the missing samples
  // second. Neither stops the run.
  EXPECT_EQ(run.err, "quorvel-import: " + file +
                         ": no reference time (nzyear is -12345, undefined): its times are counted from "
                         "1970-01-01T00:00:00, b (0.000539 s) after it\nquorvel-import: " +
                         file +
                         ": the file holds 3000 of the 4200 samples its header announces (npts; a cut "
                         "download?): those are read\n");
  EXPECT_NE(run.out.find("IU.COLA.00.LHZ.asc  3000 samples from 1970-01-01T00:00:00.000539\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(textOf(scratch / "out" / "IU.COLA.00.LHZ.asc")
                .find("\n% " + file + " ends early (a cut file?): the samples it holds are used\n"),
            std::string::npos);
  const std::vector<double> whole = recorded(fixture("cola-little-endian.sac"));
  EXPECT_EQ(readBack(scratch / "out", "IU.COLA.00.LHZ.asc").samples,
            std::vector<double>(whole.begin(), whole.begin() + 3000));
}

// Year-day and calendar times, --duration, codes in another case and comma lists
// per part: the same directory, byte for byte.
TEST(Import, TimesAndCodesAsSeismologistsWriteThem) {
  Scratch scratch;
  const std::string three = fixture("three-components.mseed").string();
  // All five describe the samples from 12:00:01 to 12:00:02 at 100 Hz, 101 of them. Day 061 of the
  // leap year 2024 is 1 March. A duration leaves its end out: 1.01 s stops before the sample at
  // 2.01, and 1.005 s ends between two samples. In a --select, "--" or an empty entry stands for
  // the empty location.
  const std::vector<std::vector<std::string>> ways = {
      {"--start", "2024-03-01T12:00:01", "--end", "2024-03-01T12:00:02"},
      {"--start", "2024-061T12:00:01", "--end", "2024-061T12:00:02Z"},
      {"--start", "2024-061T12:00:01.000", "--duration", "1.01"},
      {"--start", "2024-03-01T12:00:01", "--duration", "1.005", "--select", "xx.qrv.--.hhe,HHN,hHz"},
      {"--start", "2024-061T12:00:01", "--end", "2024-03-01T12:00:02", "--select", "XX,YY.QRV.,10.HH?"},
  };
  std::vector<std::map<std::string, std::string>> dirs;
  for (std::size_t k = 0; k < ways.size(); ++k) {
    const fs::path dir = scratch.path() / "w" += std::to_string(k);
    std::vector<std::string> args{"--dir", dir.string()};
    args.insert(args.end(), ways[k].begin(), ways[k].end());
    args.push_back(three);
    const RunResult run = importWith(args);
    ASSERT_EQ(run.status, written) << k << ": " << run.err;
    std::map<std::string, std::string> files;
    // Takes the whole directory into a map of name and contents, so that a missing or extra file
    // shows as well as a changed byte. The order in which the directory is read does not matter.
    for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = textOf(e.path());
    dirs.push_back(files);
  }
  // Three traces and quorvel.par. This and the sample count below look at the first directory
  // itself, as five equal but wrong directories would pass the comparison alone.
  ASSERT_EQ(dirs[0].size(), 4u);
  EXPECT_EQ(readBack(scratch / "w0", "XX.QRV..HHZ.asc").samples.size(), 101u);
  for (std::size_t k = 1; k < dirs.size(); ++k) EXPECT_TRUE(dirs[k] == dirs[0]) << ways[k][1];
}

// A gzip download and one cut inside its last record, as a whole run.
TEST(Import, ReadsFilesAsTheyArrive) {
  Scratch scratch;
  const Bytes mseed = bytesOf(fixture("test.mseed"));
  // The fixture is 18432 bytes, 36 records of 512. Without its last 100 bytes it ends at 18332,
  // inside the record that begins at 35 * 512 = 17920, so 35 complete records remain.
  writeBytes(scratch / "cut.mseed", Bytes(mseed.begin(), mseed.end() - 100));
  const RunResult run = importWith({"--dir", (scratch / "out").string(), fixture("test.mseed.gz").string(),
                                    (scratch / "cut.mseed").string()});
  ASSERT_EQ(run.status, written) << run.err;
  // Just the beginning of the error stream is compared, as the two files hold the same data and
  // further notes may follow the one about the cut.
  EXPECT_EQ(run.err.rfind(
                "quorvel-import: " + (scratch / "cut.mseed").string() +
                    ": the file ends at byte 18332 inside the miniSEED record that begins at byte 17920 "
                    "(a cut download?): that record is left out, the complete records before it are read\n",
                0),
            0u)
      << run.err;
  // Complete although one input was cut: the last record comes from the gzip file, and the part
  // both files hold is taken once.
  EXPECT_EQ(readBack(scratch / "out", "IU.COLA.00.LHZ.asc").samples, recorded(fixture("test.mseed")));
}

// Only the records that touch the window are decoded: a corrupt first record is
// no matter to a window after it, and is found in a window that holds it.
TEST(Import, DecodesOnlyTheWindow) {
  Scratch scratch;
  Bytes mseed = bytesOf(fixture("test.mseed"));
  // Flips four bits of the compressed samples and leaves the record's header alone, so the scan
  // still finds the record and its times. The damage shows when the samples are decoded.
  mseed[64 + 8] ^= 0x55;  // inside the first data frame of the first record
  writeBytes(scratch / "steim.mseed", mseed);
  const std::string file = (scratch / "steim.mseed").string();
  RunResult run = importWith({"--dir", (scratch / "after").string(), "--start", "2010-02-27T07:00:00", file});
  ASSERT_EQ(run.status, written) << run.err;
  const std::vector<double> cola = recorded(fixture("test.mseed"));
  // 07:00:00 is 600 s after the recording's 06:50:00, so at 1 Hz the window begins at index 600,
  // well behind the damaged record.
  EXPECT_EQ(readBack(scratch / "after", "IU.COLA.00.LHZ.asc").samples,
            std::vector<double>(cola.begin() + 600, cola.end()));
  run = importWith({"--dir", (scratch / "whole").string(), file});
  EXPECT_EQ(run.status, refused);
  EXPECT_EQ(run.err.rfind("quorvel-import: " + file + ": the miniSEED record at byte 0 is corrupt: ", 0), 0u)
      << run.err;
  // The refusal comes before the directory is made, although the damage is found as late as the
  // decoding.
  EXPECT_FALSE(fs::exists(scratch / "whole"));
}

// A SAC file without a network code (knetwk undefined): read, its legend line
// keeps the codes as read.
TEST(Import, ReadsASacFileWithoutNetworkCode) {
  Scratch scratch;
  Bytes sac = bytesOf(fixture("cola-little-endian.sac"));
  setText(sac, 608, "-12345");  // knetwk
  writeBytes(scratch / "cdv.sac", sac);
  const RunResult run = importWith({"--dir", (scratch / "out").string(), (scratch / "cdv.sac").string()});
  ASSERT_EQ(run.status, written) << run.err;
  const std::string par = textOf(scratch / "out" / "quorvel.par");
  // Picks the second line of quorvel.par, between the first and the second line break: the first
  // trace file with its legend.
  const std::string line =
      par.substr(par.find('\n') + 1, par.find('\n', par.find('\n') + 1) - par.find('\n') - 1);
  // The empty network becomes an underscore in the file name, which would otherwise begin with a
  // dot. The line for the station, checked next, keeps the empty code as it is.
  EXPECT_EQ(line, "_.COLA.00.LHZ.asc  1 Hz") << par;
  EXPECT_NE(par.find("\n.COLA  2010-02-27T06:50:00.069539 to "), std::string::npos) << par;
  EXPECT_EQ(readBack(scratch / "out", line.substr(0, line.find(' '))).samples,
            recorded(fixture("test.mseed")));
}

// A SAC file of count samples, the cola header with npts and channel changed.
void writeLongSac(const fs::path& path, int32_t count) {
  Bytes sac = bytesOf(fixture("cola-little-endian.sac"));
  // Shrinks to the bare header before growing again, so that every sample is 0. Growing directly
  // would keep the 4200 recorded values at the front.
  sac.resize(sacHeaderBytes);
  // Word 79 is the number of samples. It has to match the size set below, or the reader would
  // report a file cut short.
  setInt(sac, 79, count);
  sac.resize(sacHeaderBytes + 4 * static_cast<std::size_t>(count), 0);
  writeBytes(path, sac);
}

// Every refusal: status 1, its exact message, and no working directory made.
TEST(Import, RefusalsSayWhatToDoAndWriteNothing) {
  Scratch scratch;
  const std::string data = TEST_DATA_DIR;
  for (int i = 1; i <= 13; ++i) {
    Bytes sac = bytesOf(fixture("cola-little-endian.sac"));
    // 101 becomes "01" and 113 becomes "13". Two digits each keep the alphabetical order of the
    // channels the same as the numeric one, as the expected message lists them.
    const std::string number = std::to_string(100 + i).substr(1);  // 01 .. 13
    setText(sac, kcmpnmOffset, std::string("C").append(number));
    writeBytes(scratch / std::string("c").append(std::to_string(i)).append(".sac"), sac);
  }
  // One sample more than the 1000000 kalvane holds, so the refusal is tested right at the limit
  // and the window it offers is one sample shorter.
  writeLongSac(scratch / "long.sac", 1000001);
  // 2000 bytes of one value: longer than a SAC header, so the file is turned away for what it
  // holds and not for being short.
  writeBytes(scratch / "noise.bin", Bytes(2000, 0x41));
  Bytes late = bytesOf(fixture("cola-little-endian.sac"));
  setInt(late, 70, 9999);
  setInt(late, 71, 366);  // 9999 has 365 days: 10000-01-01
  writeBytes(scratch / "late.sac", late);
  setInt(late, 71, 360);
  setFloat(late, 0, 86400);  // 4200 days from 9999-12-26
  writeBytes(scratch / "ending.sac", late);
  const std::string c = (scratch / "c").string();
  // The cola recording with other values; shifted by 3000 s, overlapping its last
  // 1200 samples; as LHN, 4200 s later.
  Bytes sac = bytesOf(fixture("cola-little-endian.sac"));
  // The same buffer is edited step by step, and each file written below carries the changes made
  // so far: first other values, then a start 3000 s later, then one 4200 s later under another
  // channel code.
  for (std::size_t i = 0; i < 4200; ++i) setFloat(sac, 158 + i, static_cast<float>(i % 13));
  const std::string other = (scratch / "other.sac").string(), later = (scratch / "later.sac").string(),
                    apart = (scratch / "apart.sac").string();
  writeBytes(other, sac);
  setFloat(sac, 5, 3000);
  writeBytes(later, sac);
  setFloat(sac, 5, 4200);
  setText(sac, kcmpnmOffset, "LHN");
  writeBytes(apart, sac);
  Bytes skewed = bytesOf(fixture("cola-little-endian.sac"));
  // The values agree but each sample sits 0.4 s off the original's grid. That is not the same data
  // twice, and the refusal speaks of different sample times instead of different values.
  setFloat(skewed, 5, 0.400539f);  // the same values 0.4 samples later
  const std::string between = (scratch / "between.sac").string();
  writeBytes(between, skewed);
  // The large counts' SAC copy with one sample 4 counts off (twice its rounding).
  Bytes off = bytesOf(fixture("large-counts.sac"));
  // Word 158 + 50 is the sample at index 50, changed through its float value. One such sample is
  // enough to turn the note about a rounded copy into a refusal that names the whole overlap of
  // 200 samples.
  setFloat(off, 158 + 50, std::bit_cast<float>(word(off, 158 + 50)) + 4.0f);
  const std::string offCopy = (scratch / "off.sac").string();
  writeBytes(offCopy, off);
  // Two stations of BH components at 1 Hz and one HH channel at 100 Hz.
  std::vector<std::string> ffb;
  for (const char* code :
       {"FFB1.BHE", "FFB1.BHN", "FFB1.BHZ", "FFB2.BHE", "FFB2.BHN", "FFB2.BHZ", "FFB1.HHZ"}) {
    // Each code is four characters of station, a dot and the channel from index 5. An H at that
    // index marks the one HH channel, which gets an interval of 0.01 s, or 100 Hz, against 1 Hz
    // for the six others.
    Bytes one = bytesOf(fixture("cola-little-endian.sac"));
    setText(one, kstnmOffset, std::string(code, 4));
    setText(one, kcmpnmOffset, code + 5);
    if (code[5] == 'H') setFloat(one, 0, 0.01f);
    ffb.push_back((scratch / (std::string(code) + ".sac")).string());
    writeBytes(ffb.back(), one);
  }
  std::vector<std::string> thirteen;
  for (int i = 1; i <= 13; ++i) thirteen.push_back(c + std::to_string(i) + ".sac");

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // In the gap rows the window offered is the longest stretch free of gaps in all channels. For
  // gaps.mseed those run to 5.95 s (120 samples), from 6.75 to 9.95 s (65) and from 12.35 s on
  // (53), so the first is offered. Asked for 5 to 10.5 s, the first shrinks to 20 samples and the
  // second wins.
  std::vector<Case> cases = {
      {{data + "/two-rates.mseed"},
       "the selected channels have different sample rates: 20 Hz: XX.QRV..BHZ; 100 Hz: XX.QRV..HHZ; one plot "
       "takes one rate, e.g. --select XX.QRV..BH?"},
      {{data + "/gap.mseed"},
       "XX.GAP..HHZ has a gap of 50 samples (0.5 s) at 2024-03-01T12:00:02 inside the window "
       "2024-03-01T12:00:00 to 2024-03-01T12:00:03.990000: fill it with --fill-gaps linear, mean or zero, "
       "or leave it out with --start 2024-03-01T12:00:00 --end 2024-03-01T12:00:01.990000"},
      {{data + "/gaps.mseed"},
       "the window 2024-03-01T12:00:00 to 2024-03-01T12:00:14.950000 holds 2 gaps: XX.GPS..BH1 15 samples "
       "(0.75 s) at 2024-03-01T12:00:06; XX.GPS..BH2 47 samples (2.35 s) at 2024-03-01T12:00:10: fill them "
       "with --fill-gaps linear, mean or zero, or leave them out with --start 2024-03-01T12:00:00 --end "
       "2024-03-01T12:00:05.950000"},
      {{"--start", "2024-03-01T12:00:05", "--end", "2024-03-01T12:00:10.5", data + "/gaps.mseed"},
       "the window 2024-03-01T12:00:05 to 2024-03-01T12:00:10.500000 holds 2 gaps: XX.GPS..BH1 15 samples "
       "(0.75 s) at 2024-03-01T12:00:06; XX.GPS..BH2 47 samples (2.35 s) at 2024-03-01T12:00:10: fill them "
       "with --fill-gaps linear, mean or zero, or leave them out with --start 2024-03-01T12:00:06.750000 "
       "--end 2024-03-01T12:00:09.950000"},
      {{"--start", "2024-03-01T12:00:06", "--end", "2024-03-01T12:00:06.05", data + "/gaps.mseed"},
       "XX.GPS..BH1 has a gap of 15 samples (0.75 s) at 2024-03-01T12:00:06 inside the window "
       "2024-03-01T12:00:06 to 2024-03-01T12:00:06.050000: fill it with --fill-gaps linear, mean or zero "
       "(no window of 2 samples or more avoids it)"},
      {{data + "/large-counts.mseed", offCopy},
       "XX.BIG..HHZ is recorded twice with different values (beyond the rounding of the 32-bit float copy) "
       "from 2024-03-01T12:00:00 to 2024-03-01T12:00:01.990000 (200 samples, 2 s), in " +
           data + "/large-counts.mseed and " + offCopy +
           ": no window of this channel avoids it; leave out the file that is wrong"},
      {ffb,
       "the selected channels have different sample rates: 1 Hz: IU.FFB1.00.BHE, IU.FFB1.00.BHN, "
       "IU.FFB1.00.BHZ, IU.FFB2.00.BHE, IU.FFB2.00.BHN, IU.FFB2.00.BHZ; 100 Hz: IU.FFB1.00.HHZ; one plot "
       "takes one rate, e.g. --select IU.FFB?.00.BH?"},
      {{data + "/test.mseed", "02:30:00"},
       "02:30:00: cannot be read: No such file or directory (a time of day? quote a time with a blank in "
       "it, as in --start \"2015-07-18 02:30:00\")"},
      {{data + "/test.mseed", other},
       "IU.COLA.00.LHZ is recorded twice with different values (beyond the rounding of the 32-bit float "
       "copy) from 2010-02-27T06:50:00.069539 to 2010-02-27T07:59:59.069539 (4200 samples, 4200 s), in " +
           data + "/test.mseed and " + other +
           ": no window of this channel avoids it; leave out the file that is wrong"},
      {{data + "/cola-little-endian.sac", between},
       "IU.COLA.00.LHZ is recorded twice with different sample times from 2010-02-27T06:50:00.069539 to "
       "2010-02-27T07:59:59.069539 (4200 samples, 4200 s), in " +
           data + "/cola-little-endian.sac and " + between +
           ": no window of this channel avoids it; leave out the file that is wrong"},
      {{data + "/cola-little-endian.sac", later},
       "IU.COLA.00.LHZ is recorded twice with different values from 2010-02-27T07:40:00.069539 to "
       "2010-02-27T07:59:59.069539 (1200 samples, 1200 s), in " +
           data + "/cola-little-endian.sac and " + later +
           ": leave it out of the window with --start 2010-02-27T08:00:00.069539"},
      {{data + "/cola-little-endian.sac", apart},
       "the selected channels share no time span: IU.COLA.00.LHN covers 2010-02-27T08:00:00.069000 to "
       "2010-02-27T09:09:59.069000; IU.COLA.00.LHZ covers 2010-02-27T06:50:00.069539 to "
       "2010-02-27T07:59:59.069539: choose channels recorded at the same time with --select"},
      {thirteen,
       "13 channels are selected (IU.COLA.00.C01, IU.COLA.00.C02, IU.COLA.00.C03, IU.COLA.00.C04, "
       "IU.COLA.00.C05, IU.COLA.00.C06, IU.COLA.00.C07, IU.COLA.00.C08, IU.COLA.00.C09, IU.COLA.00.C10, "
       "IU.COLA.00.C11, IU.COLA.00.C12, IU.COLA.00.C13); kalvane overlays at most 12: choose them with "
       "--select"},
      {{"--program", "duvesk", data + "/test.mseed"},
       "1 channel is selected (IU.COLA.00.LHZ); duvesk plots exactly 2: choose them with two --select, the "
       "x-axis channel first, then the y-axis channel"},
      {{"--program", "duvesk", "--select", "XX.QRV..HHZ,HHN", "--select", "XX.GAP..*",
        data + "/three-components.mseed", data + "/gap.mseed"},
       "3 channels are selected (XX.QRV..HHN, XX.QRV..HHZ, XX.GAP..HHZ); duvesk plots exactly 2: choose them "
       "with two --select, the x-axis channel first, then the y-axis channel"},
      {{(scratch / "long.sac").string()},
       "the window 2010-02-27T06:50:00.069539 to 2010-03-10T20:36:40.069539 holds 1000001 samples per "
       "channel; "
       "kalvane holds at most 1000000: narrow it with --start and --end, e.g. --start "
       "2010-02-27T06:50:00.069539 --end 2010-03-10T20:36:39.069539"},
      {{"--program", "duvesk", (scratch / "long.sac").string(), c + "1.sac"},
       "the window 2010-02-27T06:50:00.069539 to 2010-02-27T07:59:59.069539 holds 4200 samples per channel; "
       "duvesk holds at most 600000: narrow it with --start and --end, e.g. --start"},
      {{"--start", "2010-02-27T07:59:59.069539", data + "/test.mseed"},
       "the window holds 1 sample of IU.COLA.00.LHZ; a plot needs at least 2. All selected channels cover "
       "2010-02-27T06:50:00.069539 to 2010-02-27T07:59:59.069539: choose --start and --end within it"},
      {{data + "/test.mseed", data + "/three-components.mseed"},
       "the selected channels have different sample rates: 1 Hz: IU.COLA.00.LHZ; 100 Hz: XX.QRV..HHE, "
       "XX.QRV..HHN, XX.QRV..HHZ; one plot takes one rate, e.g. --select XX.QRV..HH?"},
      {{"--select", "XX.QRV..HHZ", "--select", "IU.COLA.00.LHZ", data + "/test.mseed",
        data + "/three-components.mseed"},
       "the selected channels have different sample rates: 100 Hz: XX.QRV..HHZ; 1 Hz: IU.COLA.00.LHZ; one "
       "plot "
       "takes one rate, e.g. --select XX.QRV..HHZ"},
      {{"--select", "XX.QRV.00.HHZ", data + "/three-components.mseed"},
       "--select XX.QRV.00.HHZ matches no channel of the input; it holds XX.QRV..HHE, XX.QRV..HHN, "
       "XX.QRV..HHZ "
       "(an empty location is written as nothing, as in BW.FFB1..HHZ)"},
      {{(scratch / "late.sac").string()},
       "IU.COLA.00.LHZ has a start time out of the years 1000 to 9999 (in " +
           (scratch / "late.sac").string() + "): leave it out with --select"},
      {{(scratch / "ending.sac").string()},
       "IU.COLA.00.LHZ has an end time out of the years 1000 to 9999 (in " +
           (scratch / "ending.sac").string() + "): leave it out with --select"},
      {{data + "/test.mseed", "/nonexistent/a.mseed"},
       "/nonexistent/a.mseed: cannot be read: No such file or directory"},
      {{(scratch / "noise.bin").string()},
       (scratch / "noise.bin").string() + ": neither miniSEED (no record header at its start) nor SAC binary "
                                          "(its header version nvhdr is not 6 in "
                                          "either byte order)"},
  };
  // The duvesk row above is about the sample limit of a longer trace pair.
  writeLongSac(scratch / "long2.sac", 600001);
  {
    // Both channels of the pair have to be long. The window is the span they share, so beside a
    // channel of 4200 samples it would stay far below duvesk's limit.
    Bytes second = bytesOf(scratch / "long2.sac");
    setText(second, kcmpnmOffset, "LHN");
    writeBytes(scratch / "long3.sac", second);
  }
  // Replaces the row at index 16, counted from 0; a row added before it moves that index. 600001
  // samples at 1 Hz end 600000 s after the start, which is 6 days, 22 hours and 40 minutes, on 6
  // March at 05:30:00. The end offered is one sample earlier.
  cases[16] = {{"--program", "duvesk", (scratch / "long2.sac").string(), (scratch / "long3.sac").string()},
               "the window 2010-02-27T06:50:00.069539 to 2010-03-06T05:30:00.069539 holds 600001 samples per "
               "channel; duvesk holds at most 600000: narrow it with --start and --end, e.g. --start "
               "2010-02-27T06:50:00.069539 --end 2010-03-06T05:29:59.069539"};
  int k = 0;
  for (const Case& c : cases) {
    // A fresh name for each case, so that the check for a missing directory at the end of the loop
    // is about this run and not an earlier one. Inside the loop c is the case and hides the path
    // prefix of the same name.
    const fs::path dir = scratch / ("refused" + std::to_string(k++));
    std::vector<std::string> args{"--dir", dir.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = importWith(args);
    EXPECT_EQ(run.status, refused) << c.message;
    // The whole message is compared and the normal output must be empty, so a refusal cannot print
    // part of a summary first.
    EXPECT_EQ(run.err, "quorvel-import: " + c.message + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(dir)) << c.message;
  }

  // The rate refusal's --select does what it says.
  EXPECT_EQ(importWith({"--dir", (scratch / "one-rate").string(), "--select", "XX.QRV..BH?",
                        data + "/two-rates.mseed"})
                .status,
            written);
}

// The summary's last line is a command to copy as it is, whatever DIR is called.
TEST(Import, ThePlotHintRunsAsWritten) {
  Scratch scratch;
  const fs::path dir = scratch / "it's my dir";
  const RunResult run = importWith({"--dir", dir.string(), fixture("test.mseed").string()});
  ASSERT_EQ(run.status, written) << run.err;
  // A single quote cannot stand inside single quotes in a shell. The text closes the quotes,
  // writes an escaped quote and opens them again, which gives 'it'\''s my dir'. The blanks need
  // the quotes as well.
  const std::string quoted = "'" + (scratch / "it'\\''s my dir").string() + "'";
  EXPECT_NE(run.out.find("\nplot them: cd " + quoted + " && kalvane\n"), std::string::npos) << run.out;
  namespace message = plot::import::message;
  // A name made of plain characters stays as it is, also with slashes, dots and a dash inside. A
  // leading dash gets ./ in front, since cd would take it for an option, and single quotes keep
  // the shell from expanding $ and backquotes.
  EXPECT_EQ(message::summaryPlotHint("cola", "duvesk"), "plot them: cd cola && duvesk\n");
  EXPECT_EQ(message::summaryPlotHint("../data/IU.COLA-2010", "kalvane"),
            "plot them: cd ../data/IU.COLA-2010 && kalvane\n");
  EXPECT_EQ(message::summaryPlotHint("-x", "kalvane"), "plot them: cd ./-x && kalvane\n");
  EXPECT_EQ(message::summaryPlotHint("a$b `c`", "kalvane"), "plot them: cd 'a$b `c`' && kalvane\n");
}

TEST(Import, LeavesAnExistingQuorvelParAloneUnlessForced) {
  Scratch scratch;
  const std::string mine = "11 1 25 16 0 0 -5\nmine.dat\n";
  // The stream is a temporary that closes at the end of this statement, so the text is in the file
  // before the import looks at it.
  std::ofstream(scratch / "quorvel.par") << mine;
  RunResult run = importWith({"--dir", scratch.path().string(), fixture("test.mseed").string()});
  EXPECT_EQ(run.status, refused);
  EXPECT_EQ(run.err, "quorvel-import: " + scratch.path().string() +
                         " already holds a quorvel.par; it is left untouched: use --force to replace it, or "
                         "another --dir\n");
  EXPECT_EQ(textOf(scratch / "quorvel.par"), mine);
  // The refusal covers the whole directory: no trace is written beside the old quorvel.par, which
  // would not list it.
  EXPECT_FALSE(fs::exists(scratch / "IU.COLA.00.LHZ.asc"));

  // The file that the quorvel.par written by hand lists is the user's own data,
  // not an import's trace: --force replaces quorvel.par and leaves it.
  const std::string data = "mine\n% my own notes\n        10(10i7)                       0.01\n";
  // The file has the shape of a trace, with a title, a comment and a count with its format, but
  // lacks the line "% written by quorvel-import" that the import puts into its own.
  std::ofstream(scratch / "mine.dat") << data;
  const auto namesInDir = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(scratch.path()))
      names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    // Capitals sort before small letters, which puts IU.COLA.00.LHZ.asc ahead of mine.dat.
    std::sort(names.begin(), names.end());
    return names;
  };
  run = importWith({"--dir", scratch.path().string(), "--force", fixture("test.mseed").string()});
  EXPECT_EQ(run.status, written) << run.err;
  EXPECT_EQ(textOf(scratch / "quorvel.par").substr(0, 24), "11 1 25 16 0 0 -1900000\n");
  // Nothing else is left behind: no temporary file.
  EXPECT_EQ(namesInDir(), (std::vector<std::string>{"IU.COLA.00.LHZ.asc", "mine.dat", "quorvel.par"}));
  EXPECT_EQ(textOf(scratch / "mine.dat"), data);
  // The import's own trace goes when the next --force does not write it.
  run = importWith({"--dir", scratch.path().string(), "--force", "--select", "*.*.*.HHZ",
                    fixture("three-components.mseed").string()});
  EXPECT_EQ(run.status, written) << run.err;
  // The cola trace of the run before is gone, while mine.dat stays through both forced runs
  // although the new quorvel.par no longer lists it.
  EXPECT_EQ(namesInDir(), (std::vector<std::string>{"XX.QRV..HHZ.asc", "mine.dat", "quorvel.par"}));
}

TEST(Import, ADirectoryThatCannotBeMadeIsARefusal) {
  Scratch scratch;
  // A directory that cannot be made: a refusal with the reason.
  std::ofstream(scratch / "plain") << "x";
  // "plain" is an ordinary file, so nothing can be made beneath it, whatever rights the user
  // running the tests has.
  const RunResult run =
      importWith({"--dir", (scratch / "plain" / "sub").string(), fixture("test.mseed").string()});
  EXPECT_EQ(run.status, refused);
  // Compares the beginning alone, because the reason that follows comes from the system.
  EXPECT_EQ(
      run.err.rfind("quorvel-import: cannot make the directory " + (scratch / "plain" / "sub").string(), 0),
      0u)
      << run.err;
}

TEST(Import, CommandLineErrorsAreUsageErrors) {
  Scratch scratch;
  const std::string file = fixture("test.mseed").string();
  struct Case {
    std::vector<std::string> args;
    const char* firstLine;
  };
  // Each row gives the first line of the error. An abbreviation is reported under the option's
  // full name, so --fill appears as --fill-gaps, and --d is refused because three options begin
  // with it. A null text marks the row that brings its own --dir and is expected to fail on it.
  const Case cases[] = {
      {{}, "quorvel-import: no input FILE given"},
      {{"--bogus", file}, "quorvel-import: unknown option '--bogus'"},
      {{"--bogus=1", file}, "quorvel-import: unknown option '--bogus'"},
      {{"-x", file}, "quorvel-import: unknown option '-x'"},
      {{"--d", "x", file}, "quorvel-import: ambiguous option '--d' (--dir, --duration, --detrend)"},
      {{"--force=yes", file}, "quorvel-import: --force takes no value, not 'yes'"},
      {{"--fill", "spline", file}, "quorvel-import: --fill-gaps takes linear, mean or zero, not spline"},
      {{"--dir=", file}, "quorvel-import: --dir needs a directory"},
      {{"--program", "xy", file}, "quorvel-import: --program takes kalvane or duvesk, not xy"},
      {{"--select", "IU.COLA.LHZ", file},
       "quorvel-import: --select takes NET.STA.LOC.CHA (three dots; ? and * as wildcards), not IU.COLA.LHZ"},
      {{"--start", "27.02.2010", file},
       "quorvel-import: --start takes a UTC time such as 2010-02-27T06:45:00, \"2010-02-27 06:45\" or "
       "2010-058T06:45:00, not '27.02.2010'"},
      // A blank the shell kept is shown between the quotes.
      {{"--end", "2010-02-27 ", file},
       "quorvel-import: --end takes a UTC time such as 2010-02-27T06:45:00, \"2010-02-27 06:45\" or "
       "2010-058T06:45:00, not '2010-02-27 '"},
      {{"--start=2010-02-27T07:00:00", "--end", "2010-02-27T06:00:00", file},
       "quorvel-import: --end must come after --start"},
      {{"--fill-gaps", "spline", file}, "quorvel-import: --fill-gaps takes linear, mean or zero, not spline"},
      {{"--start", "2010-366", file},
       "quorvel-import: --start 2010-366 is not a date: 2010 has 365 days, numbered 001 to 365"},
      {{"--end", "2015-02-30 12:00", file},
       "quorvel-import: --end 2015-02-30 12:00 is not a date: February 2015 has 28 days"},
      {{"--duration", "-5", file},
       "quorvel-import: --duration takes a number of seconds above 0 such as 600 or 0.5, not -5"},
      {{"--duration", "nan", file},
       "quorvel-import: --duration takes a number of seconds above 0 such as 600 or 0.5, not nan"},
      {{"--end", "2010-058", "--duration", "60", file},
       "quorvel-import: --end and --duration both give the end: give one"},
      {{file, "--dir"}, "quorvel-import: --dir needs a value"},
      {{"--dir", file, file}, nullptr},  // a file given as the directory
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // The --dir goes in front and not at the end, because one row ends in a bare --dir whose
    // missing value is the point. It also names the directory that must not exist afterwards.
    if (c.firstLine != nullptr) args.insert(args.begin(), {"--dir", (scratch / "out").string()});
    const RunResult run = importWith(args);
    EXPECT_EQ(run.status, usageError) << run.err;
    // The second line, pointing to --help, is the same for all rows. The comparison is exact, so
    // an error is followed by nothing more, such as the full usage.
    EXPECT_EQ(run.err,
              (c.firstLine != nullptr ? c.firstLine : "quorvel-import: " + file + " is not a directory") +
                  std::string("\nTry 'quorvel-import --help'.\n"));
    EXPECT_FALSE(fs::exists(scratch / "out"));
  }
}

// The GNU habits: a unique abbreviation, --opt=value, and -- before an input
// whose name begins with a dash.
TEST(Import, OptionsAsGnuToolsTakeThem) {
  Scratch scratch;
  fs::copy_file(fixture("test.mseed"), scratch / "-cola.mseed");
  const fs::path out = scratch / "out";
  const fs::path here = fs::current_path();
  // The input's name begins with a dash only when it is given relative to its own directory. The
  // working directory belongs to the whole process, so it is set back before any check runs.
  fs::current_path(scratch.path());
  // Without -- the name is read as an option, and the run fails before it writes anything to out,
  // which the next run uses.
  const RunResult dashed = importWith({"--dir", out.string(), "-cola.mseed"});
  // --di is long enough to mean --dir, where --d would be ambiguous. After -- the rest are inputs,
  // whatever they begin with.
  const RunResult run =
      importWith({"--di=" + out.string(), "--prog", "kalvane", "--fill=linear", "--", "-cola.mseed"});
  fs::current_path(here);
  EXPECT_EQ(dashed.status, usageError);
  EXPECT_EQ(dashed.err.rfind("quorvel-import: unknown option '-cola.mseed'\n", 0), 0u) << dashed.err;
  EXPECT_EQ(run.status, written) << run.err;
  EXPECT_TRUE(fs::exists(out / "quorvel.par"));
}

// The manual's SYNOPSIS is the usage --help makes from the option table: an
// option added or moved fails here until the manual shows it too. Each macro
// line's words are joined as roff sets them (fonts alternate, no blank between),
// the lines by a blank.
TEST(Import, TheManualShowsTheUsageOfHelp) {
  const RunResult help = importWith({"--help"});
  std::string usage;
  // Takes the help up to its first empty line and turns each run of blanks and line breaks into
  // one blank, so the way the usage is wrapped does not matter in the comparison with the manual.
  for (const char c : help.out.substr(0, help.out.find("\n\n"))) {
    const bool blank = c == ' ' || c == '\n';
    if (!(blank && (usage.empty() || usage.back() == ' '))) usage += blank ? ' ' : c;
  }
  ASSERT_EQ(usage.rfind("usage: ", 0), 0u) << usage;
  const std::string manual = textOf(SOURCE_DIR "/man/quorvel-import.1");
  const std::string synopsis = plot::test::manualSynopsis(manual);
  ASSERT_FALSE(synopsis.empty()) << "no SYNOPSIS";
  EXPECT_EQ("usage: " + synopsis, usage);
}

TEST(Import, HelpAndVersionReadNothing) {
  Scratch scratch;
  // The input does not exist and would be refused if it were opened. --version ends the run before
  // that, and likewise --help below, even though it stands after the input.
  RunResult run = importWith({"--version", "--dir", (scratch / "out").string(), "/nonexistent"});
  EXPECT_EQ(run.status, written);
  EXPECT_EQ(run.out, "quorvel-import " PLOT_VERSION "\n");
  run = importWith({"/nonexistent", "--help"});
  EXPECT_EQ(run.status, written);
  EXPECT_EQ(run.out.rfind("usage: quorvel-import [--dir DIR]", 0), 0u) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(fs::exists(scratch / "out"));
  // The program itself: the same, and its status.
  EXPECT_EQ(std::system((std::string(IMPORT_PATH) + " --version > " + (scratch / "v").string()).c_str()), 0);
  EXPECT_EQ(textOf(scratch / "v"), "quorvel-import " PLOT_VERSION "\n");
  // std::system returns the status as wait gives it, from which WEXITSTATUS takes the program's
  // exit code. The comparison with 0 above needs no such step, as a normal exit with code 0 gives
  // 0. Started without arguments, the program has no input, which is a usage error.
  EXPECT_EQ(WEXITSTATUS(std::system((std::string(IMPORT_PATH) + " 2>/dev/null").c_str())), usageError);
}

// What a user does next: plotrender (both plotters, headless) on the written
// directory finds every file and ends normally.
TEST(Import, PlotrenderRunsBothPlottersOnTheWrittenDirectory) {
  Scratch scratch;
  const std::string data = fixture("three-components.mseed").string();
  ASSERT_EQ(importWith({"--dir", (scratch / "k").string(), data}).status, written);
  // Two --select, so E is the x axis because it is named first; that makes HHE the first file in
  // both directories, as the loop below expects.
  ASSERT_EQ(importWith({"--dir", (scratch / "d").string(), "--program", "duvesk", "--select", "*.*.*.HHE",
                        "--select", "*.*.*.HHN", data})
                .status,
            written);
  for (const char* program : {"kalvane", "duvesk"}) {
    const fs::path dir = scratch / (std::string(program) == "kalvane" ? "k" : "d");
    // The paths go into the shell command without quotes, so the names used here must hold no
    // blanks. The plotter's output is kept in a file, to be searched after the run.
    const std::string command = std::string(PLOTRENDER_PATH) + " " + program + " --dir " + dir.string() +
                                " --png " + (dir / "plot.png").string() + " > " +
                                (dir / "transcript").string();
    EXPECT_EQ(std::system(command.c_str()), 0) << program;
    const std::string transcript = textOf(dir / "transcript");
    // The count after the slash is the number of files listed in quorvel.par: 3 for kalvane, which
    // got all components, and 2 for duvesk.
    EXPECT_NE(transcript.find(" Data file 1/" + std::string(program == std::string("kalvane") ? "3" : "2") +
                              ": XX.QRV..HHE.asc"),
              std::string::npos)
        << transcript;
    EXPECT_EQ(transcript.find("NOT FOUND"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("impossible"), std::string::npos) << transcript;
    // A missing picture makes file_size throw, which fails the test too; the limit of 1000 bytes
    // rules out an empty file or a bare header.
    EXPECT_GT(fs::file_size(dir / "plot.png"), 1000u);
  }
}

}  // namespace
}  // namespace plot::import
