/*
 * Creates a scene and lists its roots as non-owning pointers, in sibling order.
 */
#include "engine/core/scene.h"

#include "engine/core/game_object.h"

namespace kelvo {

Scene::Scene(std::string name) : name_(std::move(name)) {}

// Defaulted here because destroying roots_ needs the complete GameObject type.
Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  out.reserve(roots_.size());
  for (const auto& root : roots_) out.push_back(root.get());
  return out;
}

}  // namespace kelvo
