// The update state's answers to the network test screen, in process: "skip"
// goes on to the run state with an empty info and forgets the address
// override; "retry" and "close" ask for the info again; anything else does
// nothing.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "boot/HotUpdateData.h"
#include "core/AppData.h"
#include "core/AppRunState.h"
#include "core/AppUpdateState.h"
#include "core/RoderConst.h"
#include "core/VarorAdiviz.h"
#include "core/core_world.h"
#include "log/PersistentDataMgr.h"

namespace {

class BootStatesTest : public core_test::CoreWorld {
 protected:
  void SetUp() override {
    CoreWorld::SetUp();
    std::ofstream(builtin / "Data" / "Channel.json") << R"({"ChannelID": "2001", "Version": "1.0.0", "Svn": 100})";
    AppRunState::moduleFactory = [] { return AppRunState::Modules{}; };
  }
  void TearDown() override {
    AppRunState::moduleFactory = nullptr;
    CoreWorld::TearDown();
  }
  AppUpdateState* UpdateState(VarorAdiviz* root) {
    return dynamic_cast<AppUpdateState*>(root->FSM.GetStateByID(Marlo::AppUpdate));
  }
};

TEST_F(BootStatesTest, SkipFromTheNetworkTestRunsWithAnEmptyInfoAndNoOverride) {
  VarorAdiviz* root = CreateRoot();
  for (const std::string& key :
       {RoderConst::HotUpdateURLProtocolKey, RoderConst::HotUpdateURLHostKey, RoderConst::HotUpdateURLPathKey}) {
    PersistentDataMgr::SetString(key, "x");
  }
  PersistentDataMgr::SetInt(RoderConst::HotUpdateURLValidCount, 3);
  AppUpdateState* state = UpdateState(root);
  ASSERT_NE(state, nullptr);
  state->HttpDetectionHandler("");
  state->HttpDetectionHandler(R"({"btn": "settings"})");
  state->HttpDetectionHandler("not json");
  EXPECT_NE(root->FSM.CurState()->ID(), Marlo::AppRun) << "only skip, retry and close act";

  state->HttpDetectionHandler(R"({"network": "0", "server": "", "btn": "skip"})");
  ASSERT_NE(root->FSM.CurState(), nullptr);
  EXPECT_EQ(root->FSM.CurState()->ID(), Marlo::AppRun);
  ASSERT_NE(AppData::HotUpdateData, nullptr);
  EXPECT_EQ(AppData::HotUpdateData->SvnVersion, 0);
  EXPECT_EQ(AppData::HotUpdateData->ServerURL, "");
  for (const std::string& key : {RoderConst::HotUpdateURLProtocolKey, RoderConst::HotUpdateURLHostKey,
                                 RoderConst::HotUpdateURLPathKey, RoderConst::HotUpdateURLValidCount}) {
    EXPECT_FALSE(PersistentDataMgr::HasKey(key)) << key;
  }
}

}  // namespace
