/*
 * Makes the core classes known to Lua. RunStateRegistrations hands out the list of registration
 * functions for a run, the script host's own followed by RegisterCoreClasses, which in turn calls
 * one function per group of classes here. Each of these describes its classes to bind::Class in a
 * single chain, where the quoted names are what scripts write, so renaming one breaks scripts even
 * though the C++ still builds. Members bound by address can be changed from Lua, while those bound
 * through a lone getter can only be read.
 */
#include "core/wrap_core.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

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

// The four StaticField entries give scripts the very variables the C++ code reads. Setting
// DebugMode from a script affects later reads only: what VarorAdiviz decided from it in Awake,
// such as whether to create the log window, is not decided again.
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

// The lambdas fix the argument types a script has to pass and forward to Util, so the script side
// stays the same if Util's own signatures change compatibly. The braced names belong to the
// arguments in order, so the two must be kept in step. The directories and the URL have no setter,
// which leaves Util the only place that determines them.
void RegisterUtil(lua_State* L) {
  bind::Class<Util>(L, "LuaFramework.Util")
      .Constructor<>()
      .Static("md5", [](const std::string& source) { return Util::md5(source); }, {"source"})
      .Static("md5file", [](const std::string& file) { return Util::md5file(file); }, {"file"})
      .Static("ClearChild", [](kelvo::Transform* go) { Util::ClearChild(go); }, {"go"})
      .Static("ClearMemory", [] { Util::ClearMemory(); })
      .Static("AppContentPath", [](bool isRoot) { return Util::AppContentPath(isRoot); }, {"isRoot"})
      .Static("GetBundleLocalPathByName", [](const std::string& name) { return Util::GetBundleLocalPathByName(name); },
              {"name"})
      .Static("GetKelvoBundleLocalPath", [](const std::string& name) { return Util::GetKelvoBundleLocalPath(name); },
              {"name"})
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
  // The fields here are those of one record object. Because AppData hands out copies, a script
  // that sets Version on a record it got from AppData.ChannelData changes just its own copy; the
  // change takes effect when the script assigns the record back to AppData.ChannelData.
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
            // The pointer belongs to AppData and may stop being valid once the record is replaced,
            // so it is used for the copy at once and not kept.
            const LocalChannelData* data = AppData::ChannelData();
            return data == nullptr ? nullptr : std::make_shared<LocalChannelData>(*data);
          },
          [](const std::shared_ptr<LocalChannelData>& data) {
            // The dereference copies the script's record, so changing that object after the
            // assignment has no effect on the one in force. Nil arrives as an empty pointer and
            // must be tested before it is dereferenced.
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
  // Nearly all entries are bound by address, so a script can replace the file names, bundle names
  // and preference keys for the whole process, and C++ code that reads them afterwards gets the
  // new value. HotUpdateURLHost, HotUpdateURLPath and CDNHotUpdateURL go through functions
  // instead, so a script's assignment runs the setter and a read gets what the getter returns.
  // Note that HotUpdateURLPath reads HotUpdateURLPathSetting, not a function of its own name.
  bind::Class<RoderConst>(L, "RoderConst")
      .Constructor<>()
      .Static("GetServerCode", [] { return R::GetServerCode(); })
      .Static("IsSupportASTC", [] { return R::IsSupportASTC(); })
      .StaticField("SvnVersionKey", &R::SvnVersionKey)
      .StaticField("HotUpdateInfoFile", &R::HotUpdateInfoFile)
      .StaticField("LuaInfoFileName", &R::LuaInfoFileName)
      .StaticField("LuaVersionFileName", &R::LuaVersionFileName)
      .StaticField("ServerInfoBundleName", &R::ServerInfoBundleName)
      .StaticField("LocalInfoBundleName", &R::LocalInfoBundleName)
      .StaticField("LocalFileVersionName", &R::LocalFileVersionName)
      .StaticField("LanguageBundleName", &R::LanguageBundleName)
      .StaticField("CSLanguageZipName", &R::CSLanguageZipName)
      .StaticField("SupportLanguage", &R::SupportLanguage)
      .StaticField("SupportLanguageFileName", &R::SupportLanguageFileName)
      .StaticField("CSLanguageVersionFileName", &R::CSLanguageVersionFileName)
      .StaticField("SupportLanguageBundleName", &R::SupportLanguageBundleName)
      .StaticField("PrefabLabelLanguage", &R::PrefabLabelLanguage)
      .StaticField("PrefabLabelLanguageBundleName", &R::PrefabLabelLanguageBundleName)
      .StaticField("DeviceTimeStampKey", &R::DeviceTimeStampKey)
      .StaticField("RunningKey", &R::RunningKey)
      .StaticField("LoadingViewPath", &R::LoadingViewPath)
      .StaticField("TipsViewPath", &R::TipsViewPath)
      .StaticField("NetDetectionViewPath", &R::NetDetectionViewPath)
      .StaticField("CSLanguageVersionKey", &R::CSLanguageVersionKey)
      .StaticField("HotUpdateURLProtocolKey", &R::HotUpdateURLProtocolKey)
      .StaticField("HotUpdateURLHostKey", &R::HotUpdateURLHostKey)
      .StaticField("HotUpdateURLPathKey", &R::HotUpdateURLPathKey)
      .StaticField("HotUpdateURLValidCount", &R::HotUpdateURLValidCount)
      .StaticField("LocalHotUpdateVersionKey", &R::LocalHotUpdateVersionKey)
      .StaticField("HotUpdateURLProtocol", &R::HotUpdateURLProtocol)
      .StaticProperty(
          "HotUpdateURLHost", [] { return R::HotUpdateURLHost(); },
          [](std::string host) { R::SetHotUpdateURLHost(std::move(host)); })
      .StaticProperty(
          "HotUpdateURLPath", [] { return R::HotUpdateURLPathSetting(); },
          [](std::string path) { R::SetHotUpdateURLPath(std::move(path)); })
      .StaticProperty(
          "CDNHotUpdateURL", [] { return R::CDNHotUpdateURL(); },
          [](std::string url) { R::SetCDNHotUpdateURL(std::move(url)); });
}

// The lambda returns nothing, so a script gets no result from LoadScene.
void RegisterSceneUtils(lua_State* L) {
  bind::Class<SceneUtils>(L, "SceneUtils")
      .Constructor<>()
      .Static("LoadScene", [](const std::string& sceneName) { SceneUtils::LoadScene(sceneName); }, {"scneneName"});
}

}  // namespace

const bind::Registrations& RunStateRegistrations() {
  // Built on the first call, not at program start, so it does not depend on the order in which
  // static objects of other source files are set up. Later calls return the same list, and the
  // reference stays valid until the program ends.
  static const bind::Registrations registrations = [] {
    // A list of its own, so adding the entry below leaves the script host's registrations
    // unchanged for others that use them.
    bind::Registrations list = ScriptHostRegistrations();
    // Put at the end, so the host's entries come before the core classes in the list.
    list.push_back(&RegisterCoreClasses);
    return list;
  }();
  return registrations;
}

// The one entry in the list for all classes above: a new Register function in this file takes
// effect only when it is called here. The calls share nothing but the Lua state.
void RegisterCoreClasses(lua_State* L) {
  RegisterAppConst(L);
  RegisterUtil(L);
  RegisterChannelData(L);
  RegisterRoderConst(L);
  RegisterSceneUtils(L);
}

}  // namespace LuaFramework
