// The engine's process-wide state: the frame loop's objects first, then the
// caches and the backends and settings tests choose.

#include <optional>

#include "engine/app/application.h"
#include "engine/assets/resources.h"
#include "engine/core/player.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/time/time.h"
#include "support/process_state.h"

namespace testing_support {
namespace {

// Scenes (their objects' destroy hooks run here), deferred destroys,
// routines, time and input.
const StatePart kObjects(ResetStage::Objects, [] { kelvo::Player::Reset(); });

const StatePart kEngine(ResetStage::Engine, [] {
  kelvo::Resources::ClearCache();
  kelvo::Renderer::SetBackend(nullptr);
  kelvo::Time::SetClock(nullptr);
  kelvo::Screen::SetOrientation(std::nullopt);
  kelvo::Prefs::Close();
  kelvo::Log::SetEnabled(true);
  kelvo::Application::SetReachabilityOverride(std::nullopt);
  kelvo::Application::ResetQuitting();
  // An empty text puts back the default folder or name.
  for (auto* set : {&kelvo::Application::SetPersistentDataFolder, &kelvo::Application::SetTemporaryCacheFolder,
                    &kelvo::Application::SetPackagedAssetsFolder, &kelvo::Application::SetBuiltinResourcesPath,
                    &kelvo::Application::SetDataPath, &kelvo::Application::SetProductName}) {
    set("");
  }
});

}  // namespace
}  // namespace testing_support
