#include "core/wrap_core.h"

#include <memory>
#include <optional>
#include <string>

#include "boot/HotUpdateData.h"
#include "core/AppConst.h"
#include "core/AppData.h"
#include "core/RoderConst.h"
#include "core/StartGame.h"
#include "core/Util.h"
#include "core/VoiceHookup.h"
#include "engine/core/transform.h"
#include "script/bind/BindCore.h"
#include "script/wrap_script.h"

namespace LuaFramework {

namespace {

namespace bind = LuaFramework::bind;

void RegisterAppConst(lua_State* L) {
  bind::Class<AppConst>(L, "LuaFramework.AppConst")
      .Constructor<>()
      .StaticField("DebugMode", &AppConst::DebugMode)
      .StaticReadOnly("AppName", [] { return AppConst::AppName; })
      .StaticReadOnly("LuaTempDir", [] { return AppConst::LuaTempDir; })
      .StaticReadOnly("ExtName", [] { return AppConst::ExtName(); })
      .StaticReadOnly("AppPrefix", [] { return AppConst::AppPrefix; })
      .StaticReadOnly("WebUrl", [] { return AppConst::WebUrl(); })
      .StaticField("UserId", &AppConst::UserId)
      .StaticField("SocketPort", &AppConst::SocketPort)
      .StaticField("SocketAddress", &AppConst::SocketAddress)
      .StaticReadOnly("FrameworkRoot", [] { return AppConst::FrameworkRoot(); });
}

void RegisterUtil(lua_State* L) {
  bind::Class<Util>(L, "LuaFramework.Util")
      .Constructor<>()
      .Static("md5", [](const std::string& source) { return Util::md5(source); }, {"source"})
      .Static("md5file", [](const std::string& file) { return Util::md5file(file); }, {"file"})
      .Static("ClearChild", [](kelvo::Transform* go) { Util::ClearChild(go); }, {"go"})
      .Static("ClearMemory", [] { Util::ClearMemory(); })
      .Static("AppContentPath", [](bool isRoot) { return Util::AppContentPath(isRoot); }, {"isRoot"})
      .Static("GetBundleLocalPathByName", [](const std::string& name) { return Util::GetBundleLocalPathByName(name); }, {"name"})
      .Static("GetKelvoBundleLocalPath", [](const std::string& name) { return Util::GetKelvoBundleLocalPath(name); }, {"name"})
      .Static("GetKelvoBundleStreamingPath",
              [](const std::string& name) { return Util::GetKelvoBundleStreamingPath(name); }, {"name"})
      .StaticReadOnly("DataPath", [] { return Util::DataPath(); })
      .StaticReadOnly("HotUpdateInfoUrl", [] { return Util::HotUpdateInfoUrl(); })
      .StaticReadOnly("BundleDirectory", [] { return Util::BundleDirectory(); })
      .StaticReadOnly("StreamingBundleDirectory", [] { return Util::StreamingBundleDirectory(); })
      .StaticReadOnly("LuaDirectory", [] { return Util::LuaDirectory(); })
      .StaticReadOnly("LanguageDirectory", [] { return Util::LanguageDirectory(); })
      .StaticReadOnly("TempCachePath", [] { return Util::TempCachePath(); })
      .StaticReadOnly("CacheFilePath", [] { return Util::CacheFilePath(); });
}

void RegisterChannelData(lua_State* L) {
  bind::Class<LocalChannelData>(L, "LocalChannelData")
      .Constructor<>()
      .Method("ToString", &LocalChannelData::ToString)
      .Field("ChannelID", &LocalChannelData::ChannelID)
      .Field("Version", &LocalChannelData::Version)
      .Field("Branch", &LocalChannelData::Branch)
      .Field("Svn", &LocalChannelData::Svn)
      .Field("LuaVersion", &LocalChannelData::LuaVersion)
      .Field("LuaSvnVersion", &LocalChannelData::LuaSvnVersion)
      .Field("ModuleCtl", &LocalChannelData::ModuleCtl)
      .Field("AppName", &LocalChannelData::AppName);

  // The record can be replaced or reloaded while a script holds it, so the
  // scripts get a copy of it as it is now (nil while it cannot be loaded).
  bind::Class<AppData>(L, "AppData")
      .Constructor<>()
      // Assigning a record puts a copy of it in force; nil drops the record.
      .StaticProperty(
          "ChannelData",
          []() -> std::shared_ptr<LocalChannelData> {
            const LocalChannelData* data = AppData::ChannelData();
            return data == nullptr ? nullptr : std::make_shared<LocalChannelData>(*data);
          },
          [](const std::shared_ptr<LocalChannelData>& data) {
            AppData::SetChannelData(data ? std::optional<LocalChannelData>(*data) : std::nullopt);
          })
      // The hot-update info is shared: a script reads and changes the
      // record the boot holds (nil until the update state fetched it).
      .StaticProperty(
          "HotUpdateData", [] { return AppData::HotUpdateData; },
          [](std::shared_ptr<::HotUpdateData> data) { AppData::HotUpdateData = std::move(data); });
}

void RegisterRoderConst(lua_State* L) {
  using R = RoderConst;
  bind::Class<RoderConst>(L, "RoderConst")
      .Constructor<>()
      .Static("GetServerCode", [] { return R::GetServerCode(); })
      .Static("IsSupportASTC", [] { return R::IsSupportASTC(); })
      .StaticReadOnly("SvnVersionKey", [] { return R::SvnVersionKey; })
      .StaticReadOnly("HotUpdateInfoFile", [] { return R::HotUpdateInfoFile; })
      .StaticReadOnly("LuaInfoFileName", [] { return R::LuaInfoFileName; })
      .StaticReadOnly("LuaVersionFileName", [] { return R::LuaVersionFileName; })
      .StaticReadOnly("ServerInfoBundleName", [] { return R::ServerInfoBundleName; })
      .StaticReadOnly("LocalInfoBundleName", [] { return R::LocalInfoBundleName; })
      .StaticReadOnly("LocalFileVersionName", [] { return R::LocalFileVersionName; })
      .StaticReadOnly("LanguageBundleName", [] { return R::LanguageBundleName; })
      .StaticReadOnly("CSLanguageZipName", [] { return R::CSLanguageZipName; })
      .StaticReadOnly("SupportLanguage", [] { return R::SupportLanguage; })
      .StaticReadOnly("SupportLanguageFileName", [] { return R::SupportLanguageFileName; })
      .StaticReadOnly("CSLanguageVersionFileName", [] { return R::CSLanguageVersionFileName; })
      .StaticReadOnly("SupportLanguageBundleName", [] { return R::SupportLanguageBundleName; })
      .StaticReadOnly("PrefabLabelLanguage", [] { return R::PrefabLabelLanguage; })
      .StaticReadOnly("PrefabLabelLanguageBundleName", [] { return R::PrefabLabelLanguageBundleName; })
      .StaticReadOnly("DeviceTimeStampKey", [] { return R::DeviceTimeStampKey; })
      .StaticReadOnly("RunningKey", [] { return R::RunningKey; })
      .StaticReadOnly("LoadingViewPath", [] { return R::LoadingViewPath; })
      .StaticReadOnly("TipsViewPath", [] { return R::TipsViewPath; })
      .StaticReadOnly("NetDetectionViewPath", [] { return R::NetDetectionViewPath; })
      .StaticReadOnly("CSLanguageVersionKey", [] { return R::CSLanguageVersionKey; })
      .StaticReadOnly("HotUpdateURLProtocolKey", [] { return R::HotUpdateURLProtocolKey; })
      .StaticReadOnly("HotUpdateURLHostKey", [] { return R::HotUpdateURLHostKey; })
      .StaticReadOnly("HotUpdateURLPathKey", [] { return R::HotUpdateURLPathKey; })
      .StaticReadOnly("HotUpdateURLValidCount", [] { return R::HotUpdateURLValidCount; })
      .StaticReadOnly("LocalHotUpdateVersionKey", [] { return R::LocalHotUpdateVersionKey; })
      .StaticReadOnly("HotUpdateURLProtocol", [] { return R::HotUpdateURLProtocol; })
      .StaticReadOnly("HotUpdateURLHost", [] { return R::HotUpdateURLHost(); })
      .StaticReadOnly("HotUpdateURLPath", [] { return R::HotUpdateURLPath; })
      .StaticReadOnly("CDNHotUpdateURL", [] { return R::CDNHotUpdateURL(); });
}

void RegisterSceneUtils(lua_State* L) {
  bind::Class<SceneUtils>(L, "SceneUtils")
      .Constructor<>()
      .Static("LoadScene", [](const std::string& sceneName) { SceneUtils::LoadScene(sceneName); }, {"scneneName"});
}

}  // namespace

const bind::Registrations& RunStateRegistrations() {
  static const bind::Registrations registrations = [] {
    bind::Registrations list = ScriptHostRegistrations();
    list.push_back(&RegisterCoreClasses);
    return list;
  }();
  return registrations;
}

void RegisterCoreClasses(lua_State* L) {
  RegisterAppConst(L);
  RegisterUtil(L);
  RegisterChannelData(L);
  RegisterRoderConst(L);
  RegisterSceneUtils(L);
}

}  // namespace LuaFramework
