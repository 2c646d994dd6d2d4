/*
 * Holds the process-wide tables behind shader and parameter names, and the id-to-value list that
 * materials and property blocks keep their parameters in.
 */
#include "engine/render/material.h"

#include <map>

namespace kelvo {
namespace {

struct PropertyNames {
  std::map<std::string, int, std::less<>> ids;
  std::vector<std::string> names{""};  // id 0: no name
};

PropertyNames& propertyNames() {
  static PropertyNames table;
  return table;
}

}  // namespace

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  static std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders;
  auto it = shaders.find(name);
  if (it == shaders.end()) it = shaders.emplace(std::string(name), std::make_shared<Shader>(std::string(name))).first;
  return it->second;
}

int Shader::PropertyToID(std::string_view name) {
  PropertyNames& table = propertyNames();
  auto it = table.ids.find(name);
  if (it != table.ids.end()) return it->second;
  // The id is the index the name is about to take, so it is read before the push; slot 0 is taken,
  // so the first name gets 1.
  const int id = static_cast<int>(table.names.size());
  table.names.emplace_back(name);
  table.ids.emplace(std::string(name), id);
  return id;
}

const std::string& Shader::PropertyName(int id) {
  const PropertyNames& table = propertyNames();
  return id > 0 && id < static_cast<int>(table.names.size()) ? table.names[id] : table.names[0];
}

void ShaderProperties::SetVector(int id, const Vector4& value) {
  // A repeated id overwrites its entry, so the list holds one value per id in first-set order.
  for (auto& [key, stored] : values_) {
    if (key == id) {
      stored = value;
      return;
    }
  }
  values_.emplace_back(id, value);
}

// The pointer may dangle after the next SetVector or Clear.
const Vector4* ShaderProperties::Find(int id) const {
  for (const auto& [key, stored] : values_) {
    if (key == id) return &stored;
  }
  return nullptr;
}

Vector4 ShaderProperties::GetVector(int id) const {
  const Vector4* found = Find(id);
  return found != nullptr ? *found : Vector4{};
}

}  // namespace kelvo
