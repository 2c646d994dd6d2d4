#include "res/ResourceManager.h"

#include <filesystem>

#include "engine/app/application.h"
#include "engine/fs/fs.h"
#include "base/Logger.h"

namespace Marlo {

std::string ResourceManager::LoadTextAsset(const std::string& path) {
  const std::filesystem::path root = kelvo::Application::builtinResourcesPath();
  for (const char* extension : {".json", ".txt"}) {
    const auto file = kelvo::fs::Confine(root, path + extension);
    if (!file) {
      Logger::Error("ResourceManager.LoadTextAsset: refused path " + path);
      return "";
    }
    if (std::filesystem::is_regular_file(*file)) {
      if (auto text = kelvo::fs::ReadFile(*file)) return *text;
    }
  }
  return "";
}

}  // namespace Marlo
