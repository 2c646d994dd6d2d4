#include "engine/assets/resources.h"

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "engine/app/application.h"
#include "engine/fs/fs.h"
#include "engine/log/log.h"

namespace kelvo {
namespace {

struct Store {
  std::filesystem::path root;
  bool rootSet = false;
  std::map<std::string, std::unique_ptr<nlohmann::json>, std::less<>> templates;
};

Store& store() {
  static auto* instance = new Store();  // never destroyed: objects may outlive main
  return *instance;
}

}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
  Store& s = store();
  s.root = std::move(root);
  s.rootSet = !s.root.empty();
  s.templates.clear();
}

const std::filesystem::path& Resources::root() {
  Store& s = store();
  if (!s.rootSet) s.root = Application::builtinResourcesPath();
  return s.root;
}

std::optional<std::filesystem::path> Resources::Resolve(std::string_view resourcePath, std::string_view extension) {
  if (resourcePath.empty()) return std::nullopt;
  std::filesystem::path relative{std::string(resourcePath)};
  if (!extension.empty() && !relative.has_extension()) relative += std::string(extension);
  return fs::Confine(root(), relative);
}

bool Resources::Exists(std::string_view resourcePath, std::string_view extension) {
  const auto file = Resolve(resourcePath, extension);
  std::error_code error;
  return file && std::filesystem::is_regular_file(*file, error);
}

std::optional<std::string> Resources::LoadText(std::string_view resourcePath, std::string_view extension) {
  const auto file = Resolve(resourcePath, extension);
  if (!file) {
    Log::Error("Resources: \"" + std::string(resourcePath) + "\" is not a path inside the resources folder");
    return std::nullopt;
  }
  std::ifstream in(*file, std::ios::binary);
  if (!in) {
    Log::Error("Resources: \"" + std::string(resourcePath) + "\" not found (" + file->string() + ")");
    return std::nullopt;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

const nlohmann::json* Resources::LoadTemplate(std::string_view resourcePath) {
  Store& s = store();
  if (auto it = s.templates.find(resourcePath); it != s.templates.end()) return it->second.get();
  const std::optional<std::string> text = LoadText(resourcePath, ".json");
  if (!text) return nullptr;
  auto document = std::make_unique<nlohmann::json>(nlohmann::json::parse(*text, nullptr, false));
  if (document->is_discarded()) {
    Log::Error("Resources: template \"" + std::string(resourcePath) + "\" is not valid JSON");
    return nullptr;
  }
  const nlohmann::json* raw = document.get();
  s.templates.emplace(std::string(resourcePath), std::move(document));
  return raw;
}

void Resources::ClearCache() { store().templates.clear(); }

}  // namespace kelvo
