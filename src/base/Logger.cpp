/*
 * Filters each message by its method's fixed level against one shared threshold, then forwards
 * what passes to the engine log.
 */
#include "base/Logger.h"

#include "engine/log/log.h"

std::atomic<LogLevel> Logger::Level{LogLevel::DebugLevel};

namespace {
bool Allowed(LogLevel level) {
  // Relaxed order suffices because the level guards no other data. At WarningLevel (2), level 1 is
  // dropped and 2 passes; None (5) silences every method.
  return static_cast<int>(level) >= static_cast<int>(Logger::Level.load(std::memory_order_relaxed));
}
}  // namespace

void Logger::Trace(std::string_view msg) {
  if (Allowed(LogLevel::DebugLevel)) kelvo::Log::Info(msg);
}
void Logger::Log(std::string_view msg) {
  if (Allowed(LogLevel::InformationLevel)) kelvo::Log::Info(msg);
}
void Logger::Infor(std::string_view msg) {
  if (Allowed(LogLevel::InformationLevel)) kelvo::Log::Info(msg);
}
void Logger::Warning(std::string_view msg) {
  if (Allowed(LogLevel::WarningLevel)) kelvo::Log::Warning(msg);
}
void Logger::Error(std::string_view msg) {
  if (Allowed(LogLevel::ErrorLevel)) kelvo::Log::Error(msg);
}
void Logger::Fatal(std::string_view msg) {
  // Differs from Error only in the filter: a threshold of 4 drops Error but keeps this.
  if (Allowed(LogLevel::FatalLevel)) kelvo::Log::Error(msg);
}
