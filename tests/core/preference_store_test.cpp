// The one preference store and the move of a store kept under an older name.

#include "core/PreferenceStore.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/core_world.h"
#include "engine/prefs/prefs.h"
#include "log/PersistentDataMgr.h"

namespace {

namespace stdfs = std::filesystem;

class PreferenceStoreTest : public core_test::CoreWorld {
 protected:
  void SetUp() override {
    CoreWorld::SetUp();
    data = temp / "data";
    // Start without the store the world opened.
    for (const char* name : {"prefs.db", "prefs.db-wal", "prefs.db-shm"}) stdfs::remove(data / name);
  }
  // A store with one preference whose commit sits in the journal only, as a
  // crash leaves it, copied to `folder` under the older name.
  void MakeOlderStore(const stdfs::path& folder, const char* value) {
    const stdfs::path live = temp / "live.db";
    ASSERT_TRUE(kelvo::Prefs::Open(live));
    ASSERT_TRUE(kelvo::Prefs::SetString("Account", value));
    ASSERT_TRUE(stdfs::exists(temp / "live.db-wal"));
    stdfs::copy_file(live, folder / PreferenceStore::kOlderFileName);
    stdfs::copy_file(temp / "live.db-wal", folder / (std::string(PreferenceStore::kOlderFileName) + "-wal"));
    kelvo::Prefs::Close();
  }
  stdfs::path data;
  testing_support::LogCapture log;
};

TEST_F(PreferenceStoreTest, PlayerAndPreferenceHelpersShareOneFile) {
  ASSERT_TRUE(PreferenceStore::Open());
  ASSERT_TRUE(kelvo::Prefs::SetInt("RunningKey", 1));
  kelvo::Prefs::Close();
  EXPECT_EQ(PersistentDataMgr::preferenceFile(), data / "prefs.db");
  EXPECT_TRUE(stdfs::exists(data / "prefs.db"));
  EXPECT_FALSE(stdfs::exists(data / PreferenceStore::kOlderFileName));
  // The preference helpers open the same store on their own.
  EXPECT_EQ(PersistentDataMgr::GetInt("RunningKey"), 1);
}

TEST_F(PreferenceStoreTest, OlderStoreMovesWithItsJournal) {
  MakeOlderStore(data, "kept");
  ASSERT_TRUE(PreferenceStore::Open());
  EXPECT_EQ(kelvo::Prefs::GetString("Account"), "kept");
  EXPECT_FALSE(stdfs::exists(data / PreferenceStore::kOlderFileName));
  EXPECT_TRUE(log.Contains("PreferenceStore: moved the preferences")) << log.Dump();
}

TEST_F(PreferenceStoreTest, StoreUnderTheOneNameWinsOverAnOlderOne) {
  ASSERT_TRUE(kelvo::Prefs::Open(data / "prefs.db"));
  ASSERT_TRUE(kelvo::Prefs::SetString("Account", "current"));
  kelvo::Prefs::Close();
  MakeOlderStore(data, "older");
  ASSERT_TRUE(PreferenceStore::Open());
  EXPECT_EQ(kelvo::Prefs::GetString("Account"), "current");
  EXPECT_TRUE(stdfs::exists(data / PreferenceStore::kOlderFileName)) << "the older store was deleted";
}

}  // namespace
