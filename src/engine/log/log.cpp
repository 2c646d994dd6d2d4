/*
 * Carries log lines from any thread to standard error and to the registered listeners. Write
 * builds a line and prints it on the calling thread, then delivers it at once on the main thread
 * or parks it in pending until DeliverPending runs. One Channel holds all state: its mutex covers
 * the queue and the listener list, while the switches and the main thread's id are atomics.
 */
#include "engine/log/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kelvo {
namespace {

struct Line {
  LogType type;
  std::string message;
  std::string stackTrace;
};

struct Channel {
  std::mutex mutex;           // guards pending and listeners
  std::vector<Line> pending;  // lines from other threads
  std::vector<std::pair<Log::Token, Log::Listener>> listeners;
  // Raised before use under the mutex, so the first token is 1 and 0 can mean no listener.
  Log::Token lastToken = 0;
  std::atomic<bool> enabled{true};
  std::atomic<bool> console{true};
  std::atomic<std::thread::id> mainThread{};
  std::atomic<bool> mainThreadSet{false};
};

Channel& channel() {
  static Channel* instance = new Channel();  // never destroyed: threads may log at exit
  return *instance;
}

// The message is written whole, NUL bytes included (a "%s" would stop there).
void PrintLine(const Line& line) {
  // The stack trace is left out here; only listeners receive it.
  std::string text = std::string("[") + LogTypeName(line.type) + "] ";
  text += line.message;
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void Deliver(const Line& line) {
  Channel& ch = channel();
  std::vector<std::pair<Log::Token, Log::Listener>> listeners;
  {
    std::lock_guard lock(ch.mutex);
    // Listeners run from a copy with the mutex released, so one may write a line or add and remove
    // listeners without deadlocking. Such a change does not affect the line being delivered.
    listeners = ch.listeners;
  }
  for (auto& entry : listeners) entry.second(line.message, line.stackTrace, line.type);
}

}  // namespace

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error:
      return "Error";
    case LogType::Assert:
      return "Assert";
    case LogType::Warning:
      return "Warning";
    case LogType::Log:
      return "Log";
    case LogType::Exception:
      return "Exception";
  }
  // Reached only by a value outside the enumerators, for instance one cast from an integer.
  return "Log";
}

void Log::Info(std::string_view message) { Write(LogType::Log, message); }
void Log::Warning(std::string_view message) { Write(LogType::Warning, message); }
void Log::Error(std::string_view message) { Write(LogType::Error, message); }
void Log::Assert(std::string_view message) { Write(LogType::Assert, message); }
void Log::Exception(std::string_view message, std::string_view stackTrace) {
  Write(LogType::Exception, message, stackTrace);
}
void Log::Exception(const std::exception& error) { Write(LogType::Exception, error.what()); }

void Log::Write(LogType type, std::string_view message, std::string_view stackTrace) {
  Channel& ch = channel();
  if (!ch.enabled.load()) return;
  // Copies the text, because a queued line can outlive the caller's views.
  Line line{type, std::string(message), std::string(stackTrace)};
  if (ch.console.load()) PrintLine(line);
  if (OnMainThread()) {
    Deliver(line);
    return;
  }
  std::lock_guard lock(ch.mutex);
  ch.pending.push_back(std::move(line));
}

void Log::SetEnabled(bool enabled) { channel().enabled.store(enabled); }
bool Log::Enabled() { return channel().enabled.load(); }
void Log::SetConsoleOutput(bool enabled) { channel().console.store(enabled); }

Log::Token Log::AddListener(Listener listener) {
  Channel& ch = channel();
  std::lock_guard lock(ch.mutex);
  const Token token = ++ch.lastToken;
  ch.listeners.emplace_back(token, std::move(listener));
  return token;
}

void Log::RemoveListener(Token token) {
  Channel& ch = channel();
  std::lock_guard lock(ch.mutex);
  // An unknown or already removed token matches nothing and is ignored.
  std::erase_if(ch.listeners, [token](const auto& entry) { return entry.first == token; });
}

void Log::DeliverPending() {
  Channel& ch = channel();
  std::vector<Line> lines;
  {
    std::lock_guard lock(ch.mutex);
    // Taking the whole queue keeps the lock short; lines queued during delivery wait for the next
    // call.
    lines.swap(ch.pending);
  }
  // Must stay outside the locked block, since Deliver locks the same mutex.
  for (const Line& line : lines) Deliver(line);
}

void Log::SetMainThread() {
  Channel& ch = channel();
  // The id goes in before the flag, so the flag set here never announces an id not yet stored.
  ch.mainThread.store(std::this_thread::get_id());
  ch.mainThreadSet.store(true);
}

bool Log::OnMainThread() {
  Channel& ch = channel();
  if (!ch.mainThreadSet.load()) {
    bool expected = false;
    if (ch.mainThreadSet.compare_exchange_strong(expected, true)) {
      ch.mainThread.store(std::this_thread::get_id());
    }
  }
  return ch.mainThread.load() == std::this_thread::get_id();
}

}  // namespace kelvo
