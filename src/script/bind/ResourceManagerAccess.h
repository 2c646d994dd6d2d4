#pragma once
// What the scripts hold as "the resource manager": every instance call goes
// to the manager in place at that moment. ResourceManager.OnRelease (and
// IMO.OnRelease) drop the C++ instance, so a script's reference to it would
// outlive it; this one simply reaches the next instance.

#include "res/ResourceManager.h"

namespace LuaFramework::bind {

struct ResourceManagerAccess {
  static Marlo::ResourceManager& Current() { return *Marlo::ResourceManager::getInstance(); }
};

}  // namespace LuaFramework::bind
