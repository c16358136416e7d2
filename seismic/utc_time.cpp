// UTC times: civil dates to day numbers and back, parsing and writing ISO 8601.
#include "seismic/utc_time.h"

#include <cstdio>
#include <string>

#include "base/convert.h"

namespace plot::import {

namespace {

// Turns UTC text into microseconds since 1970 and back, with day numbers as the middle step.
// readUtc scans the text from left to right with digits and take, which share one position;
// daysFromCivil then makes the date a day number, and the time of day is added. formatUtc goes the
// other way: it splits the microseconds into days and a remainder and lets civilFromDays find the
// date. Both directions count years from March in eras of 400 years and divide with floorDiv, so
// that dates before 1970 follow the same formulas.
constexpr int64_t secondsPerDay = 86400;

struct Civil {
  int64_t year = 0, month = 0, day = 0;
};

// The inverse of daysFromCivil (the same era arithmetic, run backwards).
Civil civilFromDays(int64_t days) {
  // Moves day 0 to 0000-03-01, where an era starts. 1970-01-01 becomes 719468, which is era 4 and
  // dayOfEra 135080.
  days += 719468;
  const int64_t era = floorDiv(days, 146097);
  const int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days before dividing by 365. The last term matters only on the last day of
  // an era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // mp counts the months from March as 0. For 1970-01-01 dayOfYear is 306, so mp is 10, which
  // gives day 1 of month 1; the year 369 + 1600 then gets 1 more, as January belongs to the March
  // year before.
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  Civil c;
  c.day = dayOfYear - (153 * mp + 2) / 5 + 1;
  c.month = mp < 10 ? mp + 3 : mp - 9;
  c.year = yearOfEra + era * 400 + (c.month <= 2);
  return c;
}

bool isLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table and must be 1 to 12; readUtc checks that first.
int64_t daysInMonth(int64_t year, int64_t month) {
  static constexpr int64_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Exactly count decimal digits at text[pos ...]; advances pos.
std::optional<int64_t> digits(std::string_view text, std::size_t& pos, std::size_t count) {
  // pos must not be past the end, or the subtraction would wrap. A failure leaves pos where it
  // was.
  if (text.size() - pos < count) return std::nullopt;
  int64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  pos += count;
  return value;
}

bool take(std::string_view text, std::size_t& pos, char c) {
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

}  // namespace

Microseconds shifted(Microseconds time, double offsetUs) {
  Microseconds result = 0;
  // An overflow can only go the way the offset points, so its sign picks the limit. A NaN offset
  // rounds to 0 and leaves the time as it is.
  if (__builtin_add_overflow(time, roundToInt64(offsetUs), &result))
    return offsetUs > 0 ? int64Max : int64Min;
  return result;
}

int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
  // January and February count to the year before, so the leap day comes last and does not shift
  // the months ahead of it.
  year -= month <= 2;
  const int64_t era = floorDiv(year, 400);
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

UtcReading readUtc(std::string_view text) {
  UtcReading reading;
  const auto notADate = [&](std::string why) {
    reading.notADate = std::move(why);
    return reading;
  };
  std::size_t pos = 0;
  const auto year = digits(text, pos, 4);
  if (!year || *year < 1000 || !take(text, pos, '-')) return reading;
  // SEED's year-day form YYYY-DDD, or the calendar date YYYY-MM-DD.
  const auto separates = [](char c) { return c == 'T' || c == ' ' || c == 'Z'; };
  // The length is compared with 3 before text[pos + 3] is read, which would otherwise lie past the
  // end. In "2010-02-27" that character is the '2' after the dash, so the calendar form is taken.
  const bool yearDay = text.size() - pos >= 3 && (text.size() - pos == 3 || separates(text[pos + 3]));
  int64_t days = 0;
  // Kept until the rest of the text is scanned: "2015-02-30x" is not of the form and gets no
  // reason.
  std::string dateWhy;  // the date has the form but is not one
  if (yearDay) {
    const auto day = digits(text, pos, 3);
    if (!day) return reading;
    const int64_t inYear = isLeapYear(*year) ? 366 : 365;
    if (*day < 1 || *day > inYear)
      dateWhy = std::to_string(*year) + " has " + std::to_string(inYear) + " days, numbered 001 to " +
                std::to_string(inYear);
    else
      days = daysFromCivil(*year, 1, 1) + *day - 1;
  } else {
    static constexpr const char* monthNames[] = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};
    const auto month = digits(text, pos, 2);
    if (!month || !take(text, pos, '-')) return reading;
    const auto day = digits(text, pos, 2);
    if (!day) return reading;
    if (*month < 1 || *month > 12)
      dateWhy = "a year has the months 01 to 12";
    else if (*day < 1 || *day > daysInMonth(*year, *month))
      dateWhy = std::string(monthNames[*month - 1]) + " " + std::to_string(*year) + " has " +
                std::to_string(daysInMonth(*year, *month)) + " days";
    else
      days = daysFromCivil(*year, *month, *day);
  }
  int64_t hour = 0, minute = 0, second = 0, fraction = 0;
  if (take(text, pos, 'T') || take(text, pos, ' ')) {
    const auto h = digits(text, pos, 2);
    if (!h || !take(text, pos, ':')) return reading;
    const auto m = digits(text, pos, 2);
    if (!m) return reading;
    hour = *h;
    minute = *m;
    if (take(text, pos, ':')) {
      const auto s = digits(text, pos, 2);
      if (!s) return reading;
      second = *s;
      if (take(text, pos, '.')) {
        std::size_t count = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
          if (++count > 6) return reading;
          fraction = fraction * 10 + (text[pos++] - '0');
        }
        if (count == 0) return reading;
        // Scales the digits to microseconds: ".5" gives 5 with count 1 and becomes 500000.
        for (; count < 6; ++count) fraction *= 10;
      }
    }
  }
  take(text, pos, 'Z');
  if (pos != text.size()) return reading;
  if (!dateWhy.empty()) return notADate(dateWhy);
  if (hour > 23 || minute > 59 || second > 59)
    return notADate("a time of day runs from 00:00:00 to 23:59:59");
  // For 2010-02-27T06:45:00 this is 14667 * 86400 + 24300 = 1267253100.
  const int64_t seconds = days * secondsPerDay + hour * 3600 + minute * 60 + second;
  reading.time = seconds * microsecondsPerSecond + fraction;
  return reading;
}

std::optional<Microseconds> parseUtc(std::string_view text) { return readUtc(text).time; }

bool looksLikeTimeOfDay(std::string_view text) {
  std::size_t pos = 0;
  // Only the shape counts here, not the ranges: "25:61" passes.
  if (!digits(text, pos, 2) || !take(text, pos, ':') || !digits(text, pos, 2)) return false;
  if (take(text, pos, ':')) {
    if (!digits(text, pos, 2)) return false;
    if (take(text, pos, '.'))
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
  }
  take(text, pos, 'Z');
  return pos == text.size();
}

std::string formatUtc(Microseconds time) {
  // Rounding down keeps micro and inDay from being negative: time -1 is second -1 with micro
  // 999999, hence 1969-12-31T23:59:59.999999.
  const int64_t seconds = floorDiv(time, microsecondsPerSecond);
  const int64_t micro = time - seconds * microsecondsPerSecond;
  const int64_t days = floorDiv(seconds, secondsPerDay);
  const int64_t inDay = seconds - days * secondsPerDay;
  const Civil c = civilFromDays(days);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld",
                static_cast<long long>(c.year), static_cast<long long>(c.month),
                static_cast<long long>(c.day), static_cast<long long>(inDay / 3600),
                static_cast<long long>(inDay / 60 % 60), static_cast<long long>(inDay % 60));
  std::string result = text;
  if (micro != 0) {
    std::snprintf(text, sizeof text, ".%06lld", static_cast<long long>(micro));
    result += text;
  }
  return result;
}

}  // namespace plot::import
