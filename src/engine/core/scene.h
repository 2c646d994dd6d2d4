/*
 * Holds the top-level objects of one scene through unique_ptr, while deeper objects are owned by
 * their parents' children_ lists.
 */
#pragma once
// Scene: a set of root GameObjects, owned by the SceneManager.

#include <memory>
#include <string>
#include <vector>

namespace kelvo {

class GameObject;

class Scene {
 public:
  explicit Scene(std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  bool isLoaded() const { return loaded_; }
  int rootCount() const { return static_cast<int>(roots_.size()); }
  std::vector<GameObject*> GetRootGameObjects() const;

 private:
  friend class SceneManager;
  friend class GameObject;
  friend struct Hierarchy;
  friend class Transform;
  std::string name_;
  bool loaded_ = true;
  // The position in this vector is the root's sibling index, so reordering it changes what
  // Transform::GetSiblingIndex returns.
  std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace kelvo
