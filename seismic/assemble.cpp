// Selecting, merging, checking and cutting the channels.
//
// Sections: helpers -> selection -> sample rates -> layout of a channel
// -> checks -> the common window -> copy, gap filling, finiteness -> notes
// -> assembleTraces.
#include "seismic/assemble.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "base/convert.h"

namespace plot::import {

namespace {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------

// A rate or a duration as people write it: 100, 0.025, 1e-05.
std::string numberText(double v) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 10).ptr;
  return std::string(text, end);
}

std::string secondsText(double seconds) { return numberText(seconds) + " s"; }

std::string joined(const std::vector<std::string>& items, const char* separator = ", ") {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : separator) + item;
  return text;
}

// Rates within a millionth of each other are one rate (the same nominal rate
// written as a factor and multiplier, or as a float in a blockette).
bool sameRate(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(std::fabs(a), std::fabs(b)); }

// The highest rate a channel may have: miniSEED times are whole microseconds; the
// lowest: one sample a day.
constexpr double highestRate = 1e6;
constexpr double lowestRate = 1.0 / 86400;

struct Channel {
  ChannelCode code;
  std::string text;
  std::size_t patternIndex = 0;
  std::vector<const Piece*> pieces;  // in time order after the layout
};

// ---------------------------------------------------------------------------
// selection
// ---------------------------------------------------------------------------

std::vector<Channel> groupByChannel(const std::vector<Piece>& pieces) {
  std::map<std::string, Channel> byText;
  for (const Piece& piece : pieces) {
    Channel& channel = byText[codeText(piece.code)];
    channel.code = piece.code;
    channel.text = codeText(piece.code);
    channel.pieces.push_back(&piece);
  }
  std::vector<Channel> channels;
  for (auto& [text, channel] : byText) channels.push_back(std::move(channel));
  return channels;  // by code
}

std::string select(std::vector<Channel>& channels, const std::vector<CodePattern>& patterns) {
  if (patterns.empty()) return {};
  std::vector<std::string> all;
  for (const Channel& c : channels) all.push_back(c.text);
  for (const CodePattern& pattern : patterns) {
    const bool any = std::any_of(channels.begin(), channels.end(),
                                 [&](const Channel& c) { return matches(pattern, c.code); });
    if (!any)
      return "--select " + pattern.text + " matches no channel of the input; it holds " + joined(all) +
             " (an empty location is written as nothing, as in BW.FFB1..HHZ)";
  }
  std::vector<Channel> taken;
  for (Channel& c : channels) {
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      if (matches(patterns[i], c.code)) {
        c.patternIndex = i;
        taken.push_back(std::move(c));
        break;
      }
    }
  }
  std::stable_sort(taken.begin(), taken.end(),
                   [](const Channel& a, const Channel& b) { return a.patternIndex < b.patternIndex; });
  channels = std::move(taken);
  return {};
}

// ---------------------------------------------------------------------------
// sample rates
// ---------------------------------------------------------------------------

// A --select that takes exactly these channels of all.
std::string selectionFor(const std::vector<const Channel*>& group, const std::vector<ChannelCode>& all) {
  // One pattern with the channel code's last letter open (HH?), when it takes
  // nothing else; otherwise one --select per channel.
  const Channel& first = *group.front();
  if (first.code.channel.size() >= 2) {
    const std::string text = first.code.network + "." + first.code.station + "." + first.code.location + "." +
                             first.code.channel.substr(0, first.code.channel.size() - 1) + "?";
    if (const auto pattern = parsePattern(text)) {
      std::size_t taken = 0;
      bool others = false;
      for (const ChannelCode& code : all) {
        const bool inGroup =
            std::any_of(group.begin(), group.end(), [&](const Channel* c) { return c->code == code; });
        if (matches(*pattern, code)) {
          if (inGroup)
            ++taken;
          else
            others = true;
        }
      }
      if (taken == group.size() && !others) return "--select " + text;
    }
  }
  std::vector<std::string> options;
  for (const Channel* c : group) options.push_back("--select " + c->text);
  return joined(options, " ");
}

// all: every channel of the input, so that the --select offered takes nothing else.
std::string checkRates(const std::vector<Channel>& channels, const std::vector<ChannelCode>& all,
                       double& rate) {
  for (const Channel& c : channels) {
    const double r = c.pieces.front()->rate;
    if (!(std::isfinite(r) && r >= lowestRate && r <= highestRate))
      return c.text + " has no usable sample rate (" + numberText(r) + " Hz, in " + c.pieces.front()->source +
             "): leave it out with --select";
    for (const Piece* p : c.pieces) {
      if (!sameRate(p->rate, r))
        return c.text + " changes its sample rate from " + numberText(r) + " Hz to " + numberText(p->rate) +
               " Hz at " + formatUtc(p->start) + ": choose a window of one rate with --start and --end";
    }
  }
  // Groups of one rate, in the order of the channels.
  std::vector<std::pair<double, std::vector<const Channel*>>> groups;
  for (const Channel& c : channels) {
    const double r = c.pieces.front()->rate;
    auto g = std::find_if(groups.begin(), groups.end(), [r](const auto& g) { return sameRate(g.first, r); });
    if (g == groups.end()) {
      groups.push_back({r, {}});
      g = groups.end() - 1;
    }
    g->second.push_back(&c);
  }
  rate = groups.front().first;
  if (groups.size() == 1) return {};
  std::string text = "the selected channels have different sample rates:";
  for (const auto& [r, group] : groups) {
    std::vector<std::string> names;
    for (const Channel* c : group) names.push_back(c->text);
    text += " " + numberText(r) + " Hz: " + joined(names) + ";";
  }
  const auto largest = std::max_element(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
    return a.second.size() < b.second.size();
  });
  return text + " one plot takes one rate, e.g. " + selectionFor(largest->second, all);
}

// ---------------------------------------------------------------------------
// a channel on its grid
// ---------------------------------------------------------------------------

// Where each piece's samples go in the channel's run of samples (index 0 is the
// first sample of the earliest piece), and the gaps and overlaps between them.
// A piece that starts within half a sample of where the data so far ends follows
// it directly; one that starts later leaves a gap of the missing samples, one that
// starts earlier overlaps: its samples must be those it overlaps (the same data
// recorded twice), at moments within a quarter of a sample of theirs.
struct Placed {
  int64_t at = 0;
  const Piece* piece = nullptr;
};

struct Event {
  bool overlap = false;
  int64_t first = 0;  // index of the first missing or overlapping sample
  int64_t count = 0;
  Microseconds time = 0;
  std::size_t placed = 0;  // the piece that follows the gap or overlaps
  double skew = 0;         // an overlap: its samples' offset from the grid, in samples
};

// A channel on its own sample grid: sample i at origin + i periods, length
// samples from the earliest piece to the end of the latest, the pieces placed
// on it and the gaps and overlaps between them.
struct ChannelGrid {
  Microseconds origin = 0;
  double periodUs = 0;
  int64_t length = 0;
  bool integers = true;
  std::vector<Placed> placed;
  std::vector<Event> events;
  Microseconds timeOf(int64_t i) const { return shifted(origin, static_cast<double>(i) * periodUs); }
};

ChannelGrid channelGridOf(Channel& channel, double rate) {
  std::stable_sort(channel.pieces.begin(), channel.pieces.end(),
                   [](const Piece* a, const Piece* b) { return a->start < b->start; });
  ChannelGrid layout;
  layout.periodUs = 1e6 / rate;
  layout.origin = channel.pieces.front()->start;
  double nextTime = static_cast<double>(layout.origin);
  for (const Piece* p : channel.pieces) {
    const int64_t count = p->count;
    layout.integers = layout.integers && p->integers;
    const double late = (static_cast<double>(p->start) - nextTime) / layout.periodUs;  // in samples
    int64_t at = layout.length;
    if (late > 0.5) {
      const int64_t missing = roundToInt64(late);
      layout.events.push_back(
          {false, layout.length, missing, roundToInt64(nextTime), layout.placed.size(), 0});
      at = layout.length + missing;
    } else if (late < -0.5) {
      at = std::max<int64_t>(layout.length - roundToInt64(-late), 0);
      const double skew = late - static_cast<double>(at - layout.length);
      layout.events.push_back(
          {true, at, std::min(layout.length - at, count), p->start, layout.placed.size(), skew});
    }
    layout.placed.push_back({at, p});
    if (at + count >= layout.length) {
      layout.length = at + count;
      nextTime = static_cast<double>(p->end);
    }
  }
  return layout;
}

// ---------------------------------------------------------------------------
// checks
// ---------------------------------------------------------------------------

// For a channel code ending in E or N (2 or 1): the code without that letter and
// whether it is the east (2) one.
std::optional<std::pair<ChannelCode, bool>> horizontal(const ChannelCode& code) {
  if (code.channel.empty()) return std::nullopt;
  const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(code.channel.back())));
  if (last != 'E' && last != 'N' && last != '1' && last != '2') return std::nullopt;
  ChannelCode rest = code;
  rest.channel.back() = last == 'E' || last == 'N' ? 'E' : '2';  // the pair's common form
  return std::pair{rest, last == 'E' || last == '2'};
}

// duvesk's two channels in map view when they are a station's horizontal pair
// (E and N, or 2 and 1) and two --select options do not fix their order: east
// (x axis) first, north (y axis) second.
void putInMapView(std::vector<Channel>& channels) {
  if (channels[0].patternIndex != channels[1].patternIndex) return;  // the order the --select options give
  const auto a = horizontal(channels[0].code), b = horizontal(channels[1].code);
  if (!a || !b || !(a->first == b->first) || a->second == b->second) return;
  if (!a->second) std::swap(channels[0], channels[1]);
}

std::vector<std::string> namesOf(const std::vector<Channel>& channels) {
  std::vector<std::string> names;
  for (const Channel& c : channels) names.push_back(c.text);
  return names;
}

// The selection, the codes, the rate, the start times and the count of channels
// the program takes; a refusal or empty. rate: the one sample rate.
std::string checkChannels(std::vector<Channel>& channels, const AssembleOptions& options, double& rate) {
  if (channels.empty()) return "the input holds no samples";
  std::vector<ChannelCode> inputCodes;
  for (const Channel& c : channels) inputCodes.push_back(c.code);
  if (auto refusal = select(channels, options.patterns); !refusal.empty()) return refusal;
  for (const Channel& c : channels) {
    if (!isPlainCode(c.code))
      return "the channel code " + c.text +
             " holds characters other than letters, digits, - and _, so it cannot name a file: "
             "leave it out with --select";
  }
  if (auto refusal = checkRates(channels, inputCodes, rate); !refusal.empty()) return refusal;
  for (const Channel& c : channels) {
    for (const Piece* p : c.pieces) {
      const Microseconds last = shifted(p->start, static_cast<double>(p->count - 1) * 1e6 / rate);
      const char* which = p->start < earliestTime || p->start > latestTime ? "start"
                          : last > latestTime                              ? "end"
                                                                           : nullptr;
      if (which != nullptr)
        return c.text + " has " + (which[0] == 's' ? "a start" : "an end") +
               " time out of the years 1000 to 9999 (in " + p->source + "): leave it out with --select";
    }
  }
  const std::string names = joined(namesOf(channels));
  if (options.program == Program::kalvane && channels.size() > kalvaneChannelLimit)
    return std::to_string(channels.size()) + " channels are selected (" + names +
           "); kalvane overlays at most " + std::to_string(kalvaneChannelLimit) +
           ": choose them with --select";
  if (options.program == Program::duvesk && channels.size() != 2)
    return std::to_string(channels.size()) + " channel" + (channels.size() == 1 ? " is" : "s are") +
           " selected (" + names +
           "); duvesk plots exactly 2, the horizontal one first: choose them with two --select";
  if (options.program == Program::duvesk) putInMapView(channels);
  return {};
}

// ---------------------------------------------------------------------------
// the common window
// ---------------------------------------------------------------------------

// Channel i's index for index k of the first channel's grid: the nearest sample.
struct GridShift {
  double samples = 0;  // (origin of the first channel - origin of this one) in samples of this one
  int64_t indexFor(int64_t k) const { return roundToInt64(static_cast<double>(k) + samples); }
};

// The window on the grid of the first channel: indices low .. high of it, the span
// every channel covers (coveredFrom .. coveredTo), and each channel's shift.
struct TimeWindow {
  int64_t low = int64Min, high = int64Max;
  Microseconds origin = 0;
  double periodUs = 0;
  Microseconds coveredFrom = 0, coveredTo = 0;
  int64_t coveredLow = 0, coveredHigh = 0;  // indices of coveredFrom and coveredTo
  std::vector<GridShift> shifts;
  Microseconds timeOf(int64_t k) const { return shifted(origin, static_cast<double>(k) * periodUs); }
  int64_t count() const { return high >= low ? high - low + 1 : 0; }
  std::string span() const { return formatUtc(timeOf(low)) + " to " + formatUtc(timeOf(high)); }
};

TimeWindow commonWindow(const std::vector<ChannelGrid>& layouts, const AssembleOptions& options) {
  const ChannelGrid& reference = layouts.front();
  TimeWindow w;
  w.origin = reference.origin;
  w.periodUs = reference.periodUs;
  for (const ChannelGrid& layout : layouts) {
    GridShift shift{static_cast<double>(reference.origin - layout.origin) / w.periodUs};
    int64_t first = saturateToInt64(std::ceil(-shift.samples - 0.5));
    while (shift.indexFor(first) < 0) ++first;
    int64_t last = saturateToInt64(std::floor(static_cast<double>(layout.length) - 0.5 - shift.samples));
    while (shift.indexFor(last) > layout.length - 1) --last;
    w.low = std::max(w.low, first);
    w.high = std::min(w.high, last);
    w.shifts.push_back(shift);
  }
  w.coveredFrom = w.timeOf(w.low);
  w.coveredTo = w.timeOf(w.high);
  w.coveredLow = w.low;
  w.coveredHigh = w.high;
  // A sample that lies within a millionth of a sample of --start or --end is in.
  if (options.start)
    w.low = std::max(
        w.low,
        saturateToInt64(std::ceil(static_cast<double>(*options.start - w.origin) / w.periodUs - 1e-6)));
  if (options.end)
    w.high = std::min(
        w.high,
        saturateToInt64(std::floor(static_cast<double>(*options.end - w.origin) / w.periodUs + 1e-6)));
  if (options.duration) {  // the moment start + duration itself is left out
    const Microseconds end =
        shifted(options.start ? *options.start : w.timeOf(w.low), *options.duration * 1e6);
    w.high = std::min(
        w.high, saturateToInt64(std::ceil(static_cast<double>(end - w.origin) / w.periodUs - 1e-6)) - 1);
  }
  return w;
}

// The window widened by options.pad seconds on each side, as far as every
// channel has data, each side at most the program's sample limit; a note when
// the data hold less.
TimeWindow padded(const TimeWindow& window, const AssembleOptions& options, std::vector<std::string>& notes) {
  TimeWindow span = window;
  if (!(options.pad > 0)) return span;
  const int64_t limit = options.program == Program::kalvane ? kalvaneSampleLimit : duveskSampleLimit;
  const int64_t wanted =
      std::min(limit, saturateToInt64(std::floor(options.pad * 1e6 / window.periodUs + 1e-6)));
  span.low = std::max(window.coveredLow, window.low - wanted);
  span.high = std::min(window.coveredHigh, window.high + wanted);
  const int64_t before = window.low - span.low, after = span.high - window.high;
  if (before < wanted || after < wanted)
    notes.push_back("--pad " + secondsText(options.pad) + ": the data hold " +
                    secondsText(static_cast<double>(before) * window.periodUs / 1e6) +
                    " before the window and " +
                    secondsText(static_cast<double>(after) * window.periodUs / 1e6) +
                    " after it; the processing runs over what they hold");
  return span;
}

// At least 2 samples and at most the program's limit; a refusal or empty.
std::string checkWindow(const TimeWindow& w, const std::vector<Channel>& channels,
                        const std::vector<ChannelGrid>& layouts, const AssembleOptions& options) {
  const int64_t count = w.count();
  if (w.coveredFrom > w.coveredTo) {
    std::vector<std::string> spans;
    for (std::size_t i = 0; i < channels.size(); ++i)
      spans.push_back(channels[i].text + " covers " + formatUtc(layouts[i].origin) + " to " +
                      formatUtc(layouts[i].timeOf(layouts[i].length - 1)));
    return "the selected channels share no time span: " + joined(spans, "; ") +
           ": choose channels recorded at the same time with --select";
  }
  if (count < 2)
    return "the window holds " + std::to_string(count) + " sample" + (count == 1 ? "" : "s") + " of " +
           joined(namesOf(channels)) + "; a plot needs at least 2. " + "All selected channels cover " +
           formatUtc(w.coveredFrom) + " to " + formatUtc(w.coveredTo) +
           (options.start || options.end ? ": choose --start and --end within it" : "");
  const int64_t limit = options.program == Program::kalvane ? kalvaneSampleLimit : duveskSampleLimit;
  if (count > limit)
    return "the window " + w.span() + " holds " + std::to_string(count) + " samples per channel; " +
           (options.program == Program::kalvane ? "kalvane" : "duvesk") + " holds at most " +
           std::to_string(limit) + ": narrow it with --start and --end, e.g. --start " +
           formatUtc(w.timeOf(w.low)) + " --end " + formatUtc(w.timeOf(w.low + limit - 1));
  return {};
}

// ---------------------------------------------------------------------------
// copy, gap filling, finiteness
// ---------------------------------------------------------------------------

// Indices first .. last of a channel's run of samples: the window on its grid.
struct Cut {
  int64_t first = 0, last = 0;
  int64_t size() const { return last - first + 1; }
};

Cut cutOf(const TimeWindow& w, const GridShift& shift) {
  // The same count for every trace, whatever the rounding of the shift.
  const int64_t first = shift.indexFor(w.low);
  return {first, first + (w.high - w.low)};
}

// Samples recorded twice in the window: how many, and from which files.
struct Twice {
  int64_t samples = 0;
  std::vector<std::string> sources;
};

void addSource(std::vector<std::string>& sources, const std::string& source) {
  if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
}

// The refusal of an overlap whose samples differ from those it overlaps: its
// whole extent, the files that disagree, and a --start or --end that leaves it
// out when one does.
std::string differingOverlap(const Channel& channel, const ChannelGrid& layout, const Event& e,
                             const std::vector<std::string>& files, Cut cut, const TimeWindow& w,
                             double rate) {
  const int64_t last = e.first + e.count - 1;
  std::string text = channel.text + " is recorded twice with different " +
                     (std::fabs(e.skew) > 0.25 ? "sample times" : "values") + " from " +
                     formatUtc(layout.timeOf(e.first)) + " to " + formatUtc(layout.timeOf(last)) + " (" +
                     std::to_string(e.count) + " sample" + (e.count == 1 ? "" : "s") + ", " +
                     secondsText(static_cast<double>(e.count) / rate) + "), " +
                     (files.size() == 1 ? "within " + files.front() : "in " + joined(files, " and ")) + ": ";
  // Samples of the window before and after the overlap.
  const int64_t before = e.first - cut.first, after = cut.last - last;
  const auto windowTime = [&](int64_t i) { return w.timeOf(i - cut.first + w.low); };
  if (after >= 2 && after >= before)
    return text + "leave it out of the window with --start " + formatUtc(windowTime(last + 1));
  if (before >= 2)
    return text + "leave it out of the window with --end " + formatUtc(windowTime(e.first - 1));
  return text + "no window of this channel avoids it; leave out the file that is wrong";
}

// The window's samples of every piece, read through reader. Where pieces overlap,
// each sample must be the one already there (as doubles), else a refusal.
std::string copyWindow(Trace& trace, Twice& twice, const Channel& channel, const ChannelGrid& layout, Cut cut,
                       const TimeWindow& w, SampleReader& reader) {
  trace.samples.assign(static_cast<std::size_t>(cut.size()), 0.0);
  constexpr int32_t none = -1;
  std::vector<int32_t> owner(static_cast<std::size_t>(cut.size()), none);  // the placed piece of each sample
  std::vector<std::size_t> overlapOf(layout.placed.size(), layout.events.size());
  for (std::size_t i = 0; i < layout.events.size(); ++i)
    if (layout.events[i].overlap) overlapOf[layout.events[i].placed] = i;
  std::vector<double> chunk;
  constexpr int64_t chunkSamples = 1 << 16;
  for (std::size_t k = 0; k < layout.placed.size(); ++k) {
    const Placed& p = layout.placed[k];
    const int64_t from = std::max(p.at, cut.first), to = std::min(p.at + p.piece->count - 1, cut.last);
    for (int64_t j = from; j <= to; j += chunkSamples) {
      const int64_t n = std::min(chunkSamples, to - j + 1);
      chunk.resize(static_cast<std::size_t>(n));
      if (std::string error = reader.read(*p.piece, j - p.at, n, chunk.data()); !error.empty()) return error;
      for (int64_t i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(j + i - cut.first);
        if (owner[at] == none) {
          trace.samples[at] = chunk[static_cast<std::size_t>(i)];
          owner[at] = static_cast<int32_t>(k);
          continue;
        }
        const std::string& earlier = layout.placed[static_cast<std::size_t>(owner[at])].piece->source;
        const Event e = overlapOf[k] < layout.events.size() ? layout.events[overlapOf[k]]
                                                            : Event{true, j + i, 1, p.piece->start, k, 0};
        if (std::fabs(e.skew) > 0.25 || !(trace.samples[at] == chunk[static_cast<std::size_t>(i)])) {
          std::vector<std::string> files{earlier};
          addSource(files, p.piece->source);
          return differingOverlap(channel, layout, e, files, cut, w, trace.rate);
        }
        ++twice.samples;
        addSource(twice.sources, earlier);
        addSource(twice.sources, p.piece->source);
      }
    }
  }
  return {};
}

// The sample at index i of the channel: from the trace inside the window, read
// from its piece outside it (the ends of a gap the window cuts).
double sampleAt(const Trace& trace, const ChannelGrid& layout, Cut cut, int64_t i, SampleReader& reader,
                std::string& error) {
  if (i >= cut.first && i <= cut.last) return trace.samples[static_cast<std::size_t>(i - cut.first)];
  for (const Placed& p : layout.placed) {
    if (i >= p.at && i < p.at + p.piece->count) {
      double v = 0;
      error = reader.read(*p.piece, i - p.at, 1, &v);
      return v;
    }
  }
  return 0;
}

bool inCut(const Event& e, Cut cut) {
  return e.count > 0 && e.first <= cut.last && e.first + e.count - 1 >= cut.first;
}

// A refusal for the first gap in the window when none is to be filled (known
// before any sample is read).
std::string checkGaps(const Channel& channel, const ChannelGrid& layout, Cut cut, const TimeWindow& w,
                      GapFill fill, double rate) {
  if (fill != GapFill::none) return {};
  for (const Event& e : layout.events) {
    if (e.overlap || !inCut(e, cut)) continue;
    return channel.text + " has a gap of " + std::to_string(e.count) + " sample" + (e.count == 1 ? "" : "s") +
           " (" + secondsText(static_cast<double>(e.count) / rate) + ") at " + formatUtc(e.time) +
           " inside the window " + w.span() +
           ": fill it with --fill-gaps linear or --fill-gaps zero, or leave it out with --start and --end";
  }
  return {};
}

// Every gap in the window filled as fill says, in time linear in the samples
// and the gaps.
std::string fillGaps(Trace& trace, const ChannelGrid& layout, Cut cut, GapFill fill, SampleReader& reader) {
  for (const Event& e : layout.events) {
    if (e.overlap || !inCut(e, cut)) continue;
    std::string error;
    const double before = sampleAt(trace, layout, cut, e.first - 1, reader, error);
    const double after = error.empty() ? sampleAt(trace, layout, cut, e.first + e.count, reader, error) : 0;
    if (!error.empty()) return error;
    for (int64_t j = std::max(e.first, cut.first); j <= std::min(e.first + e.count - 1, cut.last); ++j) {
      double v = 0;
      if (fill == GapFill::linear) {
        const double f = static_cast<double>(j - e.first + 1) / static_cast<double>(e.count + 1);
        v = before + (after - before) * f;
        if (layout.integers) v = roundHalfAway(v);
      }
      trace.samples[static_cast<std::size_t>(j - cut.first)] = v;
    }
    trace.filled.push_back({e.time, e.count});
  }
  return {};
}

// A refusal for the first sample the trace format cannot hold, or empty.
std::string checkFinite(const Trace& trace, const Channel& channel, double periodUs) {
  for (std::size_t j = 0; j < trace.samples.size(); ++j) {
    if (!std::isfinite(trace.samples[j]))
      return channel.text + ": the sample at " +
             formatUtc(shifted(trace.start, static_cast<double>(j) * periodUs)) + " is " +
             (std::isnan(trace.samples[j]) ? "not a number" : "infinite") +
             ", which the trace format cannot hold: leave it out with --start and --end";
  }
  return {};
}

Trace traceOf(const Channel& channel, const ChannelGrid& layout, Cut cut, double rate) {
  Trace trace;
  trace.code = channel.code;
  trace.name = channel.text + ".asc";
  trace.rate = rate;
  trace.integers = layout.integers;
  trace.start = shifted(layout.origin, static_cast<double>(cut.first) * layout.periodUs);
  for (const Piece* p : channel.pieces)
    if (std::find(trace.sources.begin(), trace.sources.end(), p->source) == trace.sources.end())
      trace.sources.push_back(p->source);
  for (const Piece* p : channel.pieces) {
    if (p->sac) {
      trace.geometry = p->geometry;
      break;
    }
  }
  return trace;
}

// ---------------------------------------------------------------------------
// notes
// ---------------------------------------------------------------------------

// Samples recorded twice and merged, a grid half a sample off the first
// channel's, and a --start or --end outside the span all channels cover.
void addNotes(Assembly& result, const std::vector<Channel>& channels, const std::vector<Cut>& cuts,
              const std::vector<Twice>& twice, const TimeWindow& w, const AssembleOptions& options,
              double rate) {
  for (std::size_t i = 0; i < channels.size(); ++i) {
    if (twice[i].samples > 0)
      result.notes.push_back(channels[i].text + ": " + std::to_string(twice[i].samples) + " sample" +
                             (twice[i].samples == 1 ? " of the window is" : "s of the window are") +
                             " recorded twice, with the same values (" +
                             (twice[i].sources.size() == 1 ? "both in " + twice[i].sources.front()
                                                           : "in " + joined(twice[i].sources, " and ")) +
                             "): taken once");
    // Sample k of this trace against sample k of the first one.
    const double offset =
        static_cast<double>(cuts[i].first) - (static_cast<double>(w.low) + w.shifts[i].samples);
    if (std::fabs(offset) >= 0.5 - 1e-9)
      result.notes.push_back("the samples of " + channels[i].text + " lie half a sample (" +
                             secondsText(0.5 / rate) + ") from those of " + channels.front().text +
                             ": sample k of the two is not one moment within half a sample");
  }
  if (options.start && *options.start < w.coveredFrom)
    result.notes.push_back("--start " + formatUtc(*options.start) +
                           " lies before the span all channels cover; " + "the window begins at " +
                           formatUtc(w.timeOf(w.low)));
  if (options.end && *options.end > w.coveredTo)
    result.notes.push_back("--end " + formatUtc(*options.end) + " lies after the span all channels cover; " +
                           "the window ends at " + formatUtc(w.timeOf(w.high)));
}

// ---------------------------------------------------------------------------
// assembleTraces
// ---------------------------------------------------------------------------

Assembly assembleChecked(const std::vector<Piece>& pieces, const AssembleOptions& options,
                         SampleReader& reader) {
  Assembly result;
  std::vector<Channel> channels = groupByChannel(pieces);
  double rate = 0;
  if (result.refusal = checkChannels(channels, options, rate); !result.refusal.empty()) return result;
  std::vector<ChannelGrid> layouts;
  for (Channel& c : channels) layouts.push_back(channelGridOf(c, rate));
  const TimeWindow window = commonWindow(layouts, options);
  if (result.refusal = checkWindow(window, channels, layouts, options); !result.refusal.empty())
    return result;
  const TimeWindow span = padded(window, options, result.notes);
  result.windowFirst = static_cast<std::size_t>(window.low - span.low);
  result.windowCount = static_cast<std::size_t>(window.count());
  std::vector<Cut> cuts;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    cuts.push_back(cutOf(span, span.shifts[i]));
    result.refusal = checkGaps(channels[i], layouts[i], cuts[i], span, options.fill, rate);
    if (!result.refusal.empty()) return result;
  }
  // Nothing is read before here: the channels and the window are known and checked.
  std::vector<Twice> twice(channels.size());
  for (std::size_t i = 0; i < channels.size(); ++i) {
    // Its start is the window's: the samples of the pad come before it.
    Trace trace = traceOf(channels[i], layouts[i], cutOf(window, window.shifts[i]), rate);
    result.refusal = copyWindow(trace, twice[i], channels[i], layouts[i], cuts[i], span, reader);
    if (result.refusal.empty()) result.refusal = fillGaps(trace, layouts[i], cuts[i], options.fill, reader);
    if (result.refusal.empty()) result.refusal = checkFinite(trace, channels[i], layouts[i].periodUs);
    if (!result.refusal.empty()) return result;
    trace.recordedTwice = twice[i].samples;
    result.traces.push_back(std::move(trace));
  }
  addNotes(result, channels, cuts, twice, span, options, rate);
  return result;
}

}  // namespace

Assembly assembleTraces(const std::vector<Piece>& pieces, const AssembleOptions& options,
                        SampleReader& reader) {
  Assembly result = assembleChecked(pieces, options, reader);
  if (!result.refusal.empty()) result.traces.clear();  // a refusal may come after the first traces
  return result;
}

}  // namespace plot::import
