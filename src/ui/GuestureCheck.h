#pragma once
// GuestureCheck: forwards every press and drag the UI camera sees anywhere
// on screen to two class-wide hooks (the script host points them at
// "LuaAPI.UI.OnNotify"): ("GuestureEvent.OnPress", pressed, object),
// ("GuestureEvent.OnDragStart", object) and ("GuestureEvent.OnDragEnd",
// object). One instance, made by Instance(); it listens while it lives and
// is active. Main thread only.

#include <cstdint>

#include "base/SingletonComponent.h"
#include "base/VantorDelegates.h"

class GuestureCheck : public SingletonComponent<GuestureCheck> {
 public:
  static inline VantorDelegates::BoolGameObjectDelegate pressNotify;
  static inline VantorDelegates::GameObjectDelegate dragNotify;

 protected:
  void Initialize() override {}
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void Detach();

  bool attached_ = false;
  std::uint64_t pressToken_ = 0, dragStartToken_ = 0, dragEndToken_ = 0;
};
