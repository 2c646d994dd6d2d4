/*
 * Builds the app's folder paths and the hot-update address, and offers digest and clean-up
 * helpers. The folder functions build on each other: DataPath and TempCachePath are the writable
 * roots, AppContentPath the packaged one. Folder results end in a slash, so names are appended
 * directly. HotUpdateInfoUrl combines stored overrides, script-set values and build settings, and
 * uses up one count when it returns a stored override.
 */
#include "core/Util.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "base/ScriptCall.h"
#include "boot/LocalHotfix.h"
#include "core/AppConst.h"
#include "core/AppData.h"
#include "core/BuildSettings.h"
#include "core/RoderConst.h"
#include "core/VarorAdiviz.h"
#include "engine/app/application.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/digest/digest.h"
#include "engine/log/log.h"
#include "log/PersistentDataMgr.h"

namespace LuaFramework {

namespace {

// generic_string uses forward slashes on Windows too, matching the slashes appended to it.
std::string Root(const std::filesystem::path& root) { return root.generic_string(); }

std::string FrameworkFolder() {
  std::string name = AppConst::AppName;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

std::string Util::DataPath() {
#ifdef _WIN32
  return "C:/ProgramData/Vantor/";
#else
  return Root(kelvo::Application::persistentDataFolder()) + "/" + FrameworkFolder() + "/";
#endif
}

std::string Util::LuaDirectory() { return DataPath() + "lua/"; }
std::string Util::BundleDirectory() { return DataPath() + "AssetBundle/"; }
std::string Util::LanguageDirectory() { return DataPath() + "CSLanguage/"; }

std::string Util::TempCachePath() {
  return Root(kelvo::Application::temporaryCacheFolder()) + "/" + FrameworkFolder() + "/";
}

std::string Util::CacheFilePath() {
  // Kept from the first call, so a later change of AppName or of the cache folder does not reach
  // it.
  static const std::string path = TempCachePath() + "CacheFile/";
  return path;
}

std::string Util::AppPackagePath(const std::string& fileName) {
  return Root(kelvo::Application::persistentDataFolder()) + "/apk/" + fileName;
}

std::string Util::AppContentPath(bool isRoot) {
  const std::string packaged = Root(kelvo::Application::packagedAssetsFolder()) + "/";
  return isRoot ? packaged : packaged + VantorAppUtil::osDir() + "/";
}

std::string Util::StreamingBundleDirectory() { return AppContentPath(false) + "zip/ab/"; }
std::string Util::PackagedLanguageDirectory() { return AppContentPath(true) + "CSLanguage/"; }

std::string Util::GetBundleLocalPathByName(const std::string& name) {
  return BundleDirectory() + name + ".assetbundle";
}
std::string Util::GetKelvoBundleLocalPath(const std::string& name) { return BundleDirectory() + name; }
std::string Util::GetKelvoBundleStreamingPath(const std::string& name) { return StreamingBundleDirectory() + name; }

std::string Util::md5(const std::string& source) { return kelvo::digest::Md5Hex(source); }

std::string Util::md5file(const std::string& file) {
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file);
    kelvo::digest::Md5 md5;
    char buffer[64 * 1024];
    // The last read usually comes up short and fails, so the gcount test keeps its bytes in:
    // 150,000 bytes arrive as 65,536, 65,536 and 18,928. An empty file skips the loop and gives
    // the digest of no bytes.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
      md5.Update(std::string_view(buffer, static_cast<std::size_t>(in.gcount())));
    }
    // The loop ends the same way at the end of the file and on a read error; bad() tells them
    // apart, so a partial digest is not returned.
    if (in.bad()) throw std::runtime_error("read error in " + file);
    return md5.FinishHex();
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("md5file() fail, error:") + error.what());
  }
}

void Util::ClearChild(kelvo::Transform* go) {
  if (!go) return;
  // Counting down keeps the indexes still to visit valid even if a destroyed child leaves the list
  // at once.
  for (int i = static_cast<int>(go->childCount()) - 1; i >= 0; --i) {
    kelvo::Object::Destroy(go->GetChild(i)->gameObject());
  }
}

void Util::ClearMemory() {
  // Native memory is freed as it is released; what remains are the engine's
  // unreferenced assets (freed with the asset loader) and the script heap.
  kelvo::Log::Info("Resources.UnloadUnusedAssets()");
  VarorAdiviz* root = VarorAdiviz::Instance();
  if (!root) return;
  if (auto* scripts = root->FindModule<Marlo::IScriptModule>("LuaModule")) scripts->LuaGC();
}

std::string Util::HotUpdateInfoUrl() {
  const int count = PersistentDataMgr::GetInt(RoderConst::HotUpdateURLValidCount, 0);
  if (LocalHotfix::isLocalHotfix) {
    // A developer's own base address, else the built-in one.
    std::string base = BuildSettings::Get("LocalHotfixBaseURL");
    if (base.empty()) {
      base = std::string(RoderConst::HotUpdateURLProtocol) + "://" + RoderConst::HotUpdateURLHost() + "/" +
             RoderConst::HotUpdateURLPathSetting();
    }
    return LocalHotfix::HotUpdateInfoUrl(base, RoderConst::HotUpdateInfoFile);
  }
  const LocalChannelData* channel = AppData::ChannelData();
  const std::string id = channel ? channel->ChannelID : "";
  // Channel "2004" with branch "beta" gives channel=2004_beta, without a branch channel=2004, and
  // without a record channel= with nothing after it.
  const std::string query = "channel=" + (channel && !channel->Branch.empty() ? id + "_" + channel->Branch : id);
  // An override the scripts stored serves `count` requests, then the
  // built-in address is back.
  if (count > 0 && PersistentDataMgr::HasKey(RoderConst::HotUpdateURLProtocolKey)) {
    // The protocol key alone marks an override as present; a missing host or path falls back to
    // the current setting.
    const std::string scheme =
        PersistentDataMgr::GetString(RoderConst::HotUpdateURLProtocolKey, RoderConst::HotUpdateURLProtocol);
    const std::string host =
        PersistentDataMgr::GetString(RoderConst::HotUpdateURLHostKey, RoderConst::HotUpdateURLHost());
    const std::string path =
        PersistentDataMgr::GetString(RoderConst::HotUpdateURLPathKey, RoderConst::HotUpdateURLPathSetting());
    // The count is spent on building the address, whether or not a request follows, so call this
    // once per request. From 3 it goes to 2; at 0 the override is ignored even if its keys are
    // still stored.
    PersistentDataMgr::SetInt(RoderConst::HotUpdateURLValidCount, count - 1);
    return scheme + "://" + host + "/" + path + "?" + query;
  }
  return std::string(RoderConst::HotUpdateURLProtocol) + "://" + RoderConst::HotUpdateURLHost() + "/" +
         RoderConst::HotUpdateURLPathSetting() + "?" + query;
}

}  // namespace LuaFramework
