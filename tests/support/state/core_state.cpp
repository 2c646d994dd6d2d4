// The root layer's process-wide state: developer mode and the socket port,
// the channel record and the hot-update record,
// the address choices and overrides, the build settings and the root
// object's class-wide progress listeners.

#include <optional>

#include "core/AppConst.h"
#include "core/AppData.h"
#include "core/BuildSettings.h"
#include "core/RoderConst.h"
#include "core/VarorAdiviz.h"
#include "support/process_state.h"

namespace testing_support {
namespace {

const StatePart kCore(ResetStage::Core, [] {
  VarorAdiviz::updateProgress.Clear();
  VarorAdiviz::lastInfo.clear();
  LuaFramework::AppConst::DebugMode = false;
  LuaFramework::AppConst::SocketPort = 0;
  AppData::SetChannelData(std::nullopt);
  AppData::HotUpdateData = nullptr;
  RoderConst::ResetFirstUse();
  RoderConst::ResetSettingOverrides();
  BuildSettings::ResetToDefaults();
});

}  // namespace
}  // namespace testing_support
