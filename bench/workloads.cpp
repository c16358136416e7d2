// The benchmark workloads. Sections, in the order a trace is made:
//   random numbers -> signals -> field texts -> trace files -> workloads
#include "bench/workloads.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <thread>

#include "core/trace_file_writer.h"

namespace bench {

namespace {
// Builds a named benchmark workload as a directory of fixed-width text files. writeWorkload checks
// the name, and one builder fills the parameter text and queues a job for each trace file. Worker
// threads then run the jobs: each draws its samples from seeded Random streams, shapes them with
// resonators, scales them to fit the field and formats them through appendField. Jobs share no
// generator or sample buffer, so thread timing cannot change the bytes. The order of draws within
// a stream does, so moving one random call alters every sample that depends on later draws.
constexpr double samplingInterval = 0.01;  // seconds; every workload uses it
constexpr int generatorVersion = 1;        // bump when the bytes written change
}  // namespace

// ---------------------------------------------------------------------------
// random numbers
// ---------------------------------------------------------------------------

namespace {
// Advances the caller's x by a fixed odd step and returns a scrambled copy, so repeated calls on
// one x give a sequence. Unsigned arithmetic wraps modulo 2^64, which the method relies on.
uint64_t splitmix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}
// k must stay within 1 .. 63: for k = 0 the right shift would be by 64 bits, which is undefined.
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

// The multiplier is odd, so for one seed different streams always start from different x. The four
// words come from four different x through a one-to-one mixing, so at most one of them is zero; an
// all-zero state would make next() return zero for ever.
Random::Random(uint64_t seed, uint64_t stream) {
  uint64_t x = seed ^ (stream * 0xD1B54A32D192ED03ULL);
  for (auto& word : s_) word = splitmix64(x);
}

uint64_t Random::next() {
  // The result comes from the state before the update. The update below depends on its order: t
  // must be taken before s_[1] changes, and the third and fourth XORs use the words just changed
  // by the first two.
  const uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales by 2^-53. The largest
// result is 1 - 2^-53, so 1 itself never comes out.
double Random::uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
double Random::symmetric() { return 2 * uniform() - 1; }
// The remainder of one draw. n = 0 would divide by zero, and a negative n would turn into a huge
// unsigned divisor.
int64_t Random::below(int64_t n) { return static_cast<int64_t>(next() % static_cast<uint64_t>(n)); }

// ---------------------------------------------------------------------------
// signals
// ---------------------------------------------------------------------------

namespace {

// Two-pole resonator: centre frequency f and bandwidth bw in hertz.
struct Resonator {
  double a1 = 0, a2 = 0, y1 = 0, y2 = 0;
  Resonator(double f, double bw, double dt) {
    // r is the pole radius. With a positive bandwidth it is below 1, so the ringing dies away; a
    // narrower band brings it nearer to 1 and makes the ringing longer. For bw = 0.08 and dt =
    // 0.01 it is about 0.9975.
    const double r = std::exp(-std::numbers::pi * bw * dt);
    a1 = 2 * r * std::cos(2 * std::numbers::pi * f * dt);
    a2 = -r * r;
  }
  // Each output depends on the two before it, so samples must be fed in time order and each signal
  // needs its own Resonator.
  double step(double x) {
    const double y = a1 * y1 + a2 * y2 + x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// Scales v in place so that its largest magnitude becomes peak. An empty or all-zero v is left
// alone, since dividing by m = 0 would spoil it.
void normalisePeak(std::vector<double>& v, double peak = 1) {
  double m = 0;
  for (double s : v) m = std::max(m, std::abs(s));
  if (m > 0)
    for (double& s : v) s *= peak / m;
}

struct Event {
  double originSeconds;
  double amplitude;
};

// The events of a workload: one per 200000 samples, at least one, spread over
// the trace, magnitudes over about one order.
std::vector<Event> eventsOf(int32_t n, uint64_t seed) {
  // Stream 1000 depends on the seed alone, not on station or component, which is how all traces of
  // a workload get the same events. The trace streams start at 1 and stay far below it.
  Random rng(seed, 1000);
  const int count = std::max(1, n / 200000);
  const double seconds = n * samplingInterval;
  std::vector<Event> events;
  for (int e = 0; e < count; ++e) {
    // Each event falls between 10% and 60% of its own equal slice, so events stay in order and
    // leave room for their decay. With n = 1000000 there are 5 slices of 2000 s, and the first
    // event lies between 200 s and 1200 s.
    const double at = (e + 0.1 + 0.5 * rng.uniform()) / count * seconds;
    // The exponent runs from 0 down to -1.2, so amplitudes lie between 1 and about 0.063.
    events.push_back({at, std::pow(10.0, -1.2 * rng.uniform())});
  }
  events.front().amplitude = 1;  // the largest event is always in the trace
  return events;
}

// One arrival resonator driven by noise under the events' envelopes.
std::vector<double> arrivals(int32_t n, const std::vector<Event>& events, double delaySeconds,
                             double riseSeconds, double decaySeconds, double f, double bw, Random& rng) {
  // drive first collects the summed envelopes, then is overwritten in place by the filtered noise.
  std::vector<double> drive(static_cast<std::size_t>(n), 0.0);
  const double rise = riseSeconds / samplingInterval;
  const double decay = decaySeconds / samplingInterval;
  for (const Event& e : events) {
    const int64_t k0 = std::llround((e.originSeconds + delaySeconds) / samplingInterval);
    // The envelope is cut after ten decay times, where it has fallen to e^-10, about 0.00005. For
    // a 6 s decay that is 6000 samples. Both ends are limited to the trace, so a late arrival is
    // cut short or left out.
    const int64_t k1 = std::min<int64_t>(n, k0 + static_cast<int64_t>(10 * decay));
    for (int64_t k = std::max<int64_t>(0, k0); k < k1; ++k) {
      // m counts from the unclipped k0, so the envelope keeps its shape even if the start were cut
      // off. At m = 0 the rise factor is 0, so an arrival begins without a step.
      const double m = static_cast<double>(k - k0);
      drive[static_cast<std::size_t>(k)] += e.amplitude * (1 - std::exp(-m / rise)) * std::exp(-m / decay);
    }
  }
  Resonator res(f, bw, samplingInterval);
  // One draw is taken for every sample, even where the envelope is zero, so the caller's rng
  // always moves on by n draws whatever the events are. The filter also runs through the gaps,
  // letting earlier ringing fade naturally.
  for (double& d : drive) d = res.step(d * rng.symmetric());
  normalisePeak(drive);
  return drive;
}

}  // namespace

std::vector<double> seismogram(int32_t n, uint64_t seed, int station, int component) {
  const auto events = eventsOf(n, seed);
  // Gives each station and component pair its own stream: station 0 component 0 uses 1, station 3
  // component 2 uses 12. The delay, both arrivals, the background and the sensor noise draw from
  // it in that order.
  Random rng(seed, static_cast<uint64_t>(1 + 3 * station + component));
  const double pDelay = 4 + 7 * station + 2 * rng.uniform();
  // S always trails P, and by more at farther stations: a P delay of 4 s gives 8 s, one of 25 s
  // gives 44.75 s.
  const double sDelay = 1.75 * pDelay + 1;
  const bool vertical = component == 0;

  // P and S come back with peak 1 each, so the weights below alone set their balance. P must be
  // made before S because both advance the same rng.
  std::vector<double> p = arrivals(n, events, pDelay, 0.3, 6, 3.0 + 0.4 * station, 2.0, rng);
  std::vector<double> s = arrivals(n, events, sDelay, 0.8, 15, 1.2 - 0.1 * station, 0.9, rng);

  std::vector<double> trace(static_cast<std::size_t>(n));
  Resonator microseism(0.18, 0.08, samplingInterval);
  for (std::size_t k = 0; k < trace.size(); ++k) trace[k] = microseism.step(rng.symmetric());
  // The background is brought to 4% of an arrival's unit peak before the arrivals are added;
  // scaling afterwards would shrink them too.
  normalisePeak(trace, 0.04);

  // P is strongest on the vertical component and S on the horizontal ones.
  const double wP = vertical ? 1.0 : 0.35;
  const double wS = vertical ? 0.5 : 1.0;
  for (std::size_t k = 0; k < trace.size(); ++k) trace[k] += wP * p[k] + wS * s[k] + 0.0005 * rng.symmetric();
  // The sum can peak above or below 1, so it is scaled once more; callers multiply by the peak
  // they want and rely on this to stay within the field's range.
  normalisePeak(trace);
  return trace;
}

std::vector<double> whiteNoise(int32_t n, uint64_t seed, uint64_t stream, double peak) {
  // The offset of 2000 keeps noise streams apart from the trace and event streams; stream should
  // stay below 1000 so as not to reach 3000, used by ellipticalPair.
  Random rng(seed, 2000 + stream);
  std::vector<double> v(static_cast<std::size_t>(n));
  for (double& s : v) s = peak * rng.symmetric();
  return v;
}

void ellipticalPair(int32_t n, uint64_t seed, std::vector<double>& x, std::vector<double>& y) {
  Random rng(seed, 3000);
  x.assign(static_cast<std::size_t>(n), 0.0);
  y.assign(static_cast<std::size_t>(n), 0.0);

  // Two filters with the same settings but separate state, fed by alternating draws, so the
  // backgrounds of x and y are independent of each other.
  Resonator bx(0.15, 0.1, samplingInterval), by(0.15, 0.1, samplingInterval);
  for (std::size_t k = 0; k < x.size(); ++k) {
    x[k] = bx.step(rng.symmetric());
    y[k] = by.step(rng.symmetric());
  }
  normalisePeak(x, 0.03);
  normalisePeak(y, 0.03);

  const int packets = std::max(2, n / 150000);
  for (int i = 0; i < packets; ++i) {
    // The centre lies in the middle half of the packet's own slice. With n = 600000 there are 4
    // slices of 150000 samples, and packet 0 is centred between samples 37500 and 112500.
    const double centre = (i + 0.25 + 0.5 * rng.uniform()) / packets * n;
    const double sigma = (0.15 + 0.1 * rng.uniform()) * n / packets;  // samples
    const double period = 8 + 17 * rng.uniform();                     // seconds
    const double minor = 0.3 + 0.5 * rng.uniform();                   // minor / major axis
    const double theta = std::numbers::pi * rng.uniform();            // orientation
    const double amplitude = 0.4 + 0.6 * rng.uniform();
    const double omega = 2 * std::numbers::pi * samplingInterval / period;  // radians per sample
    const double c = std::cos(theta), s = std::sin(theta);
    // Four sigmas either side is enough: the Gaussian there is e^-8, about 0.0003 of its peak.
    // Neighbouring packets may overlap, which is why they are added and not assigned.
    const int64_t k0 = std::max<int64_t>(0, std::llround(centre - 4 * sigma));
    const int64_t k1 = std::min<int64_t>(n, std::llround(centre + 4 * sigma));
    for (int64_t k = k0; k < k1; ++k) {
      const double d = (static_cast<double>(k) - centre) / sigma;
      const double g = amplitude * std::exp(-0.5 * d * d);
      const double phi = omega * static_cast<double>(k);
      // u runs along the major axis and w, a quarter period behind and scaled by minor, along the
      // minor axis; together they trace the ellipse. The next two lines rotate it by theta.
      const double u = g * std::cos(phi), w = g * minor * std::sin(phi);
      x[static_cast<std::size_t>(k)] += u * c - w * s;
      y[static_cast<std::size_t>(k)] += u * s + w * c;
    }
  }
  // One common maximum for both components. Normalising each alone would stretch the ellipses and
  // change their orientation.
  double m = 0;
  for (std::size_t k = 0; k < x.size(); ++k) m = std::max({m, std::abs(x[k]), std::abs(y[k])});
  if (m > 0)
    for (std::size_t k = 0; k < x.size(); ++k) {
      x[k] /= m;
      y[k] /= m;
    }
}

// ---------------------------------------------------------------------------
// field texts
// ---------------------------------------------------------------------------

DescriptorInfo descriptorInfo(Descriptor descriptor) {
  switch (descriptor) {
    case Descriptor::f13_6:
      return {"(5f13.6)", 5, 13};
    case Descriptor::i7:
      return {"(10i7)", 10, 7};
    case Descriptor::e15_7:
      return {"(1p4e15.7)", 4, 15};
  }
  // Reached only for a value that is no named enumerator; it falls back to the f13.6 layout.
  return {"(5f13.6)", 5, 13};
}

namespace {

// Writes text right-aligned in a field of width characters.
void appendRightAligned(std::string& out, const char* text, std::size_t length, std::size_t width) {
  // Text longer than width is appended whole, which would break the fixed columns, so callers
  // limit the value first.
  if (length < width) out.append(width - length, ' ');
  out.append(text, length);
}

// Digits of a non-negative integer, written backwards from end; returns the new start.
char* digitsBackwards(char* end, uint64_t v) {
  // The loop body runs before the test, so 0 gives the single digit "0". The caller must leave
  // enough room before end.
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return end;
}

}  // namespace

void appendField(std::string& out, Descriptor descriptor, double value) {
  // NaN must go before the clamps, which would let it through to the integer rounding. Infinities
  // need no such step, as the clamps bring them to the range limits.
  if (std::isnan(value)) value = 0;
  char buf[32];
  char* const end = buf + sizeof buf;
  switch (descriptor) {
    case Descriptor::f13_6: {
      // Micro-units as an integer, then the digits: exact, and much faster than printf.
      const int64_t q = std::llround(std::clamp(value, -999.999999, 999.999999) * 1e6);
      const uint64_t a = static_cast<uint64_t>(q < 0 ? -q : q);
      char* p = end;
      uint64_t frac = a % 1000000;
      // Always six rounds, so leading zeros of the fraction survive: 0.05 gives 050000.
      for (int i = 0; i < 6; ++i) {
        *--p = static_cast<char>('0' + frac % 10);
        frac /= 10;
      }
      *--p = '.';
      p = digitsBackwards(p, a / 1000000);
      // The sign is taken from the rounded q, so a tiny negative value such as -0.0000001 is
      // written as 0.000000 without a minus.
      if (q < 0) *--p = '-';
      appendRightAligned(out, p, static_cast<std::size_t>(end - p), 13);
      return;
    }
    case Descriptor::i7: {
      // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3. The longest text,
      // -99999, has 6 characters and so leaves a blank in the field.
      const int64_t c = std::llround(std::clamp(value, -99999.0, 99999.0));
      char* p = digitsBackwards(end, static_cast<uint64_t>(c < 0 ? -c : c));
      if (c < 0) *--p = '-';
      appendRightAligned(out, p, static_cast<std::size_t>(end - p), 7);
      return;
    }
    case Descriptor::e15_7: {
      // 1P scale factor: one digit before the point; two exponent digits, so the
      // magnitudes stay within 1e-99 .. 9.9999999e99.
      double v = std::clamp(value, -9.9999999e99, 9.9999999e99);
      // Also turns -0.0 into plain 0, so no minus sign appears before a zero.
      if (std::abs(v) < 1e-99) v = 0;
      // 123.45678 becomes 1.2345678e+02, 13 characters; a minus makes 14, so at least one blank
      // separates the fields.
      const auto r = std::to_chars(buf, end, v, std::chars_format::scientific, 7);
      for (char* c = buf; c != r.ptr; ++c)
        if (*c == 'e') *c = 'E';
      appendRightAligned(out, buf, static_cast<std::size_t>(r.ptr - buf), 15);
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// trace files
// ---------------------------------------------------------------------------

std::string traceFileText(std::string_view title, const std::vector<std::string>& comments,
                          Descriptor descriptor, double interval, const std::vector<double>& samples) {
  const DescriptorInfo info = descriptorInfo(descriptor);
  plot::TraceFileHead head;
  head.title = std::string(title);
  head.comments = comments;
  head.formatField = "    " + std::string(info.descriptor);  // the letter well before column 18
  head.valuesPerLine = info.valuesPerLine;
  head.interval = interval;
  // Rounds up so that a partly filled last line counts: 7 samples at 5 per line need 2 lines. It
  // only sizes the reservation, which spares repeated copying of a text of many megabytes.
  const std::size_t lines = (samples.size() + static_cast<std::size_t>(info.valuesPerLine) - 1) /
                            static_cast<std::size_t>(info.valuesPerLine);
  std::string out;
  out.reserve(1024 + lines * static_cast<std::size_t>(info.valuesPerLine * info.fieldWidth + 1));
  plot::appendTraceFile(out, head, samples,
                        [descriptor](std::string& text, double v) { appendField(text, descriptor, v); });
  return out;
}

// ---------------------------------------------------------------------------
// workloads
// ---------------------------------------------------------------------------

namespace {

// Each name here must also have its branch in writeWorkload; a row without one would pass the name
// check but queue no jobs.
constexpr Workload workloadTable[] = {
    {"kalvane-smooth", "kalvane",
     "12 traces x 1000000 samples, (5f13.6), seismogram-like (events with P and S)"},
    {"kalvane-noise", "kalvane", "12 traces x 1000000 samples, (5f13.6), full-scale white noise"},
    {"kalvane-100k", "kalvane", "12 traces x 100000 samples, (5f13.6), seismogram-like"},
    {"kalvane-i7", "kalvane", "1 trace x 1000000 samples, (10i7), integer counts"},
    {"kalvane-e15", "kalvane", "1 trace x 1000000 samples, (1p4e15.7), 1.2345678E+02 style"},
    {"duvesk-600k", "duvesk", "2 traces x 600000 samples, (5f13.6), elliptical particle motion"},
};

// One trace file to write: made and written on a worker thread.
struct TraceJob {
  // text is called on a worker thread after the builder has returned, so it must own what it uses
  // and not refer to the builder's locals.
  std::string fileName;
  std::function<std::string()> text;
};

void writeFile(const std::filesystem::path& path, std::string_view text) {
  // Binary mode keeps line ends as they are, so the bytes are the same on each platform.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing before the test flushes the buffer, so a failure that shows only then, such as a full
  // disk, is reported too.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void runJobs(const std::filesystem::path& dir, std::vector<TraceJob>& jobs) {
  // hardware_concurrency may return 0, which the lower bound turns into 1. jobs must not be empty,
  // since the upper bound would then be below the lower one.
  const std::size_t threads =
      std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::min<std::size_t>(jobs.size(), 12));
  std::vector<std::thread> pool;
  std::vector<std::string> errors(jobs.size());
  for (std::size_t t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      // Jobs are dealt out by stride: with 8 threads and 12 jobs, thread 0 takes jobs 0 and 8. No
      // job or error slot is shared between threads, so no lock is needed.
      for (std::size_t j = t; j < jobs.size(); j += threads) {
        try {
          writeFile(dir / jobs[j].fileName, jobs[j].text());
        } catch (const std::exception& e) {
          // An exception leaving a thread function would end the whole program, so its text is
          // kept here and the thread goes on with its next job.
          errors[j] = e.what();
        }
      }
    });
  // All threads must finish before anything is thrown, because they refer to pool's neighbours on
  // this stack frame. The error reported is the first in job order, not in time.
  for (auto& th : pool) th.join();
  for (const auto& e : errors)
    if (!e.empty()) throw std::runtime_error(e);
}

std::string seedNote(uint64_t seed) { return "seed " + std::to_string(seed); }

const char* componentName(int c) { return c == 0 ? "Z" : c == 1 ? "N" : "E"; }
char componentLetter(int c) { return c == 0 ? 'z' : c == 1 ? 'n' : 'e'; }

// The peak of trace k (0-based) of an overlay workload: 950 down to 620, so the
// colours do not all hit the same rows.
double overlayPeak(int k) { return 950.0 - 30.0 * k; }

void kalvaneSmooth(std::string_view name, int32_t n, uint64_t seed, std::string& par,
                   std::vector<TraceJob>& jobs) {
  par = "1 12 25 16 0 0 -1000\n";
  for (int k = 0; k < 12; ++k) {
    // Three components per station: k = 4 gives station 1 and component 1, hence kv02n.asc. The
    // file lines in par follow the same order as the jobs.
    const int station = k / 3, component = k % 3;
    char file[32], legend[96];
    std::snprintf(file, sizeof file, "kv%02d%c.asc", station + 1, componentLetter(component));
    std::snprintf(legend, sizeof legend, "%-12s KV%02d %s  synthetic seismogram", file, station + 1,
                  componentName(component));
    par += legend;
    par += '\n';
    // name is copied into a string because the view's text need not live until the job runs; the
    // rest is captured by value.
    jobs.push_back({file, [=, name = std::string(name)] {
                      auto v = seismogram(n, seed, station, component);
                      for (double& s : v) s *= overlayPeak(k);
                      char title[96];
                      std::snprintf(title, sizeof title, "%s: station KV%02d component %s", name.c_str(),
                                    station + 1, componentName(component));
                      return traceFileText(
                          title,
                          {"written by bench-gen, " + seedNote(seed),
                           "synthetic events with P and S arrivals over a microseism background"},
                          Descriptor::f13_6, samplingInterval, v);
                    }});
  }
  par += "Synthetic events at 4 stations, 3 components, " + std::to_string(n) + " samples at 0.01 s (" +
         seedNote(seed) + ")\n";
}

void kalvaneNoise(uint64_t seed, std::string& par, std::vector<TraceJob>& jobs) {
  const int32_t n = 1000000;
  par = "1 12 25 16 0 0 -1000\n";
  for (int k = 0; k < 12; ++k) {
    char file[32], legend[96];
    std::snprintf(file, sizeof file, "noise%02d.asc", k + 1);
    std::snprintf(legend, sizeof legend, "%-12s white noise, full scale", file);
    par += legend;
    par += '\n';
    jobs.push_back({file, [=] {
                      // k also picks the noise stream, so the twelve traces differ. The peak
                      // 999.999 lies inside the f13.6 limit, so no sample is clamped.
                      return traceFileText(
                          "kalvane-noise: white noise " + std::to_string(k + 1),
                          {"written by bench-gen, " + seedNote(seed), "uniform white noise within +-999.999"},
                          Descriptor::f13_6, samplingInterval, whiteNoise(n, seed, k, 999.999));
                    }});
  }
  par += "Full-scale white noise, 12 traces of 1000000 samples (" + seedNote(seed) + ")\n";
}

void kalvaneSingle(Descriptor descriptor, uint64_t seed, std::string& par, std::vector<TraceJob>& jobs) {
  const int32_t n = 1000000;
  const bool counts = descriptor == Descriptor::i7;
  const std::string file = counts ? "counts.asc" : "trace.asc";
  par = counts ? "1 1 25 16 0 0 -100000\n" : "1 1 25 16 0 0 -1000\n";
  par += file + (counts ? "   KV01 Z  raw counts\n" : "    KV02 N  velocity\n");
  jobs.push_back({file, [=] {
                    auto v = counts ? seismogram(n, seed, 0, 0) : seismogram(n, seed, 1, 1);
                    // With a unit peak, 80000 stays within the 99999 limit of i7, so no count is
                    // clamped.
                    for (double& s : v) s *= counts ? 80000.0 : 900.0;
                    return traceFileText(counts ? "kalvane-i7: station KV01 component Z, counts"
                                                : "kalvane-e15: station KV02 component N",
                                         {"written by bench-gen, " + seedNote(seed)}, descriptor,
                                         samplingInterval, v);
                  }});
  par += std::string(counts ? "Raw counts" : "Exponent format") + ", one trace of 1000000 samples (" +
         seedNote(seed) + ")\n";
}

void duveskPair(uint64_t seed, std::string& par, std::vector<TraceJob>& jobs) {
  const int32_t n = 600000;
  par = "0 2 25 16 0 1\n";
  par += "east.asc   E component\n";
  par += "north.asc  N component\n";
  par += "Particle motion of an elliptical wave train, 600000 samples (" + seedNote(seed) + ")\n";
  // Both components come from one computation; each job makes the pair again
  // (cheap next to formatting) so the two files are written in parallel.
  for (int c = 0; c < 2; ++c)
    jobs.push_back({c == 0 ? "east.asc" : "north.asc", [=] {
                      std::vector<double> x, y;
                      ellipticalPair(n, seed, x, y);
                      auto& v = c == 0 ? x : y;
                      // Both files use the same factor, so the shape of the motion survives the
                      // scaling.
                      for (double& s : v) s *= 900.0;
                      return traceFileText(std::string("duvesk-600k: component ") + (c == 0 ? "E" : "N"),
                                           {"written by bench-gen, " + seedNote(seed),
                                            "surface-wave packets with elliptical particle motion"},
                                           Descriptor::f13_6, samplingInterval, v);
                    }});
}

}  // namespace

std::span<const Workload> workloads() { return workloadTable; }

// The pointer refers to the static table, so it stays valid for the whole run; an unknown name
// gives null.
const Workload* findWorkload(std::string_view name) {
  for (const auto& w : workloadTable)
    if (w.name == name) return &w;
  return nullptr;
}

// For kalvane-i7 and seed 7 this gives "kalvane-i7 seed 7 generator 1" and a line end. Including
// the generator version makes stamps of older output differ.
std::string stampText(std::string_view name, uint64_t seed) {
  return std::string(name) + " seed " + std::to_string(seed) + " generator " +
         std::to_string(generatorVersion) + "\n";
}

void writeWorkload(const std::filesystem::path& dir, std::string_view name, uint64_t seed) {
  // Checked before the directory is touched, so a mistyped name leaves existing files and their
  // stamp alone.
  if (!findWorkload(name)) throw std::runtime_error("unknown workload " + std::string(name));
  std::filesystem::create_directories(dir);
  // The old stamp goes before any trace file is overwritten; otherwise a failed run could leave it
  // vouching for a mixture of files.
  std::filesystem::remove(dir / "bench-gen.stamp");

  std::string par;
  std::vector<TraceJob> jobs;
  if (name == "kalvane-smooth") kalvaneSmooth(name, 1000000, seed, par, jobs);
  if (name == "kalvane-100k") kalvaneSmooth(name, 100000, seed, par, jobs);
  if (name == "kalvane-noise") kalvaneNoise(seed, par, jobs);
  if (name == "kalvane-i7") kalvaneSingle(Descriptor::i7, seed, par, jobs);
  if (name == "kalvane-e15") kalvaneSingle(Descriptor::e15_7, seed, par, jobs);
  if (name == "duvesk-600k") duveskPair(seed, par, jobs);

  // Throws if a trace could not be written, so neither the parameter file nor the stamp is written
  // after a failure.
  runJobs(dir, jobs);
  writeFile(dir / "quorvel.par", par);
  writeFile(dir / "bench-gen.stamp", stampText(name, seed));
}

}  // namespace bench
