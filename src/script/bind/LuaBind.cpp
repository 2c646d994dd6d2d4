/*
 * Lists the steps that fill a VM with classes, runs such a list once per VM, and pushes C++ object
 * references by the type held in a std::any.
 */
#include "script/bind/LuaBind.h"

#include <vector>

#include "engine/core/game_object.h"
#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"

namespace LuaFramework::bind {

const Registrations& BindingRegistrations() {
  static const Registrations registrations = {
      &RegisterEngineClasses,  &RegisterRoutineClasses,  &RegisterNetClasses,      &RegisterLogClasses,
      &RegisterResClasses,     &RegisterVoiceClasses,    &RegisterBootClasses,     &RegisterUiClasses,
      &RegisterAudioClasses,   &RegisterToolkitClasses,  &RegisterSlotsClasses,    &RegisterAnimClasses,
      &RegisterLogFileClasses, &RegisterDownloadClasses, &RegisterUiHelperClasses, &RegisterSdkClasses,
      &RegisterCallbackTypes,
  };
  return registrations;
}

void RegisterAll(lua_State* L, const Registrations& registrations) {
  // GameObject stands for the whole list: once its class is found, no step runs, not even one
  // newly added to `registrations`.
  if (FindClass(L, KeyOf<kelvo::GameObject>()) != nullptr) return;  // this VM has them already
  for (Registration registration : registrations) registration(L);
}

bool PushObject(lua_State* L, const std::any& value) {
  if (!value.has_value()) return false;
  // The look-up gets the exact type stored in the any, so a Handle<T> and a T* are different keys.
  AnyPusher push = FindAnyPusher(L, value.type());
  if (push == nullptr) return false;
  push(L, value);
  return true;
}

}  // namespace LuaFramework::bind
