#pragma once
// A script folder in a temporary directory and a script host reading it, for
// the script host's tests. Each test starts with a fresh loader (no search
// folders, plain files) and no live script host.

#include <filesystem>
#include <memory>
#include <string>

#include "script/LuaModule.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace script_testing {

class ScriptTest : public testing_support::EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `text` to <scripts>/<relative>.
  std::filesystem::path WriteScript(const std::string& relative, const std::string& text);
  // A debug-mode host over the script folder (not initialized).
  std::unique_ptr<LuaFramework::LuaModule> MakeHost(bool debugMode = true);
  // Runs Lua code in the host's VM; throws LuaException on a script error.
  void Run(const std::string& code);
  // A global of the host's VM as text (tostring), "nil" when unset.
  std::string Global(const std::string& name);

  testing_support::TempDir temp;
  std::filesystem::path scripts;
  std::unique_ptr<LuaFramework::LuaModule> host;
  testing_support::LogCapture log;
};

}  // namespace script_testing
