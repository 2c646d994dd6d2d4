/*
 * Checks the address that Util::HotUpdateInfoUrl builds from three inputs: the channel data, an
 * override kept in the stored settings, and the local hotfix switch. Each test begins from a reset
 * process and a preference file in its own temporary folder, stores its inputs, then compares the
 * whole address. The calls are not free of side effects: using the override spends one from its
 * stored count, so the number and order of calls in a test matter. The count is read back where it
 * matters whether a call spent it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "boot/LocalHotfix.h"
#include "core/AppData.h"
#include "core/RoderConst.h"
#include "core/Util.h"
#include "engine/app/application.h"
#include "engine/prefs/prefs.h"
#include "log/PersistentDataMgr.h"
#include "support/log_capture.h"
#include "support/process_state.h"
#include "support/temp_dir.h"

using LuaFramework::Util;

namespace {

class InfoAddress : public ::testing::Test {
 protected:
  // A preference file that cannot be opened is a fatal failure here, and GoogleTest then skips the
  // test body.
  void SetUp() override {
    testing_support::ResetProcessState();
    ASSERT_TRUE(kelvo::Prefs::Open(dir_ / "prefs.sqlite"));
    UseChannel("2001", "");
  }
  void TearDown() override { testing_support::ResetProcessState(); }
  // Puts in a whole new channel record, so fields other than these two fall back to their
  // defaults.
  static void UseChannel(const std::string& id, const std::string& branch) {
    LocalChannelData channel;
    channel.ChannelID = id;
    channel.Branch = branch;
    AppData::SetChannelData(channel);
  }
  // Without the protocol the count, host and path are still stored, which makes an incomplete
  // override rather than an absent one.
  static void StoreOverride(int count, bool withProtocol) {
    PersistentDataMgr::SetInt(RoderConst::HotUpdateURLValidCount, count);
    if (withProtocol) PersistentDataMgr::SetString(RoderConst::HotUpdateURLProtocolKey, "http");
    PersistentDataMgr::SetString(RoderConst::HotUpdateURLHostKey, "override.test:8080");
    PersistentDataMgr::SetString(RoderConst::HotUpdateURLPathKey, "v2/info");
  }
  // The path is spelled out here, so a change of the built-in path must be made here too; the host
  // follows RoderConst.
  static std::string BuiltIn(const std::string& query) {
    return "https://" + RoderConst::HotUpdateURLHost() + "/version/upgrade/client_update_config?" + query;
  }

  testing_support::TempDir dir_;
};

TEST_F(InfoAddress, QueryNamesTheChannelAndItsBranch) {
  EXPECT_EQ(Util::HotUpdateInfoUrl(), BuiltIn("channel=2001"));
  UseChannel("2001", "beta");
  EXPECT_EQ(Util::HotUpdateInfoUrl(), BuiltIn("channel=2001_beta"));
}

// The count goes 2, 1, 0 over the first two calls; the third finds 0 and leaves it there instead
// of going to -1. The read default of -1 tells a stored 0 from a missing key.
TEST_F(InfoAddress, AStoredOverrideServesItsCountThenTheBuiltInAddressIsBack) {
  StoreOverride(2, true);
  EXPECT_EQ(Util::HotUpdateInfoUrl(), "http://override.test:8080/v2/info?channel=2001");
  EXPECT_EQ(Util::HotUpdateInfoUrl(), "http://override.test:8080/v2/info?channel=2001");
  EXPECT_EQ(Util::HotUpdateInfoUrl(), BuiltIn("channel=2001"));
  EXPECT_EQ(PersistentDataMgr::GetInt(RoderConst::HotUpdateURLValidCount, -1), 0);
}

TEST_F(InfoAddress, OverrideWithoutAProtocolIsIgnoredAndKeepsItsCount) {
  StoreOverride(2, false);
  EXPECT_EQ(Util::HotUpdateInfoUrl(), BuiltIn("channel=2001"));
  EXPECT_EQ(PersistentDataMgr::GetInt(RoderConst::HotUpdateURLValidCount, -1), 2);
}

// The protocol alone turns the override on. BuiltIn cannot give the expected text here, because it
// starts with "https".
TEST_F(InfoAddress, MissingOverridePiecesFallBackToTheBuiltInOnes) {
  PersistentDataMgr::SetInt(RoderConst::HotUpdateURLValidCount, 1);
  PersistentDataMgr::SetString(RoderConst::HotUpdateURLProtocolKey, "http");
  EXPECT_EQ(Util::HotUpdateInfoUrl(),
            "http://" + RoderConst::HotUpdateURLHost() + "/version/upgrade/client_update_config?channel=2001");
}

// The switch wins over an override that is otherwise usable, and the address then carries no
// channel query.
TEST_F(InfoAddress, LocalHotfixAsksTheProjectFolder) {
  StoreOverride(2, true);
  LocalHotfix::isLocalHotfix = true;
  LocalHotfix::ProjectName = "CardsDev";
  EXPECT_EQ(Util::HotUpdateInfoUrl(), "https://" + RoderConst::HotUpdateURLHost() +
                                          "/version/upgrade/client_update_config/CardsDev/HotUpdate.txt");
  EXPECT_EQ(PersistentDataMgr::GetInt(RoderConst::HotUpdateURLValidCount, -1), 2) << "the override is not spent";

  // Without a set name the derived project name serves; with none at all
  // there is no address (and an error line).
  LocalHotfix::ProjectName.clear();
  kelvo::Application::SetDataPath("/home/dev/Projects/Derived/Assets");
  EXPECT_EQ(Util::HotUpdateInfoUrl(), "https://" + RoderConst::HotUpdateURLHost() +
                                          "/version/upgrade/client_update_config/Derived/HotUpdate.txt");
  {
    testing_support::LogCapture log;
    kelvo::Application::SetDataPath("/");
    EXPECT_EQ(Util::HotUpdateInfoUrl(), "");
    EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "no project name")) << log.Dump();
  }

  // ProjectName is still empty from above, so the derived name shows. A last folder "Assets" gives
  // way to its parent, another last folder is the name itself, and a trailing slash does not make
  // the name empty.
  for (const auto& [dataPath, expected] : {std::pair{"/home/dev/Projects/CardsDev/Assets", "CardsDev"},
                                           std::pair{"/opt/shell/bin", "bin"}, std::pair{"/opt/shell/bin/", "bin"}}) {
    kelvo::Application::SetDataPath(dataPath);
    EXPECT_EQ(LocalHotfix::projectName(), expected) << dataPath;
  }
}

}  // namespace
