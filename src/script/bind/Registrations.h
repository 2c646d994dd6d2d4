#pragma once
// The registration steps of each area; BindingRegistrations lists them in order.

#include <lua.hpp>

#include <string>

#include "engine/core/component.h"

class UITools;

namespace LuaFramework::bind {

void RegisterEngineClasses(lua_State* L);    // wrap_engine.cpp
void RegisterNetClasses(lua_State* L);       // wrap_net.cpp
void RegisterLogClasses(lua_State* L);       // wrap_log.cpp
void RegisterResClasses(lua_State* L);       // wrap_res.cpp
void RegisterVoiceClasses(lua_State* L);     // wrap_voice.cpp
void RegisterBootClasses(lua_State* L);      // wrap_boot.cpp
void RegisterUiClasses(lua_State* L);        // wrap_ui.cpp
void RegisterAudioClasses(lua_State* L);     // wrap_audio.cpp
void RegisterToolkitClasses(lua_State* L);   // wrap_toolkit.cpp
void RegisterSlotsClasses(lua_State* L);     // wrap_slots.cpp
void RegisterCallbackTypes(lua_State* L);    // wrap_callbacks.cpp
void RegisterLogFileClasses(lua_State* L);   // wrap_logfiles.cpp
void RegisterDownloadClasses(lua_State* L);  // wrap_downloads.cpp
void RegisterUiHelperClasses(lua_State* L);  // wrap_uihelpers.cpp
void RegisterSdkClasses(lua_State* L);       // wrap_sdk.cpp
void RegisterAnimClasses(lua_State* L);      // wrap_anim.cpp
void RegisterRoutineClasses(lua_State* L);   // wrap_routines.cpp

// The skeleton, particle and counting-label operations of UITools.
template <class T>
class Class;
void RegisterUIToolsAnim(Class<::UITools>& tools);  // wrap_anim.cpp

}  // namespace LuaFramework::bind
