#pragma once
// The event operations of UITools, added by wrap_uihelpers.cpp to the class
// wrap_ui.cpp registers (a class is registered once).

#include "script/bind/BindCore.h"
#include "ui/UITools.h"

namespace LuaFramework::bind {

void AddUIToolsEventMembers(Class<UITools>& tools);

}  // namespace LuaFramework::bind
