/*
 * Gives global access to the UI root, the named cameras and the managers. Objects are found or
 * created on first use and kept as handles in one static cache, and a dead handle leads to a new
 * lookup. Camera lookups go through UIRoot() first, so asking for a camera can instantiate the
 * whole UI root.
 */
#include "ui/IMO.h"

#include <stdexcept>

#include "engine/assets/instantiate.h"
#include "engine/log/log.h"
#include "res/ResourceManager.h"
#include "toolkit/UIRoot.h"
#include "ui/PanelManager.h"

namespace {

constexpr const char* kRootTemplate = "UI/UIRoot";

struct Caches {
  kelvo::Handle<kelvo::GameObject> uiRoot;
  kelvo::Handle<kelvo::GameObject> guiCamera;
  kelvo::Handle<kelvo::GameObject> childCamera;
  kelvo::Handle<kelvo::GameObject> efCamera;
  kelvo::Handle<kelvo::GameObject> sceneCamera;
  std::function<kelvo::GameObject*()> globalObject;
};

Caches& caches() {
  static Caches instance;
  return instance;
}

}  // namespace

// Throws std::runtime_error if the template does not load or instantiate, so the result is not
// null. Nothing is cached on failure, and the next call tries again.
kelvo::GameObject* IMO::UIRoot() {
  Caches& c = caches();
  if (c.uiRoot.alive()) return c.uiRoot.get();
  const auto rootTemplate = Marlo::ResourceManager::getInstance()->Load(kRootTemplate);
  if (!rootTemplate) {
    const std::string message = std::string("IMO.UIRoot: the template ") + kRootTemplate + " does not load";
    kelvo::Log::Error(message);
    throw std::runtime_error(message);
  }
  kelvo::GameObject* root = kelvo::Instantiate(*rootTemplate);
  if (root == nullptr) throw std::runtime_error(std::string("IMO.UIRoot: ") + kRootTemplate + " did not instantiate");
  c.uiRoot = root->handle<kelvo::GameObject>();
  return root;
}

kelvo::GameObject* IMO::CachedCamera(kelvo::Handle<kelvo::GameObject>& cache, const char* name) {
  if (cache.alive()) return cache.get();
  // Called for its side effect: objects created with the root must exist before the search by
  // name. Its exceptions pass through to the caller.
  UIRoot();
  kelvo::GameObject* found = kelvo::GameObject::Find(name);
  // A miss caches nothing, so the next access searches again.
  cache = found != nullptr ? found->handle<kelvo::GameObject>() : kelvo::Handle<kelvo::GameObject>();
  return found;
}

kelvo::GameObject* IMO::guiCamera() { return CachedCamera(caches().guiCamera, "UICamera"); }
kelvo::GameObject* IMO::ChildCamera() { return CachedCamera(caches().childCamera, "ChildCamera"); }
kelvo::GameObject* IMO::EFCamera() { return CachedCamera(caches().efCamera, "EFCamera"); }
kelvo::GameObject* IMO::SceneCamera() { return CachedCamera(caches().sceneCamera, "3DCamera"); }

// Null clears the cache, so the next SceneCamera() searches for "3DCamera" again.
void IMO::setSceneCamera(kelvo::GameObject* camera) {
  caches().sceneCamera = camera != nullptr ? camera->handle<kelvo::GameObject>() : kelvo::Handle<kelvo::GameObject>();
}

float IMO::pixelSize() {
  const auto* root = UIRoot()->GetComponent<kelvo::gui::UIRoot>();
  // Falls back to 1 when the root object carries no UIRoot component.
  return root != nullptr ? root->pixelSizeAdjustment() : 1.0f;
}

PanelManager* IMO::panelManager() { return PanelManager::getInstance(); }

Marlo::ResourceManager* IMO::ResourcesManager() { return Marlo::ResourceManager::getInstance(); }

kelvo::GameObject* IMO::GlobalGenerateGameObject() {
  const auto& lookup = caches().globalObject;
  // An empty std::function would throw when called, so without a lookup the result is null.
  return lookup ? lookup() : nullptr;
}

void IMO::SetGlobalObjectLookup(std::function<kelvo::GameObject*()> lookup) {
  caches().globalObject = std::move(lookup);
}

// Drops handles without destroying the root object; a later UIRoot() instantiates a new one.
void IMO::OnRelease() {
  kelvo::Log::Info("IMO.OnRelease()");
  Caches& c = caches();
  c.uiRoot = {};
  c.guiCamera = {};
  PanelManager::OnRelease();
  Marlo::ResourceManager::OnRelease();
}

void IMO::Reset() {
  Caches& c = caches();
  // Clears every cached handle and the global object lookup too, so SetGlobalObjectLookup must be
  // called again afterwards. Unlike OnRelease, it leaves the resource manager alone.
  c = Caches{};
  PanelManager::OnRelease();
}
