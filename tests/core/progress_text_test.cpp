/*
 * Pins down the texts shown while loading: plain float formatting, the download speed string, and
 * how the short UpdateProgress forms grow into a full report. The formatting tests are value
 * tables. The progress tests listen on VarorAdiviz::updateProgress and compare what was collected,
 * together with the static lastInfo caption that outlives a single call.
 */
#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FloatText.h"
#include "core/VarorAdiviz.h"
#include "support/process_state.h"

namespace {

TEST(FloatTextTest, GeneralFormatWithSevenSignificantDigits) {
  struct Case {
    double value;
    const char* text;
  };
  // 0.1f widened to double is about 0.10000000149, which seven digits hide. 1234567 just fits,
  // while 12345678 needs eight digits and turns into a rounded exponent form.
  for (const Case& c :
       {Case{12.5, "12.5"}, Case{3.0, "3"}, Case{0.1f, "0.1"}, Case{-2.25, "-2.25"}, Case{1234567.0, "1234567"},
        Case{12345678.0, "1.234568e+07"}, Case{0.0, "0"}, Case{3.2f, "3.2"}}) {
    EXPECT_EQ(FloatText(c.value), c.text) << c.value;
  }
}

TEST(FloatTextTest, IgnoresTheNumericLocale) {
  // A null locale only queries. The name is copied because later setlocale calls may overwrite the
  // returned buffer.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  bool switched = false;
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
    if (std::setlocale(LC_NUMERIC, name)) {
      switched = true;
      break;
    }
  }
  if (!switched) GTEST_SKIP() << "no locale with a decimal comma is installed";
  EXPECT_EQ(FloatText(12.5), "12.5");
  EXPECT_EQ(FixedText(5, 2), "5.00");
  std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(NetSpeedTextTest, SpeedTexts) {
  struct Case {
    float distance;
    float time;
    const char* text;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Distance counts in units of 1024 * 1024 bytes: 0.0005 in one second is 524.288, shown as
  // 524B/s. A rate of exactly 1 still reads 1024KB/s. Zero or negative time, infinity and NaN all
  // give 0B/s.
  for (const Case& c :
       {Case{3.25f, 1, "3.2MB/s"}, Case{0.5f, 0.5f, "1024KB/s"}, Case{0.0005f, 1, "524B/s"}, Case{4.6f, 2, "2.3MB/s"},
        Case{5, 1, "5MB/s"}, Case{2.34f, 1, "2.3MB/s"}, Case{1, 0, "0B/s"}, Case{1, -1, "0B/s"}, Case{inf, 1, "0B/s"},
        Case{std::nanf(""), 1, "0B/s"}, Case{0, 1, "0B/s"}}) {
    EXPECT_EQ(VarorAdiviz::TransformNetSpeedStr(c.distance, c.time), c.text) << c.distance << " in " << c.time;
  }
}

struct Report {
  std::string info;
  float progress;
  bool isDownload;
  std::string sizeStr;
  std::string speedStr;
};

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    token = VarorAdiviz::updateProgress.Add([this](const std::string& info, float progress, bool isDownload,
                                                   const std::string& size, const std::string& speed) {
      reports.push_back({info, progress, isDownload, size, speed});
    });
  }
  void TearDown() override {
    // The listener captures this, so it has to go before the fixture does.
    VarorAdiviz::updateProgress.Remove(token);
    testing_support::ResetProcessState();
  }
  std::vector<Report> reports;
  kelvo::Multicast<>::Token token = 0;
};

TEST_F(ProgressTest, ShortFormsFillInTheRest) {
  VarorAdiviz::UpdateProgress("Checking", 0.25f);
  // This form carries no caption, so the report repeats the stored "Checking"; the -1 passes
  // through unclamped.
  VarorAdiviz::UpdateProgress(-1, true, "1.00MB/2.00MB", "3KB/s");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].info, "Checking");
  EXPECT_FALSE(reports[0].isDownload);
  EXPECT_EQ(reports[0].sizeStr, "");
  EXPECT_EQ(reports[0].speedStr, "");
  EXPECT_EQ(reports[1].info, "Checking");
  EXPECT_EQ(reports[1].progress, -1);
  EXPECT_EQ(reports[1].sizeStr, "1.00MB/2.00MB");
  EXPECT_EQ(VarorAdiviz::lastInfo, "Checking");
}

TEST_F(ProgressTest, ReportsStoreTheCaptionEvenWithoutListeners) {
  VarorAdiviz::updateProgress.Remove(token);
  VarorAdiviz::UpdateProgress("Loading", 1);
  EXPECT_EQ(VarorAdiviz::lastInfo, "Loading");
  EXPECT_TRUE(reports.empty());
}

}  // namespace
