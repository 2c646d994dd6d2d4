// SceneManager::RegisterSceneTemplate lives here: the template loader is in
// this library, which sits above the core.

#include <fstream>
#include <sstream>

#include "engine/assets/instantiate.h"
#include "engine/assets/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/log/log.h"

namespace kelvo {
namespace {

// Absolute paths are read as given (and every time); resource paths through
// the cache.
void BuildFromFile(const std::string& path) {
  const std::filesystem::path file{path};
  if (!file.is_absolute()) {
    if (const nlohmann::json* document = Resources::LoadTemplate(path)) BuildSceneFromTemplate(*document, path);
    return;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Log::Error("Scene template \"" + path + "\" not found");
    return;
  }
  std::ostringstream text;
  text << in.rdbuf();
  const nlohmann::json document = nlohmann::json::parse(text.str(), nullptr, false);
  if (document.is_discarded()) {
    Log::Error("Scene template \"" + path + "\" is not valid JSON");
    return;
  }
  BuildSceneFromTemplate(document, path);
}

}  // namespace

void SceneManager::RegisterSceneTemplate(std::string name, std::string path) {
  RegisterScene(std::move(name), [path = std::move(path)] { BuildFromFile(path); });
}

}  // namespace kelvo
