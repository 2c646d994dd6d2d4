// The resource manager as the scripts see it.

#include <string>

#include "engine/core/transform.h"
#include "res/ResourceManager.h"
#include "script/bind/AssetConv.h"
#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"
#include "script/bind/ResourceManagerAccess.h"

namespace LuaFramework::bind {

namespace {

using kelvo::GameObject;
using kelvo::Transform;
using Marlo::ResourceManager;

void RegisterResourceManager(lua_State* L) {
  using R = ResourceManager;
  using A = ResourceManagerAccess;
  Class<A>(L, "Marlo.ResourceManager")
      .Factory([] { return A{}; })
      .Static("getInstance", [] { return A{}; })
      .Static("OnRelease", [] { R::OnRelease(); })
      .Method("Load", [](A&, const std::string& path) { return A::Current().Load(path); }, {"path"})
      .Method("LoadAudio", [](A&, const std::string& path, bool isAB) { return A::Current().LoadAudio(path, isAB); },
              {"path", "isAB"})
      .Method("LoadTexture2D", [](A&, const std::string& path) { return A::Current().LoadTexture2D(path); }, {"path"})
      .Static("LoadTextAsset", [](const std::string& path) { return R::LoadTextAsset(path); }, {"path"})
      .Static("LoadTextAssetBundle",
              [](const std::string& file, const std::string& name) { return R::LoadTextAssetBundle(file, name); },
              {"file", "name"})
      .Static("LoadAndInstance", [](const std::string& path) { return R::LoadAndInstance(path); }, {"path"})
      .Static("LoadAndInstance",
              [](const std::string& path, const std::string& name, GameObject* parent) {
                return R::LoadAndInstance(path, name, parent);
              },
              {"path", "name", "parent"})
      .Static("LoadAndInstance",
              [](const std::string& path, const std::string& name, Transform* parent) {
                return R::LoadAndInstance(path, name, parent);
              },
              {"path", "name", "parent"})
      .Static("LoadAndInstanceInBundle", [](const std::string& path) { return R::LoadAndInstanceInBundle(path); },
              {"path"})
      .Static("LoadAndInstanceInBundle",
              [](const std::string& path, const std::string& name) { return R::LoadAndInstanceInBundle(path, name); },
              {"path", "name"})
      .Static("LoadAndInstanceInBundle",
              [](const std::string& path, const std::string& name, Transform* parent) {
                return R::LoadAndInstanceInBundle(path, name, parent);
              },
              {"path", "name", "parent"})
      .Static("InstanceGameObject",
              [](const kelvo::ObjectTemplate& objectTemplate, const std::string& name, Transform* parent) {
                return R::InstanceGameObject(objectTemplate, name, parent);
              },
              {"objectTemplate", "name", "parent"})
      .Static("GCPrefab", [] { R::GCPrefab(); })
      .Static("GCPrefab", [](const std::string& name) { R::GCPrefab(name); }, {"name"})
      .Static("LoadAsync", [](const std::string& name) { return R::LoadAsync(name); }, {"name"})
      .Static("LoadAsync", [](const std::string& name, const std::string& type) { return R::LoadAsync(name, type); },
              {"name", "type"})
      .Static("LoadAnimation", [](const std::string& path) { return R::LoadAnimation(path); }, {"path"})
      .Static("LoadTexture", [](const std::string& path) { return R::LoadTexture(path); }, {"path"})
      .Static("PlayAnimation",
              [](GameObject* obj, const std::string& animationKey, const std::string& animationPath,
                 bool ignoreTimeScale) { R::PlayAnimation(obj, animationKey, animationPath, ignoreTimeScale); },
              {"obj", "animationKey", "animationPath", "ignoreTimeScale"})
      .Static("GetRealAssetPath", [](const std::string& path) { return R::GetRealAssetPath(path); }, {"path"})
      .Static("Update", [] { R::Update(); })
      .Static("UnloadAssetbundles", [] { R::UnloadAssetbundles(); })
      .StaticListener("InitCallBack", &R::InitCallBack, {"path", "asset"});
}

}  // namespace

// Gives the registration in the unnamed namespace a name that other code can call.
void RegisterResClasses(lua_State* L) { RegisterResourceManager(L); }

}  // namespace LuaFramework::bind
