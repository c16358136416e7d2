// The readers: miniSEED through libmseed and SAC binary in both byte orders,
// from files of independent writers, and their refusals.
#include "seismic/input.h"

#include <gtest/gtest.h>
#include <libmseed.h>

#include <algorithm>
#include <cstring>

#include "tests/seismic/seismic_support.h"

namespace plot::import {
namespace {

using namespace seismic_test;

// 2010-02-27T06:50:00.069539, the first sample of the libmseed example record.
constexpr Microseconds colaStart = 1267253400069539;

TEST(Input, ReadsTheLibmseedExampleRecord) {
  const InputResult input = scanInputFile(fixture("test.mseed"));
  ASSERT_EQ(input.error, "");
  // Its 36 records follow each other: one piece.
  ASSERT_EQ(input.pieces.size(), 1u);
  const Piece& p = input.pieces.front();
  EXPECT_EQ(codeText(p.code), "IU.COLA.00.LHZ");
  EXPECT_EQ(p.rate, 1.0);
  EXPECT_TRUE(p.integers);
  EXPECT_EQ(p.count, 4200);
  EXPECT_EQ(p.records.size(), 36u);
  EXPECT_EQ(p.start, colaStart);
  EXPECT_EQ(recorded(fixture("test.mseed")).front(), -231946);  // as mseed2sac writes it too
}

// mseed2sac's SAC files of the same record hold the same samples, start and codes,
// in either byte order; the float delta 1 and b 0.000539 are taken as written.
TEST(Input, ReadsSacInBothByteOrdersLikeTheMiniSeedTheyCameFrom) {
  const std::vector<double> fromMiniSeed = recorded(fixture("test.mseed"));
  for (const char* name : {"cola-little-endian.sac", "cola-big-endian.sac"}) {
    const InputResult input = scanInputFile(fixture(name));
    ASSERT_EQ(input.error, "") << name;
    ASSERT_EQ(input.pieces.size(), 1u) << name;
    const Piece& p = input.pieces.front();
    EXPECT_EQ(codeText(p.code), "IU.COLA.00.LHZ") << name;
    EXPECT_EQ(p.start, colaStart) << name;
    EXPECT_EQ(p.rate, 1.0) << name;
    EXPECT_FALSE(p.integers) << name;
    EXPECT_EQ(recorded(fixture(name)), fromMiniSeed) << name;
  }
}

TEST(Input, SacRefusalsNameTheHeaderField) {
  const Bytes good = bytesOf(fixture("cola-little-endian.sac"));
  struct Case {
    void (*edit)(Bytes&);
    const char* expected;
  };
  const Case cases[] = {
      {[](Bytes& s) { setInt(s, 85, 4); }, "iftype is 4, not 1 (a time series)"},
      {[](Bytes& s) { setInt(s, 105, 0); }, "leven is 0, not 1 (evenly sampled)"},
      {[](Bytes& s) { setInt(s, 79, -1); }, "npts is -1, below 0"},
      {[](Bytes& s) { setInt(s, 79, 4199); }, "npts is 4199 but the file holds 4200 samples in 17432 bytes"},
      {[](Bytes& s) { setFloat(s, 0, 0); }, "delta is 0, not a positive sampling interval"},
      {[](Bytes& s) { setFloat(s, 0, 1e30f); }, "delta is 1e+30 s, longer than one day (86400 s)"},
      {[](Bytes& s) { setFloat(s, 0, 86401); }, "delta is 86401 s, longer than one day (86400 s)"},
      {[](Bytes& s) { setFloat(s, 0, std::numeric_limits<float>::quiet_NaN()); },
       "delta is nan, not a positive sampling interval"},
      {[](Bytes& s) { setFloat(s, 5, -12345); }, "b (the time of the first sample) is undefined"},
      {[](Bytes& s) { setFloat(s, 5, 1e30f); }, "b is 1e+30 s, out of range"},
      {[](Bytes& s) { setInt(s, 71, 367); },
       "nzjday is 367, out of range: the reference time is needed for the start time"},
  };
  for (const Case& c : cases) {
    Bytes sac = good;
    c.edit(sac);
    EXPECT_EQ(scanInput(sac, "x.sac").error, std::string("x.sac: not a readable SAC file: ") + c.expected);
  }
}

TEST(Input, MiniSeedRefusalsGiveLibmseedsReason) {
  const Bytes mseed = bytesOf(fixture("test.mseed"));
  Bytes cut(mseed.begin(), mseed.begin() + 300);
  EXPECT_EQ(scanInput(cut, "cut.mseed").error,
            "cut.mseed: the miniSEED record at byte 0 is cut short: the file ends inside it");

  Bytes day = mseed;  // the second record's day of the year (big-endian, bytes 22-23) made 999
  day[512 + 22] = 999 >> 8;
  day[512 + 23] = 999 & 0xff;
  EXPECT_EQ(
      scanInput(day, "day.mseed").error,
      "day.mseed: the miniSEED record at byte 512 is corrupt: its start time's day of the year is 999, not "
      "1 to 366");

  Bytes second = mseed;  // the second record's quality indicator, D, made a letter no header holds
  second[512 + 6] = 'X';
  EXPECT_EQ(scanInput(second, "bad.mseed").error,
            "bad.mseed: the miniSEED record at byte 512 cannot be read: No SEED data detected");

  Bytes sac7 = bytesOf(fixture("cola-little-endian.sac"));
  setInt(sac7, 76, 7);
  EXPECT_EQ(
      scanInput(sac7, "v7.sac").error,
      "v7.sac: neither miniSEED (no record header at its start) nor SAC binary (its header version nvhdr is "
      "not 6 in either byte order)");
  EXPECT_EQ(
      scanInput(Bytes(100, 0x5a), "noise").error,
      "noise: neither miniSEED (no record header at its start) nor SAC binary (shorter than a SAC header)");
  EXPECT_EQ(scanInputFile("/nonexistent/x.mseed").error,
            "/nonexistent/x.mseed: cannot be read: No such file or directory");
}

// libmseed would decode the samples a header announces past the end of its record.
TEST(Input, FixedSizeSamplesMustFitInTheirRecord) {
  Bytes mseed = bytesOf(fixture("floats.mseed"));  // 32-bit floats, big-endian, 512-byte records
  mseed[30] = 0;
  mseed[31] = 200;  // the sample count of the fixed header
  EXPECT_EQ(
      scanInput(mseed, "f.mseed").error,
      "f.mseed: the miniSEED record at byte 0 is corrupt: it announces 200 samples of 4 bytes but holds 448 "
      "bytes of data");
}

// Found when the samples are read, not before: the scan reads headers only.
TEST(Input, SteimFramesThatFailTheirIntegrityCheckAreCorrupt) {
  Scratch scratch;
  Bytes mseed = bytesOf(fixture("test.mseed"));
  mseed[64 + 8] ^= 0x55;  // a difference inside the first data frame of the first record
  const fs::path file = scratch / "steim.mseed";
  writeBytes(file, mseed);
  const InputResult input = scanInputFile(file);
  ASSERT_EQ(input.error, "");
  std::string error;
  samplesOf(input.pieces.at(0), error);
  EXPECT_EQ(error.rfind(file.string() + ": the miniSEED record at byte 0 is corrupt: ", 0), 0u) << error;
  EXPECT_NE(error.find("Data integrity check for Steim2 failed"), std::string::npos) << error;
}

// A download cut inside its last record: the complete records and a note that
// names the file and the byte; a gzip file read as it is, by its content.
TEST(Input, FilesAsTheyArrive) {
  const Bytes mseed = bytesOf(fixture("test.mseed"));
  const InputResult cut = scanInput(Bytes(mseed.begin(), mseed.begin() + 1000), "cut.mseed");
  EXPECT_EQ(cut.error, "");
  ASSERT_EQ(cut.pieces.size(), 1u);
  EXPECT_EQ(cut.pieces[0].records.size(), 1u);
  EXPECT_EQ(cut.notes,
            (std::vector<std::string>{
                "cut.mseed: the file ends at byte 1000 inside the miniSEED record that begins at byte 512 "
                "(a cut download?): that record is left out, the complete records before it are read"}));

  // A SAC file cut short (npts 4200, 1000 samples and half of one more in it).
  Bytes sac = bytesOf(fixture("cola-little-endian.sac"));
  sac.resize(sacHeaderBytes + 4 * 1000 + 2);
  const InputResult cutSac = scanInput(sac, "cut.sac");
  EXPECT_EQ(cutSac.error, "");
  ASSERT_EQ(cutSac.pieces.size(), 1u);
  EXPECT_EQ(cutSac.pieces[0].count, 1000);
  EXPECT_TRUE(cutSac.pieces[0].cut);
  EXPECT_TRUE(cut.pieces[0].cut);
  EXPECT_EQ(cutSac.notes,
            (std::vector<std::string>{"cut.sac: the file holds 1000 of the 4200 samples its "
                                      "header announces (npts; a cut download?): those are read"}));

  // A gzip download cut at byte 5000: said so at that byte of the file, the
  // record it breaks off in named at its offset in the uncompressed data.
  const InputResult gzCut = scanInputFile(fixture("cut-download.mseed.gz"));
  EXPECT_EQ(gzCut.error, "");
  ASSERT_EQ(gzCut.pieces.size(), 1u);
  EXPECT_EQ(gzCut.pieces[0].records.size(), 13u);
  const std::string source = fixture("cut-download.mseed.gz").string();
  EXPECT_EQ(
      gzCut.notes,
      (std::vector<std::string>{
          source + ": the uncompressed data end at byte 6819, inside the miniSEED record that begins at "
                   "byte 6656: that record is left out, the complete records before it are read",
          source + ": the gzip data end early, at byte 5000 of the file (a cut download?)"}));
  const Bytes sacGz = bytesOf(fixture("cola-big-endian.sac.gz"));
  const InputResult sacCut = scanInput(Bytes(sacGz.begin(), sacGz.begin() + 5000), "cut.sac.gz");
  EXPECT_EQ(sacCut.error, "");
  ASSERT_EQ(sacCut.pieces.size(), 1u);
  EXPECT_EQ(sacCut.pieces[0].count, 1541);
  EXPECT_TRUE(sacCut.pieces[0].cut && gzCut.pieces[0].cut);
  EXPECT_EQ(sacCut.notes,
            (std::vector<std::string>{
                "cut.sac.gz: the gzip data end early, at byte 5000 of the file (a cut download?)",
                "cut.sac.gz: the file holds 1541 of the 4200 samples its header announces (npts; a cut "
                "download?): those are read"}));

  for (const char* name : {"test.mseed.gz", "cola-big-endian.sac.gz"}) {
    const std::string plain = std::string(name).substr(0, std::strlen(name) - 3);
    const InputResult gz = scanInputFile(fixture(name));
    ASSERT_EQ(gz.error, "") << name;
    ASSERT_EQ(gz.pieces.size(), 1u) << name;
    EXPECT_EQ(gz.pieces[0].count, 4200) << name;
    EXPECT_EQ(recorded(fixture(name)), recorded(fixture(plain))) << name;
  }
}

// Synthetics often have no reference time: their times count from 1970 on.
TEST(Input, SacWithoutReferenceTimeCountsFrom1970) {
  Bytes sac = bytesOf(fixture("cola-little-endian.sac"));
  for (std::size_t w = 70; w <= 75; ++w) setInt(sac, w, -12345);  // nzyear .. nzmsec
  setFloat(sac, 5, 12.5f);                                        // b
  const InputResult input = scanInput(sac, "synthetic.sac");
  EXPECT_EQ(input.error, "");
  ASSERT_EQ(input.pieces.size(), 1u);
  EXPECT_EQ(input.pieces[0].start, 12500000);
  EXPECT_EQ(input.notes, (std::vector<std::string>{
                             "synthetic.sac: no reference time (nzyear is -12345, undefined): its times are "
                             "counted from 1970-01-01T00:00:00, b (12.5 s) after it"}));
}

// A gap between the records of a channel is no new piece: the records keep their
// start times, so that the pieces take room by their records, not their gaps.
// A record that starts before the one ahead of it ends begins a new piece.
TEST(Input, GapsLieBetweenTheRecordsOfOnePiece) {
  const InputResult input = scanInputFile(fixture("gap.mseed"));
  ASSERT_EQ(input.error, "");
  ASSERT_EQ(input.pieces.size(), 1u);
  const Piece& p = input.pieces.front();
  EXPECT_EQ(p.count, 350);
  EXPECT_EQ(p.end, 1709294404000000);  // 12:00:04, after the last sample
  ASSERT_GE(p.records.size(), 2u);
  const auto after =
      std::find_if(p.records.begin(), p.records.end(), [](const RecordPlace& r) { return r.first == 200; });
  ASSERT_NE(after, p.records.end());
  EXPECT_EQ(after->start, 1709294402500000);  // 12:00:02.5, after the 0.5 s gap
  EXPECT_EQ(recorded(fixture("gap.mseed")).at(200), 400);

  Bytes twice = bytesOf(fixture("test.mseed"));
  const Bytes once = twice;
  twice.insert(twice.end(), once.begin(), once.end());
  const InputResult again = scanInput(twice, "twice.mseed");
  ASSERT_EQ(again.error, "");
  EXPECT_EQ(again.pieces.size(), 2u);
}

TEST(Input, TrailingZeroPaddingIsNoRecord) {
  Bytes mseed = bytesOf(fixture("test.mseed"));
  mseed.resize(mseed.size() + 300, 0);
  EXPECT_EQ(scanInput(mseed, "padded").error, "");
}

}  // namespace
}  // namespace plot::import
