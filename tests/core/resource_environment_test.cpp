// The root object hands the resource manager the shell's folders and
// switches when it is created.

#include "core/ResourceEnvironment.h"

#include <gtest/gtest.h>

#include "core/AppConst.h"
#include "core/AppData.h"
#include "core/Util.h"
#include "core/core_world.h"
#include "res/ResourceManager.h"

namespace {

class ResourceEnvironmentTest : public core_test::CoreWorld {};

TEST_F(ResourceEnvironmentTest, RootObjectInstallsTheShellSettings) {
  CreateRoot();
  // CreateRoot has already run, so whatever the environment holds here was put there by the root
  // object's creation.
  const auto& environment = Marlo::ResourceManager::environment();
  // An assertion rather than an expectation, because the next lines call the callbacks and an
  // unset one must stop the test first.
  ASSERT_TRUE(environment.bundleDirectory);
  EXPECT_EQ(LuaFramework::Util::BundleDirectory(), environment.bundleDirectory());
  EXPECT_EQ(LuaFramework::Util::StreamingBundleDirectory(), environment.streamingBundleDirectory());
  LuaFramework::AppConst::DebugMode = true;
  // The flag changes after the environment was installed, so the callback has to read
  // AppConst::DebugMode at each call; a value captured at creation would fail one of the two
  // checks.
  EXPECT_TRUE(environment.debugMode());
  LuaFramework::AppConst::DebugMode = false;
  EXPECT_FALSE(environment.debugMode());
}

TEST_F(ResourceEnvironmentTest, MissingChannelRecordGivesNoAppNameAndTheQuittingTip) {
  // No root object is made here; the environment is installed directly.
  InstallResourceEnvironment();
  // An empty optional removes the channel record, and the name callback must then answer with an
  // empty optional.
  AppData::SetChannelData(std::nullopt);
  const auto& environment = Marlo::ResourceManager::environment();
  EXPECT_FALSE(environment.channelAppName().has_value());
  testing_support::LogCapture log;
  environment.channelRecordMissing();
  EXPECT_TRUE(log.Contains("TipsManager.Push(VFileNotFound)")) << log.Dump();
}

}  // namespace
