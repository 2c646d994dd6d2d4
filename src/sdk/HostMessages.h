#pragma once
// The path by which the native host answers: a text sent to a method of a
// named engine object ("SDKMgr"."AndroidNotifyHandle", "NativeToolkit".
// "OnPickImage", ...). Only subscribed (object, method) pairs receive
// messages; any other is logged and dropped. Post may be called from any
// thread; messages are queued and delivered on the main thread at the start
// of the next frame, in the order they were posted.

#include <cstdint>
#include <functional>
#include <string>

namespace Marlo {

class HostMessages {
 public:
  using Handler = std::function<void(const std::string& message)>;
  using Token = std::uint64_t;

  // Main thread. A pair subscribed again replaces its handler.
  static Token Subscribe(const std::string& objectName, const std::string& methodName, Handler handler);
  static void Unsubscribe(Token token);
  // Any thread.
  // `delayFrames` > 0 holds the message back that many more frame starts.
  static void Post(const std::string& objectName, const std::string& methodName, const std::string& message,
                   int delayFrames = 0);
  // Main thread: delivers what was posted before the call began (the frame
  // start hook does it; tests may call it directly).
  static void Deliver();
  // Makes the frame deliver the queued messages first of all (its "host
  // messages" system); the player's setup calls it once.
  static void InstallFrameSystem();
  // Forgets every subscription and queued message (tests, a fresh run).
  static void Reset();
  static std::size_t pending();
};

}  // namespace Marlo
