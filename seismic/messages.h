// The texts the seismic layer builds for the import's messages, exactly as the
// user sees them behind the tool's name: what a reader says about a file it
// cannot read, or reads only in part. Each names the file (source) first. The
// tool's own texts are in tools/quorvel-import/messages.h, in the same namespace.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace plot::import::message
