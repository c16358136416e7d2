// UTC times of the import tool: microseconds since 1970-01-01T00:00:00 (the
// resolution of miniSEED start times), without leap seconds, independent of the
// time zone and the locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plot::import {

using Microseconds = int64_t;

inline constexpr Microseconds microsecondsPerSecond = 1000000;

// The time offset by a real number of microseconds, rounded to the nearest,
// saturating at the limits of the type. shifted(0, 1.5) is 2.
Microseconds shifted(Microseconds time, double offsetUs);

// The earliest and latest times read: years 1000 to 9999.
inline constexpr Microseconds earliestTime = -30610224000000000;  // 1000-01-01T00:00:00
inline constexpr Microseconds latestTime = 253402300799999999;    // 9999-12-31T23:59:59.999999

// Days since 1970-01-01 of a proleptic Gregorian date. daysFromCivil(1970, 1, 1) is 0.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day);

// A UTC time as people write it: the date as YYYY-MM-DD or SEED's year-day form
// YYYY-DDD (day 1 to 365, 366 in a leap year), then optionally a T or a blank,
// HH:MM, :SS and a fraction of up to 6 digits, and an optional Z. Years 1000 to
// 9999. Nothing else may follow. readUtc("2010-02-27T06:45:00"),
// readUtc("2010-02-27 06:45") and readUtc("2010-058 06:45:00") give the time
// 1267253100000000. A text of that form whose date or time does not exist gives
// no time and the reason: readUtc("2015-366").notADate is "2015 has 365 days,
// numbered 001 to 365"; readUtc("2015-02-30").notADate "February 2015 has 28 days".
struct UtcReading {
  std::optional<Microseconds> time;
  std::string notADate;  // empty when the text is not of the form at all, or is a time
};
UtcReading readUtc(std::string_view text);

// readUtc's time alone.
std::optional<Microseconds> parseUtc(std::string_view text);

// A time of day without its date, HH:MM or HH:MM:SS[.f][Z]: what the shell leaves
// of "2015-07-18 02:30:00" unquoted, as a second argument.
bool looksLikeTimeOfDay(std::string_view text);

// The time as YYYY-MM-DDTHH:MM:SS, with .ffffff behind it when the microseconds
// are not 0: "2010-02-27T06:50:00.069539".
std::string formatUtc(Microseconds time);

}  // namespace plot::import
