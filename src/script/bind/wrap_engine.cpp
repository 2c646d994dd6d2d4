// The engine's classes as the scripts see them: scene objects, transforms,
// components, the frame clock and the application.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/app/application.h"
#include "engine/assets/animation_clip.h"
#include "engine/assets/asset.h"
#include "engine/assets/resources.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/time/time.h"
#include "script/bind/AssetConv.h"
#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"

namespace LuaFramework::bind {

namespace {

using kelvo::Application;
using kelvo::Component;
using kelvo::GameObject;
using kelvo::Object;
using kelvo::Time;
using kelvo::Transform;
using kelvo::Vector3;

void RegisterVector3(lua_State* L) {
  Class<Vector3>(L, "Vector3")
      .Factory([](float x, float y, float z) { return Vector3(x, y, z); }, {"x", "y", "z"})
      .Factory([](float x, float y) { return Vector3(x, y); }, {"x", "y"})
      .Factory([] { return Vector3(); })
      .Field("x", &Vector3::x)
      .Field("y", &Vector3::y)
      .Field("z", &Vector3::z)
      .ReadOnly("magnitude", &Vector3::magnitude)
      .ReadOnly("normalized", &Vector3::normalized)
      .Static("Distance", [](const Vector3& a, const Vector3& b) { return Vector3::Distance(a, b); }, {"a", "b"});
}

void RegisterQuaternion(lua_State* L) {
  using kelvo::Quaternion;
  Class<Quaternion>(L, "Quaternion")
      .Factory([](float x, float y, float z, float w) { return Quaternion(x, y, z, w); }, {"x", "y", "z", "w"})
      .Factory([] { return Quaternion(); })
      .Field("x", &Quaternion::x)
      .Field("y", &Quaternion::y)
      .Field("z", &Quaternion::z)
      .Field("w", &Quaternion::w)
      .ReadOnly("eulerAngles", &Quaternion::eulerAngles)
      .StaticReadOnly("identity", [] { return Quaternion::identity(); })
      .Static("Euler", [](float x, float y, float z) { return Quaternion::Euler(x, y, z); }, {"x", "y", "z"})
      .Static("Euler", [](const Vector3& degrees) { return Quaternion::Euler(degrees); }, {"degrees"});
}

// --- component look-up by the scripts' type names ---------------------------
// The binding's class records are the one registry: `GetComponent("UILabel")`
// finds the class of that name and tests each component against it, and
// `AddComponent` makes one through the same record.

const ClassInfo& RequireComponentClass(lua_State* L, const std::string& name) {
  const ClassInfo* cls = FindClassByName(L, name);
  if (cls == nullptr || !cls->component) throw BindError("no component type named '" + name + "'");
  return *cls;
}

Component* FindComponent(lua_State* L, const GameObject& object, const std::string& typeName) {
  const ClassInfo& cls = RequireComponentClass(L, typeName);
  for (const auto& component : object.components()) {
    if (!component->isDestroying() && cls.isInstance(component.get())) return component.get();
  }
  return nullptr;
}

std::vector<Component*> FindComponentsInChildren(lua_State* L, const GameObject& object, const std::string& typeName,
                                                 bool includeInactive) {
  const ClassInfo& cls = RequireComponentClass(L, typeName);
  std::vector<Component*> found;
  for (Component* component : object.GetComponentsInChildren<Component>(includeInactive)) {
    if (!component->isDestroying() && cls.isInstance(component)) found.push_back(component);
  }
  return found;
}

Component* FindComponentInChildren(lua_State* L, const GameObject& object, const std::string& typeName) {
  std::vector<Component*> found = FindComponentsInChildren(L, object, typeName, false);
  return found.empty() ? nullptr : found.front();
}

Component* AddComponentByName(lua_State* L, GameObject& object, const std::string& typeName) {
  const ClassInfo& cls = RequireComponentClass(L, typeName);
  if (cls.attach == nullptr) throw BindError("no component type named '" + typeName + "' can be added");
  return cls.attach(object);
}

// Members every engine object shares.
template <class T>
Class<T>& ObjectMembers(Class<T>& cls) {
  return cls.Property("name", &T::name, &T::setName).Method("GetInstanceID", [](T& self) {
    return self.GetInstanceID();
  });
}

void RegisterObject(lua_State* L) {
  Class<Object> object(L, "Object");
  ObjectMembers(object)
      .Static("Destroy", [](Object* target) { Object::Destroy(target); }, {"target"})
      .Static("Destroy", [](Object* target, float delay) { Object::Destroy(target, delay); }, {"target", "delay"})
      .Static("DestroyImmediate", [](Object* target) { Object::DestroyImmediate(target); }, {"target"})
      .Static("DontDestroyOnLoad", [](Object* target) { Object::DontDestroyOnLoad(target); }, {"target"});
}

void RegisterGameObject(lua_State* L) {
  Class<GameObject> gameObject(L, "GameObject");
  gameObject.Base<Object>();
  ObjectMembers(gameObject)
      .Factory([] { return GameObject::Create(); })
      .Factory([](const std::string& name) { return GameObject::Create(name); }, {"name"})
      .ReadOnly("transform", &GameObject::transform)
      .ReadOnly("activeSelf", &GameObject::activeSelf)
      .ReadOnly("activeInHierarchy", &GameObject::activeInHierarchy)
      .Property("layer", &GameObject::layer, &GameObject::setLayer)
      .Property("tag", &GameObject::tag, &GameObject::setTag)
      .Method("SetActive", &GameObject::SetActive, {"value"})
      .Method("CompareTag", [](GameObject& self, const std::string& tag) { return self.CompareTag(tag); }, {"tag"})
      .Method("GetComponent",
              [](lua_State* L, GameObject& self, const std::string& type) { return FindComponent(L, self, type); },
              {"type"})
      .Method("GetComponentInChildren",
              [](lua_State* L, GameObject& self, const std::string& type) {
                return FindComponentInChildren(L, self, type);
              },
              {"type"})
      .Method("GetComponentsInChildren",
              [](lua_State* L, GameObject& self, const std::string& type, bool includeInactive) {
                return FindComponentsInChildren(L, self, type, includeInactive);
              },
              {"type", "includeInactive"})
      .Method("AddComponent", &AddComponentByName, {"typeName"})
      .Static("Find", [](const std::string& name) { return GameObject::Find(name); }, {"name"});
}

void RegisterComponent(lua_State* L) {
  Class<Component> component(L, "Component");
  component.Base<Object>();
  ObjectMembers(component)
      .ReadOnly("gameObject", &Component::gameObject)
      .ReadOnly("transform", &Component::transform)
      .Method("CompareTag", [](Component& self, const std::string& tag) { return self.CompareTag(tag); }, {"tag"})
      .Method("GetComponent",
              [](lua_State* L, Component& self, const std::string& type) {
                return FindComponent(L, *self.gameObject(), type);
              },
              {"type"})
      .Method("GetComponentInChildren",
              [](lua_State* L, Component& self, const std::string& type) {
                return FindComponentInChildren(L, *self.gameObject(), type);
              },
              {"type"})
      .Method("GetComponentsInChildren",
              [](lua_State* L, Component& self, const std::string& type, bool includeInactive) {
                return FindComponentsInChildren(L, *self.gameObject(), type, includeInactive);
              },
              {"type", "includeInactive"});

  Class<kelvo::Behaviour>(L, "Behaviour")
      .Base<Component>()
      .Property("enabled", &kelvo::Behaviour::enabled, &kelvo::Behaviour::setEnabled)
      .ReadOnly("isActiveAndEnabled", &kelvo::Behaviour::isActiveAndEnabled);
}

void RegisterTransform(lua_State* L) {
  Class<Transform>(L, "Transform")
      .Base<Component>()
      .Property(
          "parent", [](Transform& self) { return self.parent(); },
          [](Transform& self, Transform* parent) { self.SetParent(parent); })
      .Method("SetParent", [](Transform& self, Transform* parent) { self.SetParent(parent); }, {"parent"})
      .Method("SetParent", [](Transform& self, Transform* parent, bool stays) { self.SetParent(parent, stays); },
              {"parent", "stays"})
      .ReadOnly("root", &Transform::root)
      .ReadOnly("childCount", &Transform::childCount)
      .Method("GetChild", [](Transform& self, int index) { return self.GetChild(index); }, {"index"})
      .Method("Find", [](Transform& self, const std::string& path) { return self.Find(path); }, {"path"})
      .Method("IsChildOf", [](Transform& self, Transform* other) { return self.IsChildOf(other); }, {"other"})
      .Method("GetSiblingIndex", [](Transform& self) { return self.GetSiblingIndex(); })
      .Method("SetSiblingIndex", [](Transform& self, int index) { self.SetSiblingIndex(index); }, {"index"})
      .Method("SetAsFirstSibling", [](Transform& self) { self.SetAsFirstSibling(); })
      .Method("SetAsLastSibling", [](Transform& self) { self.SetAsLastSibling(); })
      .Property("localPosition", &Transform::localPosition, &Transform::setLocalPosition)
      .Property("position", &Transform::position, &Transform::setPosition)
      .Property("localScale", &Transform::localScale, &Transform::setLocalScale)
      .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::setLocalEulerAngles)
      .Property("eulerAngles", &Transform::eulerAngles, &Transform::setEulerAngles)
      .ReadOnly("lossyScale", &Transform::lossyScale)
      .Method("Translate", [](Transform& self, const Vector3& offset) { self.Translate(offset); }, {"offset"})
      .Method("Rotate", [](Transform& self, const Vector3& degrees) { self.Rotate(degrees); }, {"degrees"})
      .Method("TransformPoint", [](Transform& self, const Vector3& v) { return self.TransformPoint(v); }, {"position"})
      .Method("InverseTransformPoint", [](Transform& self, const Vector3& v) { return self.InverseTransformPoint(v); },
              {"position"});
}

// Assets are shared: a script's reference keeps one alive.
void RegisterAssets(lua_State* L) {
  Class<kelvo::Asset>(L, "Asset").Base<Object>().ReadOnly("typeName", &kelvo::Asset::typeName);
  Class<kelvo::TextAsset>(L, "TextAsset")
      .Base<kelvo::Asset>()
      .ReadOnly("text", &kelvo::TextAsset::text)
      .ReadOnly("bytes", &kelvo::TextAsset::bytes);
  Class<kelvo::ObjectTemplate>(L, "ObjectTemplate").Base<kelvo::Asset>();
  Class<kelvo::AnimationClip>(L, "AnimationClip")
      .Base<kelvo::Asset>()
      .ReadOnly("length", &kelvo::AnimationClip::length)
      .ReadOnly("frameRate", &kelvo::AnimationClip::frameRate);
  AddAnyPusher(L, typeid(kelvo::ObjectRef), [](lua_State* L, const std::any& any) {
    Conv<kelvo::ObjectRef>::Push(L, std::any_cast<const kelvo::ObjectRef&>(any));
  });
}

// Built-in resources by path ("UI/Panel", "Sounds/click").
void RegisterResources(lua_State* L) {
  struct ResourcesClass {};
  Class<ResourcesClass>(L, "Resources")
      .Static("Load", [](const std::string& path) { return kelvo::Resources::Load(path); }, {"path"})
      .Static(
          "Load",
          [](const std::string& path, const std::string& typeName) { return kelvo::Resources::Load(path, typeName); },
          {"path", "typeName"})
      .Static("UnloadUnusedAssets", [] { kelvo::Resources::UnloadUnusedAssets(); });
}

// A state of an Animation component, reached through the component each
// time: a state the scripts hold never outlives its animation unseen.
struct AnimationStateRef {
  kelvo::Handle<kelvo::Animation> owner;
  std::string name;
  kelvo::AnimationState& get() const {
    kelvo::Animation* animation = owner.get();
    if (animation == nullptr) throw BindError("the Animation has been destroyed");
    kelvo::AnimationState* state = animation->GetState(name);
    if (state == nullptr) throw BindError("the Animation has no state '" + name + "' any more");
    return *state;
  }
};

void RegisterAnimation(lua_State* L) {
  using kelvo::Animation;
  using S = AnimationStateRef;
  RegisterEnum(L, "WrapMode", kelvo::kWrapModeNames);
  Class<S>(L, "AnimationState")
      .ReadOnly("name", [](const S& s) { return s.get().name(); })
      .ReadOnly("clip", [](const S& s) { return s.get().clip(); })
      .ReadOnly("length", [](const S& s) { return s.get().length(); })
      .Property(
          "time", [](const S& s) { return s.get().time(); }, [](const S& s, float t) { s.get().setTime(t); })
      .Property(
          "normalizedTime", [](const S& s) { return s.get().normalizedTime(); },
          [](const S& s, float t) { s.get().setNormalizedTime(t); })
      .Property(
          "speed", [](const S& s) { return s.get().speed(); }, [](const S& s, float v) { s.get().setSpeed(v); })
      .Property(
          "weight", [](const S& s) { return s.get().weight(); }, [](const S& s, float v) { s.get().setWeight(v); })
      .Property(
          "enabled", [](const S& s) { return s.get().enabled(); }, [](const S& s, bool v) { s.get().setEnabled(v); })
      .Property(
          "wrapMode", [](const S& s) { return static_cast<int>(s.get().wrapMode()); },
          [](const S& s, int mode) { s.get().setWrapMode(EnumValue(kelvo::kWrapModeNames, mode)); });

  auto state = [](Animation& self, const std::string& name) -> std::optional<S> {
    if (self.GetState(name) == nullptr) return std::nullopt;
    return S{self.handle<Animation>(), name};
  };
  Class<Animation>(L, "Animation")
      .Base<kelvo::Behaviour>()
      .Method("AddClip",
              [](Animation& self, std::shared_ptr<kelvo::AnimationClip> clip, const std::string& name) {
                return self.AddClip(std::move(clip), name);
              },
              {"clip", "newName"})
      .Method("RemoveClip", [](Animation& self, const std::string& name) { self.RemoveClip(name); }, {"clipName"})
      .Method("GetClip", [](const Animation& self, const std::string& name) { return self.GetClip(name); }, {"name"})
      .Method("GetState", state, {"name"})
      .ReadOnly("clipCount", &Animation::clipCount)
      .Method("Play", [](Animation& self, const std::string& name) { return self.Play(name); }, {"animation"})
      .Method("Stop", [](Animation& self) { self.Stop(); })
      .Method("Stop", [](Animation& self, const std::string& name) { self.Stop(name); }, {"name"})
      .Method("IsPlaying", [](const Animation& self, const std::string& name) { return self.IsPlaying(name); },
              {"name"})
      .ReadOnly("isPlaying", &Animation::isPlaying)
      .Method("Sample", &Animation::Sample);
}

// Clock readings have getters only, while timeScale, fixedDeltaTime and maximumDeltaTime can also
// be set. Their setters pass the number to Time as a float without a range check of their own.
void RegisterTime(lua_State* L) {
  // Class needs a type to register under, and this empty local one serves for a table that has
  // static members only.
  struct TimeClass {};
  Class<TimeClass>(L, "Time")
      .StaticReadOnly("deltaTime", [] { return Time::deltaTime(); })
      .StaticReadOnly("unscaledDeltaTime", [] { return Time::unscaledDeltaTime(); })
      .StaticReadOnly("time", [] { return Time::time(); })
      .StaticReadOnly("unscaledTime", [] { return Time::unscaledTime(); })
      .StaticReadOnly("fixedTime", [] { return Time::fixedTime(); })
      .StaticReadOnly("realtimeSinceStartup", [] { return Time::realtimeSinceStartup(); })
      .StaticReadOnly("frameCount", [] { return Time::frameCount(); })
      .StaticProperty(
          "timeScale", [] { return Time::timeScale(); }, [](float scale) { Time::setTimeScale(scale); })
      .StaticProperty(
          "fixedDeltaTime", [] { return Time::fixedDeltaTime(); },
          [](float seconds) { Time::setFixedDeltaTime(seconds); })
      .StaticProperty(
          "maximumDeltaTime", [] { return Time::maximumDeltaTime(); },
          [](float seconds) { Time::setMaximumDeltaTime(seconds); });
}

void RegisterApplication(lua_State* L) {
  RegisterEnum(L, "NetworkReachability", kelvo::kNetworkReachabilityNames);
  RegisterEnum(L, "Platform", kelvo::kPlatformNames);
  struct ApplicationClass {};
  Class<ApplicationClass>(L, "Application")
      .StaticReadOnly("persistentDataFolder", [] { return Application::persistentDataFolder(); })
      .StaticReadOnly("temporaryCacheFolder", [] { return Application::temporaryCacheFolder(); })
      .StaticReadOnly("packagedAssetsFolder", [] { return Application::packagedAssetsFolder(); })
      .StaticReadOnly("dataPath", [] { return Application::dataPath(); })
      .StaticReadOnly("platform", [] { return Application::platform(); })
      .StaticReadOnly("isEditor", [] { return Application::isEditor(); })
      .StaticReadOnly("internetReachability", [] { return Application::internetReachability(); })
      .StaticProperty(
          "targetFrameRate", [] { return Time::targetFrameRate(); }, [](int fps) { Time::setTargetFrameRate(fps); })
      .Static("Quit", [] { Application::Quit(); })
      .Static("OpenURL", [](const std::string& url) { return Application::OpenURL(url); }, {"url"});
}

}  // namespace

void RegisterEngineClasses(lua_State* L) {
  RegisterVector3(L);
  RegisterQuaternion(L);
  RegisterObject(L);
  RegisterGameObject(L);
  RegisterComponent(L);
  RegisterTransform(L);
  RegisterAssets(L);
  RegisterResources(L);
  RegisterAnimation(L);  // materials are registered with the renderers (wrap_anim.cpp)
  RegisterTime(L);
  RegisterApplication(L);
}

}  // namespace LuaFramework::bind
