// The one reset every fixture uses puts back each layer's process-wide
// state, and destroys live objects while the registries they use are still
// in place.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "boot/LocalHotfix.h"
#include "core/AppConst.h"
#include "engine/app/application.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/time/time.h"
#include "log/PersistentDataMgr.h"
#include "res/ZipUtils.h"
#include "sdk/NativeHost.h"
#include "sdk/scripted/ScriptedNativeHost.h"
#include "support/process_state.h"
#include "ui/TweenUtil.h"

namespace {

struct StateRow {
  const char* what;
  std::function<void()> change;
  std::function<bool()> isBack;  // whether the state is as at start
};

const StateRow kRows[] = {
    {"a live scene object", [] { kelvo::GameObject::Create("Left over"); },
     [] { return kelvo::GameObject::Find("Left over") == nullptr; }},
    {"the engine log switched off", [] { kelvo::Log::SetEnabled(false); }, [] { return kelvo::Log::Enabled(); }},
    {"the application's product name", [] { kelvo::Application::SetProductName("other"); },
     [] { return kelvo::Application::productName() == "shell"; }},
    {"the tween path points", [] { TweenUtil::AddITweenPathPoint(kelvo::Vector3(1, 2, 3)); },
     [] { return TweenUtil::path.empty(); }},
    {"the preference key prefix", [] { PersistentDataMgr::Version = "v2_"; },
     [] { return PersistentDataMgr::Version.empty(); }},
    {"the free-space query",
     [] { ZipUtils::SetFreeSpaceQuery([](const auto&) { return std::optional<std::uint64_t>(7); }); },
     [] { return ZipUtils::QueryFreeSpace(".") != std::optional<std::uint64_t>(7); }},
    {"the local hot-fix switch", [] { LocalHotfix::isLocalHotfix = true; }, [] { return !LocalHotfix::isLocalHotfix; }},
    {"the chosen native host",
     [] {
       std::string error;
       Marlo::NativeHost::Set(Marlo::NativeHost::ScriptedNativeHost::FromJson("{}", error));
     },
     [] { return dynamic_cast<Marlo::NativeHost::ScriptedNativeHost*>(&Marlo::NativeHost::Get()) == nullptr; }},
    {"developer mode", [] { LuaFramework::AppConst::DebugMode = true; },
     [] { return !LuaFramework::AppConst::DebugMode; }},
    {"the socket port", [] { LuaFramework::AppConst::SocketPort = 8080; },
     [] { return LuaFramework::AppConst::SocketPort == 0; }},
};

class ProcessState : public ::testing::TestWithParam<StateRow> {
 protected:
  void SetUp() override { testing_support::ResetProcessState(); }
  void TearDown() override { testing_support::ResetProcessState(); }
};

TEST_P(ProcessState, TheResetPutsItBack) {
  const StateRow& row = GetParam();
  ASSERT_TRUE(row.isBack()) << row.what << " is not as at start before the change";
  row.change();
  ASSERT_FALSE(row.isBack()) << row.what << " did not change";
  testing_support::ResetProcessState();
  EXPECT_TRUE(row.isBack()) << row.what;
}

INSTANTIATE_TEST_SUITE_P(Layers, ProcessState, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<StateRow>& info) {
                           std::string name = info.param.what;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// Notes, when destroyed, what the registries above the engine still hold.
class DestroyWitness : public kelvo::Cloneable<DestroyWitness> {
 public:
  static inline bool sawDeveloperMode = false;
  void OnDestroy() override { sawDeveloperMode = LuaFramework::AppConst::DebugMode; }
};

TEST(ProcessStateOrder, LiveObjectsAreDestroyedBeforeTheLayersAreReset) {
  testing_support::ResetProcessState();
  LuaFramework::AppConst::DebugMode = true;
  kelvo::GameObject::Create("Witness")->AddComponent<DestroyWitness>();
  DestroyWitness::sawDeveloperMode = false;
  testing_support::ResetProcessState();
  EXPECT_TRUE(DestroyWitness::sawDeveloperMode);
  EXPECT_FALSE(LuaFramework::AppConst::DebugMode);
}

}  // namespace
