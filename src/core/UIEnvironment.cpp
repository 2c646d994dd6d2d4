/*
 * Registers the UI's components and gives the boot screens and IMO their sources of application
 * data. The lambdas run when they are called, not at installation, so they see the channel record,
 * the overrides and the root object of that moment.
 */
#include "core/UIEnvironment.h"

#include "boot/BootScreens.h"
#include "boot/LoadingView.h"
#include "boot/LocalHotfix.h"
#include "boot/NetWorkDetectionView.h"
#include "core/AppConst.h"
#include "core/AppData.h"
#include "core/BuildSettings.h"
#include "core/RoderConst.h"
#include "core/VarorAdiviz.h"
#include "engine/prefs/prefs.h"
#include "ui/EffectWidgets.h"
#include "ui/IMO.h"
#include "ui/ScreenAdaptComponents.h"
#include "ui/ScrollViewAnimController.h"

namespace {

// The boot screens stand below the core; what they show of it comes here.
void InstallBootScreens() {
  RegisterBootScreenComponents();
  LoadingView::progressSource = &VarorAdiviz::updateProgress;
  LoadingView::versionSource = []() -> std::optional<LoadingView::VersionInfo> {
    const LocalChannelData* channel = AppData::ChannelData();
    if (channel == nullptr) return std::nullopt;
    LoadingView::VersionInfo info;
    info.version = channel->Version;
    info.branch = channel->Branch;
    // A number stored under SvnVersionKey wins; the channel record's Svn is only the fallback.
    info.svn = kelvo::Prefs::GetInt(RoderConst::SvnVersionKey, channel->Svn);
    // May also store the server code, since GetServerCode triggers the first use.
    info.serverCode = RoderConst::GetServerCode();
    info.moduleCtl = channel->ModuleCtl != 0;
    info.debugMode = LuaFramework::AppConst::DebugMode;
    info.localHotfix = LocalHotfix::isLocalHotfix;
    return info;
  };
  NetWorkDetectionView::hostsSource = [] {
    return NetWorkDetectionView::Hosts{RoderConst::HotUpdateURLHost(), BuildSettings::Get("NetworkTestReferenceHost")};
  };
}

}  // namespace

void InstallUIEnvironment() {
  RegisterScreenAdaptComponents();
  RegisterListComponents();
  InstallBootScreens();
  RegisterEffectWidgets();
  IMO::SetGlobalObjectLookup([]() -> kelvo::GameObject* {
    VarorAdiviz* root = VarorAdiviz::Instance();
    // Null while no root exists, so the lookup can be installed before the root is created.
    return root != nullptr ? root->gameObject() : nullptr;
  });
}
