// --select patterns and the channel codes that may name a file.
#include "seismic/channels.h"

#include <gtest/gtest.h>

namespace plot::import {
namespace {

// Each pattern is tried on two codes that differ in every part, above all an empty location
// against 00, so a row shows both what a pattern takes and what it refuses.
TEST(Channels, PatternsMatchEachPartWithWildcards) {
  const ChannelCode ffb1{"BW", "FFB1", "", "HHZ"};
  const ChannelCode cola{"IU", "COLA", "00", "LHZ"};
  struct Case {
    const char* pattern;
    bool ffb1, cola;
    const char* note;
  };
  const Case cases[] = {
      {"BW.FFB1..HHZ", true, false, "an empty location written as nothing"},
      {"BW.FFB1.--.HHZ", true, false, "-- for the empty location"},
      {"*.*.*.*", true, true, "everything, the empty location included"},
      {"*.*.??.*", false, true, "two characters of location"},
      {"IU.COLA.00.LH?", false, true, "? for one character"},
      {"IU.COLA.00.LH", false, false, "no implied wildcard"},
      {"*.*..*", true, false, "only the empty location"},
      {"B*.*1.*.H*Z", true, false, "* inside a part"},
      {"*.CO*A*.*.*", false, true, "a star that takes nothing at the end"},
  };
  for (const Case& c : cases) {
    // The assertion ends the test on a pattern that does not parse, before the result is
    // dereferenced.
    const auto pattern = parsePattern(c.pattern);
    ASSERT_TRUE(pattern) << c.pattern;
    EXPECT_EQ(matches(*pattern, ffb1), c.ffb1) << c.note << ": " << c.pattern;
    EXPECT_EQ(matches(*pattern, cola), c.cola) << c.note << ": " << c.pattern;
  }
  // These hold two, four, no and no dots.
  for (const char* bad : {"BW.FFB1.HHZ", "BW.FFB1...HHZ", "*", ""})
    EXPECT_FALSE(parsePattern(bad)) << "not three dots: " << bad;
}

TEST(Channels, OnlyPlainCodesNameFiles) {
  EXPECT_TRUE(isPlainCode({"BW", "FFB1", "", "HHZ"}));
  EXPECT_TRUE(isPlainCode({"X_1", "A-B", "00", "hhz"}));
  // The bad text stands only in the second part, beside parts of the kinds accepted above, so the
  // refusal comes from it; the last is a two-byte UTF-8 letter.
  for (const char* bad : {"..", "a/b", "A B", "A.B", "\n", "\xc3\xa9"})
    EXPECT_FALSE(isPlainCode({"XX", bad, "", "HHZ"})) << bad;
}

}  // namespace
}  // namespace plot::import
