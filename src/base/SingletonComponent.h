#pragma once
// Two singleton templates: SingletonComponent<T> for scene components that
// must exist once and survive scene loads, Singleton<T> for plain objects.

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace singleton_detail {

// "Marlo::CoroutineManager" -> "Marlo.CoroutineManager": the class's full name
// as the scene object of a singleton is called.
inline std::string FullTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  const std::string full = (status == 0 && demangled) ? demangled.get() : type.name();
  std::string name;
  for (std::size_t i = 0; i < full.size(); ++i) {
    if (full[i] == ':' && i + 1 < full.size() && full[i + 1] == ':') {
      name.push_back('.');
      ++i;
    } else {
      name.push_back(full[i]);
    }
  }
  return name;
}

}  // namespace singleton_detail

// A scene component that exists once. The first copy wins; a copy that a
// scene brings along later destroys its own scene object.
template <class T>
class SingletonComponent : public kelvo::Behaviour {
 public:
  static T* Instance() {
    if (!instance.alive()) {
      if (T* found = kelvo::GameObject::FindObjectOfType<T>()) {
        instance = kelvo::Handle<T>(found);
      } else {
        kelvo::GameObject* host = kelvo::GameObject::Create(singleton_detail::FullTypeName(typeid(T)));
        host->AddComponent<T>();  // Awake sets `instance`
        kelvo::GameObject::DontDestroyOnLoad(host);
      }
    }
    return instance.get();
  }

  static bool IsValid() { return instance.alive(); }

 protected:
  // The derived class's own start-up, run once for the copy that wins.
  virtual void Initialize() = 0;

  void Awake() override {
    if (instance.alive() && instance.get() != static_cast<T*>(this)) {
      kelvo::Object::Destroy(gameObject());
      return;
    }
    instance = kelvo::Handle<T>(static_cast<T*>(this));
    Initialize();
    kelvo::GameObject::DontDestroyOnLoad(gameObject());
  }

  void OnApplicationQuit() override { instance = kelvo::Handle<T>(); }

  void OnDestroy() override {
    if (instance.get() == static_cast<T*>(this)) instance = kelvo::Handle<T>();
  }

 private:
  static inline kelvo::Handle<T> instance;
};

// A plain object that exists once, made on first use.
template <class T>
class Singleton {
 public:
  static T* Instance() {
    if (!instance) Create();
    return instance.get();
  }
  static void Create() {
    if (!instance) instance = std::make_unique<T>();
  }
  static bool IsValid() { return instance != nullptr; }
  static void Destroy() { instance.reset(); }

 private:
  static inline std::unique_ptr<T> instance;
};
