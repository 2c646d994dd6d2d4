#pragma once
// The app's directories, derived from the engine's four roots, and a few
// helpers (digests, clearing a node's children, freeing memory).

#include <string>

namespace kelvo {
class Transform;
}

namespace LuaFramework {

class Util {
 public:
  // Root of all writable app data: persistent data + "/luaframework/".
  static std::string DataPath();
  static std::string LuaDirectory();       // DataPath + "lua/"
  static std::string BundleDirectory();    // DataPath + "AssetBundle/"
  static std::string LanguageDirectory();  // DataPath + "CSLanguage/"
  // Temporary cache + "/luaframework/": the local log files.
  static std::string TempCachePath();
  // TempCachePath + "CacheFile/", computed on first use and then kept.
  static std::string CacheFilePath();
  // Where a downloaded app package is stored: persistent data + "/apk/" + name.
  static std::string AppPackagePath(const std::string& fileName);
  // Packaged assets + "/" (isRoot) or packaged assets + "/" + osDir + "/".
  static std::string AppContentPath(bool isRoot);
  static std::string StreamingBundleDirectory();   // AppContentPath(false) + "zip/ab/"
  static std::string PackagedLanguageDirectory();  // packaged assets + "/CSLanguage/"

  static std::string GetBundleLocalPathByName(const std::string& name);     // BundleDirectory + name + ".assetbundle"
  static std::string GetKelvoBundleLocalPath(const std::string& name);      // BundleDirectory + name
  static std::string GetKelvoBundleStreamingPath(const std::string& name);  // StreamingBundleDirectory + name

  // Lower-case hex MD5 of the UTF-8 bytes of `source`, 32 characters.
  static std::string md5(const std::string& source);
  // Lower-case hex MD5 of the file's bytes; throws std::runtime_error
  // "md5file() fail, error:" + cause on any failure.
  static std::string md5file(const std::string& file);
  // Destroys every child of `go`, last child first; nothing for null.
  static void ClearChild(kelvo::Transform* go);
  // Frees what nothing uses any more, then asks the script host to collect.
  static void ClearMemory();
  // The hot-update info address.
  static std::string HotUpdateInfoUrl();
};

}  // namespace LuaFramework
