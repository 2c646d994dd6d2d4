#pragma once
// UIEventHandle: one script registration of one widget event. UITools::
// AddEvtArg puts a handle on the watched object (reusing a free one), hooks
// it into the event's source and records it under the handle's id; the
// handle then forwards each event with that id to one of four class-wide
// hooks, which the script host points at "LuaAPI.UI.OnEvent" and
// "LuaAPI.UI.OnNotify". The id is the handle component's instance id, so it
// is stable for the handle's life and a reused handle hands it out again.
//
// Sources are held by weak handles: removing a registration detaches it
// from its source only while the source lives, so a source destroyed in the
// same teardown is never touched, and destroying a handle (alone or with its
// object) ends every registration of its object, class-wide sources
// included. Main thread only.
//
// The slot board's event names live in the slots layer, which sits beside
// this one and registers them through AddSource. An unknown name is still
// recorded and gets an id; nothing fires for it.

#include <any>
#include <functional>
#include <string>

#include "base/VantorDelegates.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/physics2d/box_collider.h"

class UIEventHandle : public kelvo::Behaviour, public kelvo::TriggerReceiver {
 public:
  // Hooks set by the script host.
  static inline VantorDelegates::UIObjectHandle objectHandle;              // (id, value)
  static inline VantorDelegates::UIObject2Handle object2Handle;            // (id, object, value)
  static inline VantorDelegates::UIGameObjectVector2 objectVector2Handle;  // (id, object, x, y)
  static inline VantorDelegates::UIGameObject2Handle onCollisionEnter;     // (name, object, other)

  using Self = kelvo::Handle<UIEventHandle>;
  // Hooks a handle into its source on the object; returns how to detach it
  // again, or null when the object lacks the source.
  using Hooker = std::function<std::function<void()>(UIEventHandle&, kelvo::GameObject&, Self)>;

  // Adds an event name whose source lives in another layer; a name already
  // known keeps its source.
  static void AddSource(const std::string& evtStr, Hooker hooker);

  // A hooker onto the list `member` of a `Source` component the object must
  // carry; `send(handle, args...)` forwards one notification.
  template <class Source, class List, class Fn>
  static Hooker Component(List Source::*member, Fn send);

  int EvtID() const { return GetInstanceID(); }
  // Whether the handle carries a live registration (a free one is reused).
  bool isLive() const { return live_; }

  // Makes the handle live and hooks it into the source `evtStr` names on its
  // object. False when the name has no source or the source is missing on
  // the object (the registration then never fires).
  bool Hook(const std::string& evtStr);
  // Detaches from the source (if it still lives) and frees the handle.
  void Unhook();

  void HandleCollisionEnter();

  // The key code reported for a toolkit key name (SDL key codes; 0 unknown).
  static int KeyCodeOf(const std::string& key);

  // What reaches the hooks (used by the source adapters).
  void SendObject(kelvo::GameObject* object) const;
  void SendValue(std::any value) const;
  void SendObjectValue(kelvo::GameObject* object, std::any value) const;
  void SendVector(kelvo::GameObject* object, float x, float y) const;

 protected:
  void OnTriggerEnter2D(kelvo::BoxCollider* other) override;
  void OnDestroy() override;

 private:
  bool live_ = false;
  std::function<void()> detach_;
};

template <class Source, class List, class Fn>
UIEventHandle::Hooker UIEventHandle::Component(List Source::*member, Fn send) {
  return [member, send](UIEventHandle&, kelvo::GameObject& go, Self self) -> std::function<void()> {
    Source* source = go.GetComponent<Source>();
    if (source == nullptr) return nullptr;
    const auto token = (source->*member).Add([self, send](auto&&... args) {
      if (const UIEventHandle* handle = self.get()) send(*handle, args...);
    });
    // The source may die first (same teardown): detach only while it lives.
    kelvo::Handle<Source> weak = source->template handle<Source>();
    return [weak, member, token] {
      if (Source* alive = weak.get()) (alive->*member).Remove(token);
    };
  };
}

// One registration: the handle, the event name and the watched object.
struct EvtData {
  kelvo::Handle<kelvo::GameObject> go;
  std::string evtStr;
  kelvo::Handle<UIEventHandle> evtHandle;
};
