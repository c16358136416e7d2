// UTC times: parsing the --start and --end texts and writing times back.
#include "seismic/utc_time.h"

#include <gtest/gtest.h>

namespace plot::import {
namespace {

TEST(UtcTime, ParsesIsoTimesAndRefusesTheRest) {
  struct Case {
    const char* text;
    std::optional<Microseconds> expected;
    const char* note;
  };
  const Case cases[] = {
      {"2010-02-27T06:45:00", 1267253100000000, "the example of the manual page"},
      {"2010-02-27T06:45:00Z", 1267253100000000, "a trailing Z"},
      {"2010-02-27T06:45", 1267253100000000, "seconds left out"},
      {"2010-02-27", 1267228800000000, "a date alone is midnight"},
      {"2010-02-27T06:50:00.069539", 1267253400069539, "microseconds"},
      {"2010-02-27T06:50:00.5", 1267253400500000, "a short fraction"},
      {"1969-12-31T23:59:59.999999", -1, "before 1970"},
      {"2024-02-29T00:00:00", 1709164800000000, "a leap day"},
      {"2023-02-29", std::nullopt, "no leap day in 2023"},
      {"2100-02-29", std::nullopt, "no leap day in 2100"},
      {"2010-02-27T24:00:00", std::nullopt, "hour 24"},
      {"2010-02-27T06:45:00.1234567", std::nullopt, "more than microseconds"},
      {"2010-02-27T06:45:00.", std::nullopt, "a point without digits"},
      {"2010-2-27", std::nullopt, "one-digit month"},
      {"2010-02-27 06:45:00", std::nullopt, "a blank for T"},
      {"2010-02-27T06:45:00+01:00", std::nullopt, "an offset: UTC only"},
      {"", std::nullopt, "empty"},
  };
  for (const Case& c : cases) EXPECT_EQ(parseUtc(c.text), c.expected) << c.note << ": " << c.text;
}

TEST(UtcTime, WritesMicrosecondsOnlyWhenThereAreAny) {
  EXPECT_EQ(formatUtc(1267253400069539), "2010-02-27T06:50:00.069539");
  EXPECT_EQ(formatUtc(1267253100000000), "2010-02-27T06:45:00");
  EXPECT_EQ(formatUtc(-1), "1969-12-31T23:59:59.999999");
  EXPECT_EQ(formatUtc(1709164800000000), "2024-02-29T00:00:00");
  for (const Microseconds t : {Microseconds{0}, Microseconds{-86400000001}, Microseconds{253402300799999999}})
    EXPECT_EQ(parseUtc(formatUtc(t)), t) << t;
}

}  // namespace
}  // namespace plot::import
