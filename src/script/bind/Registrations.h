#pragma once
// The registration steps of each area, run in this order by RegisterAll.

#include <lua.hpp>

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
void RegisterSdkClasses(lua_State* L);     // wrap_sdk.cpp

}  // namespace LuaFramework::bind
