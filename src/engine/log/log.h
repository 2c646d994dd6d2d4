#pragma once
// The engine log channel. Every line has a type; listeners receive lines on
// the main thread in the order they were written. Lines written on other
// threads are queued and handed to listeners by Log::DeliverPending(), which
// the frame loop calls at the start of every frame.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace kelvo {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

const char* LogTypeName(LogType type);  // "Error", "Assert", "Warning", "Log", "Exception"

class Log {
 public:
  using Listener = std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;
  using Token = std::uint64_t;

  // Writing. Safe from any thread.
  static void Info(std::string_view message);                                         // LogType::Log
  static void Warning(std::string_view message);                                      // LogType::Warning
  static void Error(std::string_view message);                                        // LogType::Error
  static void Assert(std::string_view message);                                       // LogType::Assert
  static void Exception(std::string_view message, std::string_view stackTrace = {});  // LogType::Exception
  static void Exception(const std::exception& error);
  static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});

  // The output switch: when off, lines are neither printed nor delivered.
  static void SetEnabled(bool enabled);
  static bool Enabled();
  // Whether lines are also printed to standard error (on by default).
  static void SetConsoleOutput(bool enabled);

  // Listeners (main thread).
  static Token AddListener(Listener listener);
  static void RemoveListener(Token token);

  // Hands queued lines from other threads to the listeners (main thread).
  static void DeliverPending();

  // The thread that counts as main; the first thread that uses the log is it
  // unless set otherwise.
  static void SetMainThread();
  static bool OnMainThread();
};

}  // namespace kelvo
