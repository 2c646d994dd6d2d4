#include "core/core_world.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "boot/LocalHotfix.h"
#include "core/AppConst.h"
#include "core/AppData.h"
#include "core/BuildSettings.h"
#include "core/PreferenceStore.h"
#include "core/RoderConst.h"
#include "core/VarorAdiviz.h"
#include "engine/app/application.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "sdk/CrashReporter.h"
#include "sdk/HostMessages.h"
#include "sdk/NativeHost.h"
#include "sdk/SdkHookup.h"

namespace core_test {

void CoreWorld::SetUp() {
  EngineTest::SetUp();
  builtin = temp / "Resources";
  std::filesystem::create_directories(builtin / "Data");
  std::filesystem::create_directories(temp / "data");
  std::filesystem::create_directories(temp / "cache");
  kelvo::Application::SetPersistentDataFolder((temp / "data").string());
  kelvo::Application::SetTemporaryCacheFolder((temp / "cache").string());
  kelvo::Application::SetPackagedAssetsFolder((temp / "package").string());
  kelvo::Application::SetBuiltinResourcesPath(builtin.string());
  kelvo::Application::SetDataPath((temp / "project").string());
  kelvo::Application::SetReachabilityOverride(kelvo::NetworkReachability::ReachableViaLocalAreaNetwork);
  ASSERT_TRUE(PreferenceStore::Open());
  Marlo::HostMessages::InstallFrameSystem();  // host answers are delivered at frame start, as the player sets up
  // Developer mode keeps the engine log on after the root object's creation.
  LuaFramework::AppConst::DebugMode = true;
}

VarorAdiviz* CoreWorld::CreateRoot() { return kelvo::GameObject::Create("VarorAdiviz")->AddComponent<VarorAdiviz>(); }

bool CoreWorld::StepUntil(const std::function<bool()>& done, int maxFrames) {
  for (int frame = 0; frame < maxFrames; ++frame) {
    if (done()) return true;
    StepFrames(1);
    // Gives the loopback server's thread room to answer between frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Asks once more, so a condition met by the last frame still counts; with maxFrames 0 this is
  // the sole check.
  return done();
}

std::string CoreWorld::CrashReports() const {
  // With no report file the stream fails to open, nothing is copied and the result is an empty
  // string.
  std::ifstream in(temp / "cache" / CrashReporter::ReportFileName);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace core_test
