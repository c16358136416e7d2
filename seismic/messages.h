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

// ---------------------------------------------------------------------------
// The window: the refusals and notes of the assembly. Times come formatted
// (2010-02-27T06:50:00.069539), rates and seconds as people write them
// ("100", "0.5 s"); names and lists as the channels' codes, joined.
// ---------------------------------------------------------------------------

inline std::string samplesText(int64_t n) { return std::to_string(n) + (n == 1 ? " sample" : " samples"); }

inline std::string patternMatchesNothing(const std::string& pattern, const std::string& channels) {
  return "--select " + pattern + " matches no channel of the input; it holds " + channels +
         " (an empty location is written as nothing, as in BW.FFB1..HHZ)";
}
inline constexpr std::string_view noSamples = "the input holds no samples";
inline std::string codeCannotNameFile(const std::string& channel) {
  return "the channel code " + channel +
         " holds characters other than letters, digits, - and _, so it cannot name a file: leave it out with "
         "--select";
}
inline std::string unusableRate(const std::string& channel, const std::string& rate,
                                const std::string& source) {
  return channel + " has no usable sample rate (" + rate + " Hz, in " + source +
         "): leave it out with --select";
}
inline std::string rateChanges(const std::string& channel, const std::string& from, const std::string& to,
                               const std::string& at) {
  return channel + " changes its sample rate from " + from + " Hz to " + to + " Hz at " + at +
         ": choose a window of one rate with --start and --end";
}
// groups: " 100 Hz: A, B; 20 Hz: C;" (each group behind a blank, ending in ";").
inline std::string mixedRates(const std::string& groups, const std::string& selection) {
  return "the selected channels have different sample rates:" + groups + " one plot takes one rate, e.g. " +
         selection;
}
inline std::string timeOutOfYears(const std::string& channel, bool start, const std::string& source) {
  return channel + " has " + (start ? "a start" : "an end") + " time out of the years 1000 to 9999 (in " +
         source + "): leave it out with --select";
}
inline std::string tooManyForKalvane(std::size_t count, const std::string& names, std::size_t limit) {
  return std::to_string(count) + " channels are selected (" + names + "); kalvane overlays at most " +
         std::to_string(limit) + ": choose them with --select";
}
inline std::string horizontalPairTaken(const std::string& names, const std::string& x, const std::string& y) {
  return "duvesk plots 2 of the 3 components selected (" + names + "): the horizontal pair, " + x +
         " as the x-axis channel and " + y +
         " as the y-axis channel; choose others with two --select, the x-axis channel first";
}
inline std::string duveskTakesTwo(std::size_t count, const std::string& names) {
  return std::to_string(count) + (count == 1 ? " channel is" : " channels are") + " selected (" + names +
         "); duvesk plots exactly 2: choose them with two --select, the x-axis channel first, then the "
         "y-axis channel";
}
inline std::string padShort(const std::string& pad, const std::string& before, const std::string& after) {
  return "--pad " + pad + ": the data hold " + before + " before the window and " + after +
         " after it; the processing runs over what they hold";
}
// spans: "A covers T1 to T2; B covers T3 to T4".
inline std::string noCommonSpan(const std::string& spans) {
  return "the selected channels share no time span: " + spans +
         ": choose channels recorded at the same time with --select";
}
inline std::string channelCovers(const std::string& channel, const std::string& from, const std::string& to) {
  return channel + " covers " + from + " to " + to;
}
inline std::string tooFewSamples(int64_t count, const std::string& names, const std::string& from,
                                 const std::string& to, bool windowGiven) {
  return "the window holds " + samplesText(count) + " of " + names + "; a plot needs at least 2. " +
         "All selected channels cover " + from + " to " + to +
         (windowGiven ? ": choose --start and --end within it" : "");
}
inline std::string tooManySamples(const std::string& span, int64_t count, const std::string& program,
                                  int64_t limit, const std::string& start, const std::string& end) {
  return "the window " + span + " holds " + std::to_string(count) + " samples per channel; " + program +
         " holds at most " + std::to_string(limit) + ": narrow it with --start and --end, e.g. --start " +
         start + " --end " + end;
}
// The head of the refusal of data recorded twice that differ: sampleTimes when
// their sample times differ, beyondRounding when one copy is 32-bit floats and
// the values differ by more than its rounding; files: "within F" or "in F and G".
inline std::string recordedTwiceDiffering(const std::string& channel, bool sampleTimes, bool beyondRounding,
                                          const std::string& from, const std::string& to, int64_t count,
                                          const std::string& seconds, const std::string& files) {
  return channel + " is recorded twice with different " + (sampleTimes ? "sample times" : "values") +
         (beyondRounding && !sampleTimes ? " (beyond the rounding of the 32-bit float copy)" : "") +
         " from " + from + " to " + to + " (" + samplesText(count) + ", " + seconds + "), " + files + ": ";
}
inline std::string leaveOutWithStart(const std::string& start) {
  return "leave it out of the window with --start " + start;
}
inline std::string leaveOutWithEnd(const std::string& end) {
  return "leave it out of the window with --end " + end;
}
inline constexpr std::string_view noWindowAvoidsIt =
    "no window of this channel avoids it; leave out the file that is wrong";
// A gap: "47 samples (0.47 s) at TIME".
inline std::string gapText(int64_t count, const std::string& seconds, const std::string& at) {
  return samplesText(count) + " (" + seconds + ") at " + at;
}
inline std::string oneGap(const std::string& channel, const std::string& gap, const std::string& span) {
  return channel + " has a gap of " + gap + " inside the window " + span;
}
// gaps: "A 3 samples (...) at T; B ...", the first 20 and "and N more".
inline std::string gapsInWindow(const std::string& span, std::size_t count, const std::string& gaps) {
  return "the window " + span + " holds " + std::to_string(count) + " gaps: " + gaps;
}
inline std::string moreGaps(std::size_t more) { return "and " + std::to_string(more) + " more"; }
inline std::string fillThem(bool one) {
  return std::string(": fill ") + (one ? "it" : "them") + " with --fill-gaps linear, mean or zero";
}
inline std::string avoidGaps(bool one, const std::string& start, const std::string& end) {
  return std::string(", or leave ") + (one ? "it" : "them") + " out with --start " + start + " --end " + end;
}
inline std::string noWindowAvoidsGaps(bool one) {
  return std::string(" (no window of 2 samples or more avoids ") + (one ? "it" : "them") + ")";
}
inline std::string zeroFillOutsideRange(const std::string& channel, const std::string& low,
                                        const std::string& high) {
  return channel + "'s gaps are filled with 0, outside the range of its samples (" + low + " to " + high +
         "): the fill stands out as a spike and sets the full scale; --fill-gaps mean or --fill-gaps linear "
         "keep the signal in view";
}
inline std::string notFinite(const std::string& channel, const std::string& at, bool nan) {
  return channel + ": the sample at " + at + " is " + (nan ? "not a number" : "infinite") +
         ", which the trace format cannot hold: leave it out with --start and --end";
}
// where: "both in F" or "in F and G".
inline std::string recordedTwiceSame(const std::string& channel, int64_t count, const std::string& where) {
  return channel + ": " + samplesText(count) + (count == 1 ? " of the window is" : " of the window are") +
         " recorded twice, with the same values (" + where + "): taken once";
}
inline std::string recordedTwiceRounded(const std::string& channel, int64_t count, const std::string& where,
                                        int64_t rounded) {
  return channel + ": " + samplesText(count) + (count == 1 ? " of the window is" : " of the window are") +
         " recorded twice (" + where + "), " + std::to_string(rounded) +
         " of them differing only by the rounding of the 32-bit float copy: the integer copy is taken";
}
inline std::string halfSampleOff(const std::string& channel, const std::string& half,
                                 const std::string& first) {
  return "the samples of " + channel + " lie half a sample (" + half + ") from those of " + first +
         ": sample k of the two is not one moment within half a sample";
}
inline std::string startBeforeSpan(const std::string& start, const std::string& begins) {
  return "--start " + start + " lies before the span all channels cover; the window begins at " + begins;
}
inline std::string endAfterSpan(const std::string& end, const std::string& ends) {
  return "--end " + end + " lies after the span all channels cover; the window ends at " + ends;
}

// ---------------------------------------------------------------------------
// The processing's refusals. Numbers as people write them ("0.5"); codes in
// full, a group as NET.STA.LOC and the channel's first two letters ("BW.FFB1..HH").
// ---------------------------------------------------------------------------

inline std::string cornerOutOfRange(const std::string& corner, const std::string& nyquist,
                                    const std::string& channel, const std::string& rate) {
  return "the filter corner " + corner + " Hz must lie between 0 and the Nyquist frequency " + nyquist +
         " Hz of " + channel + " (sampled at " + rate + " Hz)";
}
inline std::string processingOverflows(const std::string& channel) {
  return "the processing of " + channel +
         " gives values beyond the range of a double (its samples are too large for it): leave the "
         "processing out, or the samples with --start and --end";
}
// names: the group's horizontal components, joined.
inline std::string notAPair(const std::string& group, std::size_t count, const std::string& names) {
  return "--rotate turns a pair of horizontal components, but " + group + "? has " + std::to_string(count) +
         " (" + names + "): select two of them with --select";
}
inline std::string notHorizontal(const std::string& channel, const std::string& inclination) {
  return "--rotate needs horizontal components, but " + channel + " is inclined " + inclination +
         " degrees from the vertical (CMPINC), not 90";
}
inline std::string orientationUnknown(const std::string& channel, const std::string& channelCode) {
  return "--rotate: the orientation of " + channel +
         " is unknown (no CMPAZ in a SAC header): give it with "
         "--azimuth " +
         channelCode + "=DEGREES (clockwise from north)";
}
inline std::string azimuthsInOneLine(const std::string& a, const std::string& azimuthA, const std::string& b,
                                     const std::string& azimuthB) {
  return "--rotate: the azimuths of " + a + " (" + azimuthA + " degrees) and " + b + " (" + azimuthB +
         " degrees) lie within 10 degrees of one line: they do not span the horizontal plane";
}
inline std::string noBackAzimuth(const std::string& group) {
  return "--rotate rt needs the back-azimuth of " + group +
         "?: give --baz DEGREES, or SAC files whose headers hold BAZ, or STLA, STLO, EVLA and EVLO";
}
// A filter asked for without --detrend, of a channel whose samples lie far from
// 0: what the offset does and how to remove it.
inline std::string offsetNotRemoved(const std::string& code, const std::string& mean,
                                    const std::string& spread) {
  return code + ": its samples lie around " + mean + " (they vary by " + spread +
         " about it) and no --detrend removes that offset: the filter turns it into a transient; add "
         "--detrend "
         "mean or linear";
}
// A highpass or bandpass whose lower corner's period is longer than the span it
// filters: the pass band holds less than one cycle of that period, so what is
// left is mostly the filter's start from rest and its end.
inline std::string cornerPeriodPastSpan(const std::string& code, const std::string& corner,
                                        const std::string& period, const std::string& span) {
  return code + ": the filter's lower corner " + corner + " Hz has a period of " + period +
         " s, longer than the " + span +
         " s filtered: what passes is mostly the filter's start and end; take a longer window (or "
         "--pad), or a higher corner";
}
// A spectrum without --detrend whose largest amplitude is the offset's, at 0 Hz.
inline std::string spectrumOfOffset(const std::string& code) {
  return code +
         ": the spectrum is largest at 0 Hz, the offset of its samples, which no --detrend removes; add "
         "--detrend "
         "mean or linear";
}
inline constexpr std::string_view onlyVerticals =
    "--rotate turns a pair of horizontal components, but only vertical ones are selected";

}  // namespace plot::import::message
