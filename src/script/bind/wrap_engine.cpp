// The engine's classes as the scripts see them: scene objects, transforms,
// components, the frame clock and the application.

#include <string>

#include "engine/app/application.h"
#include "engine/assets/animation_clip.h"
#include "engine/assets/asset.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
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
      .Factory([](float x, float y, float z) { return Vector3(x, y, z); })
      .Factory([](float x, float y) { return Vector3(x, y); })
      .Factory([] { return Vector3(); })
      .Field("x", &Vector3::x)
      .Field("y", &Vector3::y)
      .Field("z", &Vector3::z)
      .ReadOnly("magnitude", [](const Vector3& v) { return v.magnitude(); })
      .ReadOnly("normalized", [](const Vector3& v) { return v.normalized(); })
      .Static("Distance", [](const Vector3& a, const Vector3& b) { return Vector3::Distance(a, b); });
}

void RegisterQuaternion(lua_State* L) {
  using kelvo::Quaternion;
  Class<Quaternion>(L, "Quaternion")
      .Factory([](float x, float y, float z, float w) { return Quaternion(x, y, z, w); })
      .Factory([] { return Quaternion(); })
      .Field("x", &Quaternion::x)
      .Field("y", &Quaternion::y)
      .Field("z", &Quaternion::z)
      .Field("w", &Quaternion::w)
      .ReadOnly("eulerAngles", [](const Quaternion& q) { return q.eulerAngles(); })
      .StaticReadOnly("identity", [] { return Quaternion::identity(); })
      .Static("Euler", [](float x, float y, float z) { return Quaternion::Euler(x, y, z); })
      .Static("Euler", [](const Vector3& degrees) { return Quaternion::Euler(degrees); });
}

// Members every engine object shares.
template <class T>
Class<T>& ObjectMembers(Class<T>& cls) {
  return cls
      .Property(
          "name", [](T& self) { return self.name(); },
          [](T& self, const std::string& name) { self.setName(name); })
      .Method("GetInstanceID", [](T& self) { return self.GetInstanceID(); });
}

void RegisterObject(lua_State* L) {
  Class<Object> object(L, "Object");
  ObjectMembers(object)
      .Static("Destroy", [](Object* target) { Object::Destroy(target); })
      .Static("Destroy", [](Object* target, float delay) { Object::Destroy(target, delay); })
      .Static("DestroyImmediate", [](Object* target) { Object::DestroyImmediate(target); })
      .Static("DontDestroyOnLoad", [](Object* target) { Object::DontDestroyOnLoad(target); });
}

void RegisterGameObject(lua_State* L) {
  Class<GameObject> gameObject(L, "GameObject");
  gameObject.Base<Object>();
  ObjectMembers(gameObject)
      .Factory([] { return GameObject::Create(); })
      .Factory([](const std::string& name) { return GameObject::Create(name); })
      .ReadOnly("transform", [](GameObject& self) { return self.transform(); })
      .ReadOnly("activeSelf", [](GameObject& self) { return self.activeSelf(); })
      .ReadOnly("activeInHierarchy", [](GameObject& self) { return self.activeInHierarchy(); })
      .Property(
          "layer", [](GameObject& self) { return self.layer(); }, [](GameObject& self, int layer) { self.setLayer(layer); })
      .Property(
          "tag", [](GameObject& self) { return self.tag(); },
          [](GameObject& self, const std::string& tag) { self.setTag(tag); })
      .Method("SetActive", &GameObject::SetActive)
      .Method("CompareTag", [](GameObject& self, const std::string& tag) { return self.CompareTag(tag); })
      .Static("Find", [](const std::string& name) { return GameObject::Find(name); })
      .Static("Destroy", [](Object* target) { Object::Destroy(target); })
      .Static("Destroy", [](Object* target, float delay) { Object::Destroy(target, delay); })
      .Static("DontDestroyOnLoad", [](Object* target) { Object::DontDestroyOnLoad(target); });
}

void RegisterComponent(lua_State* L) {
  Class<Component> component(L, "Component");
  component.Base<Object>();
  ObjectMembers(component)
      .ReadOnly("gameObject", [](Component& self) { return self.gameObject(); })
      .ReadOnly("transform", [](Component& self) { return self.transform(); })
      .Method("CompareTag", [](Component& self, const std::string& tag) { return self.CompareTag(tag); });

  Class<kelvo::Behaviour>(L, "Behaviour")
      .Base<Component>()
      .Property(
          "enabled", [](kelvo::Behaviour& self) { return self.enabled(); },
          [](kelvo::Behaviour& self, bool enabled) { self.setEnabled(enabled); })
      .ReadOnly("isActiveAndEnabled", [](kelvo::Behaviour& self) { return self.isActiveAndEnabled(); });
}

void RegisterTransform(lua_State* L) {
  Class<Transform>(L, "Transform")
      .Base<Component>()
      .Property(
          "parent", [](Transform& self) { return self.parent(); },
          [](Transform& self, Transform* parent) { self.SetParent(parent); })
      .Method("SetParent", [](Transform& self, Transform* parent) { self.SetParent(parent); })
      .Method("SetParent", [](Transform& self, Transform* parent, bool stays) { self.SetParent(parent, stays); })
      .ReadOnly("root", [](Transform& self) { return self.root(); })
      .ReadOnly("childCount", [](Transform& self) { return self.childCount(); })
      .Method("GetChild", [](Transform& self, int index) { return self.GetChild(index); })
      .Method("Find", [](Transform& self, const std::string& path) { return self.Find(path); })
      .Method("IsChildOf", [](Transform& self, Transform* other) { return self.IsChildOf(other); })
      .Method("GetSiblingIndex", [](Transform& self) { return self.GetSiblingIndex(); })
      .Method("SetSiblingIndex", [](Transform& self, int index) { self.SetSiblingIndex(index); })
      .Method("SetAsFirstSibling", [](Transform& self) { self.SetAsFirstSibling(); })
      .Method("SetAsLastSibling", [](Transform& self) { self.SetAsLastSibling(); })
      .Property(
          "localPosition", [](Transform& self) { return self.localPosition(); },
          [](Transform& self, const Vector3& v) { self.setLocalPosition(v); })
      .Property(
          "position", [](Transform& self) { return self.position(); },
          [](Transform& self, const Vector3& v) { self.setPosition(v); })
      .Property(
          "localScale", [](Transform& self) { return self.localScale(); },
          [](Transform& self, const Vector3& v) { self.setLocalScale(v); })
      .Property(
          "localEulerAngles", [](Transform& self) { return self.localEulerAngles(); },
          [](Transform& self, const Vector3& v) { self.setLocalEulerAngles(v); })
      .Property(
          "eulerAngles", [](Transform& self) { return self.eulerAngles(); },
          [](Transform& self, const Vector3& v) { self.setEulerAngles(v); })
      .ReadOnly("lossyScale", [](Transform& self) { return self.lossyScale(); })
      .Method("Translate", [](Transform& self, const Vector3& offset) { self.Translate(offset); })
      .Method("Rotate", [](Transform& self, const Vector3& degrees) { self.Rotate(degrees); })
      .Method("TransformPoint", [](Transform& self, const Vector3& v) { return self.TransformPoint(v); })
      .Method("InverseTransformPoint", [](Transform& self, const Vector3& v) { return self.InverseTransformPoint(v); });
}

// Assets are shared: a script's reference keeps one alive.
void RegisterAssets(lua_State* L) {
  Class<kelvo::Asset>(L, "Asset")
      .Base<Object>()
      .ReadOnly("typeName", [](const kelvo::Asset& self) { return self.typeName(); });
  Class<kelvo::TextAsset>(L, "TextAsset")
      .Base<kelvo::Asset>()
      .ReadOnly("text", [](const kelvo::TextAsset& self) { return self.text(); })
      .ReadOnly("bytes", [](const kelvo::TextAsset& self) { return self.bytes(); });
  Class<kelvo::ObjectTemplate>(L, "ObjectTemplate").Base<kelvo::Asset>();
  Class<kelvo::AnimationClip>(L, "AnimationClip")
      .Base<kelvo::Asset>()
      .ReadOnly("length", [](const kelvo::AnimationClip& self) { return self.length(); })
      .ReadOnly("frameRate", [](const kelvo::AnimationClip& self) { return self.frameRate(); });
  AddAnyPusher(L, typeid(kelvo::ObjectRef), [](lua_State* L, const std::any& any) {
    Conv<kelvo::ObjectRef>::Push(L, std::any_cast<const kelvo::ObjectRef&>(any));
  });
}

void RegisterTime(lua_State* L) {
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
  RegisterEnum(L, "NetworkReachability",
               {{"NotReachable", 0}, {"ReachableViaCarrierDataNetwork", 1}, {"ReachableViaLocalAreaNetwork", 2}});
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
      .Static("OpenURL", [](const std::string& url) { return Application::OpenURL(url); });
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
  RegisterTime(L);
  RegisterApplication(L);
}

}  // namespace LuaFramework::bind
