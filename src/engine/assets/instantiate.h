#pragma once
// Instantiate: GameObjects from templates, and clones of GameObjects.
//
// A template node:
//   {"name": "Panel", "id": "panel", "layer": 5, "active": true,
//    "transform": {"position": [0,0,0], "euler": [0,0,0], "scale": [1,1,1]},
//    "components": [{"type": "Spinner", "speed": 2}],
//    "children": [ ...nodes, order kept... ]}
// The whole tree is built and every component's fields read before any
// Awake/OnEnable runs, so Awake sees its fields and references. An unknown
// component type or an unread field logs a warning; the rest loads.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/assets/asset.h"
#include "engine/core/game_object.h"

namespace kelvo {

// A template by resource path ("UI/Panel" → Resources root/UI/Panel.json).
// Null (with an error line) when it cannot be loaded.
GameObject* Instantiate(std::string_view templatePath, Transform* parent = nullptr);
// Text paths pick the path overload, not the JSON one.
inline GameObject* Instantiate(const char* templatePath, Transform* parent = nullptr) {
  return Instantiate(std::string_view(templatePath), parent);
}
inline GameObject* Instantiate(const std::string& templatePath, Transform* parent = nullptr) {
  return Instantiate(std::string_view(templatePath), parent);
}
// A template node given directly.
GameObject* Instantiate(const nlohmann::json& node, Transform* parent = nullptr);
// A fresh tree from a loaded object template, named "<name>(Clone)" after
// the template. Null (with an error line) for a destroyed template.
GameObject* Instantiate(const ObjectTemplate& objectTemplate, Transform* parent = nullptr);
// A copy of `original` and its children, named "<name>(Clone)". Components
// without a Clone hook are left out with a warning. Under `parent` (local
// placement kept) or, without one, a root of the active scene at the
// original's world placement.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);

// Builds every node of a scene document into the scene being loaded:
// {"objects": [node, ...]} or [node, ...]. Returns false (with an error line)
// for a malformed document.
bool BuildSceneFromTemplate(const nlohmann::json& document, std::string_view where);

}  // namespace kelvo
