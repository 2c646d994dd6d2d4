// The script loader on untrusted names and file bytes: a script asks for any
// module name, a hot update delivers any bytes. Looking a name up, reading and
// descrambling the file end in the file's text or nothing, never a crash.
// (Parsing the text is the VM's own business and not fuzzed here.)
//
// Input: the first line is the module name asked for; the rest is the content
// of the one script file in the search folder, "Game/Logic/Fuzz.lua".

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/app/application.h"
#include "engine/log/log.h"
#include "script/LuaFileUtils.h"

namespace {

namespace stdfs = std::filesystem;

struct Scratch {
  stdfs::path root;
  Scratch() {
    char pattern[] = "/tmp/script-loader-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    root = pattern;
    stdfs::create_directories(root / "lua" / "Game" / "Logic");
    kelvo::Application::SetTemporaryCacheFolder((root / "cache").string());  // "Lua Miss!" reports
    kelvo::Log::SetEnabled(false);
    auto& loader = LuaFramework::LuaFileUtils::Instance();
    loader.ClearSearchPaths();
    loader.AddSearchPath((root / "lua").string() + "/?.lua");
    loader.BeEncrypt = true;
  }
  ~Scratch() {
    std::error_code ignored;
    stdfs::remove_all(root, ignored);
  }
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Scratch& s = scratch();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string name = input.substr(0, newline);
  const std::string content = newline == std::string::npos ? std::string() : input.substr(newline + 1);
  std::ofstream(s.root / "lua" / "Game" / "Logic" / "Fuzz.lua", std::ios::binary | std::ios::trunc) << content;

  std::string found;
  const auto text = LuaFramework::LuaFileUtils::Instance().ReadFile(name, &found);
  // The one file in the folder is scrambled outside the plain folders, so
  // what comes back has the file's length whichever way it was read.
  if (text && found == (s.root / "lua" / "Game" / "Logic" / "Fuzz.lua").string() && text->size() != content.size()) {
    std::abort();
  }
  return 0;
}
