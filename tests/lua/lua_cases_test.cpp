// Runs the Lua case files of this folder. Each file returns a list of cases,
//
//   return {
//     {"an object is the same key wherever it is read", function()
//       local go = GameObject.New("a")
//       local seen = {[go] = true}
//       expect_eq(seen[go.transform.gameObject], true)
//     end},
//   }
//
// and every case is one test, LuaCases.<file>_<case>, run in a fresh VM
// with the run state's classes, the script routines (coroutine.start and
// the rest) and a clean engine world. A case passes when its function
// returns; `assert`, `error` and `expect_eq(actual, expected)` fail it with
// the message and the script's traceback. `step_frames(n [, dt])` runs n
// engine frames of dt seconds (0.02) from inside a case. A file's top level
// only builds the list (the names are read from it before any class exists);
// the cases themselves reach the shell's classes.

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/wrap_core.h"
#include "script/LuaRoutines.h"
#include "script/bind/LuaBind.h"
#include "script/bind/LuaCall.h"
#include "support/engine_world.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFolder = fs::path(SHELL_SOURCE_DIR) / "tests" / "lua";

// expect_eq(actual, expected [, what]): raw equality, else an error naming both.
constexpr const char* kPrelude = R"(
function expect_eq(actual, expected, what)
  if actual ~= expected then
    error(string.format("%sexpected %s, got %s", what and (what .. ": ") or "", tostring(expected),
      tostring(actual)), 2)
  end
end
)";

int StepFramesFromLua(lua_State* L) {
  const lua_Integer frames = luaL_checkinteger(L, 1);
  const lua_Number dt = luaL_optnumber(L, 2, 0.02);
  luaL_argcheck(L, frames >= 0 && frames <= 100000, 1, "0 to 100000 frames");
  luaL_argcheck(L, dt > 0 && dt <= 10, 2, "a frame time above 0 and at most 10 s");
  testing_support::StepFrames(static_cast<int>(frames), dt);
  return 0;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the file's chunk; leaves its list on the stack or returns the error.
std::string LoadCases(lua_State* L, const fs::path& file) {
  const std::string text = ReadFile(file);
  const std::string chunk = "@" + file.filename().string();
  if (luaL_loadbuffer(L, text.data(), text.size(), chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
    const char* message = lua_tostring(L, -1);
    return message != nullptr ? message : "(no message)";
  }
  if (!lua_istable(L, -1)) return file.filename().string() + " does not return a list of cases";
  return "";
}

std::string TestName(const fs::path& file, const std::string& caseName) {
  std::string name = file.stem().string() + "_" + caseName;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class LuaCase : public testing_support::EngineTest {
 public:
  LuaCase(fs::path file, int index) : file_(std::move(file)), index_(index) {}

  void TestBody() override {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    LuaFramework::bind::RegisterAll(L, LuaFramework::RunStateRegistrations());
    auto routines = std::make_unique<LuaFramework::ScriptRoutines>();
    routines->Open(L);
    lua_register(L, "step_frames", StepFramesFromLua);
    ASSERT_EQ(luaL_dostring(L, kPrelude), 0);
    const std::string error = LoadCases(L, file_);
    ASSERT_EQ(error, "");
    lua_rawgeti(L, -1, index_);
    lua_rawgeti(L, -1, 2);
    try {
      LuaFramework::bind::CallProtected(L, 0, LuaFramework::bind::OnScriptError::Raise);
    } catch (const LuaFramework::LuaException& failure) {
      ADD_FAILURE() << failure.message() << "\n" << failure.traceback();
    }
    routines.reset();
    lua_close(L);
  }

 private:
  fs::path file_;
  int index_;
};

// Lists every case of every file (in a bare VM: only the names are read).
bool RegisterCases() {
  std::vector<fs::path> files;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(kFolder, ignored)) {
    if (entry.path().extension() == ".lua") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const std::string error = LoadCases(L, file);
    const int count = error.empty() ? static_cast<int>(lua_objlen(L, -1)) : 0;
    if (!error.empty()) {
      testing::RegisterTest("LuaCases", TestName(file, "loads").c_str(), nullptr, nullptr, __FILE__, __LINE__,
                            [error]() -> testing::Test* {
                              struct Broken : testing::Test {
                                std::string message;
                                void TestBody() override { FAIL() << message; }
                              };
                              auto* test = new Broken;
                              test->message = error;
                              return test;
                            });
    }
    for (int index = 1; index <= count; ++index) {
      lua_rawgeti(L, -1, index);
      lua_rawgeti(L, -1, 1);
      const char* name = lua_tostring(L, -1);
      const std::string caseName = name != nullptr ? name : "case " + std::to_string(index);
      lua_pop(L, 2);
      testing::RegisterTest("LuaCases", TestName(file, caseName).c_str(), nullptr, nullptr, file.c_str(), index,
                            [file, index]() -> testing::Test* { return new LuaCase(file, index); });
    }
    lua_close(L);
  }
  return true;
}

const bool kRegistered = RegisterCases();

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return kRegistered ? RUN_ALL_TESTS() : 1;
}
