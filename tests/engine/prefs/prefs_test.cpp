/*
 * Exercises a typed key-value store against a database file: values across a reopen, type changes,
 * awkward keys, deletion and the closed state. Prefs is used through static calls, so the open
 * store is shared by the whole process; the fixture opens it in a temporary folder and resets
 * process state after each test. The PrefsClosed tests do without the fixture because they need a
 * store that is not open.
 */
#include "engine/prefs/prefs.h"

#include <gtest/gtest.h>

#include <string>

#include "support/log_capture.h"
#include "support/process_state.h"
#include "support/temp_dir.h"

using kelvo::Prefs;
using testing_support::LogCapture;
using testing_support::TempDir;

namespace {

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Prefs::Open(file())); }
  void TearDown() override { testing_support::ResetProcessState(); }
  std::filesystem::path file() const { return dir_ / "prefs.db"; }
  // Closing first means later reads have to come from the file. A failed assertion here leaves
  // only this helper, not the calling test.
  void Reopen() {
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(file()));
  }

 private:
  TempDir dir_;
};

}  // namespace

TEST_F(PrefsTest, ValuesSurviveAReopen) {
  EXPECT_TRUE(Prefs::SetInt("count", -42));
  EXPECT_TRUE(Prefs::SetFloat("volume", 0.75f));
  // The explicit length of 10 bytes (3 + 2 + 1 + 4) keeps the embedded zero; without it the string
  // would end there and the test would lose its point.
  EXPECT_TRUE(Prefs::SetString("name", std::string("Jos\xC3\xA9\0tail", 10)));
  Reopen();
  EXPECT_EQ(Prefs::GetInt("count"), -42);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("volume"), 0.75f);
  EXPECT_EQ(Prefs::GetString("name"), std::string("Jos\xC3\xA9\0tail", 10));
  EXPECT_TRUE(Prefs::HasKey("count"));
  EXPECT_FALSE(Prefs::HasKey("other"));
}

TEST_F(PrefsTest, OneTypePerKeyAndWrongTypeGivesDefault) {
  Prefs::SetInt("k", 7);
  EXPECT_EQ(Prefs::GetString("k", "dflt"), "dflt");
  // Stored values are not converted between types: the int 7 read as a float gives the caller's
  // 1.5, not 7.
  EXPECT_FLOAT_EQ(Prefs::GetFloat("k", 1.5f), 1.5f);
  EXPECT_EQ(Prefs::GetInt("k", 3), 7);

  Prefs::SetString("k", "text");  // another type replaces the value
  EXPECT_EQ(Prefs::GetInt("k", 3), 3);
  EXPECT_EQ(Prefs::GetString("k"), "text");

  Prefs::SetFloat("k", 2.25f);
  EXPECT_EQ(Prefs::GetString("k", "none"), "none");
  EXPECT_FLOAT_EQ(Prefs::GetFloat("k"), 2.25f);
  EXPECT_EQ(Prefs::GetInt("missing", 11), 11);
  EXPECT_EQ(Prefs::GetString("missing"), "");
}

TEST_F(PrefsTest, KeysAndValuesWithSqlCharactersAreData) {
  const std::string nasty = "a'); DROP TABLE prefs; --\"%_*";
  EXPECT_TRUE(Prefs::SetString(nasty, nasty));
  EXPECT_TRUE(Prefs::SetString("plain", "v"));
  Reopen();
  EXPECT_EQ(Prefs::GetString(nasty), nasty);
  EXPECT_EQ(Prefs::GetString("plain"), "v");
  // The text before the quote must not exist as a key of its own, as it would if the quote had
  // ended the key early.
  EXPECT_FALSE(Prefs::HasKey("a"));
  EXPECT_FALSE(Prefs::HasKey("%"));  // no LIKE matching
  EXPECT_TRUE(Prefs::DeleteKey(nasty));
  EXPECT_FALSE(Prefs::HasKey(nasty));
  EXPECT_TRUE(Prefs::HasKey("plain"));
}

TEST_F(PrefsTest, DeleteAllAndSave) {
  Prefs::SetInt("a", 1);
  Prefs::SetString("b", "2");
  EXPECT_TRUE(Prefs::Save());
  EXPECT_TRUE(Prefs::DeleteAll());
  // No Save follows DeleteAll, so the deletion has to reach the file by itself or on Close.
  Reopen();
  EXPECT_FALSE(Prefs::HasKey("a"));
  EXPECT_FALSE(Prefs::HasKey("b"));
}

TEST(PrefsClosed, ReadsDefaultAndWritesFailWithLogLine) {
  // Closing first makes the test independent of whatever ran before it in the process.
  Prefs::Close();
  LogCapture log;
  EXPECT_FALSE(Prefs::SetInt("a", 1));
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "not open")) << log.Dump();
  EXPECT_EQ(Prefs::GetInt("a", 5), 5);
  EXPECT_FALSE(Prefs::HasKey("a"));
  EXPECT_FALSE(Prefs::Save());
}

TEST(PrefsClosed, OpenFailsInAMissingFolder) {
  TempDir dir;
  LogCapture log;
  // Open does not create missing parent folders.
  EXPECT_FALSE(Prefs::Open(dir / "no" / "such" / "prefs.db"));
  EXPECT_FALSE(Prefs::IsOpen());
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "cannot open")) << log.Dump();
}
