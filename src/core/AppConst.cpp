/*
 * Answers each setting or folder query afresh. Settings come from BuildSettings, so an override
 * loaded later shows at the next call; most folders hang off the engine's data path, made to use
 * forward slashes by generic_string.
 */
#include "core/AppConst.h"

#include <filesystem>

#include "core/BuildSettings.h"
#include "core/Util.h"
#include "engine/app/application.h"

namespace LuaFramework {

std::string AppConst::ExtName() { return BuildSettings::Get("ExtName"); }
std::string AppConst::WebUrl() { return BuildSettings::Get("WebUrl"); }

std::string AppConst::FrameworkRoot() {
  return std::filesystem::path(kelvo::Application::dataPath()).generic_string() + "/LuaFramework";
}

}  // namespace LuaFramework

namespace {
std::string ProjectData() { return std::filesystem::path(kelvo::Application::dataPath()).generic_string(); }
}  // namespace

std::string LuaConst::slotsDir() { return ProjectData() + "/Slots"; }
std::string LuaConst::gameLuaDir() { return ProjectData() + "/Scripts_lua"; }
std::string LuaConst::luaDir() { return ProjectData() + "/LuaFramework/Lua"; }
std::string LuaConst::toluaDir() { return ProjectData() + "/ToLua/Lua"; }
std::string LuaConst::luaResDir() { return LuaFramework::Util::LuaDirectory(); }
// Ends with a slash, unlike the folders built from ProjectData.
std::string LuaConst::zbsDir() { return luaResDir() + "/mobdebug/"; }

std::string VantorAppUtil::osDir() {
  // Get returns "" for a missing or non-text setting, and both cases fall back to "android".
  const std::string configured = BuildSettings::Get("osDir");
  return configured.empty() ? androidDis : configured;
}
