#pragma once
// File, bundle and preference-key names of the boot and update, the built-in
// address of the hot-update info, and the choice of the regional server.

#include <string>

struct LocalChannelData;

// The names are plain values a script may change (RoderConst.TipsViewPath =
// ...); the boot reads them where it uses them, so a change takes effect at
// the next use.
class RoderConst {
 public:
  static inline std::string SvnVersionKey = "SvnVersionKey";
  static inline std::string HotUpdateInfoFile = "HotUpdate.txt";
  static inline std::string LuaInfoFileName = "LuaVersionFile.txt";
  static inline std::string LuaVersionFileName = "Lua_MD5";
  static inline std::string ServerInfoBundleName = "Info";
  static inline std::string LocalInfoBundleName = "Info_Local";
  static inline std::string LocalFileVersionName = "Info_Version";
  static inline std::string LanguageBundleName = "language";
  static inline std::string CSLanguageZipName = "CSLanguage.zip";
  static inline std::string SupportLanguage = "SupportLanguage";
  static inline std::string SupportLanguageFileName = "SupportLanguage.txt";
  static inline std::string CSLanguageVersionFileName = "CSLanguageVersion.txt";
  static inline std::string SupportLanguageBundleName = "Language/SupportLanguage";
  static inline std::string PrefabLabelLanguage = "PrefabLabelIn_{0}";
  static inline std::string PrefabLabelLanguageBundleName = "Language/PrefabLabelIn_{0}";
  static inline std::string DeviceTimeStampKey = "DeviceTimeStampKey";
  static inline std::string RunningKey = "RunningKey";
  static inline std::string LoadingViewPath = "UI/Reservation/Prefab/Loading";
  static inline std::string TipsViewPath = "UI/Reservation/Prefab/LocalTipsPanel";
  static inline std::string NetDetectionViewPath = "UI/Reservation/Prefab/UINetWorkDetection";
  static inline std::string CSLanguageVersionKey = "CSLanguageVersionKey";
  static inline std::string HotUpdateURLProtocolKey = "HotUpdateURLProtocolKey";
  static inline std::string HotUpdateURLHostKey = "HotUpdateURLHostKey";
  static inline std::string HotUpdateURLPathKey = "HotUpdateURLPathKey";
  static inline std::string HotUpdateURLValidCount = "HotUpdateURLValidCount";
  static inline std::string LocalHotUpdateVersionKey = "IsSkipLocalHotUpdateKey";
  static inline std::string HotUpdateURLProtocol = "https";
  static constexpr const char* HotUpdateURLPath = "version/upgrade/client_update_config";
  // Build settings; a value set through the setters (the scripts' writes)
  // takes their place for the rest of the process.
  static std::string HotUpdateURLHost();  // the content server's host name, with its port when not 443
  // The built-in info path (setting "HotUpdateURLPath", HotUpdateURLPath when unset).
  static std::string HotUpdateURLPathSetting();
  // The first group-download base address, before the channel's version.
  static std::string CDNFolderURL();
  static std::string CDNHotUpdateURL();  // a CDN file that names the info server
  static void SetHotUpdateURLHost(std::string host);
  static void SetHotUpdateURLPath(std::string path);
  static void SetCDNHotUpdateURL(std::string url);
  // Drops what the setters above put in place (tests).
  static void ResetSettingOverrides();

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
