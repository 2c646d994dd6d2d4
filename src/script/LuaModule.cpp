/*
 * Hosts the Lua VM and carries calls between the shell and the scripts. The constructor builds the
 * VM, wraps its loaders and registers the bindings; Initialize then hooks the native events,
 * replaces package.loaders and runs Main.lua and the script's Main. From then on native events
 * enter through static handlers, which find the host by `instance` and call a script function by
 * its dotted name. References handed out share the `vmAlive` token weakly, and CloseVM drops that
 * token before the VM goes, so a reference that outlives the VM leaves it alone.
 */
#include "script/LuaModule.h"

#include <cmath>
#include <functional>
#include <string_view>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <luajit.h>
#include <lualib.h>
// Debian's static Lua C modules (lua-cjson-dev, lua-lpeg-dev, lua-socket-dev).
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

#include "boot/LocalHotfix.h"
#include "engine/app/application.h"
#include "engine/log/log.h"
#include "net/tcp/Packet.h"
#include "res/ResourceManager.h"
#include "res/VersionManager.h"
#include "res/WWWFileUtil.h"
#include "script/EmbeddedLuaModules.h"
#include "script/LuaFileUtils.h"
#include "script/LuaFileWatcher.h"
#include "script/LuaGameObjectBridge.h"
#include "script/LuaPb.h"
#include "script/LuaRoutines.h"
#include "script/NativeModule.h"
#include "script/bind/BindCore.h"
#include "script/bind/LuaBind.h"
#include "script/bind/LuaCall.h"
#include "script/bind/ScriptCallScope.h"
#include "script/wrap_script.h"
#include "ui/GuestureCheck.h"
#include "ui/UIEventHandle.h"

namespace LuaFramework {

namespace {

// A kept script value, or nil once its VM is gone.
void PushRef(lua_State* L, const LuaRef* ref) {
  if (ref != nullptr && ref->valid()) {
    ref->Push();
  } else {
    lua_pushnil(L);
  }
}

// print() writes one information line to the engine log.
int Print(lua_State* L) {
  const int count = lua_gettop(L);
  std::string line;
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= count; ++i) {
    // Each round pops its result, so the top of the stack is `tostring` again here. Going through
    // the script's own function honours __tostring.
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    if (!text) return luaL_error(L, "'tostring' must return a string to 'print'");
    if (i > 1) line += '\t';
    line.append(text, length);
    lua_pop(L, 1);
  }
  kelvo::Log::Info(line);
  return 0;
}

// The loader `require` uses after package.preload: module dots become "/".
// Script files are source text: precompiled chunks are refused, because the
// VM does not check bytecode and a damaged or crafted one can corrupt memory.
int LoadScriptText(lua_State* L, const std::string& text, const std::string& chunk) {
  // Precompiled chunks of Lua and LuaJIT both begin with the escape character, so the first byte
  // settles it. The empty check has to come first, since front() needs at least one character.
  if (!text.empty() && text.front() == LUA_SIGNATURE[0]) {
    // The +1 skips the "@" that begins the chunk name. The message stays on the stack, as after a
    // failed luaL_loadbufferx, so callers treat both failures alike.
    lua_pushfstring(L, "%s: a precompiled chunk is refused; script files are loaded as source text", chunk.c_str() + 1);
    return LUA_ERRSYNTAX;
  }
  return luaL_loadbufferx(L, text.data(), text.size(), chunk.c_str(), "t");
}

int RequireLoader(lua_State* L) {
  std::string name = luaL_checkstring(L, 1);
  // "game.ui.Shop" is looked up as "game/ui/Shop"; the search pattern adds the rest.
  for (char& c : name) {
    if (c == '.') c = '/';
  }
  std::string path;
  const std::optional<std::string> text = LuaFileUtils::Instance().ReadFile(name, &path);
  if (!text) {
    // A loader that returns a string tells `require` to go on; the text becomes part of its final
    // "module not found" message. Only a file that was found but does not compile raises an error.
    lua_pushfstring(L, "\n\tno script file '%s' in the search folders", name.c_str());
    return 1;
  }
  // The leading "@" marks the chunk name as a file path, which Lua then shows in error messages
  // and tracebacks.
  const std::string chunk = "@" + path;
  if (LoadScriptText(L, *text, chunk) != 0) return lua_error(L);
  return 1;
}

// load, loadstring and loadfile in text mode: the VM does not check
// bytecode, so a precompiled chunk is refused wherever a chunk is loaded.
// The original function is the closure's upvalue; a given environment is
// passed on.
int LoadAsText(lua_State* L) {
  // Counted before lua_settop pads the stack with nil: afterwards an environment given as nil
  // could not be told from none at all.
  const bool withEnvironment = lua_gettop(L) >= 4;
  lua_settop(L, 4);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  // Takes the place of the mode argument the script may have given.
  lua_pushliteral(L, "t");
  if (withEnvironment) lua_pushvalue(L, 4);
  lua_call(L, withEnvironment ? 4 : 3, LUA_MULTRET);
  // The results lie above the four kept arguments: a failed load leaves nil and a message, so the
  // top is 6 and 2 results are returned.
  return lua_gettop(L) - 4;
}

int LoadFileAsText(lua_State* L) {
  // loadfile takes name, mode and environment, one argument fewer than load, so here the
  // environment is the third.
  const bool withEnvironment = lua_gettop(L) >= 3;
  lua_settop(L, 3);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_pushliteral(L, "t");
  if (withEnvironment) lua_pushvalue(L, 3);
  lua_call(L, withEnvironment ? 3 : 2, LUA_MULTRET);
  return lua_gettop(L) - 3;
}

// require hands the loaders the name only up to a NUL, so the file of
// another module would load: such a name is refused before.
int RequireWholeName(lua_State* L) {
  size_t length = 0;
  const char* name = luaL_checklstring(L, 1, &length);
  if (std::string_view(name, length).find('\0') != std::string_view::npos) {
    return luaL_error(L, "module name '%s' holds a NUL character", name);
  }
  lua_settop(L, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  // With the original function below the name, the call consumes the whole stack, and what is left
  // afterwards is exactly its results.
  lua_insert(L, 1);
  lua_call(L, 1, LUA_MULTRET);
  return lua_gettop(L);
}

int DoFileAsText(lua_State* L) {
  lua_settop(L, 1);
  // Looked up at the time of the call, so after OpenGuardedLoaders this is the text-only loadfile.
  lua_getglobal(L, "loadfile");
  lua_pushvalue(L, 1);
  lua_call(L, 1, 2);
  // Two results were asked for: a chunk padded with nil, or nil and a message. On failure the
  // message is on top, just where lua_error takes it from.
  if (lua_isnil(L, -2)) return lua_error(L);
  lua_pop(L, 1);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - 1;
}

// The loaders the scripts reach, each refusing what the VM must not load.
void OpenGuardedLoaders(lua_State* L) {
  const std::pair<const char*, lua_CFunction> wrapped[] = {
      {"load", LoadAsText}, {"loadstring", LoadAsText}, {"loadfile", LoadFileAsText}, {"require", RequireWholeName}};
  for (const auto& [name, wrapper] : wrapped) {
    lua_getglobal(L, name);
    // lua_pushcclosure pops the original and keeps it as upvalue 1, where the wrappers look for
    // it. The standard libraries must be open by now, or there would be no function to wrap.
    lua_pushcclosure(L, wrapper, 1);
    lua_setglobal(L, name);
  }
  // The library's dofile has no mode argument to force to text, so it is replaced instead of
  // wrapped.
  lua_register(L, "dofile", DoFileAsText);
}

// package.preload entry of an embedded Lua module: upvalue 1 its record.
int LoadEmbeddedModule(lua_State* L) {
  const auto* module = static_cast<const EmbeddedLuaModule*>(lua_touserdata(L, lua_upvalueindex(1)));
  // A leading "=" makes Lua show the rest of the chunk name as it stands.
  const std::string chunk = std::string("=") + module->source;
  if (luaL_loadbufferx(L, reinterpret_cast<const char*>(module->text), module->size, chunk.c_str(), "t") != 0)
    return lua_error(L);
  lua_pushvalue(L, 1);  // the module name, as `require` gives it to a file
  // Exactly one result is kept, the value `require` stores for the module; for a chunk that
  // returns nothing it is nil, and `require` then stores true.
  lua_call(L, 1, 1);
  return 1;
}

void OpenPreloaded(lua_State* L) {
  // "pb", "lpeg", "bit", "socket.core" through package.preload ("bit" is
  // already open as LuaJIT's own library; preloading keeps the order).
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "preload");
  // Only stored here: a preload function runs when a script first requires its module.
  lua_pushcfunction(L, luaopen_pb);
  lua_setfield(L, -2, "pb");
  lua_pushcfunction(L, luaopen_lpeg);
  lua_setfield(L, -2, "lpeg");
  lua_pushcfunction(L, luaopen_bit);
  lua_setfield(L, -2, "bit");
  lua_pushcfunction(L, luaopen_socket_core);
  lua_setfield(L, -2, "socket.core");
  lua_pushcfunction(L, luaopen_mime_core);
  lua_setfield(L, -2, "mime.core");
  for (const EmbeddedLuaModule& module : EmbeddedLuaModules()) {
    // The closure holds a bare pointer into the span, so the records must outlive the VM.
    lua_pushlightuserdata(L, const_cast<EmbeddedLuaModule*>(&module));
    lua_pushcclosure(L, LoadEmbeddedModule, 1);
    lua_setfield(L, -2, module.name);
  }
  lua_pop(L, 2);
  // cjson and its safe variant go straight into the loaded-modules table.
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  lua_pushcfunction(L, luaopen_cjson);
  // Opened at once, unlike the modules above; `require` finds the finished table in "_LOADED" and
  // asks no loader.
  lua_call(L, 0, 1);
  lua_setfield(L, -2, "cjson");
  lua_pushcfunction(L, luaopen_cjson_safe);
  lua_call(L, 0, 1);
  lua_setfield(L, -2, "cjson.safe");
  lua_pop(L, 1);
}

Marlo::ScriptValue ToScriptValue(lua_State* L, int index, const std::weak_ptr<void>& vmAlive) {
  switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
      return lua_toboolean(L, index) != 0;
    case LUA_TNUMBER: {
      const double number = lua_tonumber(L, index);
      // Up to 2^53 a double holds every whole number exactly. So 3.0 becomes the integer 3, while
      // 2.5 stays a double; NaN fails the first test and infinity the second, and both stay
      // doubles too.
      if (std::floor(number) == number && std::fabs(number) <= 9007199254740992.0)
        return static_cast<long long>(number);
      return number;
    }
    case LUA_TSTRING: {
      size_t length = 0;
      const char* data = lua_tolstring(L, index, &length);
      return std::string(data, length);
    }
    case LUA_TNIL:
    case LUA_TNONE:
      return std::monostate{};
    default: {
      // Tables, functions, userdata and threads have no plain C++ form. luaL_ref pops the copy and
      // keeps the value in the registry, out of the collector's reach until the LuaRef lets it go.
      lua_pushvalue(L, index);
      const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
      if (lua_type(L, index) == LUA_TFUNCTION) return std::any(std::make_shared<LuaFunction>(L, ref, vmAlive));
      return std::any(std::make_shared<LuaRef>(L, ref, vmAlive));
    }
  }
}

// Calls the function below `nargs` arguments (script errors are raised to
// the caller) and collects its results; the stack is back below the function.
Marlo::ScriptValues CallPushed(lua_State* L, int nargs, const std::weak_ptr<void>& vmAlive) {
  // Declared before the guard and so destroyed after it: the stack is restored while the scope
  // still holds back the closing of a VM that the script released during the call.
  const ScriptCallScope call;
  // With two arguments on top and the function at 5, the top is 7 and the base 4, so the results
  // start at 5.
  const int base = lua_gettop(L) - nargs - 1;
  const bind::StackGuard guard(L, base);
  const int results = bind::CallProtected(L, nargs, bind::OnScriptError::Raise);
  Marlo::ScriptValues values;
  values.reserve(results);
  // Copied out one by one before the guard drops them from the stack.
  for (int i = 1; i <= results; ++i) values.push_back(ToScriptValue(L, base + i, vmAlive));
  return values;
}

}  // namespace

// ---- references -----------------------------------------------------------------

LuaRef::LuaRef(lua_State* L, int ref, std::weak_ptr<void> vmAlive) : L_(L), ref_(ref), vmAlive_(std::move(vmAlive)) {}

LuaRef::~LuaRef() {
  // Once the VM is gone, L_ points at freed memory and the registry slot went with it, so there is
  // nothing to give back.
  if (valid()) luaL_unref(L_, LUA_REGISTRYINDEX, ref_);
}

void LuaRef::Push() const { lua_rawgeti(L_, LUA_REGISTRYINDEX, ref_); }

Marlo::ScriptValues LuaFunction::Call(const Marlo::ScriptValues& args) const {
  // A function whose VM has closed gives no results instead of an error.
  if (!valid()) return {};
  // Kept in a local because the script may release the module during the call.
  lua_State* L = state();
  luaL_checkstack(L, static_cast<int>(args.size()) + 2, "too many arguments");
  Push();
  for (const auto& arg : args) PushScriptValue(L, arg);
  return CallPushed(L, static_cast<int>(args.size()), vmAlive());
}

void PushScriptValue(lua_State* L, const Marlo::ScriptValue& value) {
  std::visit(
      [L](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          lua_pushnil(L);
        } else if constexpr (std::is_same_v<T, bool>) {
          lua_pushboolean(L, v);
        } else if constexpr (std::is_same_v<T, long long>) {
          // Script numbers are doubles, so whole numbers are certain to arrive exactly only up to
          // 2^53.
          lua_pushnumber(L, static_cast<lua_Number>(v));
        } else if constexpr (std::is_same_v<T, double>) {
          lua_pushnumber(L, v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          // Pushed with its length, so zero bytes inside the string survive.
          lua_pushlstring(L, v.data(), v.size());
        } else {
          // Left to the pusher registered for the type inside; the constructor adds those for
          // LuaRef and LuaFunction, so a script value kept by the shell comes back as itself.
          bind::PushAny(L, v);
        }
      },
      value);
}

// ---- life -----------------------------------------------------------------------

LuaModule::LuaModule(LuaModuleSettings moduleSettings) : settings(std::move(moduleSettings)) {
  // Set first, so that code run by the rest of the constructor can already find the host.
  instance = this;
  // Plain script files are expected only in debug mode without a local hotfix; either condition
  // alone turns descrambling on.
  LuaFileUtils::Instance().BeEncrypt = !settings.debugMode || LocalHotfix::isLocalHotfix;
  lua = luaL_newstate();
  if (!lua) {
    // A constructor that throws gets no destructor call, so the pointer has to be cleared by hand.
    instance = nullptr;
    throw std::runtime_error("LuaModule: cannot create the Lua VM (out of memory)");
  }
  // The number means nothing; only the lifetime of this object counts, watched through weak
  // pointers.
  vmAlive = std::make_shared<int>(0);
  luaL_openlibs(lua);
  lua_register(lua, "print", Print);
  // The order matters: this wraps globals that luaL_openlibs made, and OpenPreloaded fills the
  // package table that came with them.
  OpenGuardedLoaders(lua);
  OpenPreloaded(lua);
  lua_settop(lua, 0);
  LuaGameObjectBridge::RegisterType();
  bind::RegisterAll(lua, settings.registrations);
  // Script values the shell holds go back to the scripts as themselves.
  bind::AddAnyPusher(lua, typeid(std::shared_ptr<LuaRef>), [](lua_State* L, const std::any& value) {
    PushRef(L, std::any_cast<const std::shared_ptr<LuaRef>&>(value).get());
  });
  bind::AddAnyPusher(lua, typeid(std::shared_ptr<LuaFunction>), [](lua_State* L, const std::any& value) {
    PushRef(L, std::any_cast<const std::shared_ptr<LuaFunction>&>(value).get());
  });
  routines = std::make_unique<ScriptRoutines>();
  routines->Open(lua);
}

LuaModule::~LuaModule() {
  // Both steps can follow an earlier OnRelease: the list of unhooks is then empty and there is no
  // VM left to close.
  UnhookEvents();
  CloseVM();
}

bool LuaModule::Initialize(Marlo::IGameModuleManager*) {
  HookEvents();
  if (!settings.luaDirectory.empty()) {
    // Joined without a separator, so the setting has to end in "/": "/data/lua/" gives
    // "/data/lua/?.lua".
    searchPattern = settings.luaDirectory + "?.lua";
    LuaFileUtils::Instance().AddSearchPath(searchPattern);
  }
  // Has to come before Main.lua, whose `require` calls depend on the new loaders.
  LaunchVM();
  DoFile("Main.lua");
  // A script without a global Main costs a warning from PushFunction, and Initialize still
  // succeeds.
  if (std::shared_ptr<LuaFunction> main = GetFunction("Main")) main->Call();
  if (settings.debugMode) fileWatcher = LuaFileWatcher::CreateLuaFileWatcher(kelvo::Application::dataPath());
  return true;
}

void LuaModule::LaunchVM() {
  // Only package.preload and the script loader: no file is ever read from
  // the default Lua or C search paths.
  lua_getglobal(lua, "package");
  lua_createtable(lua, 2, 0);
  lua_getfield(lua, -2, "loaders");
  // Slot 1 of the library's list is the loader for package.preload, which the modules from
  // OpenPreloaded depend on; the other loaders are left behind with the old table.
  lua_rawgeti(lua, -1, 1);
  lua_rawseti(lua, -3, 1);
  lua_pop(lua, 1);
  lua_pushcfunction(lua, RequireLoader);
  // `require` asks the loaders in order, so a preloaded module wins over a script file of the same
  // name.
  lua_rawseti(lua, -2, 2);
  lua_setfield(lua, -2, "loaders");
  lua_pop(lua, 1);
}

void LuaModule::OnRelease() {
  fileWatcher.reset();
  // Native events are cut off before the VM closes, so none of them reaches a half-released
  // module.
  UnhookEvents();
  if (!searchPattern.empty()) LuaFileUtils::Instance().RemoveSearchPath(searchPattern);
  searchPattern.clear();
  CloseVM();
}

void LuaModule::CloseVM() {
  // Routines are stopped while the VM they belong to is still open.
  if (routines) routines->StopAll();
  if (lua) {
    // Dropped before the VM closes, even if the closing is put off: references turn invalid now
    // and do not touch the registry when they are destroyed later.
    vmAlive.reset();
    // Released from inside a script call (the script destroyed the root
    // object): the VM and its routine table stay until that call is over.
    std::shared_ptr<ScriptRoutines> parkedRoutines(std::move(routines));
    ScriptCallScope::WhenIdle([L = lua, parkedRoutines]() mutable {
      // The routine table goes first, while its VM still exists. The state is captured by value
      // because the member is cleared right below.
      parkedRoutines.reset();
      lua_close(L);
    });
    // From here on the call methods return early on the null state, though the VM itself may still
    // be finishing an outer call.
    lua = nullptr;
  }
  routines.reset();
  // Another module may have taken over as the live host in the meantime; its pointer is left
  // alone.
  if (instance == this) instance = nullptr;
}

void LuaModule::OnUpdate(float deltaTime, float unscaledDeltaTime) {
  if (fileWatcher) fileWatcher->Poll();
  CallFunction("LuaAPI.GameUpdate", {static_cast<double>(deltaTime), static_cast<double>(unscaledDeltaTime)});
}

void LuaModule::HookEvents() {
  const auto token = NativeModule::CallBackNotify.Add(&LuaModule::HandleNativeEvent);
  // Each subscription leaves behind a closure that holds its token, so UnhookEvents can undo them
  // all without knowing the delegates.
  unhooks.push_back([token] { NativeModule::CallBackNotify.Remove(token); });
  const auto bridgeToken = LuaGameObjectBridge::gameobjectNotify.Add([](const std::string& id, const std::any& msg) {
    // The pointer form of any_cast gives null for another type instead of throwing; the scripts
    // then get an empty text.
    const auto* text = std::any_cast<std::string>(&msg);
    HandleGameObjectNotify(id, text != nullptr ? *text : std::string());
  });
  unhooks.push_back([bridgeToken] { LuaGameObjectBridge::gameobjectNotify.Remove(bridgeToken); });
  const auto loadToken = Marlo::ResourceManager::InitCallBack.Add(&LuaModule::AssetLoadedFinish);
  unhooks.push_back([loadToken] { Marlo::ResourceManager::InitCallBack.Remove(loadToken); });
  const auto groupLoadToken = VersionManager::InitCallBack.Add(&LuaModule::AssetLoadedFinish);
  unhooks.push_back([groupLoadToken] { VersionManager::InitCallBack.Remove(groupLoadToken); });
  const auto textToken = WWWFileUtil::textDownloaded.Add(&LuaModule::HandleTextDownload);
  const auto textureToken = WWWFileUtil::textureDownloaded.Add(
      [](const std::string& url, int result, const std::shared_ptr<kelvo::Texture2D>& texture) {
        HandleTextureDownload(url, result, std::any(texture));
      });
  unhooks.push_back([textToken, textureToken] {
    WWWFileUtil::textDownloaded.Remove(textToken);
    WWWFileUtil::textureDownloaded.Remove(textureToken);
  });
  HookUIEvents();
}

void LuaModule::HookUIEvents() {
  const auto object2 = UIEventHandle::object2Handle.Add(&LuaModule::HandleUIEvent);
  const auto object = UIEventHandle::objectHandle.Add(&LuaModule::HandleUIClickEvent);
  const auto vector = UIEventHandle::objectVector2Handle.Add(&LuaModule::HandleObjectVector2Event);
  const auto collision = UIEventHandle::onCollisionEnter.Add(&LuaModule::HandleGameObject2Event);
  const auto press = GuestureCheck::pressNotify.Add(&LuaModule::HandleGuesturePressEvent);
  const auto drag = GuestureCheck::dragNotify.Add(&LuaModule::HandleGuestureDragEvent);
  unhooks.push_back([=] {
    UIEventHandle::object2Handle.Remove(object2);
    UIEventHandle::objectHandle.Remove(object);
    UIEventHandle::objectVector2Handle.Remove(vector);
    UIEventHandle::onCollisionEnter.Remove(collision);
    GuestureCheck::pressNotify.Remove(press);
    GuestureCheck::dragNotify.Remove(drag);
  });
}

void LuaModule::UnhookEvents() {
  for (const auto& unhook : unhooks) unhook();
  // Emptied so that a second call, from the destructor after OnRelease, does not remove the same
  // tokens again.
  unhooks.clear();
}

// ---- calls ------------------------------------------------------------------------

bool LuaModule::PushFunction(const std::string& funcName) {
  if (!lua) return false;
  // Plain tables are walked with raw reads: a lookup never runs script code.
  lua_pushvalue(lua, LUA_GLOBALSINDEX);
  std::string_view rest = funcName;
  while (true) {
    const auto dot = rest.find('.');
    // For "LuaAPI.UI.OnEvent" the parts are "LuaAPI", "UI" and "OnEvent"; without a dot left,
    // substr takes the whole rest.
    const std::string_view part = rest.substr(0, dot);
    if (!lua_istable(lua, -1)) break;
    lua_pushlstring(lua, part.data(), part.size());
    lua_rawget(lua, -2);
    // Removes the table just searched, so one value is on the stack at any depth. Success
    // therefore leaves only the function, and the single pop after the loop clears up any failure.
    lua_remove(lua, -2);
    if (dot == std::string_view::npos) {
      if (lua_isfunction(lua, -1)) return true;
      break;
    }
    rest = rest.substr(dot + 1);
  }
  lua_pop(lua, 1);
  kelvo::Log::Warning("LuaModule: the script function " + funcName + " does not exist");
  return false;
}

Marlo::ScriptValues LuaModule::CallFunction(const std::string& funcName, const Marlo::ScriptValues& args) {
  if (!lua) return {};
  luaL_checkstack(lua, static_cast<int>(args.size()) + 4, "too many arguments");
  // A missing function has already been logged; the caller just gets an empty result.
  if (!PushFunction(funcName)) return {};
  for (const auto& arg : args) PushScriptValue(lua, arg);
  return CallPushed(lua, static_cast<int>(args.size()), vmAlive);
}

// The call forms below keep the state in a local: the script may release this
// module during the call (its VM closes once the outermost call is over).
void LuaModule::CallFunction(const std::string& funcName, const std::string& id, const std::string& bytes) {
  if (!lua) return;
  const ScriptCallScope call;
  const bind::StackGuard guard(lua);
  if (!PushFunction(funcName)) return;
  lua_pushlstring(lua, id.data(), id.size());
  lua_pushlstring(lua, bytes.data(), bytes.size());
  bind::CallProtected(lua, 2, bind::OnScriptError::Raise);
}

void LuaModule::CallFunction(const std::string& funcName, const Marlo::TCP::InputPacket& packet) {
  if (!lua) return;
  const ScriptCallScope call;
  const bind::StackGuard guard(lua);
  if (!PushFunction(funcName)) return;
  lua_pushnumber(lua, packet.CommandID());
  lua_pushnumber(lua, packet.ErrorCode());
  // The script gets only the first BodyLength() bytes of the span; that length must not be
  // negative or exceed the span's size.
  const auto body = packet.Body().first(static_cast<std::size_t>(packet.BodyLength()));
  lua_pushlstring(lua, reinterpret_cast<const char*>(body.data()), body.size());
  bind::CallProtected(lua, 3, bind::OnScriptError::Raise);
}

std::shared_ptr<LuaFunction> LuaModule::GetFunction(const std::string& funcName) {
  if (!PushFunction(funcName)) return nullptr;
  // luaL_ref pops the function, so the stack is as it was before PushFunction.
  const int ref = luaL_ref(lua, LUA_REGISTRYINDEX);
  return std::make_shared<LuaFunction>(lua, ref, vmAlive);
}

void LuaModule::DoFile(const std::string& filename) {
  if (!lua) return;
  std::string path;
  const std::optional<std::string> text = LuaFileUtils::Instance().ReadFile(filename, &path);
  // ReadFile has logged the reason; a missing file is not an exception here, unlike one that fails
  // to compile.
  if (!text) return;
  const ScriptCallScope call;
  const bind::StackGuard guard(lua);
  const std::string chunk = "@" + path;
  if (LoadScriptText(lua, *text, chunk) != 0) {
    // Copied into a string before the throw, because the guard takes the message off the stack as
    // the exception leaves.
    const std::string message = lua_tostring(lua, -1) ? lua_tostring(lua, -1) : "cannot load " + path;
    throw LuaException(message, "");
  }
  bind::CallProtected(lua, 0, bind::OnScriptError::Raise);
}

void LuaModule::LuaGC() {
  if (lua) lua_gc(lua, LUA_GCCOLLECT, 0);
}

// Zero once the VM is closed.
int LuaModule::HeapKilobytes() const { return lua ? lua_gc(lua, LUA_GCCOUNT, 0) : 0; }

// ---- forwarders ---------------------------------------------------------------------

namespace {

// Wrapped so that it travels as the std::any form of a ScriptValue and is pushed by its registered
// type.
std::any ObjectArg(const VantorDelegates::SceneObject& go) { return std::any(go); }

void Forward(const char* entry, const Marlo::ScriptValues& args) {
  // The handlers are static, so the host is looked up for each event; with no live module the
  // event is dropped.
  if (LuaModule* host = LuaModule::Instance()) host->CallFunction(entry, args);
}

}  // namespace

void LuaModule::HandleTextDownload(const std::string& url, int result, const std::string& text) {
  Forward("LuaAPI.OnTextDownload", {url, static_cast<long long>(result), text});
}

void LuaModule::HandleTextureDownload(const std::string& url, int result, const std::any& texture) {
  Forward("LuaAPI.OnTextureDownload", {url, static_cast<long long>(result), texture});
}

void LuaModule::AssetLoadedFinish(const std::string& id, const std::any& args) {
  Forward("LuaAPI.UI.OnNotify", {id, args});
}

void LuaModule::HandleGameObjectNotify(const std::string& id, const std::string& msg) {
  Forward("LuaAPI.KelvoGameObjectNotify", {id, msg});
}

void LuaModule::HandleUIEvent(int csEvtId, SceneObject go, const std::any& arg) {
  // Three kinds of UI event share this entry with different arguments: (id, object, value) here,
  // (id, value) for a click and (id, object, x, y) for a vector. The script has to tell them apart
  // by the id.
  Forward("LuaAPI.UI.OnEvent", {static_cast<long long>(csEvtId), ObjectArg(go), arg});
}

void LuaModule::HandleUIClickEvent(int csEvtId, const std::any& obj) {
  Forward("LuaAPI.UI.OnEvent", {static_cast<long long>(csEvtId), obj});
}

void LuaModule::HandleObjectVector2Event(int csEvtId, SceneObject go, float x, float y) {
  Forward("LuaAPI.UI.OnEvent",
          {static_cast<long long>(csEvtId), ObjectArg(go), static_cast<double>(x), static_cast<double>(y)});
}

void LuaModule::HandleNativeEvent(const std::string& csEvtId, const std::vector<std::any>& args) {
  // The whole argument list goes over as one value, not spread into separate script arguments.
  Forward("LuaAPI.Native.OnNotify", {csEvtId, std::any(args)});
}

void LuaModule::HandleGuesturePressEvent(const std::string& csEvtId, bool state, SceneObject go) {
  // OnNotify is shared as well: a press sends (id, state, object), a drag (id, object), a
  // collision (id, object, object) and a finished load (id, args).
  Forward("LuaAPI.UI.OnNotify", {csEvtId, state, ObjectArg(go)});
}

void LuaModule::HandleGuestureDragEvent(const std::string& csEvtId, SceneObject go) {
  Forward("LuaAPI.UI.OnNotify", {csEvtId, ObjectArg(go)});
}

void LuaModule::HandleGameObject2Event(const std::string& csEvtId, SceneObject a, SceneObject b) {
  Forward("LuaAPI.UI.OnNotify", {csEvtId, ObjectArg(a), ObjectArg(b)});
}

}  // namespace LuaFramework
