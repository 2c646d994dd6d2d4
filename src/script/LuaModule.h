#pragma once
// The script host: the game module "LuaModule" that owns the LuaJIT state,
// opens the native Lua modules ("pb", "lpeg", "bit", "socket.core",
// "mime.core", "cjson", "cjson.safe") and the Lua halves of LuaSocket and
// LPeg ("socket", "socket.url", "ltn12", "mime", "re", ...), registers the
// shell's classes (the list its settings carry), runs "Main.lua" and calls the
// script entry points ("LuaAPI.GameUpdate" every frame, the forwarders below
// on every event). Main thread only: the VM is never entered from another
// thread.
//
// Script errors are not swallowed: every call form throws LuaException with
// the script's message and traceback to the shell code that made the call;
// the frame edge logs it and the app goes on. A missing script function is
// logged (warning) and the call does nothing.
//
// Ownership: the module owns the VM from construction to OnRelease; a
// LuaFunction returned by GetFunction holds a reference that turns invalid
// (calls do nothing) once the VM is closed.

#include <any>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/IGameModule.h"
#include "base/ScriptCall.h"
#include "base/VantorDelegates.h"
#include "engine/core/object.h"
#include "script/bind/LuaCall.h"
#include "script/wrap_script.h"

struct lua_State;

namespace Marlo::TCP {
class InputPacket;
}

namespace LuaFramework {

class ScriptRoutines;
class LuaFileWatcher;

// What the host needs from the app's settings (the run state fills it from
// AppConst.DebugMode, Util.LuaDirectory and the core's registration list).
struct LuaModuleSettings {
  bool debugMode = false;    // developer build: script files are read plain, saved ones noted
  std::string luaDirectory;  // where the scripts live, ending in "/"
  // The classes the VM gets, in order; by default the binding's areas and
  // the script host's own (ScriptHostRegistrations()).
  bind::Registrations registrations = ScriptHostRegistrations();
};

// A reference to a script value kept in the VM's registry (a function from
// GetFunction, or a table or function a script returned).
class LuaRef {
 public:
  LuaRef(lua_State* L, int ref, std::weak_ptr<void> vmAlive);
  ~LuaRef();
  LuaRef(const LuaRef&) = delete;
  LuaRef& operator=(const LuaRef&) = delete;
  // The VM still exists.
  bool valid() const { return !vmAlive_.expired(); }
  // Pushes the value onto the VM's stack; only while valid().
  void Push() const;
  lua_State* state() const { return L_; }
  const std::weak_ptr<void>& vmAlive() const { return vmAlive_; }

 private:
  lua_State* L_;
  int ref_;
  std::weak_ptr<void> vmAlive_;
};

class LuaFunction : public LuaRef {
 public:
  using LuaRef::LuaRef;
  // Calls the function; throws LuaException on a script error. Nothing when
  // the VM is gone.
  Marlo::ScriptValues Call(const Marlo::ScriptValues& args = {}) const;
};

class LuaModule : public Marlo::IGameModule, public Marlo::IScriptModule {
 public:
  static constexpr const char* kName = "LuaModule";
  using SceneObject = VantorDelegates::SceneObject;

  // Construction steps: become the live module, set the loader's descramble
  // switch, create the VM, open the native modules, register the classes,
  // connect script routines to the routine host.
  explicit LuaModule(LuaModuleSettings settings = {});
  ~LuaModule() override;
  LuaModule(const LuaModule&) = delete;
  LuaModule& operator=(const LuaModule&) = delete;

  // The live module, or null (before construction, after release).
  static LuaModule* Instance() { return instance; }

  std::string Name() const override { return kName; }
  // Hooks the event sources, adds the script folder to the loader, runs
  // "Main.lua" and its `Main`. A script error there propagates.
  bool Initialize(Marlo::IGameModuleManager* owner) override;
  void OnRelease() override;
  void OnUpdate(float deltaTime, float unscaledDeltaTime) override;

  // Calls the global script function of that dotted name and returns its
  // results (numbers that are whole come back as integers); nothing when the
  // function does not exist.
  Marlo::ScriptValues CallFunction(const std::string& funcName, const Marlo::ScriptValues& args) override;
  // (id, bytes as a byte string).
  void CallFunction(const std::string& funcName, const std::string& id, const std::string& bytes);
  // (command id, error code, body as a byte string).
  void CallFunction(const std::string& funcName, const Marlo::TCP::InputPacket& packet);
  // The function, or null (the miss is logged).
  std::shared_ptr<LuaFunction> GetFunction(const std::string& funcName);
  // Runs one script file through the loader; a missing file logs the miss.
  void DoFile(const std::string& filename);
  void LuaGC() override;
  // Heap size in kilobytes (tests, diagnostics).
  int HeapKilobytes() const;
  // In a developer build, the watcher of "<data folder>/Scripts_lua" made
  // after `Main` ran (polled every frame); null otherwise or without that folder.
  LuaFileWatcher* scriptFileWatcher() const { return fileWatcher.get(); }

  lua_State* lua = nullptr;

  // Forwarders of the shell's events; each does nothing while no module lives.
  static void HandleTextDownload(const std::string& url, int result, const std::string& text);
  static void HandleTextureDownload(const std::string& url, int result, const std::any& texture);
  static void AssetLoadedFinish(const std::string& id, const std::any& args);
  static void HandleGameObjectNotify(const std::string& id, const std::string& msg);
  static void HandleUIEvent(int csEvtId, SceneObject go, const std::any& arg);
  static void HandleUIClickEvent(int csEvtId, const std::any& obj);
  static void HandleObjectVector2Event(int csEvtId, SceneObject go, float x, float y);
  static void HandleNativeEvent(const std::string& csEvtId, const std::vector<std::any>& args);
  static void HandleGuesturePressEvent(const std::string& csEvtId, bool state, SceneObject go);
  static void HandleGuestureDragEvent(const std::string& csEvtId, SceneObject go);
  static void HandleGameObject2Event(const std::string& csEvtId, SceneObject a, SceneObject b);

 private:
  void OpenNativeModules();
  void LaunchVM();
  void HookEvents();
  void HookUIEvents();
  void UnhookEvents();
  void CloseVM();
  // Pushes the function of that dotted name; false (nothing pushed, miss
  // logged) when there is none.
  bool PushFunction(const std::string& funcName);

  static inline LuaModule* instance = nullptr;
  LuaModuleSettings settings;
  std::shared_ptr<int> vmAlive;  // expires when the VM closes (LuaRef checks it)
  std::unique_ptr<ScriptRoutines> routines;
  std::vector<std::function<void()>> unhooks;
  std::string searchPattern;  // the one Initialize added to the loader
  std::unique_ptr<LuaFileWatcher> fileWatcher;
};

// Pushes a shell value onto the Lua stack: nil, booleans, numbers, strings
// (also byte strings) and, through bind::PushAny, everything a std::any
// holds (arrays, objects, script values the shell kept).
void PushScriptValue(lua_State* L, const Marlo::ScriptValue& value);

}  // namespace LuaFramework
