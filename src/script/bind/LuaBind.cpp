#include "script/bind/LuaBind.h"

#include <vector>

#include "engine/core/game_object.h"
#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"

namespace LuaFramework::bind {

namespace {

std::vector<Registration>& Registrations() {
  static std::vector<Registration> registrations;
  return registrations;
}

}  // namespace

void AddRegistration(Registration registration) {
  auto& registrations = Registrations();
  for (Registration known : registrations) {
    if (known == registration) return;
  }
  registrations.push_back(registration);
}

void RegisterAll(lua_State* L) {
  if (FindClass(L, KeyOf<kelvo::GameObject>()) != nullptr) return;  // this VM has them already
  RegisterEngineClasses(L);
  RegisterNetClasses(L);
  RegisterLogClasses(L);
  RegisterResClasses(L);
  RegisterVoiceClasses(L);
  RegisterBootClasses(L);
  RegisterUiClasses(L);
  RegisterAudioClasses(L);
  RegisterToolkitClasses(L);
  RegisterSlotsClasses(L);
  RegisterAnimClasses(L);
  for (Registration registration : Registrations()) registration(L);
}

bool PushObject(lua_State* L, const std::any& value) {
  if (!value.has_value()) return false;
  AnyPusher push = FindAnyPusher(L, value.type());
  if (push == nullptr) return false;
  push(L, value);
  return true;
}

}  // namespace LuaFramework::bind
