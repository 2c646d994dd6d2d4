#pragma once
// The registration steps of each area, run in this order by RegisterAll.

#include <lua.hpp>

#include <string>

#include "engine/core/component.h"

class UITools;

namespace LuaFramework::bind {

void RegisterEngineClasses(lua_State* L);  // wrap_engine.cpp
void RegisterNetClasses(lua_State* L);     // wrap_net.cpp
void RegisterLogClasses(lua_State* L);     // wrap_log.cpp
void RegisterResClasses(lua_State* L);     // wrap_res.cpp
void RegisterVoiceClasses(lua_State* L);   // wrap_voice.cpp
void RegisterBootClasses(lua_State* L);    // wrap_boot.cpp
void RegisterUiClasses(lua_State* L);      // wrap_ui.cpp
void RegisterAudioClasses(lua_State* L);   // wrap_audio.cpp
void RegisterToolkitClasses(lua_State* L); // wrap_toolkit.cpp
void RegisterSlotsClasses(lua_State* L);   // wrap_slots.cpp
void RegisterAnimClasses(lua_State* L);    // wrap_anim.cpp

// The skeleton, particle and counting-label operations of UITools.
template <class T>
class Class;
void RegisterUIToolsAnim(Class<::UITools>& tools);  // wrap_anim.cpp

// Lets GetComponent("Name") and its kin find a component type registered
// outside the toolkit's file (wrap_toolkit.cpp keeps the list).
using ScriptComponentTest = bool (*)(const kelvo::Component*);
void AddScriptComponentTypeTest(const std::string& name, ScriptComponentTest test);
template <class T>
void AddScriptComponentType(const std::string& name) {
  AddScriptComponentTypeTest(name, [](const kelvo::Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
}

}  // namespace LuaFramework::bind
