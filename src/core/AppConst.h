#pragma once
// Framework switches, script search folders and the platform folder names.

#include <string>

namespace LuaFramework {

class AppConst {
 public:
  // Developer build: engine logging, crash-reporter debug mode and the log
  // window are on. Kept across reloads of the main scene; settable by scripts.
  static inline bool DebugMode = false;

  static constexpr bool ExampleMode = true;
  static constexpr bool UpdateMode = false;
  static constexpr bool LuaByteMode = false;
  static constexpr bool LuaBundleMode = true;
  static constexpr int TimerInterval = 1;
  static constexpr int GameFrameRate = 30;
  static constexpr const char* AppName = "LuaFramework";
  static constexpr const char* LuaTempDir = "Lua/";
  static constexpr const char* AppPrefix = "LuaFramework_";

  // Build settings.
  static std::string ExtName();  // the framework's bundle file extension
  static std::string WebUrl();   // a local development web address

  // Settable by scripts.
  static inline std::string UserId;
  static inline int SocketPort = 0;
  static inline std::string SocketAddress;

  // Development only: the engine's project data directory + "/LuaFramework".
  static std::string FrameworkRoot();
};

}  // namespace LuaFramework

// Script search folders of a development build.
class LuaConst {
 public:
  static std::string slotsDir();
  static std::string gameLuaDir();
  static std::string luaDir();
  static std::string toluaDir();
  static constexpr const char* osDir = "Android";
  static std::string luaResDir();
  static std::string zbsDir();
  static constexpr bool openLuaSocket = true;
  static constexpr bool openLuaDebugger = false;
};

// Platform folder names. `osDir` names both the packaged data folder and the
// server's bundle folders.
class VantorAppUtil {
 public:
  static constexpr const char* iosDis = "ios";
  static constexpr const char* androidDis = "android";
  static constexpr const char* windonsDis = "win";
  // A build setting on desktop, "android" by default: the desktop build runs
  // the phone's packaged layout and talks to the same content server folders,
  // so development data and server paths are the ones the phones use.
  static std::string osDir();
};
