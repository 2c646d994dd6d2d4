#pragma once
// The shell's logger: class-wide members only, exposed to the scripts.
// A message is written when its level is at least Logger::Level; the text goes
// to the engine log unchanged, without prefix or time.

#include <string_view>

enum class LogLevel : int {
  DebugLevel = 0,
  InformationLevel = 1,
  WarningLevel = 2,
  ErrorLevel = 3,
  FatalLevel = 4,
  None = 5,
};

class Logger {
 public:
  static LogLevel Level;  // initially DebugLevel

  static void Trace(std::string_view msg);    // level 0, engine information line
  static void Log(std::string_view msg);      // level 1, engine information line
  static void Infor(std::string_view msg);    // level 1, engine information line
  static void Warning(std::string_view msg);  // level 2, engine warning line
  static void Error(std::string_view msg);    // level 3, engine error line
  static void Fatal(std::string_view msg);    // level 4, engine error line
};
