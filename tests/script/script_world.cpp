/*
 * Backs the script tests with an ordered list of owned game modules, and with a scratch folder of
 * Lua files plus helpers that build a host and talk to its VM. SetUp fills the folder path that
 * WriteScript and MakeHost build on, so it has to run before them. Run and Global reach the VM
 * through LuaModule::Instance() rather than the fixture's own host, so a live host must exist
 * before either is called.
 */
#include "script_world.h"

#include <fstream>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "boot/LocalHotfix.h"
#include "engine/app/application.h"
#include "script/LuaFileUtils.h"

namespace script_testing {

bool ModuleList::AddModule(std::unique_ptr<Marlo::IGameModule> module) {
  if (!module || HasModule(module->Name())) return false;
  modules.push_back(std::move(module));
  return true;
}

void ModuleList::RemoveModule(const std::string& name) {
  for (auto it = modules.begin(); it != modules.end(); ++it) {
    if ((*it)->Name() == name) {
      (*it)->OnRelease();
      modules.erase(it);
      return;
    }
  }
}

void ModuleList::RemoveAllModules() {
  // Every module is released before any is destroyed, so OnRelease can still reach its peers
  // through the list.
  for (const auto& module : modules) module->OnRelease();
  modules.clear();
}

Marlo::IGameModule* ModuleList::FindModule(const std::string& name) const {
  for (const auto& module : modules) {
    if (module->Name() == name) return module.get();
  }
  return nullptr;
}

void ModuleList::InitializeAll() {
  for (const auto& module : modules) module->Initialize(this);
}

void ModuleList::UpdateAll(float dt) {
  for (const auto& module : modules) module->OnUpdate(dt, dt);
}

void ScriptTest::SetUp() {
  EngineTest::SetUp();
  scripts = temp / "lua";
  std::filesystem::create_directories(scripts);
  kelvo::Application::SetTemporaryCacheFolder((temp / "cache").string());
  LuaFramework::LuaFileUtils::Instance().ClearSearchPaths();
  LuaFramework::LuaFileUtils::Instance().BeEncrypt = false;
}

void ScriptTest::TearDown() {
  if (host) host->OnRelease();
  host.reset();
  LuaFramework::LuaFileUtils::Instance().ClearSearchPaths();
  EngineTest::TearDown();
}

std::filesystem::path ScriptTest::WriteScript(const std::string& relative, const std::string& text) {
  const std::filesystem::path path = scripts / relative;
  std::filesystem::create_directories(path.parent_path());
  // The unnamed stream closes at the end of this statement, so the text is on disk before the path
  // is returned.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::unique_ptr<LuaFramework::LuaModule> ScriptTest::MakeHost(bool debugMode) {
  LuaFramework::LuaModuleSettings settings;
  settings.debugMode = debugMode;
  settings.luaDirectory = scripts.string() + "/";
  return std::make_unique<LuaFramework::LuaModule>(settings);
}

void ScriptTest::Run(const std::string& code) {
  lua_State* L = LuaFramework::LuaModule::Instance()->lua;
  const LuaFramework::bind::StackGuard guard(L);
  if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0) {
    // Copied before the pop, because Lua may free the string once it leaves the stack.
    const std::string message = lua_tostring(L, -1);
    lua_pop(L, 1);
    throw LuaFramework::LuaException(message, "");
  }
  LuaFramework::bind::CallProtected(L, 0, LuaFramework::bind::OnScriptError::Raise);
}

std::string ScriptTest::Global(const std::string& name) {
  lua_State* L = LuaFramework::LuaModule::Instance()->lua;
  lua_getglobal(L, "tostring");
  lua_getglobal(L, name.c_str());
  lua_call(L, 1, 1);
  size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  std::string value(text, length);
  lua_pop(L, 1);
  return value;
}

}  // namespace script_testing
