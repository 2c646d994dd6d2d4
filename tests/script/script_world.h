#pragma once
// A script folder in a temporary directory and a script host reading it, for
// the script host's tests. Each test starts with a fresh loader (no search
// folders, plain files) and no live script host.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/IGameModule.h"

#include "script/LuaModule.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace script_testing {

// A module registry in registration order, like the root object's.
class ModuleList : public Marlo::IGameModuleManager {
 public:
  bool AddModule(std::unique_ptr<Marlo::IGameModule> module) override;
  void RemoveModule(const std::string& name) override;
  void RemoveAllModules() override;
  Marlo::IGameModule* FindModule(const std::string& name) const override;
  bool HasModule(const std::string& name) const override { return FindModule(name) != nullptr; }
  int ModuleCount() const override { return static_cast<int>(modules.size()); }
  void InitializeAll();
  void UpdateAll(float dt = 0.02f);

 private:
  std::vector<std::unique_ptr<Marlo::IGameModule>> modules;
};

class ScriptTest : public testing_support::EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `text` to <scripts>/<relative>.
  std::filesystem::path WriteScript(const std::string& relative, const std::string& text);
  // A debug-mode host over the script folder (not initialized).
  std::unique_ptr<LuaFramework::LuaModule> MakeHost(bool debugMode = true);
  // Runs Lua code in the live host's VM; throws LuaException on a script error.
  void Run(const std::string& code);
  // A global of the host's VM as text (tostring), "nil" when unset.
  std::string Global(const std::string& name);

  testing_support::TempDir temp;
  std::filesystem::path scripts;
  std::unique_ptr<LuaFramework::LuaModule> host;
  testing_support::LogCapture log;
};

}  // namespace script_testing
