// The texts the seismic layer builds for the import's messages, exactly as the
// user sees them behind the tool's name: what a reader says about a file it
// cannot read, or reads only in part. Each names the file (source) first. The
// tool's own texts are in tools/quorvel-import/messages.h, in the same namespace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plot::import::message {

// "X: cannot be read: No such file or directory".
inline std::string cannotRead(const std::string& source, const std::string& why) {
  return source + ": cannot be read: " + why;
}

// A file read again for its samples that no longer holds them.
inline std::string changedSinceRead(const std::string& source, uint64_t end) {
  return source + ": ends before byte " + std::to_string(end) + " (has it changed since it was read?)";
}

// A gzip file whose compressed data end before their stream does: fileBytes is
// the file's size, where the compressed data end. Behind the file's name, or
// behind what the reader says of the data it got.
inline std::string gzipEndsEarly(uint64_t fileBytes) {
  return "the gzip data end early, at byte " + std::to_string(fileBytes) + " of the file (a cut download?)";
}

// A miniSEED file that ends inside a record after its first: end is the offset
// where the data end, record where the record begins (both of the uncompressed
// data when the file is compressed).
inline std::string recordCutShort(const std::string& source, uint64_t end, uint64_t record, bool compressed) {
  const std::string kept = ": that record is left out, the complete records before it are read";
  if (compressed) {
    return source + ": the uncompressed data end at byte " + std::to_string(end) +
           ", inside the miniSEED record that begins at byte " + std::to_string(record) + kept;
  }
  return source + ": the file ends at byte " + std::to_string(end) +
         " inside the miniSEED record that begins at byte " + std::to_string(record) + " (a cut download?)" +
         kept;
}

// A SAC file without a reference time (nzyear undefined); begin is b in seconds.
inline std::string sacWithoutReference(const std::string& source, const std::string& begin) {
  return source +
         ": no reference time (nzyear is -12345, undefined): its times are counted from 1970-01-01T00:00:00, "
         "b (" +
         begin + " s) after it";
}

// A SAC file that holds fewer samples than its header announces.
inline std::string sacCutShort(const std::string& source, int64_t held, int64_t announced) {
  return source + ": the file holds " + std::to_string(held) + " of the " + std::to_string(announced) +
         " samples its header announces (npts; a cut download?): those are read";
}

// ---------------------------------------------------------------------------
// SAC binary: what makes a file no readable SAC file (behind sacRefused)
// ---------------------------------------------------------------------------

inline std::string sacRefused(const std::string& source, const std::string& why) {
  return source + ": not a readable SAC file: " + why;
}
inline std::string sacNotTimeSeries(int32_t iftype) {
  return "iftype is " + std::to_string(iftype) + ", not 1 (a time series)";
}
inline std::string sacNotEven(int32_t leven) {
  return "leven is " + std::to_string(leven) + ", not 1 (evenly sampled)";
}
inline std::string sacNegativeCount(int32_t npts) { return "npts is " + std::to_string(npts) + ", below 0"; }
inline std::string sacCountDiffers(int32_t npts, uint64_t held, uint64_t bytes) {
  return "npts is " + std::to_string(npts) + " but the file holds " + std::to_string(held) + " samples in " +
         std::to_string(bytes) + " bytes";
}
// delta and b as their shortest decimals ("0.01").
inline std::string sacIntervalNotPositive(const std::string& delta) {
  return "delta is " + delta + ", not a positive sampling interval";
}
inline std::string sacIntervalTooLong(const std::string& delta) {
  return "delta is " + delta + " s, longer than one day (86400 s)";
}
inline constexpr std::string_view sacBeginUndefined = "b (the time of the first sample) is undefined";
inline std::string sacBeginOutOfRange(const std::string& begin) {
  return "b is " + begin + " s, out of range";
}
// A field of the reference time (nzyear .. nzmsec) out of its range.
inline std::string sacTimeField(const std::string& field, int32_t value, bool undefined) {
  return field + " is " + std::to_string(value) + (undefined ? " (undefined)" : ", out of range") +
         ": the reference time is needed for the start time";
}

// ---------------------------------------------------------------------------
// miniSEED records
// ---------------------------------------------------------------------------

// "X: the miniSEED record at byte N", the start of each message about a record.
inline std::string recordAt(const std::string& source, uint64_t offset) {
  return source + ": the miniSEED record at byte " + std::to_string(offset);
}
// libmseed's reason, and what it said while reading when it said anything.
inline std::string recordUnreadable(const std::string& record, const std::string& reason,
                                    const std::string& said) {
  return record + " cannot be read: " + reason + (said.empty() ? "" : " (libmseed: " + said + ")");
}
inline std::string recordCorrupt(const std::string& record, const std::string& why) {
  return record + " is corrupt: " + why;
}
inline std::string firstRecordCut(const std::string& record) {
  return record + " is cut short: the file ends inside it";
}
inline std::string dataOffsetOutside(int64_t offset, int64_t recordBytes) {
  return "its data offset " + std::to_string(offset) + " lies outside the record of " +
         std::to_string(recordBytes) + " bytes";
}
inline std::string samplesDoNotFit(int64_t samples, int64_t bytesEach, int64_t dataBytes) {
  return "it announces " + std::to_string(samples) + " samples of " + std::to_string(bytesEach) +
         " bytes but holds " + std::to_string(dataBytes) + " bytes of data";
}
inline std::string dayOfYearOutOfRange(int day) {
  return "its start time's day of the year is " + std::to_string(day) + ", not 1 to 366";
}
inline std::string decodedCountDiffers(int64_t announced, int64_t decoded) {
  return "it announces " + std::to_string(announced) + " samples but " + std::to_string(decoded) +
         " are decoded";
}
inline std::string textChannel(const std::string& source, const std::string& channel) {
  return source + ": " + channel + " holds text, not samples: passed over";
}

// ---------------------------------------------------------------------------
// Neither kind, and samples asked for that a piece does not hold
// ---------------------------------------------------------------------------

inline std::string neitherKind(const std::string& source, bool shorterThanSacHeader) {
  return source + ": neither miniSEED (no record header at its start) nor SAC binary (" +
         (shorterThanSacHeader ? "shorter than a SAC header"
                               : "its header version nvhdr is not 6 in either byte order") +
         ")";
}
inline std::string noSuchSamples(const std::string& source) { return source + ": no such samples"; }

}  // namespace plot::import::message
