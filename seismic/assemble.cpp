// Selecting, merging, checking and cutting the channels.
//
// Sections: helpers -> selection -> sample rates -> a channel on its grid
// -> checks -> the common window -> copy, gap filling, finiteness -> notes
// -> assembleTraces.
#include "seismic/assemble.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <queue>

#include "base/convert.h"
#include "seismic/messages.h"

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
    if (!any) return message::patternMatchesNothing(pattern.text, joined(all));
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

// One part of a pattern that takes every one of texts: the text itself where
// they agree, ? where characters differ, * where their lengths do.
std::string generalized(const std::vector<const std::string*>& texts) {
  std::string part = *texts.front();
  for (const std::string* t : texts) {
    if (t->size() != part.size()) return "*";
    for (std::size_t i = 0; i < part.size(); ++i)
      if ((*t)[i] != part[i]) part[i] = '?';
  }
  return part;
}

std::string patternOf(const std::vector<const Channel*>& cluster) {
  std::vector<const std::string*> parts[4];
  for (const Channel* c : cluster) {
    parts[0].push_back(&c->code.network);
    parts[1].push_back(&c->code.station);
    parts[2].push_back(&c->code.location);
    parts[3].push_back(&c->code.channel);
  }
  return generalized(parts[0]) + "." + generalized(parts[1]) + "." + generalized(parts[2]) + "." +
         generalized(parts[3]);
}

// The --select options that take exactly these channels of all, as few as the
// channels allow: each a pattern that generalizes as many of them as it can
// (BW.FFB?..BH? for nine BH channels of three stations) without taking a
// channel of another group.
std::string selectionFor(const std::vector<const Channel*>& group, const std::vector<ChannelCode>& all) {
  const auto takesOnlyGroup = [&](const std::string& text) {
    const auto pattern = parsePattern(text);
    if (!pattern) return false;
    for (const ChannelCode& code : all) {
      const bool inGroup =
          std::any_of(group.begin(), group.end(), [&](const Channel* c) { return c->code == code; });
      if (!inGroup && matches(*pattern, code)) return false;
    }
    return true;
  };
  std::vector<bool> taken(group.size(), false);
  std::vector<std::string> options;
  for (std::size_t seed = 0; seed < group.size(); ++seed) {
    if (taken[seed]) continue;
    std::vector<const Channel*> cluster{group[seed]};
    std::string text = group[seed]->text;
    taken[seed] = true;
    for (std::size_t other = seed + 1; other < group.size(); ++other) {
      if (taken[other]) continue;
      cluster.push_back(group[other]);
      const std::string wider = patternOf(cluster);
      if (takesOnlyGroup(wider)) {
        text = wider;
        taken[other] = true;
      } else {
        cluster.pop_back();
      }
    }
    // The channel code's last letter open (BH?) where that takes no other group's channel.
    const auto lastDot = text.rfind('.');
    if (lastDot + 1 < text.size() && text.back() != '?' && text.back() != '*') {
      const std::string open = text.substr(0, text.size() - 1) + "?";
      if (takesOnlyGroup(open)) text = open;
    }
    options.push_back("--select " + text);
  }
  return joined(options, " ");
}

// all: every channel of the input, so that the --select offered takes nothing else.
std::string checkRates(const std::vector<Channel>& channels, const std::vector<ChannelCode>& all,
                       double& rate) {
  for (const Channel& c : channels) {
    const double r = c.pieces.front()->rate;
    if (!(std::isfinite(r) && r >= lowestRate && r <= highestRate))
      return message::unusableRate(c.text, numberText(r), c.pieces.front()->source);
    for (const Piece* p : c.pieces) {
      if (!sameRate(p->rate, r))
        return message::rateChanges(c.text, numberText(r), numberText(p->rate), formatUtc(p->start));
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
  std::string text;
  for (const auto& [r, group] : groups) {
    std::vector<std::string> names;
    for (const Channel* c : group) names.push_back(c->text);
    text += " " + numberText(r) + " Hz: " + joined(names) + ";";
  }
  const auto largest = std::max_element(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
    return a.second.size() < b.second.size();
  });
  return message::mixedRates(text, selectionFor(largest->second, all));
}

// ---------------------------------------------------------------------------
// a channel on its grid
// ---------------------------------------------------------------------------

// Where each run of samples goes in the channel's run of samples (index 0 is
// the first sample of the earliest piece), and the gaps and overlaps between
// them. Runs are met in time order: a run that starts within half a sample of
// where the data so far end follows them directly; one that starts later leaves
// a gap of the missing samples, one that starts earlier overlaps: its samples
// must be those it overlaps (the same data recorded twice), at moments within a
// quarter of a sample of theirs. Nothing of this is stored per run or per gap:
// every pass walks the runs anew (ChannelWalk), so that a channel's memory
// follows its pieces and the window, never the number of its gaps.

// Samples first .. first + count - 1 of a piece, recorded without a gap, from
// start to end (the time after the last of them).
struct Run {
  const Piece* piece = nullptr;
  std::size_t rank = 0;  // the piece's place in its channel's time order
  int64_t first = 0, count = 0;
  Microseconds start = 0, end = 0;
};

// The runs of one piece, in order: its records joined while each starts within
// half a sample of where the one before it ends.
class PieceRuns {
 public:
  PieceRuns(const Piece* piece, std::size_t rank) : piece_(piece), rank_(rank) {}
  bool done() const { return piece_->records.empty() ? whole_ : record_ >= piece_->records.size(); }
  Microseconds nextStart() const {
    return piece_->records.empty() ? piece_->start : piece_->records[record_].start;
  }
  Run take() {
    const Piece& p = *piece_;
    if (p.records.empty()) {
      whole_ = true;
      return {piece_, rank_, 0, p.count, p.start, p.end};
    }
    const double periodUs = 1e6 / p.rate;
    Run run{piece_, rank_, p.records[record_].first, 0, p.records[record_].start, 0};
    for (;;) {
      const RecordPlace& r = p.records[record_];
      const int64_t next = record_ + 1 < p.records.size() ? p.records[record_ + 1].first : p.count;
      run.end = shifted(r.start, static_cast<double>(next - r.first) * periodUs);
      ++record_;
      if (record_ >= p.records.size() ||
          (static_cast<double>(p.records[record_].start) - static_cast<double>(run.end)) / periodUs > 0.5)
        break;
    }
    const int64_t next = record_ < p.records.size() ? p.records[record_].first : p.count;
    run.count = next - run.first;
    return run;
  }

 private:
  const Piece* piece_;
  std::size_t rank_;
  std::size_t record_ = 0;
  bool whole_ = false;
};

struct Event {
  bool overlap = false;
  int64_t first = 0;  // index of the first missing or overlapping sample
  int64_t count = 0;  // 0: the run follows directly
  Microseconds time = 0;
  double skew = 0;  // an overlap: its samples' offset from the grid, in samples
};

// One run placed: at its index in the channel, after a gap or overlapping.
struct Step {
  Run run;
  int64_t at = 0;
  Event event;
  // Before a gap: the piece and index of the sample just before it.
  const Piece* beforePiece = nullptr;
  int64_t beforeIndex = 0;
};

// The runs of a channel's pieces (in time order, channel.pieces sorted by their
// start) merged in the order of their start times, each placed.
class ChannelWalk {
 public:
  ChannelWalk(const std::vector<const Piece*>& pieces, double periodUs) : periodUs_(periodUs) {
    runs_.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) runs_.emplace_back(pieces[i], i);
    nextTime_ = pieces.empty() ? 0 : static_cast<double>(pieces.front()->start);
  }

  bool next(Step& step) {
    // The earliest next run: of the next piece not yet begun (in start order), or
    // of a piece begun whose later runs wait in the queue (the lower rank first
    // at the same start). Pieces of one run never enter the queue.
    std::size_t rank = 0;
    const bool fresh = begun_ < runs_.size();
    if (!fresh && queue_.empty()) return false;
    if (fresh && (queue_.empty() || Entry{runs_[begun_].nextStart(), begun_} < queue_.top())) {
      rank = begun_++;
    } else {
      rank = queue_.top().second;
      queue_.pop();
    }
    PieceRuns& runs = runs_[rank];
    step = Step{};
    step.run = runs.take();
    if (!runs.done()) queue_.push({runs.nextStart(), rank});
    const Run& run = step.run;
    const double late = (static_cast<double>(run.start) - nextTime_) / periodUs_;  // in samples
    step.at = length_;
    if (late > 0.5) {
      const int64_t missing = roundToInt64(late);
      step.event = {false, length_, missing, roundToInt64(nextTime_), 0};
      step.beforePiece = lastPiece_;
      step.beforeIndex = lastIndex_;
      step.at = length_ + missing;
    } else if (late < -0.5) {
      step.at = std::max<int64_t>(length_ - roundToInt64(-late), 0);
      const double skew = late - static_cast<double>(step.at - length_);
      step.event = {true, step.at, std::min(length_ - step.at, run.count), run.start, skew};
    }
    if (step.at + run.count >= length_) {
      length_ = step.at + run.count;
      nextTime_ = static_cast<double>(run.end);
      lastPiece_ = run.piece;
      lastIndex_ = run.first + run.count - 1;
    }
    return true;
  }

  int64_t length() const { return length_; }

 private:
  using Entry = std::pair<Microseconds, std::size_t>;  // a piece's next run: its start, the piece
  double periodUs_;
  std::vector<PieceRuns> runs_;
  std::size_t begun_ = 0;  // the pieces before it have given their first run
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue_;
  double nextTime_ = 0;
  int64_t length_ = 0;
  const Piece* lastPiece_ = nullptr;
  int64_t lastIndex_ = 0;
};

// A channel on its own sample grid: sample i at origin + i periods, length
// samples from the earliest piece to the end of the latest.
struct ChannelGrid {
  Microseconds origin = 0;
  double periodUs = 0;
  int64_t length = 0;
  bool integers = true;
  Microseconds timeOf(int64_t i) const { return shifted(origin, static_cast<double>(i) * periodUs); }
};

ChannelGrid channelGridOf(Channel& channel, double rate) {
  std::stable_sort(channel.pieces.begin(), channel.pieces.end(),
                   [](const Piece* a, const Piece* b) { return a->start < b->start; });
  ChannelGrid layout;
  layout.periodUs = 1e6 / rate;
  layout.origin = channel.pieces.front()->start;
  for (const Piece* p : channel.pieces) layout.integers = layout.integers && p->integers;
  ChannelWalk walk(channel.pieces, layout.periodUs);
  for (Step step; walk.next(step);) {
  }
  layout.length = walk.length();
  return layout;
}

// ---------------------------------------------------------------------------
// checks
// ---------------------------------------------------------------------------

// For a channel code ending in E or N (2 or 1, T or R after a rotation): the
// code in the pair's common form and whether it is the east-like one (E, 2, T:
// the x axis in map view; N, 1, R the y axis).
std::optional<std::pair<ChannelCode, bool>> horizontal(const ChannelCode& code) {
  if (code.channel.empty()) return std::nullopt;
  const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(code.channel.back())));
  ChannelCode rest = code;
  switch (last) {
    case 'E':
    case 'N':
      rest.channel.back() = 'E';
      break;
    case '1':
    case '2':
      rest.channel.back() = '2';
      break;
    case 'R':
    case 'T':
      rest.channel.back() = 'T';
      break;
    default:
      return std::nullopt;
  }
  return std::pair{rest, last == 'E' || last == '2' || last == 'T'};
}

bool horizontalPair(const ChannelCode& a, const ChannelCode& b) {
  const auto x = horizontal(a), y = horizontal(b);
  return x && y && x->first == y->first && x->second != y->second;
}

// duvesk's two channels in map view when they are a station's horizontal pair
// and two --select options do not fix their order: east (x axis) first, north
// (y axis) second.
void putInMapView(std::vector<Channel>& channels) {
  if (channels[0].patternIndex != channels[1].patternIndex) return;  // the order the --select options give
  if (!horizontalPair(channels[0].code, channels[1].code)) return;
  if (!horizontal(channels[0].code)->second) std::swap(channels[0], channels[1]);
}

// Of three components selected for duvesk, the one horizontal pair among them
// (kept in the order of the selection); false when there is not exactly one.
bool takeHorizontalPair(std::vector<Channel>& channels) {
  if (channels.size() != 3) return false;
  std::optional<std::pair<std::size_t, std::size_t>> pair;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    for (std::size_t j = i + 1; j < channels.size(); ++j) {
      if (!horizontalPair(channels[i].code, channels[j].code)) continue;
      if (pair) return false;
      pair = {{i, j}};
    }
  }
  if (!pair) return false;
  std::vector<Channel> two;
  two.push_back(std::move(channels[pair->first]));
  two.push_back(std::move(channels[pair->second]));
  channels = std::move(two);
  return true;
}

std::vector<std::string> namesOf(const std::vector<Channel>& channels) {
  std::vector<std::string> names;
  for (const Channel& c : channels) names.push_back(c.text);
  return names;
}

// The selection, the codes, the rate, the start times and the count of channels
// the program takes; a refusal or empty. rate: the one sample rate; pairTaken:
// duvesk's horizontal pair of three components.
std::string checkChannels(std::vector<Channel>& channels, const AssembleOptions& options, double& rate,
                          std::vector<std::string>& notes, std::optional<PairTaken>& pairTaken) {
  if (channels.empty()) return std::string(message::noSamples);
  std::vector<ChannelCode> inputCodes;
  for (const Channel& c : channels) inputCodes.push_back(c.code);
  if (auto refusal = select(channels, options.patterns); !refusal.empty()) return refusal;
  for (const Channel& c : channels) {
    if (!isPlainCode(c.code)) return message::codeCannotNameFile(c.text);
  }
  if (auto refusal = checkRates(channels, inputCodes, rate); !refusal.empty()) return refusal;
  for (const Channel& c : channels) {
    for (const Piece* p : c.pieces) {
      // The last sample: count - 1 samples on, or later after the gaps inside the piece.
      const Microseconds last = std::max(shifted(p->start, static_cast<double>(p->count - 1) * 1e6 / rate),
                                         shifted(p->end, -1e6 / rate));
      const char* which = p->start < earliestTime || p->start > latestTime ? "start"
                          : last > latestTime                              ? "end"
                                                                           : nullptr;
      if (which != nullptr) return message::timeOutOfYears(c.text, which[0] == 's', p->source);
    }
  }
  const std::string names = joined(namesOf(channels));
  if (options.program == Program::kalvane && channels.size() > kalvaneChannelLimit)
    return message::tooManyForKalvane(channels.size(), names, kalvaneChannelLimit);
  if (options.program == Program::duvesk && takeHorizontalPair(channels)) {
    putInMapView(channels);
    pairTaken = PairTaken{names, channels[0].text, channels[1].text};
    if (!options.rotated)
      notes.push_back(message::horizontalPairTaken(names, channels[0].text, channels[1].text));
    return {};
  }
  if (options.program == Program::duvesk && channels.size() != 2)
    return message::duveskTakesTwo(channels.size(), names);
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
// channel has data, each side at most the program's sample limit.
int64_t padSamples(const TimeWindow& window, const AssembleOptions& options) {
  if (!(options.pad > 0)) return 0;
  const int64_t limit = options.program == Program::kalvane ? kalvaneSampleLimit : duveskSampleLimit;
  return std::min(limit, saturateToInt64(std::floor(options.pad * 1e6 / window.periodUs + 1e-6)));
}

TimeWindow padded(const TimeWindow& window, const AssembleOptions& options) {
  TimeWindow span = window;
  const int64_t wanted = padSamples(window, options);
  span.low = std::max(window.coveredLow, window.low - wanted);
  span.high = std::min(window.coveredHigh, window.high + wanted);
  return span;
}

// A note when the data hold less of the pad than asked.
void notePad(const TimeWindow& window, const TimeWindow& span, const AssembleOptions& options,
             std::vector<std::string>& notes) {
  const int64_t wanted = padSamples(window, options);
  const int64_t before = window.low - span.low, after = span.high - window.high;
  if (before < wanted || after < wanted)
    notes.push_back(message::padShort(secondsText(options.pad),
                                      secondsText(static_cast<double>(before) * window.periodUs / 1e6),
                                      secondsText(static_cast<double>(after) * window.periodUs / 1e6)));
}

// At least 2 samples and at most the program's limit; a refusal or empty.
std::string checkWindow(const TimeWindow& w, const std::vector<Channel>& channels,
                        const std::vector<ChannelGrid>& layouts, const AssembleOptions& options) {
  const int64_t count = w.count();
  if (w.coveredFrom > w.coveredTo) {
    std::vector<std::string> spans;
    for (std::size_t i = 0; i < channels.size(); ++i)
      spans.push_back(message::channelCovers(channels[i].text, formatUtc(layouts[i].origin),
                                             formatUtc(layouts[i].timeOf(layouts[i].length - 1))));
    return message::noCommonSpan(joined(spans, "; "));
  }
  if (count < 2)
    return message::tooFewSamples(count, joined(namesOf(channels)), formatUtc(w.coveredFrom),
                                  formatUtc(w.coveredTo), options.start || options.end);
  const int64_t limit = options.program == Program::kalvane ? kalvaneSampleLimit : duveskSampleLimit;
  if (count > limit)
    return message::tooManySamples(w.span(), count,
                                   options.program == Program::kalvane ? "kalvane" : "duvesk", limit,
                                   formatUtc(w.timeOf(w.low)), formatUtc(w.timeOf(w.low + limit - 1)));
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

bool inCut(const Event& e, Cut cut) {
  return e.count > 0 && e.first <= cut.last && e.first + e.count - 1 >= cut.first;
}

// Samples recorded twice in the window: how many, of them how many only the same
// to the rounding of a 32-bit float copy, and from which files.
struct Twice {
  int64_t samples = 0;
  int64_t rounded = 0;
  std::vector<std::string> sources;
};

void addSource(std::vector<std::string>& sources, const std::string& source) {
  if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
}

// One copy in 32-bit floats, the other in integers.
bool floatAndIntegers(const Piece& a, const Piece& b) {
  return (a.float32 && b.integers) || (a.integers && b.float32);
}

// Whether the integer n and the 32-bit float f are the same to the float's
// rounding: |n - f| at most half a unit in the last place of f.
bool sameToFloatRounding(double n, double f) {
  const float single = static_cast<float>(f);
  const float magnitude = std::fabs(single);
  const double ulp = static_cast<double>(std::nextafter(magnitude, std::numeric_limits<float>::infinity())) -
                     static_cast<double>(magnitude);
  return std::fabs(n - f) <= 0.5 * ulp;
}

// The refusal of an overlap whose samples differ from those it overlaps: its
// whole extent, the files that disagree, and a --start or --end that leaves it
// out when one does.
std::string differingOverlap(const Channel& channel, const ChannelGrid& layout, const Event& e,
                             const std::vector<std::string>& files, Cut cut, const TimeWindow& w, double rate,
                             bool beyondFloatRounding) {
  const int64_t last = e.first + e.count - 1;
  const std::string text = message::recordedTwiceDiffering(
      channel.text, std::fabs(e.skew) > 0.25, beyondFloatRounding, formatUtc(layout.timeOf(e.first)),
      formatUtc(layout.timeOf(last)), e.count, secondsText(static_cast<double>(e.count) / rate),
      files.size() == 1 ? "within " + files.front() : "in " + joined(files, " and "));
  // Samples of the window before and after the overlap.
  const int64_t before = e.first - cut.first, after = cut.last - last;
  const auto windowTime = [&](int64_t i) { return w.timeOf(i - cut.first + w.low); };
  if (after >= 2 && after >= before)
    return text + message::leaveOutWithStart(formatUtc(windowTime(last + 1)));
  if (before >= 2) return text + message::leaveOutWithEnd(formatUtc(windowTime(e.first - 1)));
  return text + std::string(message::noWindowAvoidsIt);
}

// A gap of a channel inside the window.
struct WindowGap {
  std::size_t channel = 0;
  Event event;
};

std::vector<WindowGap> gapsInWindow(const std::vector<Channel>& channels,
                                    const std::vector<ChannelGrid>& layouts, const std::vector<Cut>& cuts) {
  std::vector<WindowGap> gaps;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    ChannelWalk walk(channels[i].pieces, layouts[i].periodUs);
    for (Step step; walk.next(step);)
      if (!step.event.overlap && inCut(step.event, cuts[i])) gaps.push_back({i, step.event});
  }
  return gaps;
}

// The longest stretch of the window (on the first channel's grid) without a gap
// of any channel: its first and last index; empty when none holds 2 samples.
std::optional<std::pair<int64_t, int64_t>> gapFreeStretch(const std::vector<WindowGap>& gaps,
                                                          const std::vector<Cut>& cuts, const TimeWindow& w) {
  std::vector<std::pair<int64_t, int64_t>> missing;  // window indices
  for (const WindowGap& g : gaps) {
    const Cut cut = cuts[g.channel];
    const int64_t from = std::max(g.event.first, cut.first),
                  to = std::min(g.event.first + g.event.count - 1, cut.last);
    missing.push_back({from - cut.first + w.low, to - cut.first + w.low});
  }
  std::sort(missing.begin(), missing.end());
  std::optional<std::pair<int64_t, int64_t>> best;
  int64_t free = w.low;  // the first index not known to be missing
  const auto consider = [&](int64_t last) {
    if (last - free + 1 >= 2 && (!best || last - free > best->second - best->first)) best = {{free, last}};
  };
  for (const auto& [from, to] : missing) {
    if (from > free) consider(from - 1);
    free = std::max(free, to + 1);
  }
  consider(w.high);
  return best;
}

// The refusal of the gaps inside the window when none is to be filled (known
// before any sample is read): every gap of every channel, and a --start and --end
// that avoid them all where a window does.
std::string gapRefusal(const std::vector<WindowGap>& gaps, const std::vector<Channel>& channels,
                       const std::vector<Cut>& cuts, const TimeWindow& w, double rate) {
  const auto gapText = [&](const Event& e) {
    return message::gapText(e.count, secondsText(static_cast<double>(e.count) / rate), formatUtc(e.time));
  };
  const bool one = gaps.size() == 1;
  std::string text;
  if (one) {
    text = message::oneGap(channels[gaps.front().channel].text, gapText(gaps.front().event), w.span());
  } else {
    constexpr std::size_t listed = 20;
    std::vector<std::string> items;
    for (std::size_t i = 0; i < gaps.size() && i < listed; ++i)
      items.push_back(channels[gaps[i].channel].text + " " + gapText(gaps[i].event));
    if (gaps.size() > listed) items.push_back(message::moreGaps(gaps.size() - listed));
    text = message::gapsInWindow(w.span(), gaps.size(), joined(items, "; "));
  }
  text += message::fillThem(one);
  if (const auto stretch = gapFreeStretch(gaps, cuts, w))
    return text +
           message::avoidGaps(one, formatUtc(w.timeOf(stretch->first)), formatUtc(w.timeOf(stretch->second)));
  return text + message::noWindowAvoidsGaps(one);
}

// The window's samples of every run, read through reader, and the gaps between
// them filled as they are met (mean: once every recorded sample is in). Where
// runs overlap, each sample must be the one already there (as doubles; a 32-bit
// float copy of integers to its rounding, the integers kept), else a refusal.
class WindowCopy {
 public:
  // cut: the span read (the window and its pad); shown: the window alone.
  WindowCopy(Trace& trace, Twice& twice, const Channel& channel, const ChannelGrid& layout, Cut cut,
             Cut shown, const TimeWindow& w, GapFill fill, SampleReader& reader)
      : trace_(trace),
        twice_(twice),
        channel_(channel),
        layout_(layout),
        cut_(cut),
        shown_(shown),
        w_(w),
        fill_(fill),
        reader_(reader) {}

  std::string run() {
    trace_.samples.assign(static_cast<std::size_t>(cut_.size()), 0.0);
    owner_.assign(static_cast<std::size_t>(cut_.size()), none);
    ChannelWalk walk(channel_.pieces, layout_.periodUs);
    for (Step step; walk.next(step);) {
      if (std::string error = copyRun(step); !error.empty()) return error;
      if (!step.event.overlap && inCut(step.event, cut_))
        if (std::string error = fillGap(step); !error.empty()) return error;
    }
    finish();
    return {};
  }

 private:
  static constexpr int32_t none = -1;  // a sample of a gap

  std::string copyRun(const Step& step) {
    const Run& run = step.run;
    const int64_t from = std::max(step.at, cut_.first), to = std::min(step.at + run.count - 1, cut_.last);
    constexpr int64_t chunkSamples = 1 << 16;
    for (int64_t j = from; j <= to; j += chunkSamples) {
      const int64_t n = std::min(chunkSamples, to - j + 1);
      chunk_.resize(static_cast<std::size_t>(n));
      if (std::string error = reader_.read(*run.piece, run.first + j - step.at, n, chunk_.data());
          !error.empty())
        return error;
      for (int64_t i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(j + i - cut_.first);
        const double value = chunk_[static_cast<std::size_t>(i)];
        if (owner_[at] == none) {
          trace_.samples[at] = value;
          owner_[at] = static_cast<int32_t>(run.rank);
          continue;
        }
        const Piece& earlier = *channel_.pieces[static_cast<std::size_t>(owner_[at])];
        const Event e = step.event.overlap ? step.event : Event{true, j + i, 1, run.start, 0};
        const bool onGrid = std::fabs(e.skew) <= 0.25;
        const bool mixed = floatAndIntegers(earlier, *run.piece);
        const bool integersNow = run.piece->integers;
        bool same = onGrid && trace_.samples[at] == value;
        if (!same && onGrid && mixed) {
          same = sameToFloatRounding(integersNow ? value : trace_.samples[at],
                                     integersNow ? trace_.samples[at] : value);
          if (same) ++twice_.rounded;
        }
        if (same && integersNow && !earlier.integers) {  // the integer copy is kept
          trace_.samples[at] = value;
          owner_[at] = static_cast<int32_t>(run.rank);
        }
        if (!same) {
          std::vector<std::string> files{earlier.source};
          addSource(files, run.piece->source);
          return differingOverlap(channel_, layout_, e, files, cut_, w_, trace_.rate, mixed);
        }
        ++twice_.samples;
        addSource(twice_.sources, earlier.source);
        addSource(twice_.sources, run.piece->source);
      }
    }
    return {};
  }

  // The sample at index i of the channel, j of piece: from the trace inside the
  // window, read from the piece outside it (the ends of a gap the window cuts).
  std::string sampleAt(int64_t i, const Piece& piece, int64_t j, double& value) {
    if (i >= cut_.first && i <= cut_.last) {
      value = trace_.samples[static_cast<std::size_t>(i - cut_.first)];
      return {};
    }
    return reader_.read(piece, j, 1, &value);
  }

  std::string fillGap(const Step& step) {
    const Event& e = step.event;
    const int64_t from = std::max(e.first, cut_.first), to = std::min(e.first + e.count - 1, cut_.last);
    if (fill_ == GapFill::linear) {
      double before = 0, after = 0;
      if (std::string error = sampleAt(e.first - 1, *step.beforePiece, step.beforeIndex, before);
          !error.empty())
        return error;
      if (std::string error = sampleAt(step.at, *step.run.piece, step.run.first, after); !error.empty())
        return error;
      for (int64_t j = from; j <= to; ++j) {
        const double f = static_cast<double>(j - e.first + 1) / static_cast<double>(e.count + 1);
        double v = before + (after - before) * f;
        if (layout_.integers) v = roundHalfAway(v);
        trace_.samples[static_cast<std::size_t>(j - cut_.first)] = v;
      }
    }
    const int64_t inWindow =
        std::max<int64_t>(std::min(to, shown_.last) - std::max(from, shown_.first) + 1, 0);
    if (trace_.filled.size() < filledGapsKept) trace_.filled.push_back({e.time, e.count, inWindow});
    ++trace_.filledGaps;
    gapsMet_ = true;
    trace_.filledSamples += inWindow;
    return {};
  }

  // The sample type of the trace (a float copy taken as integers leaves integer
  // samples), the mean filled in, and a fill of 0 far from the samples noted.
  void finish() {
    // Without a gap in the span, and with one sample type, nothing is left to do.
    const bool mixed = !layout_.integers && std::any_of(channel_.pieces.begin(), channel_.pieces.end(),
                                                        [](const Piece* p) { return p->integers; });
    // Linear fills are in already: only a mixed trace needs its sample type.
    if (!mixed && (!gapsMet_ || fill_ == GapFill::linear)) return;
    bool integers = mixed || layout_.integers, any = false, gaps = false;
    double sum = 0, low = 0, high = 0;
    int64_t recorded = 0;
    for (std::size_t k = 0; k < owner_.size(); ++k) {
      if (owner_[k] == none) {
        gaps = true;
        continue;
      }
      if (mixed) integers = integers && channel_.pieces[static_cast<std::size_t>(owner_[k])]->integers;
      const auto i = static_cast<int64_t>(k) + cut_.first;
      if (i < shown_.first || i > shown_.last) continue;  // the mean and range are the window's
      ++recorded;
      const double v = trace_.samples[k];
      sum += v;  // in sample order
      low = any ? std::min(low, v) : v;
      high = any ? std::max(high, v) : v;
      any = true;
    }
    trace_.integers = integers;
    if (!gaps) return;
    const double mean = any ? sum / static_cast<double>(recorded) : 0;
    if (fill_ == GapFill::mean) trace_.fillValue = integers ? roundHalfAway(mean) : mean;
    if (fill_ == GapFill::mean || (integers && !layout_.integers && fill_ == GapFill::linear)) {
      for (std::size_t k = 0; k < owner_.size(); ++k) {
        if (owner_[k] != none) continue;
        trace_.samples[k] = fill_ == GapFill::mean ? trace_.fillValue : roundHalfAway(trace_.samples[k]);
      }
    }
    if (fill_ == GapFill::zero && any && (low > 0 || high < 0))
      trace_.fillWarning = message::zeroFillOutsideRange(channel_.text, numberText(low), numberText(high));
  }

  Trace& trace_;
  Twice& twice_;
  const Channel& channel_;
  const ChannelGrid& layout_;
  Cut cut_, shown_;
  bool gapsMet_ = false;
  const TimeWindow& w_;
  GapFill fill_;
  SampleReader& reader_;
  std::vector<int32_t> owner_;  // the piece (its rank) of each sample of the window
  std::vector<double> chunk_;
};

// A refusal for the first sample the trace format cannot hold, or empty.
std::string checkFinite(const Trace& trace, const Channel& channel, double periodUs) {
  for (std::size_t j = 0; j < trace.samples.size(); ++j) {
    if (!std::isfinite(trace.samples[j]))
      return message::notFinite(channel.text,
                                formatUtc(shifted(trace.start, static_cast<double>(j) * periodUs)),
                                std::isnan(trace.samples[j]));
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
  for (const Piece* p : channel.pieces) {
    if (std::find(trace.sources.begin(), trace.sources.end(), p->source) != trace.sources.end()) continue;
    trace.sources.push_back(p->source);
    if (p->cut) trace.cut.push_back(p->source);
  }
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
    const Twice& t = twice[i];
    const std::string where =
        t.sources.size() == 1 ? "both in " + t.sources.front() : "in " + joined(t.sources, " and ");
    if (t.samples > 0 && t.rounded == 0)
      result.notes.push_back(message::recordedTwiceSame(channels[i].text, t.samples, where));
    if (t.rounded > 0)
      result.notes.push_back(message::recordedTwiceRounded(channels[i].text, t.samples, where, t.rounded));
    // Sample k of this trace against sample k of the first one.
    const double offset =
        static_cast<double>(cuts[i].first) - (static_cast<double>(w.low) + w.shifts[i].samples);
    if (std::fabs(offset) >= 0.5 - 1e-9)
      result.notes.push_back(
          message::halfSampleOff(channels[i].text, secondsText(0.5 / rate), channels.front().text));
  }
  if (options.start && *options.start < w.coveredFrom)
    result.notes.push_back(message::startBeforeSpan(formatUtc(*options.start), formatUtc(w.timeOf(w.low))));
  if (options.end && *options.end > w.coveredTo)
    result.notes.push_back(message::endAfterSpan(formatUtc(*options.end), formatUtc(w.timeOf(w.high))));
}

// ---------------------------------------------------------------------------
// assembleTraces
// ---------------------------------------------------------------------------

Assembly assembleChecked(const std::vector<Piece>& pieces, const AssembleOptions& options,
                         SampleReader& reader) {
  Assembly result;
  std::vector<Channel> channels = groupByChannel(pieces);
  double rate = 0;
  if (result.refusal = checkChannels(channels, options, rate, result.notes, result.pairTaken);
      !result.refusal.empty())
    return result;
  std::vector<ChannelGrid> layouts;
  for (Channel& c : channels) layouts.push_back(channelGridOf(c, rate));
  const TimeWindow window = commonWindow(layouts, options);
  if (result.refusal = checkWindow(window, channels, layouts, options); !result.refusal.empty())
    return result;
  TimeWindow span = padded(window, options);
  std::vector<Cut> cuts;
  for (std::size_t i = 0; i < channels.size(); ++i) cuts.push_back(cutOf(span, span.shifts[i]));
  if (options.fill == GapFill::none && (span.low < window.low || span.high > window.high)) {
    // Unfilled, the pad stops at the nearest gap outside the window on each side.
    const int64_t base = span.low;
    for (const WindowGap& g : gapsInWindow(channels, layouts, cuts)) {
      const Cut cut = cuts[g.channel];
      const int64_t from = g.event.first - cut.first + base, to = from + g.event.count - 1;
      if (to < window.low)
        span.low = std::max(span.low, to + 1);
      else if (from > window.high)
        span.high = std::min(span.high, from - 1);
    }
    cuts.clear();
    for (std::size_t i = 0; i < channels.size(); ++i) cuts.push_back(cutOf(span, span.shifts[i]));
  }
  notePad(window, span, options, result.notes);
  result.windowFirst = static_cast<std::size_t>(window.low - span.low);
  result.windowCount = static_cast<std::size_t>(window.count());
  if (options.fill == GapFill::none) {
    if (const auto gaps = gapsInWindow(channels, layouts, cuts); !gaps.empty()) {
      // What is left lies in the window itself: the refusal speaks of it.
      std::vector<Cut> shown;
      for (std::size_t i = 0; i < channels.size(); ++i) shown.push_back(cutOf(window, window.shifts[i]));
      result.refusal = gapRefusal(gapsInWindow(channels, layouts, shown), channels, shown, window, rate);
      return result;
    }
  }
  // Nothing is read before here: the channels and the window are known and checked.
  std::vector<Twice> twice(channels.size());
  for (std::size_t i = 0; i < channels.size(); ++i) {
    // Its start is the window's: the samples of the pad come before it.
    const Cut shown = cutOf(window, window.shifts[i]);
    Trace trace = traceOf(channels[i], layouts[i], shown, rate);
    WindowCopy copy(trace, twice[i], channels[i], layouts[i], cuts[i], shown, span, options.fill, reader);
    result.refusal = copy.run();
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
