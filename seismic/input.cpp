// The input readers.
//
// Sections: bytes and floats -> SAC binary -> miniSEED records -> the scan ->
// reading samples. Every file is read through seismic/input_stream.h.
#include "seismic/input.h"

#include <fcntl.h>
#include <libmseed.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include "base/convert.h"
#include "seismic/messages.h"

namespace plot::import {

namespace {

// ---------------------------------------------------------------------------
// bytes and floats
// ---------------------------------------------------------------------------

uint32_t word(const unsigned char* p, bool bigEndian) {
  if (bigEndian) return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | uint32_t{p[0]};
}

// The shortest decimal that reads back as f, as a double: 0.01f gives 0.01.
double decimalOf(float f) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, f).ptr;
  double value = 0;
  std::from_chars(text, end, value);
  return value;
}

std::string numberText(double v) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

using message::cannotRead;

// ---------------------------------------------------------------------------
// SAC binary
// ---------------------------------------------------------------------------

constexpr int32_t sacUndefined = -12345;
constexpr std::size_t sacFloatWords = 70;
constexpr std::size_t sacTextOffset = 440;

// Word indices of the header fields read.
enum SacWord : std::size_t {
  delta = 0,
  b = 5,
  stla = 31,
  stlo = 32,
  evla = 35,
  evlo = 36,
  baz = 52,
  cmpaz = 57,
  cmpinc = 58,
  nzyear = 70,
  nzjday = 71,
  nzhour = 72,
  nzmin = 73,
  nzsec = 74,
  nzmsec = 75,
  nvhdr = 76,
  npts = 79,
  iftype = 85,
  idep = 86,
  leven = 105,
};

// Byte offsets of the text fields read.
enum SacText : std::size_t { kstnm = 440, khole = 464, kcmpnm = 600, knetwk = 608 };

struct SacHeader {
  const unsigned char* bytes = nullptr;  // sacHeaderBytes of them
  bool bigEndian = false;
  int32_t integer(std::size_t w) const { return std::bit_cast<int32_t>(word(bytes + w * 4, bigEndian)); }
  float real(std::size_t w) const { return std::bit_cast<float>(word(bytes + w * 4, bigEndian)); }
  // An 8-byte text with its trailing blanks and NULs taken off; "-12345" is none.
  std::string text(std::size_t offset) const {
    std::string t(reinterpret_cast<const char*>(bytes + offset), 8);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
    if (t == "-12345") t.clear();
    return t;
  }
};

// The byte order in which nvhdr reads 6, if one does.
std::optional<bool> sacBigEndian(std::span<const unsigned char> head) {
  if (head.size() < sacHeaderBytes) return std::nullopt;
  if (word(head.data() + nvhdr * 4, false) == 6) return false;
  if (word(head.data() + nvhdr * 4, true) == 6) return true;
  return std::nullopt;
}

// The reference time of the header (nzyear .. nzmsec); an error names the field.
std::optional<Microseconds> sacReference(const SacHeader& h, std::string& why) {
  struct Field {
    const char* name;
    std::size_t index;
    int32_t low, high;
  };
  static constexpr Field timeFields[] = {{"nzyear", nzyear, 1000, 9999}, {"nzjday", nzjday, 1, 366},
                                         {"nzhour", nzhour, 0, 23},      {"nzmin", nzmin, 0, 59},
                                         {"nzsec", nzsec, 0, 60},        {"nzmsec", nzmsec, 0, 999}};
  int32_t t[6];
  for (std::size_t i = 0; i < 6; ++i) {
    t[i] = h.integer(timeFields[i].index);
    if (t[i] < timeFields[i].low || t[i] > timeFields[i].high) {
      why = message::sacTimeField(timeFields[i].name, t[i], t[i] == sacUndefined);
      return std::nullopt;
    }
  }
  const int64_t days = daysFromCivil(t[0], 1, 1) + t[1] - 1;
  return ((days * 86400 + int64_t{t[2]} * 3600 + int64_t{t[3]} * 60 + t[4]) * 1000 + t[5]) * 1000;
}

// The orientation and positions of the header; undefined (-12345) or infinite
// values are unknown, and so are angles beyond what they can be.
Geometry sacGeometry(const SacHeader& h) {
  const auto angle = [&](std::size_t w, double limit) {
    const double v = decimalOf(h.real(w));
    return std::isfinite(v) && v != sacUndefined && std::fabs(v) <= limit ? v : Geometry::unknown;
  };
  Geometry g;
  g.azimuth = angle(cmpaz, 360);
  g.inclination = angle(cmpinc, 180);
  g.backAzimuth = angle(baz, 360);
  g.stationLatitude = angle(stla, 90);
  g.stationLongitude = angle(stlo, 360);
  g.eventLatitude = angle(evla, 90);
  g.eventLongitude = angle(evlo, 360);
  switch (h.integer(idep)) {
    case 6:
      g.unit = "nm";
      break;
    case 7:
      g.unit = "nm/s";
      break;
    case 8:
      g.unit = "nm/s^2";
      break;
    case 50:
      g.unit = "V";
      break;
    default:
      break;
  }
  return g;
}

// The piece of a SAC file whose header is head and whose uncompressed size is size.
InputResult scanSac(std::span<const unsigned char> head, uint64_t size, const std::string& source) {
  static_assert(sacTextOffset == sacFloatWords * 4 + 40 * 4);
  InputResult result;
  const auto fail = [&](const std::string& why) {
    result.error = message::sacRefused(source, why);
    return result;
  };
  const SacHeader h{head.data(), *sacBigEndian(head)};
  if (h.integer(iftype) != 1) return fail(message::sacNotTimeSeries(h.integer(iftype)));
  if (h.integer(leven) != 1) return fail(message::sacNotEven(h.integer(leven)));
  const int32_t count = h.integer(npts);
  if (count < 0) return fail(message::sacNegativeCount(count));
  const uint64_t held = (size - sacHeaderBytes) / 4;
  // A file cut short (a download broken off) holds fewer samples than npts: those
  // it holds are read, with a note; one that holds more is not what its header says.
  const bool cut = static_cast<uint64_t>(count) > held;
  if (!cut && (static_cast<uint64_t>(count) != held || (size - sacHeaderBytes) % 4 != 0))
    return fail(message::sacCountDiffers(count, held, size));

  const double interval = decimalOf(h.real(delta));
  if (!(std::isfinite(interval) && interval > 0))
    return fail(message::sacIntervalNotPositive(numberText(interval)));
  if (interval > longestIntervalSeconds) return fail(message::sacIntervalTooLong(numberText(interval)));
  const double begin = decimalOf(h.real(b));
  if (!std::isfinite(begin) || begin == sacUndefined) return fail(std::string(message::sacBeginUndefined));
  // Beyond about 3000 years the start would leave the times this tool writes.
  if (std::fabs(begin) > 1e11) return fail(message::sacBeginOutOfRange(numberText(begin)));
  // Without a reference time (nzyear undefined, as synthetics often are) the
  // times count from 1970-01-01T00:00:00, b seconds after it.
  std::optional<Microseconds> reference = 0;
  if (h.integer(nzyear) == sacUndefined) {
    result.notes.push_back(message::sacWithoutReference(source, numberText(begin)));
  } else {
    std::string why;
    reference = sacReference(h, why);
    if (!reference) return fail(why);
  }
  const int64_t samples = cut ? static_cast<int64_t>(held) : count;
  if (cut) result.notes.push_back(message::sacCutShort(source, samples, count));

  Piece piece;
  piece.code = {h.text(knetwk), h.text(kstnm), h.text(khole), h.text(kcmpnm)};
  piece.start = *reference + roundToInt64(begin * 1e6);
  piece.rate = 1 / interval;
  piece.count = samples;
  piece.end = shifted(piece.start, static_cast<double>(samples) * interval * 1e6);
  piece.source = source;
  piece.float32 = true;
  piece.cut = cut;
  piece.sac = true;
  piece.bigEndian = h.bigEndian;
  piece.sacOffset = sacHeaderBytes;
  piece.geometry = sacGeometry(h);
  result.pieces.push_back(std::move(piece));
  return result;
}

// ---------------------------------------------------------------------------
// miniSEED records
// ---------------------------------------------------------------------------

// libmseed writes its diagnostics through a print function; while a record is
// read they are kept here, so that a refusal can give libmseed's own words.
std::string libmseedDiagnostics;

void keepDiagnostic(char* message) { libmseedDiagnostics += message; }

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

// libmseed reads each record as it says, whatever the environment asks it to
// force (UNPACK_DATA_FORMAT and the like); a record without blockette 1000 as
// Steim-1, libmseed's own default.
void setUpLibmseed() {
  ms_loginit(keepDiagnostic, nullptr, keepDiagnostic, nullptr);
  MS_UNPACKENCODINGFORMAT(-1);
  MS_UNPACKENCODINGFALLBACK(DE_STEIM1);
  MS_UNPACKHEADERBYTEORDER(-1);
  MS_UNPACKDATABYTEORDER(-1);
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
    default:
      return 0;
  }
}

// What libmseed decodes an encoding into: 'i' integers, 'f' floating point, 'a'
// text. Unknown encodings count as floating point; decoding them fails later.
char sampleTypeOf(int encoding) {
  switch (encoding) {
    case DE_ASCII:
      return 'a';
    case -1:  // no blockette 1000: Steim-1
    case DE_INT16:
    case DE_INT32:
    case DE_STEIM1:
    case DE_STEIM2:
    case DE_CDSN:
    case DE_SRO:
    case DE_DWWSSN:
      return 'i';
    default:
      return 'f';
  }
}

// libmseed 2.19 decodes as many fixed-size samples as the header announces, also
// past the end of the record: the header is checked first, so that it never does.
std::string sampleRoomError(const MSRecord& r) {
  if (r.fsdh == nullptr) return {};
  const int64_t dataOffset = r.fsdh->data_offset;
  const int64_t perSample = bytesPerSample(r.encoding);
  if (r.samplecnt <= 0) return {};
  if (dataOffset < 48 || dataOffset > r.reclen) return message::dataOffsetOutside(dataOffset, r.reclen);
  if (perSample > 0 && r.samplecnt * perSample > r.reclen - dataOffset)
    return message::samplesDoNotFit(r.samplecnt, perSample, r.reclen - dataOffset);
  return {};
}

struct RecordFree {
  MSRecord* record = nullptr;
  ~RecordFree() { msr_free(&record); }
};

using message::recordAt;

std::string unreadable(const std::string& where, int status) {
  const std::string said = trimmed(libmseedDiagnostics);
  return message::recordUnreadable(where, ms_errorstr(status < 0 ? status : MS_GENERROR), said);
}

// ---------------------------------------------------------------------------
// the scan
// ---------------------------------------------------------------------------

// The bytes of a stream from one offset on, read as far as asked. The bytes
// before the offset are dropped when they are most of the buffer, so that each
// byte is moved about once.
class ReadAhead {
 public:
  explicit ReadAhead(InputStream& stream) : stream_(stream) {}
  // At least want bytes from offset on (offset never decreasing), fewer only at
  // the end; false on a read error.
  bool ensure(uint64_t offset, std::size_t want) {
    at_ = static_cast<std::size_t>(std::min<uint64_t>(offset - start_, bytes_.size()));
    while (bytes_.size() - at_ < want && !ended_) {
      if (at_ > 0) {
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(at_));
        start_ += at_;
        at_ = 0;
      }
      const std::size_t had = bytes_.size();
      bytes_.resize(std::max<std::size_t>(want, had + (1 << 16)));
      const int64_t got = stream_.read(bytes_.data() + had, bytes_.size() - had);
      if (got < 0) return false;
      bytes_.resize(had + static_cast<std::size_t>(got));
      if (bytes_.size() < want) ended_ = got == 0 || stream_.endedEarly();
    }
    return true;
  }
  std::span<unsigned char> here() { return std::span(bytes_).subspan(at_); }
  const InputStream& stream() const { return stream_; }
  const std::string& failure() const { return stream_.failure(); }
  bool ended() const { return ended_; }
  // True when every byte from the current offset to the end of the data is 0.
  bool restIsZero() {
    for (;;) {
      const auto rest = here();
      if (!std::all_of(rest.begin(), rest.end(), [](unsigned char c) { return c == 0; })) return false;
      if (ended_) return true;
      if (!ensure(start_ + bytes_.size(), 1 << 16)) return false;
    }
  }

 private:
  InputStream& stream_;
  std::vector<unsigned char> bytes_;
  uint64_t start_ = 0;  // the offset of bytes_[0]
  std::size_t at_ = 0;  // the current offset's index in bytes_
  bool ended_ = false;
};

// Adds the record at offset to the piece of its channel that it continues (the
// same rate and sample type, starting no earlier than half a sample before the
// piece ends: directly after it, or after a gap), or starts a new piece.
void addRecord(InputResult& result, std::map<std::string, std::size_t>& lastPiece, const MSRecord& r,
               uint64_t offset, const std::string& source) {
  ChannelCode code{r.network, r.station, r.location, r.channel};
  const char type = sampleTypeOf(r.encoding);
  const bool integers = type == 'i';
  const bool usableRate = std::isfinite(r.samprate) && r.samprate > 0;
  const double periodUs = usableRate ? 1e6 / r.samprate : 0;
  const std::string name = codeText(code);
  const auto last = lastPiece.find(name);
  if (last != lastPiece.end() && usableRate) {
    Piece& p = result.pieces[last->second];
    const double late = (static_cast<double>(r.starttime) - static_cast<double>(p.end)) / periodUs;
    if (p.rate == r.samprate && p.integers == integers && p.float32 == (type == 'f') && late >= -0.5) {
      p.records.push_back({offset, p.count, r.starttime, r.reclen});
      p.count += r.samplecnt;
      p.end = shifted(r.starttime, static_cast<double>(r.samplecnt) * periodUs);
      return;
    }
  }
  Piece p;
  p.code = std::move(code);
  p.start = r.starttime;
  p.end = usableRate ? shifted(r.starttime, static_cast<double>(r.samplecnt) * periodUs) : r.starttime;
  p.rate = r.samprate;
  p.count = r.samplecnt;
  p.integers = integers;
  p.float32 = type == 'f';
  p.source = source;
  p.records.push_back({offset, 0, r.starttime, r.reclen});
  lastPiece[name] = result.pieces.size();
  result.pieces.push_back(std::move(p));
}

// The records of a miniSEED stream, one at a time, headers only.
InputResult scanMiniSeed(ReadAhead& ahead, const std::string& source) {
  setUpLibmseed();
  InputResult result;
  const auto fail = [&](const std::string& why) {
    result.pieces.clear();
    result.error = why;
    return result;
  };
  RecordFree parsed;
  std::map<std::string, std::size_t> lastPiece;
  std::vector<std::string> textChannels;
  uint64_t offset = 0;
  std::size_t want = 1 << 12;
  for (;;) {
    if (!ahead.ensure(offset, want)) return fail(cannotRead(source, ahead.failure()));
    const std::span<unsigned char> bytes = ahead.here();
    if (bytes.empty()) break;
    libmseedDiagnostics.clear();
    const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
    const int status = msr_parse(reinterpret_cast<char*>(bytes.data()), length, &parsed.record, 0, 0, 0);
    if (status > 0 && !ahead.ended()) {  // more of the record is to come
      want = bytes.size() + static_cast<std::size_t>(status);
      continue;
    }
    want = 1 << 12;
    const auto where = [&] { return recordAt(source, offset); };
    if (status != 0 || parsed.record == nullptr || parsed.record->reclen <= 0) {
      if (ahead.restIsZero()) break;  // padding behind the last record
      if (status < 0 || offset == 0 || status == 0) {
        if (status > 0) return fail(message::firstRecordCut(where()));
        return fail(unreadable(where(), status));
      }
      result.notes.push_back(
          message::recordCutShort(source, offset + bytes.size(), offset, ahead.stream().compressed()));
      for (Piece& p : result.pieces) p.cut = true;
      break;
    }
    const MSRecord& r = *parsed.record;
    if (const std::string why = sampleRoomError(r); !why.empty())
      return fail(message::recordCorrupt(where(), why));
    if (r.fsdh != nullptr && (r.fsdh->start_time.day < 1 || r.fsdh->start_time.day > 366))
      return fail(message::recordCorrupt(where(), message::dayOfYearOutOfRange(r.fsdh->start_time.day)));
    if (sampleTypeOf(r.encoding) == 'a') {
      const std::string name = codeText({r.network, r.station, r.location, r.channel});
      if (std::find(textChannels.begin(), textChannels.end(), name) == textChannels.end()) {
        textChannels.push_back(name);
        result.notes.push_back(message::textChannel(source, name));
      }
    } else if (r.samplecnt > 0) {
      addRecord(result, lastPiece, r, offset, source);
    }
    offset += static_cast<uint64_t>(r.reclen);
  }
  return result;
}

InputResult scanStream(InputStream& stream, const std::string& source) {
  InputResult result;
  ReadAhead ahead(stream);
  if (!ahead.ensure(0, 1 << 12)) {
    result.error = cannotRead(source, stream.failure());
    return result;
  }
  const std::span<unsigned char> head = ahead.here();
  // A miniSEED fixed header is 48 bytes; ms_detect checks its sequence number,
  // quality indicator and the blanks and digits it must hold.
  constexpr std::size_t fixedHeaderBytes = 48;
  if (head.size() >= fixedHeaderBytes) {
    setUpLibmseed();
    const int length = static_cast<int>(std::min<std::size_t>(head.size(), INT_MAX));
    if (ms_detect(reinterpret_cast<const char*>(head.data()), length) >= 0) {
      result = scanMiniSeed(ahead, source);
      if (result.error.empty() && stream.endedEarly()) {
        result.notes.push_back(source + ": " + message::gzipEndsEarly(stream.fileBytes()));
        for (Piece& p : result.pieces) p.cut = true;
      }
      return result;
    }
  }
  if (sacBigEndian(head)) {
    std::vector<unsigned char> header(head.begin(), head.begin() + sacHeaderBytes);
    const auto size = stream.size();
    if (!size) {
      result.error = cannotRead(source, stream.failure());
      return result;
    }
    result = scanSac(header, *size, source);
    if (stream.endedEarly()) {
      const std::string cut = message::gzipEndsEarly(stream.fileBytes());
      if (result.error.empty()) {
        result.notes.insert(result.notes.begin(), source + ": " + cut);
        for (Piece& p : result.pieces) p.cut = true;
      } else
        result.error += "; " + cut;
    }
    return result;
  }
  result.error = message::neitherKind(source, head.size() < sacHeaderBytes);
  return result;
}

}  // namespace

InputResult scanInputFile(const std::filesystem::path& path) {
  InputResult result;
  InputStream stream;
  if (const std::string why = stream.open(path.string()); !why.empty()) {
    result.error = cannotRead(path.string(), why);
    return result;
  }
  return scanStream(stream, path.string());
}

InputResult scanInput(std::span<const unsigned char> bytes, const std::string& source) {
  InputResult result;
  const int fd = ::memfd_create("quorvel-import-input", MFD_CLOEXEC);
  std::size_t done = 0;
  while (fd >= 0 && done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  InputStream stream;
  if (fd < 0 || done < bytes.size() || ::lseek(fd, 0, SEEK_SET) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    result.error = cannotRead(source, std::strerror(error));
    return result;
  }
  if (const std::string why = stream.adopt(fd); !why.empty()) {
    result.error = cannotRead(source, why);
    return result;
  }
  return scanStream(stream, source);
}

// ---------------------------------------------------------------------------
// reading samples
// ---------------------------------------------------------------------------

InputSamples::~InputSamples() { msr_free(&decoded_); }

std::string InputSamples::readBytes(const Piece& piece, uint64_t offset, std::size_t length) {
  if (!stream_.isOpen() || piece.source != path_) {
    path_.clear();
    if (const std::string why = stream_.open(piece.source); !why.empty())
      return cannotRead(piece.source, why);
    path_ = piece.source;
  }
  if (!stream_.seek(offset)) return message::changedSinceRead(piece.source, offset);
  bytes_.resize(length);
  const int64_t got = stream_.read(bytes_.data(), length);
  if (got < 0) return cannotRead(piece.source, stream_.failure());
  if (static_cast<std::size_t>(got) < length) return message::changedSinceRead(piece.source, offset + length);
  return {};
}

std::string InputSamples::read(const Piece& piece, int64_t first, int64_t count, double* out) {
  if (count <= 0) return {};
  if (first < 0 || first + count > piece.count) return message::noSuchSamples(piece.source);
  if (piece.sac) {
    constexpr int64_t chunk = 1 << 14;
    for (int64_t done = 0; done < count; done += chunk) {
      const int64_t n = std::min(chunk, count - done);
      const uint64_t offset = piece.sacOffset + 4 * static_cast<uint64_t>(first + done);
      if (std::string error = readBytes(piece, offset, static_cast<std::size_t>(4 * n)); !error.empty())
        return error;
      for (int64_t i = 0; i < n; ++i)
        out[done + i] = std::bit_cast<float>(word(bytes_.data() + 4 * i, piece.bigEndian));
    }
    return {};
  }
  setUpLibmseed();
  // The record that holds sample first, then each one after it while samples are wanted.
  auto record = std::upper_bound(piece.records.begin(), piece.records.end(), first,
                                 [](int64_t k, const RecordPlace& r) { return k < r.first; }) -
                1;
  for (int64_t k = first; k < first + count; ++record) {
    const int64_t next = record + 1 == piece.records.end() ? piece.count : (record + 1)->first;
    // A record read for the end of one request is often the start of the next:
    // decoded once (a gzip file could not seek back to it without reading it anew).
    if (decoded_ == nullptr || decodedOffset_ != record->offset || decodedPath_ != piece.source) {
      decodedOffset_ = UINT64_MAX;
      if (std::string error = readBytes(piece, record->offset, static_cast<std::size_t>(record->length));
          !error.empty())
        return error;
      libmseedDiagnostics.clear();
      const auto where = [&] { return recordAt(piece.source, record->offset); };
      const int status =
          msr_parse(reinterpret_cast<char*>(bytes_.data()), record->length, &decoded_, record->length, 1, 0);
      if (status != 0 || decoded_ == nullptr) return unreadable(where(), status);
      if (libmseedDiagnostics.find("integrity check") != std::string::npos)
        return message::recordCorrupt(where(), trimmed(libmseedDiagnostics));
      decodedOffset_ = record->offset;
      decodedPath_ = piece.source;
    }
    const auto where = [&] { return recordAt(piece.source, record->offset); };
    const MSRecord& r = *decoded_;
    if (r.numsamples != next - record->first || r.datasamples == nullptr)
      return message::recordCorrupt(where(),
                                    message::decodedCountDiffers(next - record->first, r.numsamples));
    const int64_t to = std::min(next, first + count);
    for (int64_t j = k; j < to; ++j) {
      const auto i = static_cast<std::size_t>(j - record->first);
      double& v = out[j - first];
      switch (r.sampletype) {
        case 'i':
          v = static_cast<const int32_t*>(r.datasamples)[i];
          break;
        case 'f':
          v = static_cast<const float*>(r.datasamples)[i];
          break;
        default:
          v = static_cast<const double*>(r.datasamples)[i];
          break;
      }
    }
    k = to;
  }
  return {};
}

std::vector<double> samplesOf(const Piece& piece, std::string& error) {
  InputSamples reader;
  std::vector<double> samples(static_cast<std::size_t>(std::max<int64_t>(piece.count, 0)));
  error = reader.read(piece, 0, piece.count, samples.data());
  return samples;
}

}  // namespace plot::import
