#pragma once
// The shell's logger: class-wide members only, exposed to the scripts.
// A message is written when its level is at least Logger::Level; the text goes
// to the engine log unchanged, without prefix or time. Safe from any thread
// (the engine log queues lines written off the main thread).

#include <atomic>
#include <string_view>

#include "engine/core/enum_names.h"

enum class LogLevel : int {
  DebugLevel = 0,
  InformationLevel = 1,
  WarningLevel = 2,
  ErrorLevel = 3,
  FatalLevel = 4,
  None = 5,
};
// The names scripts use.
inline constexpr auto kLogLevelNames = kelvo::DescribeEnum<LogLevel>({{"DebugLevel", LogLevel::DebugLevel},
                                                                      {"InformationLevel", LogLevel::InformationLevel},
                                                                      {"WarningLevel", LogLevel::WarningLevel},
                                                                      {"ErrorLevel", LogLevel::ErrorLevel},
                                                                      {"FatalLevel", LogLevel::FatalLevel},
                                                                      {"None", LogLevel::None}});

class Logger {
 public:
  // Initially DebugLevel. Atomic: the transport threads log while the main
  // thread may change it.
  static std::atomic<LogLevel> Level;

  static void Trace(std::string_view msg);    // level 0, engine information line
  static void Log(std::string_view msg);      // level 1, engine information line
  static void Infor(std::string_view msg);    // level 1, engine information line
  static void Warning(std::string_view msg);  // level 2, engine warning line
  static void Error(std::string_view msg);    // level 3, engine error line
  static void Fatal(std::string_view msg);    // level 4, engine error line
};
