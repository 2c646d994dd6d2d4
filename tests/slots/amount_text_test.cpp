// Amount texts against hand-computed strings: every width row, the bounds
// around each suffix, negatives, and values past the table.

#include <gtest/gtest.h>

#include <clocale>

#include "slots/SlotsUtil.h"

namespace slots_tests {
namespace {

struct AmountCase {
  float value;
  int numLen;
  const char* text;
};

// numLen picks the width row that decides when a suffix replaces digits: 5000 fits width 4 as
// "5,000", while 1000 at width 2 becomes "1K". Suffixed amounts are cut, not rounded, so 1500
// gives "1K", yet 1234.5 without a suffix rounds to "1,235". Negatives get neither separators nor
// a suffix, and values past a row's last bound fall back to plain float text such as "1e+18".
TEST(AmountTextTest, MatchesTheWidthTable) {
  const AmountCase cases[] = {
      {999, 2, "999"},
      {1500, 2, "1K"},
      {2.5e6f, 2, "2M"},
      {5000, 4, "5,000"},
      {12345, 4, "12K"},
      {12345678, 4, "12M"},
      {-5000, 2, "-5000"},
      {-5000, 10, "-5000"},
      {0, 2, "0"},
      {12.5f, 4, "12.5"},
      {1000, 2, "1K"},
      {1000, 4, "1,000"},
      {9999, 4, "9,999"},
      {10000, 4, "10K"},
      {1234.5f, 4, "1,235"},
      {123456, 0, "123K"},
      {123456, 2, "123K"},
      {123456, 4, "123K"},
      {123456, 6, "123K"},
      {99999, 6, "99,999"},
      {123456, 8, "123,456"},
      {123456, 10, "123,456"},
      {123456, 11, "123456"},
      {999999, 7, "999,999"},
      {1e6f, 7, "1,000K"},
      {1e7f, 4, "10M"},
      {1e9f, 4, "1B"},
      {1e9f, 2, "1B"},
      // From 10^11 up: bounds and quotients in single precision.
      {1e11f, 6, "100B"},
      {1e11f, 2, "100B"},
      {1e11f, 8, "100,000M"},
      {1e11f, 10, "100,000,000K"},
      {1e12f, 2, "1T"},
      {1e12f, 10, "1,000,000M"},
      {1e13f, 8, "10,000B"},
      {1e14f, 6, "100T"},
      {1e15f, 2, "1Q"},
      {1e17f, 6, "100Q"},
      {1e18f, 2, "1e+18"},
      {1e20f, 6, "1e+20"},
      {1e21f, 10, "1,000,000Q"},
      {1e24f, 10, "1e+24"},
      {1e25f, 2, "1e+25"},
      {3.7e16f, 2, "37Q"},
  };
  for (const AmountCase& c : cases) {
    EXPECT_EQ(SlotsUtil::GetStaticLengthCureency(c.value, c.numLen), c.text) << c.value << " with " << c.numLen;
  }
}

TEST(AmountTextTest, DoesNotFollowTheProcessLocale) {
  const char* const locales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"};
  // Copied into a string because later setlocale calls may overwrite the buffer behind the
  // returned pointer.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  int switched = 0;
  for (const char* locale : locales) {
    // setlocale returns null for a locale that is not installed, and that one is skipped.
    if (std::setlocale(LC_ALL, locale) == nullptr) continue;
    ++switched;
    EXPECT_EQ(SlotsUtil::GetStaticLengthCureency(1234567.0f, 10), "1,234,567") << locale;
    EXPECT_EQ(SlotsUtil::GetStaticLengthCureency(12.5f, 10), "12.5") << locale;
  }
  std::setlocale(LC_ALL, before.c_str());
  // At least one locale must have been switched to, otherwise the loop would have checked nothing
  // and still passed.
  EXPECT_GT(switched, 0);
}

// Groups are counted from the right, so 12345 splits as 12,345. Unlike the width table, this
// function also groups negatives: -1234 gives "-1,234".
TEST(AmountTextTest, GroupsThousandsOfEveryLength) {
  const std::pair<long long, const char*> cases[] = {{0, "0"},
                                                     {7, "7"},
                                                     {999, "999"},
                                                     {1000, "1,000"},
                                                     {12345, "12,345"},
                                                     {123456, "123,456"},
                                                     {1234567, "1,234,567"},
                                                     {-1234, "-1,234"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(SlotsUtil::GroupThousands(value), text) << value;
}

}  // namespace
}  // namespace slots_tests
