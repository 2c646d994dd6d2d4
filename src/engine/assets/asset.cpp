/*
 * Holds the shared behaviour behind assets: one-time destruction, the search for component types
 * in a template's JSON, and the choice of which object a load result stands for. The search works
 * on the parsed nodes alone, so nothing is instantiated to answer it.
 */
#include "engine/assets/asset.h"

namespace kelvo {
namespace {

bool NodeHasType(const nlohmann::json& node, std::initializer_list<std::string_view> typeNames, bool includeChildren) {
  if (!node.is_object()) return false;
  if (auto it = node.find("components"); it != node.end() && it->is_array()) {
    for (const nlohmann::json& entry : *it) {
      if (!entry.is_object()) continue;
      auto type = entry.find("type");
      if (type == entry.end() || !type->is_string()) continue;
      const std::string& name = type->get_ref<const std::string&>();
      for (std::string_view wanted : typeNames) {
        if (name == wanted) return true;
      }
    }
  }
  if (!includeChildren) return false;
  if (auto it = node.find("children"); it != node.end() && it->is_array()) {
    for (const nlohmann::json& child : *it) {
      // Depth-first, stopping at the first match; malformed nodes and entries are passed over as
      // non-matches.
      if (NodeHasType(child, typeNames, true)) return true;
    }
  }
  return false;
}

}  // namespace

void Asset::DestroyAsset() {
  if (destroying_) return;
  // Set before the contents go, so a nested call made during the release returns at once.
  destroying_ = true;
  ReleaseContents();
  KillHandles();
}

ObjectTemplate::ObjectTemplate(std::string name, nlohmann::json node, std::string source)
    : Asset(std::move(name), kTypeName), node_(std::move(node)), source_(std::move(source)) {}

bool ObjectTemplate::HasComponentType(std::initializer_list<std::string_view> typeNames, bool includeChildren) const {
  return NodeHasType(node_, typeNames, includeChildren);
}

Object* ObjectRef::object() const {
  if (GameObject* go = gameObject_.get()) return go;
  // The shared pointer keeps a destroyed asset in memory, so the flag has to be tested as well as
  // the pointer.
  if (asset_ && !asset_->destroyed()) return asset_.get();
  return nullptr;
}

std::string ObjectRef::name() const {
  const Object* target = object();
  return target == nullptr ? std::string() : target->name();
}

}  // namespace kelvo
