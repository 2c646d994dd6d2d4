/*
 * Polls two lists of names once a frame and turns a released key or a non-zero axis into a notice
 * sent through Execute. Registering puts the name in a list, which decides what is polled, and
 * passes name and callback id to RegisterOperationType, which decides who is called. InputManager
 * forwards script calls to the module it finds through registry, so they have an effect only
 * between Initialize and OnRelease.
 */
#include "script/InputModule.h"

#include <algorithm>

#include "engine/input/input.h"
#include "script/NativeModule.h"

namespace Marlo {

namespace {

// Several callback ids may share one name; keeping the name once means one Execute per frame for
// it.
void AddOnce(std::vector<std::string>& list, const std::string& name) {
  if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

void RemoveIfPresent(std::vector<std::string>& list, const std::string& name) {
  const auto found = std::find(list.begin(), list.end(), name);
  if (found != list.end()) list.erase(found);
}

}  // namespace

bool InputModule::Initialize(IGameModuleManager* owner) {
  keyListenerList.clear();
  inputAxisKeyList.clear();
  initialized = true;
  InputManager::Instance()->registry = owner;
  return true;
}

void InputModule::OnRelease() {
  keyListenerList.clear();
  inputAxisKeyList.clear();
  initialized = false;
  InputManager* manager = InputManager::Instance();
  // The registry is cleared only while it still resolves the name to this object, so releasing an
  // old module does not cut off a newer one.
  if (manager->registry && manager->registry->FindModule(kName) == this) manager->registry = nullptr;
}

void InputModule::OnUpdate(float, float) {
  if (!initialized) return;
  // Names added during this pass are polled from the next frame on.
  const std::vector<std::string> keys = keyListenerList;
  for (const std::string& key : keys) {
    if (kelvo::Input::GetKeyUp(key)) Execute(NativeModule::CallBackNotify, key, {});
  }
  // Copied after the key callbacks have run, so an axis they add is already polled in this frame.
  // The copy keeps the loop valid when a callback changes the list.
  const std::vector<std::string> axes = inputAxisKeyList;
  for (const std::string& axis : axes) {
    const float value = kelvo::Input::GetAxis(axis);
    // An axis held at 0.5 notifies in every frame; its return to 0 sends nothing.
    if (value != 0) Execute(NativeModule::CallBackNotify, axis, {std::any(value)});
  }
}

void InputModule::RegisterKey(const std::string& key, const std::string& luaEvtID) {
  AddOnce(keyListenerList, key);
  RegisterOperationType(key, luaEvtID);
}

void InputModule::RemoveKey(const std::string& key, const std::string& luaEvtID) {
  RemoveIfPresent(keyListenerList, key);
  RemoveOperationType(key, luaEvtID);
}

void InputModule::ListenInputAxis(const std::string& key, const std::string& luaEvtID) {
  AddOnce(inputAxisKeyList, key);
  RegisterOperationType(key, luaEvtID);
}

void InputModule::RemoveInputAxis(const std::string& key, const std::string& luaEvtID) {
  RemoveIfPresent(inputAxisKeyList, key);
  RemoveOperationType(key, luaEvtID);
}

InputManager* InputManager::Instance() {
  static InputManager instance;
  return &instance;
}

InputModule* InputManager::inputModule() const {
  // The cast gives null when the module registered under that name is of another type, and the
  // callers below then do nothing.
  return registry ? dynamic_cast<InputModule*>(registry->FindModule(InputModule::kName)) : nullptr;
}

void InputManager::RegisterKey(const std::string& key, const std::string& luaEvtID) {
  if (InputModule* module = inputModule()) module->RegisterKey(key, luaEvtID);
}

void InputManager::RemoveKey(const std::string& key, const std::string& luaEvtID) {
  if (InputModule* module = inputModule()) module->RemoveKey(key, luaEvtID);
}

void InputManager::RegisterInputAxis(const std::string& key, const std::string& luaEvtID) {
  if (InputModule* module = inputModule()) module->ListenInputAxis(key, luaEvtID);
}

void InputManager::RemoveInputAxis(const std::string& key, const std::string& luaEvtID) {
  if (InputModule* module = inputModule()) module->RemoveInputAxis(key, luaEvtID);
}

}  // namespace Marlo
