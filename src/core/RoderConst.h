#pragma once
// File, bundle and preference-key names of the boot and update, the built-in
// address of the hot-update info, and the choice of the regional server.

#include <string>

struct LocalChannelData;

class RoderConst {
 public:
  static constexpr const char* SvnVersionKey = "SvnVersionKey";
  static constexpr const char* HotUpdateInfoFile = "HotUpdate.txt";
  static constexpr const char* LuaInfoFileName = "LuaVersionFile.txt";
  static constexpr const char* LuaVersionFileName = "Lua_MD5";
  static constexpr const char* ServerInfoBundleName = "Info";
  static constexpr const char* LocalInfoBundleName = "Info_Local";
  static constexpr const char* LocalFileVersionName = "Info_Version";
  static constexpr const char* LanguageBundleName = "language";
  static constexpr const char* CSLanguageZipName = "CSLanguage.zip";
  static constexpr const char* SupportLanguage = "SupportLanguage";
  static constexpr const char* SupportLanguageFileName = "SupportLanguage.txt";
  static constexpr const char* CSLanguageVersionFileName = "CSLanguageVersion.txt";
  static constexpr const char* SupportLanguageBundleName = "Language/SupportLanguage";
  static constexpr const char* PrefabLabelLanguage = "PrefabLabelIn_{0}";
  static constexpr const char* PrefabLabelLanguageBundleName = "Language/PrefabLabelIn_{0}";
  static constexpr const char* DeviceTimeStampKey = "DeviceTimeStampKey";
  static constexpr const char* RunningKey = "RunningKey";
  static constexpr const char* LoadingViewPath = "UI/Reservation/Prefab/Loading";
  static constexpr const char* TipsViewPath = "UI/Reservation/Prefab/LocalTipsPanel";
  static constexpr const char* NetDetectionViewPath = "UI/Reservation/Prefab/UINetWorkDetection";
  static constexpr const char* CSLanguageVersionKey = "CSLanguageVersionKey";
  static constexpr const char* HotUpdateURLProtocolKey = "HotUpdateURLProtocolKey";
  static constexpr const char* HotUpdateURLHostKey = "HotUpdateURLHostKey";
  static constexpr const char* HotUpdateURLPathKey = "HotUpdateURLPathKey";
  static constexpr const char* HotUpdateURLValidCount = "HotUpdateURLValidCount";
  static constexpr const char* LocalHotUpdateVersionKey = "IsSkipLocalHotUpdateKey";
  static constexpr const char* HotUpdateURLProtocol = "https";
  static constexpr const char* HotUpdateURLPath = "version/upgrade/client_update_config";
  // Build settings.
  static std::string HotUpdateURLHost();  // the content server's host name, with its port when not 443
  // The built-in info path (setting "HotUpdateURLPath", HotUpdateURLPath when unset).
  static std::string HotUpdateURLPathSetting();
  // The first group-download base address, before the channel's version.
  static std::string CDNFolderURL();
  static std::string CDNHotUpdateURL();   // a CDN file that names the info server

  // The preference that fixes the regional server for later runs.
  static constexpr const char* ServerCodeKey = "ServerCode";

  // "es" or "pt", from the channel, the stored choice and the phone language.
  static std::string GetServerCode();
  // The rule behind GetServerCode, on given inputs.
  static std::string ChooseServerCode(const std::string& channelId, const std::string& storedCode,
                                      const std::string& phoneLanguage);
  // Whether the device decodes ASTC 6x6 RGBA textures; desktop GPUs do not.
  static bool IsSupportASTC();

  // The class's first use: stores the choice of GetServerCode as
  // "ServerCode", so later runs keep it. It happens at start-up, as soon as
  // the channel record is in (AppData calls this when the record is loaded
  // or given, the first thing the startup state does), and the getters above
  // ask for it too. It takes effect once per process, and only once the
  // choice could be stored: without the channel record or with the
  // preferences closed nothing is fixed and the next use tries again.
  static void FirstUse(const LocalChannelData& channel);
  // Tests that change the preferences call this to start over.
  static void ResetFirstUse();
};
