/*
 * Checks how DateUtils turns a Unix timestamp into local dates and culture-dependent text. The
 * local zone comes from the TZ environment variable, so the zone tests switch it through a fixture
 * that restores the old value. One timestamp close to midnight serves throughout, since it falls
 * on different days in different zones. The culture tests cover date patterns, month names and the
 * exception for unknown cultures.
 */
#include "log/DateUtils.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include "support/machine.h"

namespace {

// Sets TZ for one test and restores it afterwards.
class TimeZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string because the pointer from getenv may become invalid once TZ is changed.
    if (const char* old = ::getenv("TZ")) old_ = old;
  }
  // A TZ that was unset is removed again instead of being set to an empty text, which the C
  // library treats differently. The tzset call makes the library drop the test's zone.
  void TearDown() override {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  // Changing the variable alone is not enough: tzset makes the C library read it again.
  static void UseZone(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
  }

 private:
  // Empty means that TZ was not set before the test.
  std::optional<std::string> old_;
};

// 2024-03-01 02:30:00 UTC: still February 29 in São Paulo (UTC-3).
constexpr std::int64_t kStamp = 1709260200;

}  // namespace

// 02:30 UTC minus three hours is 23:30 on the day before, and 2024 is a leap year, so the local
// date is February 29. The offset is expected in seconds, negative west of UTC: -10800.
TEST_F(TimeZoneTest, SameStampGivesDifferentLocalDates) {
  if (!testing_support::HasTimeZone("America/Sao_Paulo")) GTEST_SKIP() << "the time-zone database (tzdata) is missing";
  UseZone("UTC");
  const LocalDateTime utc = DateUtils::GetDateTime(kStamp);
  EXPECT_EQ(utc.ToString(), "2024-03-01 02:30:00");
  EXPECT_EQ(utc.utcOffsetSeconds, 0);
  EXPECT_EQ(DateUtils::TimeStamp2ShortDate(kStamp, "en-US"), "3/1/2024");

  UseZone("America/Sao_Paulo");
  const LocalDateTime saoPaulo = DateUtils::GetDateTime(kStamp);
  EXPECT_EQ(saoPaulo.ToString(), "2024-02-29 23:30:00");
  EXPECT_EQ(saoPaulo.utcOffsetSeconds, -3 * 3600);
  EXPECT_EQ(DateUtils::TimeStamp2ShortDate(kStamp, "en-US"), "2/29/2024");
  EXPECT_EQ(DateUtils::TimeStamp2YMD(kStamp, false, "en-US"), "February 29");

  // Zero is an ordinary timestamp, 1970-01-01 00:00 UTC, and lands in the previous year at this
  // offset.
  EXPECT_EQ(DateUtils::GetDateTime(0).ToString(), "1969-12-31 21:00:00");
}

// The flag of TimeStamp2YMD picks the form: true gives the short date with its year, false the
// month and day only.
TEST_F(TimeZoneTest, CulturePatterns) {
  UseZone("UTC");
  struct Case {
    const char* culture;
    const char* shortDate;
    const char* monthDay;
  };
  const Case cases[] = {
      {"en-US", "3/1/2024", "March 1"},
      {"es-ES", "1/3/2024", "1 de marzo"},
      {"pt-BR", "01/03/2024", "1 de mar\xC3\xA7o"},
      {"de-DE", "01.03.2024", "1. M\xC3\xA4rz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateUtils::TimeStamp2ShortDate(kStamp, c.culture), c.shortDate) << c.culture;
    EXPECT_EQ(DateUtils::TimeStamp2YMD(kStamp, true, c.culture), c.shortDate) << c.culture;
    EXPECT_EQ(DateUtils::TimeStamp2YMD(kStamp, false, c.culture), c.monthDay) << c.culture;
  }
  // The culture's own pattern has a two-digit year, yet the date above prints 2024: the pattern is
  // widened before formatting.
  EXPECT_EQ(DateUtils::ShortDatePattern("es-ES"), "d/M/yy");
}

TEST(DateUtilsPattern, ConvertYearPattern) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Only a run of exactly two "y" grows to four, at each place it occurs. A single "y" and an
  // existing "yyyy" stay as they are.
  const Case cases[] = {
      {"d/M/yy", "d/M/yyyy"}, {"dd.MM.yyyy", "dd.MM.yyyy"},       {"", ""},
      {"M/d/y", "M/d/y"},     {"yy-MM-dd yy", "yyyy-MM-dd yyyy"},
  };
  for (const auto& c : cases) EXPECT_EQ(DateUtils::ConvertYearPattern(c.in), c.out) << c.in;
}

// The names are joined by commas in calendar order, without spaces. A bare language such as "es"
// works as well as one with a region.
TEST(DateUtilsCulture, MonthNames) {
  EXPECT_EQ(DateUtils::GetMonthNames("es"),
            "enero,febrero,marzo,abril,mayo,junio,julio,agosto,septiembre,octubre,noviembre,diciembre");
  EXPECT_EQ(DateUtils::GetMonthNames("pt"),
            "janeiro,fevereiro,mar\xC3\xA7o,abril,maio,junho,julho,agosto,setembro,outubro,novembro,dezembro");
  EXPECT_EQ(DateUtils::GetMonthNames("en-US"),
            "January,February,March,April,May,June,July,August,September,October,November,December");
}

TEST(DateUtilsCulture, UnknownCultureRaises) {
  // Besides malformed texts the list has "qq" and "xx-YY", which are well formed but name no known
  // culture. There is no fallback: each function raises.
  for (const char* bad : {"xx-YY", "", "not a culture", "qq", "12"}) {
    EXPECT_THROW(DateUtils::GetMonthNames(bad), CultureNotFoundException) << "\"" << bad << "\"";
    EXPECT_THROW(DateUtils::TimeStamp2ShortDate(kStamp, bad), CultureNotFoundException) << "\"" << bad << "\"";
    EXPECT_THROW(DateUtils::TimeStamp2YMD(kStamp, false, bad), CultureNotFoundException) << "\"" << bad << "\"";
  }
}
