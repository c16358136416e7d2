// UTC times: parsing the --start and --end texts and writing times back.
#include "seismic/utc_time.h"

#include <gtest/gtest.h>

namespace plot::import {
namespace {

TEST(UtcTime, ReadsTimesAsPeopleWriteThemAndSaysWhyADateIsNone) {
  struct Case {
    const char* text;
    // Counted from 1970-01-01T00:00:00, so earlier times are negative: the last microsecond of
    // 1969 is -1.
    std::optional<Microseconds> expected;
    const char* notADate;  // the reason given, or "" when the text is not of the form
  };
  // A date may be given by month and day or by day of the year: day 058 is 31 + 27, so 27
  // February, and without a time it means midnight. A fraction has one to six digits. The form is
  // judged before the calendar: 30 February with an offset of +01:00 gets no reason, because the
  // offset already rules the text out.
  const Case cases[] = {
      {"2010-02-27T06:45:00", 1267253100000000, ""},
      {"2010-02-27T06:45:00Z", 1267253100000000, ""},
      {"2010-02-27T06:45", 1267253100000000, ""},
      {"2010-02-27 06:45:00", 1267253100000000, ""},
      {"2010-02-27 06:45", 1267253100000000, ""},
      {"2010-02-27 06:50:00.069539", 1267253400069539, ""},
      {"2010-058T06:45:00", 1267253100000000, ""},
      {"2010-058 06:45", 1267253100000000, ""},
      {"2010-058", 1267228800000000, ""},
      {"2010-02-27", 1267228800000000, ""},
      {"2010-02-27T06:50:00.5", 1267253400500000, ""},
      {"1969-12-31T23:59:59.999999", -1, ""},
      {"2024-02-29T00:00:00", 1709164800000000, ""},
      {"2024-366", 1735603200000000, ""},
      {"2015-366", std::nullopt, "2015 has 365 days, numbered 001 to 365"},
      {"2015-000 12:00", std::nullopt, "2015 has 365 days, numbered 001 to 365"},
      {"2015-02-30", std::nullopt, "February 2015 has 28 days"},
      {"2023-02-29", std::nullopt, "February 2023 has 28 days"},
      {"2100-02-29", std::nullopt, "February 2100 has 28 days"},
      {"2015-04-31 10:00", std::nullopt, "April 2015 has 30 days"},
      {"2015-13-01", std::nullopt, "a year has the months 01 to 12"},
      {"2010-02-27T24:00:00", std::nullopt, "a time of day runs from 00:00:00 to 23:59:59"},
      {"2010-02-27 06:60", std::nullopt, "a time of day runs from 00:00:00 to 23:59:59"},
      {"2010-02-27T06:45:00.1234567", std::nullopt, ""},
      {"2010-02-27T06:45:00.", std::nullopt, ""},
      {"2010-2-27", std::nullopt, ""},
      {"2010-02-27  06:45", std::nullopt, ""},
      {"2010-02-27 ", std::nullopt, ""},
      {"2010-02-27T06:45:00+01:00", std::nullopt, ""},
      {"2015-02-30T06:45:00+01:00", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const UtcReading reading = readUtc(c.text);
    // An accepted text and one of the wrong form both have an empty reason, so only the time tells
    // them apart.
    EXPECT_EQ(reading.time, c.expected) << c.text;
    EXPECT_EQ(reading.notADate, c.notADate) << c.text;
  }
}

TEST(UtcTime, TellsATimeOfDayLeftAlone) {
  for (const char* text : {"02:30", "02:30:00", "02:30:00.5", "02:30:00Z"})
    EXPECT_TRUE(looksLikeTimeOfDay(text)) << text;
  // The hour needs two digits, and a colon left at the end or a second fraction rules the text
  // out, as do file names and dates.
  for (const char* text : {"02:30:", "2:30", "02:30:00.5.1", "data.mseed", "", "2015-07-18"})
    EXPECT_FALSE(looksLikeTimeOfDay(text)) << text;
}

TEST(UtcTime, WritesMicrosecondsOnlyWhenThereAreAny) {
  EXPECT_EQ(formatUtc(1267253400069539), "2010-02-27T06:50:00.069539");
  EXPECT_EQ(formatUtc(1267253100000000), "2010-02-27T06:45:00");
  // The split into days has to round down and not towards zero, or -1 would land on 1 January
  // 1970.
  EXPECT_EQ(formatUtc(-1), "1969-12-31T23:59:59.999999");
  EXPECT_EQ(formatUtc(1709164800000000), "2024-02-29T00:00:00");
  // The start of 1970, a time one microsecond before a midnight in 1969, and the last microsecond
  // of the year 9999, the end of the four-digit years.
  for (const Microseconds t : {Microseconds{0}, Microseconds{-86400000001}, Microseconds{253402300799999999}})
    EXPECT_EQ(parseUtc(formatUtc(t)), t) << t;
}

}  // namespace
}  // namespace plot::import
