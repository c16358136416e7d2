// The input readers.
//
// Sections: bytes and floats -> SAC binary -> miniSEED -> detection and files.
#include "tools/quorvel-import/input.h"

#include <fcntl.h>
#include <libmseed.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "base/convert.h"

namespace plot::import {

namespace {

// ---- bytes and floats -------------------------------------------------------

uint32_t word(std::span<const unsigned char> bytes, std::size_t offset, bool bigEndian) {
  // The caller sees to it that offset + 4 lies within bytes; nothing is checked here. Each byte
  // becomes a uint32_t before its shift, since a byte of 0x80 or more shifted by 24 as an int
  // would reach the sign bit.
  const unsigned char* p = bytes.data() + offset;
  if (bigEndian) return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | uint32_t{p[0]};
}

// The shortest decimal that reads back as f, as a double: 0.01f gives 0.01.
double decimalOf(float f) {
  // Widening 0.01f directly would give 0.0099999997..., and a rate slightly off 100; going through
  // the text gives 0.01 and 100. Infinity and NaN come through as such, so the callers can still
  // test for them.
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, f).ptr;
  double value = 0;
  std::from_chars(text, end, value);
  return value;
}

// The shortest decimal that reads back as v, so that a message says 0.01 and not 0.010000.
std::string numberText(double v) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// ---- SAC binary -------------------------------------------------------------

constexpr int32_t sacUndefined = -12345;
// Float words 0 to 69 come first, then 40 integer words, so the text starts at byte 70 * 4 + 40 *
// 4 = 440; readSac asserts this sum.
constexpr std::size_t sacFloatWords = 70;
constexpr std::size_t sacTextOffset = 440;

// Word indices of the header fields read.
enum SacWord : std::size_t {
  // An index times 4 is the byte offset: nvhdr is at byte 304. Those below 70 are read with
  // real(), the others with integer().
  delta = 0,
  b = 5,
  nzyear = 70,
  nzjday = 71,
  nzhour = 72,
  nzmin = 73,
  nzsec = 74,
  nzmsec = 75,
  nvhdr = 76,
  npts = 79,
  iftype = 85,
  leven = 105,
};

// Byte offsets of the text fields read.
enum SacText : std::size_t { kstnm = 440, khole = 464, kcmpnm = 600, knetwk = 608 };

// A view of the header that owns nothing: the bytes must outlive it, and sacBigEndian must have
// accepted them, which settles both their length and their order.
struct SacHeader {
  std::span<const unsigned char> bytes;
  bool bigEndian = false;
  int32_t integer(std::size_t w) const { return std::bit_cast<int32_t>(word(bytes, w * 4, bigEndian)); }
  float real(std::size_t w) const { return std::bit_cast<float>(word(bytes, w * 4, bigEndian)); }
  // An 8-byte text with its trailing blanks and NULs taken off; "-12345" is none.
  std::string text(std::size_t offset) const {
    // Exactly 8 bytes are taken, because a full field has no NUL to end it.
    std::string t(reinterpret_cast<const char*>(bytes.data() + offset), 8);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
    // Compared after the trimming, since the field holds the mark padded to 8 bytes.
    if (t == "-12345") t.clear();
    return t;
  }
};

// The byte order in which nvhdr reads 6, if one does.
std::optional<bool> sacBigEndian(std::span<const unsigned char> bytes) {
  // Tested first, so that the reads of nvhdr stay inside the bytes.
  if (bytes.size() < sacHeaderBytes) return std::nullopt;
  // A 6 read in the wrong order is 0x06000000, so at most one of the two orders can match.
  if (word(bytes, nvhdr * 4, false) == 6) return false;
  if (word(bytes, nvhdr * 4, true) == 6) return true;
  return std::nullopt;
}

}  // namespace

// Checks the header field by field; the first field that fails ends the reading with a message
// naming it. Success gives exactly one piece, which has no samples when npts is 0.
InputResult readSac(std::span<const unsigned char> bytes, const std::string& source) {
  static_assert(sacTextOffset == sacFloatWords * 4 + 40 * 4);
  InputResult result;
  // Every refusal goes through here, so that an error never comes with pieces.
  const auto fail = [&](const std::string& why) {
    result.pieces.clear();
    result.error = source + ": not a readable SAC file: " + why;
    return result;
  };
  const auto order = sacBigEndian(bytes);
  if (!order) return fail("the header version nvhdr is not 6 in either byte order");
  const SacHeader h{bytes, *order};

  if (h.integer(iftype) != 1)
    return fail("iftype is " + std::to_string(h.integer(iftype)) + ", not 1 (a time series)");
  if (h.integer(leven) != 1)
    return fail("leven is " + std::to_string(h.integer(leven)) + ", not 1 (evenly sampled)");
  const int32_t count = h.integer(npts);
  // Refused before the cast to size_t below, where a negative count would turn into a huge one.
  if (count < 0) return fail("npts is " + std::to_string(count) + ", below 0");
  const std::size_t held = (bytes.size() - sacHeaderBytes) / 4;
  // The match must be exact. With npts 1000, 4000 bytes must follow the header; 4002 bytes also
  // give held = 1000, and only the remainder test refuses them. The loop that copies the samples
  // relies on this for staying inside the bytes.
  if (static_cast<std::size_t>(count) != held || (bytes.size() - sacHeaderBytes) % 4 != 0)
    return fail("npts is " + std::to_string(count) + " but the file holds " + std::to_string(held) +
                " samples in " + std::to_string(bytes.size()) + " bytes");

  const float deltaValue = h.real(delta);
  const double interval = decimalOf(deltaValue);
  // Written as a negation around both tests, so that NaN, infinity, zero and negative values all
  // end here.
  if (!(std::isfinite(interval) && interval > 0))
    return fail("delta is " + numberText(interval) + ", not a positive sampling interval");
  const float beginValue = h.real(b);
  const double begin = decimalOf(beginValue);
  // -12345 is exact as a float and survives decimalOf unchanged, so plain equality finds it.
  if (!std::isfinite(begin) || begin == sacUndefined)
    return fail("b (the time of the first sample) is undefined");
  // Beyond about 3000 years the start would leave the times this tool writes.
  if (std::fabs(begin) > 1e11) return fail("b is " + numberText(begin) + " s, out of range");

  struct Field {
    const char* name;
    std::size_t index;
    int32_t low, high;
  };
  // Both bounds are inclusive. An nzsec of 60 admits a leap second, which the sum below carries
  // into the next minute. sacUndefined lies below every low bound, so an undefined field fails the
  // same test and only its wording differs.
  static constexpr Field timeFields[] = {{"nzyear", nzyear, 1000, 9999}, {"nzjday", nzjday, 1, 366},
                                         {"nzhour", nzhour, 0, 23},      {"nzmin", nzmin, 0, 59},
                                         {"nzsec", nzsec, 0, 60},        {"nzmsec", nzmsec, 0, 999}};
  int32_t t[6];
  for (std::size_t i = 0; i < 6; ++i) {
    t[i] = h.integer(timeFields[i].index);
    if (t[i] < timeFields[i].low || t[i] > timeFields[i].high)
      return fail(std::string(timeFields[i].name) + " is " + std::to_string(t[i]) +
                  (t[i] == sacUndefined ? " (undefined)" : ", out of range") +
                  ": the reference time is needed for the start time");
  }
  // nzjday counts from 1, hence the - 1: day 32 is 31 days after 1 January, which is 1 February.
  const int64_t days = daysFromCivil(t[0], 1, 1) + t[1] - 1;
  // Seconds are brought to milliseconds, nzmsec is added, and the sum is brought to microseconds:
  // 01:02:03 and 500 ms are 3723 s, 3723500 ms, 3723500000 microseconds into the day.
  const Microseconds reference =
      ((days * 86400 + int64_t{t[2]} * 3600 + int64_t{t[3]} * 60 + t[4]) * 1000 + t[5]) * 1000;

  Piece piece;
  piece.code = {h.text(knetwk), h.text(kstnm), h.text(khole), h.text(kcmpnm)};
  // b counts seconds from the reference time and may be negative: -0.5 starts the piece 500000
  // microseconds before it. The limit on b above keeps the product within 1e17, which fits in
  // int64_t.
  piece.start = reference + roundToInt64(begin * 1e6);
  piece.rate = 1 / interval;
  piece.source = source;
  piece.samples.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < piece.samples.size(); ++i)
    piece.samples[i] = std::bit_cast<float>(word(bytes, sacHeaderBytes + 4 * i, h.bigEndian));
  result.pieces.push_back(std::move(piece));
  return result;
}

// ---- miniSEED ---------------------------------------------------------------

namespace {

// libmseed writes its diagnostics through a print function; while a file is read
// they are kept here, so that a refusal can give libmseed's own words.
std::string libmseedDiagnostics;

// Appends, since one call of libmseed may print several messages; readMiniSeed clears the text
// before each parse. There is one text for the whole process, so files have to be read one at a
// time.
void keepDiagnostic(char* message) { libmseedDiagnostics += message; }

// Line ends and blanks at the end go first, then the line ends left inside become blanks, so that
// the words fit in a one-line message: "a\nb\n" gives "a b".
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

// Bytes per sample of the encodings that store samples one by one; 0 for the
// Steim encodings, whose decoders stop at the end of their frames.
int bytesPerSample(int encoding) {
  switch (encoding) {
    case DE_ASCII:
      return 1;
    case DE_INT16:
    case DE_GEOSCOPE163:
    case DE_GEOSCOPE164:
    case DE_CDSN:
    case DE_SRO:
    case DE_DWWSSN:
      return 2;
    case DE_GEOSCOPE24:
      return 3;
    case DE_INT32:
    case DE_FLOAT32:
      return 4;
    case DE_FLOAT64:
      return 8;
    // Any encoding not listed also lands here; with 0, sampleRoomError leaves out its comparison
    // of sizes.
    default:
      return 0;
  }
}

// libmseed 2.19 decodes as many fixed-size samples as the header announces, also
// past the end of the record: the header is checked first, so that it never does.
std::string sampleRoomError(const MSRecord& r) {
  // An empty text means no objection.
  if (r.fsdh == nullptr) return {};
  const int64_t dataOffset = r.fsdh->data_offset;
  const int64_t perSample = bytesPerSample(r.encoding);
  // A record without samples has no data to locate, so its data offset is not judged.
  if (r.samplecnt <= 0) return {};
  // The fixed header takes the first 48 bytes, so data cannot begin before that. An offset equal
  // to reclen passes and leaves 0 bytes, which the next test refuses for fixed-size samples.
  if (dataOffset < 48 || dataOffset > r.reclen)
    return "its data offset " + std::to_string(dataOffset) + " lies outside the record of " +
           std::to_string(r.reclen) + " bytes";
  // A 512-byte record with its data at 64 has 448 bytes of room: 112 samples of 4 bytes fit, 113
  // need 452 and are refused.
  if (perSample > 0 && r.samplecnt * perSample > r.reclen - dataOffset)
    return "it announces " + std::to_string(r.samplecnt) + " samples of " + std::to_string(perSample) +
           " bytes but holds " + std::to_string(r.reclen - dataOffset) + " bytes of data";
  return {};
}

// Frees the record on every way out of readMiniSeed. msr_parse fills the same record again on each
// call, so one owner is enough; a copy of it would free the record twice.
struct RecordFree {
  MSRecord* record = nullptr;
  ~RecordFree() { msr_free(&record); }
};

}  // namespace

// Walks the file record by record. Each record with samples becomes a piece of its own; nothing is
// joined here. One bad record drops the pieces already read, so a file is taken whole or refused.
InputResult readMiniSeed(std::span<const unsigned char> bytes, const std::string& source) {
  ms_loginit(keepDiagnostic, nullptr, keepDiagnostic, nullptr);
  // Each record is decoded as it says, whatever the environment asks libmseed to
  // force (UNPACK_DATA_FORMAT and the like); a record without blockette 1000 as
  // Steim-1, libmseed's own default.
  MS_UNPACKENCODINGFORMAT(-1);
  MS_UNPACKENCODINGFALLBACK(DE_STEIM1);
  MS_UNPACKHEADERBYTEORDER(-1);
  MS_UNPACKDATABYTEORDER(-1);
  InputResult result;
  RecordFree parsed;
  // libmseed takes a writable pointer but only reads the record.
  char* const data = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
  std::size_t offset = 0;
  std::vector<std::string> textChannels;
  while (offset < bytes.size()) {
    const std::size_t left = bytes.size() - offset;
    // The whole rest must be zero: one other byte sends it to the parser, so that a zeroed stretch
    // before further data is not taken for the end.
    if (std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end(),
                    [](unsigned char c) { return c == 0; }))
      break;  // padding behind the last record
    libmseedDiagnostics.clear();
    // libmseed takes the length as an int; of a longer rest it is offered the first INT_MAX bytes,
    // counted from the current record.
    const int length = static_cast<int>(std::min<std::size_t>(left, INT_MAX));
    // The header alone first; the samples only when they fit in the record.
    int status = msr_parse(data + offset, length, &parsed.record, 0, 0, 0);
    if (status == 0 && parsed.record != nullptr) {
      if (const std::string why = sampleRoomError(*parsed.record); !why.empty()) {
        result.pieces.clear();
        result.error =
            source + ": the miniSEED record at byte " + std::to_string(offset) + " is corrupt: " + why;
        return result;
      }
      // The second parse reads the header again and may repeat its messages; without this they
      // would stand twice in a refusal.
      libmseedDiagnostics.clear();
      status = msr_parse(data + offset, length, &parsed.record, 0, 1, 0);
    }
    const std::string where = source + ": the miniSEED record at byte " + std::to_string(offset);
    // A positive status is libmseed asking for more bytes than it was given.
    if (status > 0) {
      result.pieces.clear();
      result.error = where + " is cut short: the file ends inside it";
      return result;
    }
    // A record length of 0 or less is refused too, because offset would not advance and the loop
    // would not end. Such a record may come with status 0, hence the general error code in its
    // place.
    if (status < 0 || parsed.record == nullptr || parsed.record->reclen <= 0) {
      result.pieces.clear();
      const std::string said = trimmed(libmseedDiagnostics);
      result.error = where + " cannot be read: " + ms_errorstr(status < 0 ? status : MS_GENERROR) +
                     (said.empty() ? "" : " (libmseed: " + said + ")");
      return result;
    }
    // libmseed reports a failed Steim integrity check as a message and can still return success,
    // so it is found by its words.
    if (libmseedDiagnostics.find("integrity check") != std::string::npos) {
      result.pieces.clear();
      result.error = where + " is corrupt: " + trimmed(libmseedDiagnostics);
      return result;
    }
    const MSRecord& r = *parsed.record;
    const ChannelCode code{r.network, r.station, r.location, r.channel};
    if (r.sampletype == 'a') {
      const std::string name = codeText(code);
      // A text channel usually spans many records; it is noted once per file.
      if (std::find(textChannels.begin(), textChannels.end(), name) == textChannels.end()) {
        textChannels.push_back(name);
        result.notes.push_back(source + ": " + name + " holds text, not samples: passed over");
      }
    } else if (r.numsamples > 0 && r.datasamples != nullptr) {
      Piece piece;
      piece.code = code;
      piece.start = r.starttime;
      piece.rate = r.samprate;
      piece.source = source;
      piece.integers = r.sampletype == 'i';
      const auto n = static_cast<std::size_t>(r.numsamples);
      piece.samples.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        // datasamples is an untyped pointer whose element type sampletype gives, so each case
        // needs its own cast. Text was sorted out above, which leaves double for the default.
        switch (r.sampletype) {
          case 'i':
            piece.samples[i] = static_cast<const int32_t*>(r.datasamples)[i];
            break;
          case 'f':
            piece.samples[i] = static_cast<const float*>(r.datasamples)[i];
            break;
          default:
            piece.samples[i] = static_cast<const double*>(r.datasamples)[i];
            break;
        }
      }
      result.pieces.push_back(std::move(piece));
    }
    // Steps by this record's own length, so records of different lengths may follow one another.
    offset += static_cast<std::size_t>(r.reclen);
  }
  return result;
}

// ---- detection and files ----------------------------------------------------

InputResult readInput(std::span<const unsigned char> bytes, const std::string& source) {
  // A miniSEED fixed header is 48 bytes; ms_detect checks its sequence number,
  // quality indicator and the blanks and digits it must hold.
  constexpr std::size_t fixedHeaderBytes = 48;
  if (bytes.size() >= fixedHeaderBytes) {
    // Set here as well, since ms_detect runs before readMiniSeed installs it.
    ms_loginit(keepDiagnostic, nullptr, keepDiagnostic, nullptr);
    const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
    // ms_detect returns -1 for no record and 0 for a record whose length it cannot tell; 0 counts
    // as miniSEED, so that readMiniSeed decides on it.
    if (ms_detect(reinterpret_cast<const char*>(bytes.data()), length) >= 0)
      return readMiniSeed(bytes, source);
  }
  // This asks whether an order was found, not which: a little-endian file gives an optional
  // holding false, which still counts as SAC.
  if (sacBigEndian(bytes)) return readSac(bytes, source);
  InputResult result;
  result.error = source + ": neither miniSEED (no record header at its start) nor SAC binary (" +
                 (bytes.size() < sacHeaderBytes ? "shorter than a SAC header"
                                                : "its header version nvhdr is not 6 in either byte order") +
                 ")";
  return result;
}

InputResult readInputFile(const std::filesystem::path& path) {
  InputResult failed;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    failed.error = path.string() + ": cannot be read: " + std::strerror(errno);
    return failed;
  }
  std::vector<unsigned char> bytes;
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    // Kept in a variable, because close may change errno before the message is made.
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    // Opening a directory for reading succeeds, so it is turned away here with the system's own
    // words.
    error = EISDIR;
  } else {
    unsigned char chunk[1 << 16];
    // Reads until the end is reported and does not rely on the size from fstat, so a pipe works
    // too. An interrupted read is tried again; after any other error the bytes already read are
    // dropped below.
    for (;;) {
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) error = errno;
      if (got <= 0) break;
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
  }
  ::close(fd);
  if (error != 0) {
    failed.error = path.string() + ": cannot be read: " + std::strerror(error);
    return failed;
  }
  return readInput(bytes, path.string());
}

}  // namespace plot::import
