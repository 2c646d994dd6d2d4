#pragma once
// Game modules and the registry that keeps them. Modules are looked up by the
// names "LuaModule", "NetModule", "NativeModule" and "InputModule".

#include <memory>
#include <string>

namespace Marlo {

class IGameModuleManager;

class IGameModule {
 public:
  virtual ~IGameModule() = default;
  // The registry key.
  virtual std::string Name() const = 0;
  // Called once after all modules of the run are registered; false = failed to start.
  virtual bool Initialize(IGameModuleManager* owner) = 0;
  // Frees the module; called when it is removed from the registry.
  virtual void OnRelease() = 0;
  // Every frame while the run state is active.
  virtual void OnUpdate(float deltaTime, float unscaledDeltaTime) = 0;
};

// The registry owns its modules until they are removed.
class IGameModuleManager {
 public:
  virtual ~IGameModuleManager() = default;
  virtual bool AddModule(std::unique_ptr<IGameModule> module) = 0;
  virtual void RemoveModule(const std::string& name) = 0;
  virtual void RemoveAllModules() = 0;
  virtual IGameModule* FindModule(const std::string& name) const = 0;
  virtual bool HasModule(const std::string& name) const = 0;
  virtual int ModuleCount() const = 0;
};

}  // namespace Marlo
