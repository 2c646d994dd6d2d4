#pragma once
// "InputModule": polls the keys and input axes the scripts listen to, once a
// frame, and routes a released key (no arguments) or a moved axis ([value])
// to every callback id registered for that name (NativeModule's
// CallBackNotify). InputManager is the scripts' door to it. Main thread only.

#include <string>
#include <vector>

#include "script/ToolBaseModule.h"

namespace Marlo {

class InputModule : public ToolBaseModule<std::string> {
 public:
  static constexpr const char* kName = "InputModule";

  std::string Name() const override { return kName; }
  bool Initialize(IGameModuleManager* owner) override;
  void OnRelease() override;
  void OnUpdate(float deltaTime, float unscaledDeltaTime) override;

  void RegisterKey(const std::string& key, const std::string& luaEvtID);
  void RemoveKey(const std::string& key, const std::string& luaEvtID);
  void ListenInputAxis(const std::string& key, const std::string& luaEvtID);
  void RemoveInputAxis(const std::string& key, const std::string& luaEvtID);

  // Created by Initialize, dropped by OnRelease.
  std::vector<std::string> keyListenerList;
  std::vector<std::string> inputAxisKeyList;

 private:
  bool initialized = false;
};

// The scripts' door to the input module, looked up by name in the registry of
// the run (the one the module was initialized with) on every use; calls do
// nothing while no input module is registered.
class InputManager {
 public:
  static InputManager* Instance();

  InputModule* inputModule() const;

  void RegisterKey(const std::string& key, const std::string& luaEvtID);
  void RemoveKey(const std::string& key, const std::string& luaEvtID);
  void RegisterInputAxis(const std::string& key, const std::string& luaEvtID);
  void RemoveInputAxis(const std::string& key, const std::string& luaEvtID);

  // The registry to look the module up in (set by InputModule::Initialize,
  // cleared by its release).
  IGameModuleManager* registry = nullptr;
};

}  // namespace Marlo
