/*
 * Connects the resource manager, the language helpers and the language sprites to the application
 * through callbacks. The callbacks fetch their values when they run, not at installation, so a
 * later change of a switch, the channel record or the language shows at the next call. The links
 * run both ways: the manager relabels new instances through MultiLanguageUtil, which in turn
 * resolves asset paths through the manager.
 */
#include "core/ResourceEnvironment.h"

#include "base/CoroutineManager.h"
#include "boot/LocalHotfix.h"
#include "boot/Localizable.h"
#include "boot/TipsManager.h"
#include "core/AppConst.h"
#include "core/AppData.h"
#include "core/Util.h"
#include "core/VarorAdiviz.h"
#include "engine/app/application.h"
#include "log/PersistentDataMgr.h"
#include "res/ResourceManager.h"
#include "toolkit/UISprite.h"
#include "ui/MultiLanguageUtil.h"
#include "ui/RealTimeAnimation.h"

void InstallResourceEnvironment() {
  Marlo::ResourceManager::Environment environment;
  environment.bundleDirectory = [] { return LuaFramework::Util::BundleDirectory(); };
  environment.streamingBundleDirectory = [] { return LuaFramework::Util::StreamingBundleDirectory(); };
  environment.debugMode = [] { return LuaFramework::AppConst::DebugMode; };
  environment.localHotfix = [] { return LocalHotfix::isLocalHotfix; };
  environment.channelAppName = []() -> std::optional<std::string> {
    const LocalChannelData* channel = AppData::ChannelData();
    // No record gives nullopt, which a caller can tell from a record whose AppName is empty.
    if (!channel) return std::nullopt;
    return channel->AppName;
  };
  environment.channelRecordMissing = [] {
    const auto quit = [] { kelvo::Application::Quit(); };
    // Both callbacks quit, so either one ends the app.
    TipsManager::Instance()->Push("VFileNotFound", Localizable::VFileNotFound(), quit, quit, "", "");
  };
  // Clean-up routines run on the root object while it lives, else on the
  // shared routine host.
  environment.startRoutine = [](kelvo::Routine routine) {
    // The root is looked up for each routine, because it may appear or be replaced after
    // installation. Only one branch runs, so the routine is moved once.
    if (VarorAdiviz* root = VarorAdiviz::Instance()) {
      root->StartCoroutine(std::move(routine));
    } else {
      Marlo::CoroutineManager::AddCoroutine(std::move(routine));
    }
  };
  environment.realTimeAnimation = [](kelvo::GameObject* target) { RealTimeAnimation::Drive(target); };
  // Every new instance shows its labels and language sprites in the
  // player's language.
  environment.relabel = [](kelvo::GameObject* instance, const std::string& resolvedPath) {
    return MultiLanguageUtil::RelabelResolved(resolvedPath, instance, MultiLanguageUtil::GetPlayerLanguageShort());
  };
  Marlo::ResourceManager::SetEnvironment(std::move(environment));

  MultiLanguageUtil::Sources languageSources;
  languageSources.realAssetPath = [](const std::string& path) {
    return Marlo::ResourceManager::GetRealAssetPath(path);
  };
  MultiLanguageUtil::SetSources(languageSources);
  // Language sprites read the choice from the same stored settings as the
  // rest of the language handling.
  kelvo::gui::UISprite::SetLanguageSources(
      [] {
        const std::string key = MultiLanguageUtil::SELECT_LANGUAGE_KEY;
        // Without a stored choice the default language is returned; a stored value is passed on as
        // it is, even when empty.
        return PersistentDataMgr::HasKey(key) ? PersistentDataMgr::GetString(key)
                                              : std::string(MultiLanguageUtil::DEFAULT_LANGUAGE);
      },
      [] { return MultiLanguageUtil::GetCommonLanguage(); });
}
