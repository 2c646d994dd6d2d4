/*
 * Fills a set of callbacks and passes it to MultiLanguageUtil, which can then reach folders,
 * stored settings and label files without depending on this layer. Each callback reads its source
 * when it runs, so the developer switches and the existence of a downloaded bundle are checked per
 * call. Absent data comes back as nullopt.
 */
#include "core/LanguageEnvironment.h"

#include <filesystem>

#include "boot/LocalHotfix.h"
#include "core/AppConst.h"
#include "core/Util.h"
#include "log/PersistentDataMgr.h"
#include "res/ResourceManager.h"
#include "res/VantorAssetbundleConfig.h"
#include "ui/MultiLanguageUtil.h"

namespace {

using LuaFramework::Util;

// Turns an empty load result into nullopt, so a caller sees one form of absence whichever way the
// text was loaded.
std::optional<std::string> NonEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The text asset "PrefabLabelIn_<CODE>": from the built-in resources in
// developer mode, otherwise from the bundle holding "Language/<name>".
std::optional<std::string> LabelText(const std::string& assetName) {
  const std::string key = "Language/" + assetName;
  if (LuaFramework::AppConst::DebugMode && !LocalHotfix::isLocalHotfix) {
    return NonEmpty(Marlo::ResourceManager::LoadTextAsset(key));
  }
  const std::string bundle = Marlo::VantorAssetbundleConfig::getInstance().GetAssetBundleName(key);
  if (bundle.empty()) return std::nullopt;
  std::error_code error;
  const std::string downloaded = Util::GetKelvoBundleLocalPath(bundle);
  // A downloaded bundle wins over the packaged one. The error_code overload keeps a failed
  // existence check from throwing; it counts as not downloaded.
  const std::string file =
      std::filesystem::exists(downloaded, error) ? downloaded : Util::GetKelvoBundleStreamingPath(bundle);
  return NonEmpty(Marlo::ResourceManager::LoadTextAssetBundle(file, assetName));
}

}  // namespace

void InstallLanguageEnvironment() {
  MultiLanguageUtil::Sources sources;
  sources.languageFolder = [] { return std::filesystem::path(Util::LanguageDirectory()); };
  sources.loadSetting = [](const std::string& key) -> std::optional<std::string> {
    if (!PersistentDataMgr::HasKey(key)) return std::nullopt;
    return PersistentDataMgr::GetString(key);
  };
  sources.storeSetting = [](const std::string& key, const std::string& value) {
    PersistentDataMgr::SetString(key, value);
  };
  sources.labelText = LabelText;
  MultiLanguageUtil::SetSources(sources);
}
