#include "sdk/HostMessages.h"

#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <utility>

#include "engine/core/player.h"
#include "engine/log/log.h"

namespace Marlo {

namespace {

struct Message {
  std::string object;
  std::string method;
  std::string text;
  int wait = 0;  // frame starts to let pass first
};

struct Subscription {
  HostMessages::Token token;
  HostMessages::Handler handler;
};

struct State {
  std::mutex queueLock;  // guards `queue` only: Post runs on any thread
  std::deque<Message> queue;
  std::map<std::pair<std::string, std::string>, Subscription> subscriptions;  // main thread
  HostMessages::Token lastToken = 0;
};

// A function-local static is initialised once even when threads race, so Post may be the first
// caller.
State& state() {
  static State instance;
  return instance;
}

}  // namespace

void HostMessages::InstallFrameSystem() {
  // Delivered at the start of every frame, before anything else reads them.
  kelvo::Player::SetFrameSystem(kelvo::FrameSystem::HostMessages, &HostMessages::Deliver);
}

HostMessages::Token HostMessages::Subscribe(const std::string& objectName, const std::string& methodName,
                                            Handler handler) {
  State& s = state();
  const Token token = ++s.lastToken;
  s.subscriptions[{objectName, methodName}] = Subscription{token, std::move(handler)};
  return token;
}

void HostMessages::Unsubscribe(Token token) {
  auto& subscriptions = state().subscriptions;
  for (auto it = subscriptions.begin(); it != subscriptions.end(); ++it) {
    if (it->second.token == token) {
      subscriptions.erase(it);
      return;
    }
  }
}

void HostMessages::Post(const std::string& objectName, const std::string& methodName, const std::string& message,
                        int delayFrames) {
  State& s = state();
  const std::lock_guard<std::mutex> lock(s.queueLock);
  s.queue.push_back({objectName, methodName, message, delayFrames > 0 ? delayFrames : 0});
}

void HostMessages::Deliver() {
  State& s = state();
  std::deque<Message> batch;
  {
    const std::lock_guard<std::mutex> lock(s.queueLock);
    std::deque<Message> later;
    for (Message& message : s.queue) {
      if (message.wait > 0) {
        --message.wait;
        later.push_back(std::move(message));
      } else {
        batch.push_back(std::move(message));
      }
    }
    s.queue.swap(later);
  }
  for (const Message& message : batch) {
    const auto found = s.subscriptions.find({message.object, message.method});
    if (found == s.subscriptions.end()) {
      kelvo::Log::Warning("HostMessages: no receiver for " + message.object + "." + message.method +
                          "; the message is dropped");
      continue;
    }
    const Handler handler = found->second.handler;  // the handler may unsubscribe itself
    try {
      handler(message.text);
    } catch (const std::exception& error) {
      // The messages behind it still arrive.
      kelvo::Log::Error("HostMessages: " + message.object + "." + message.method + " failed: " + error.what());
    }
  }
}

void HostMessages::Reset() {
  State& s = state();
  {
    const std::lock_guard<std::mutex> lock(s.queueLock);
    s.queue.clear();
  }
  // The hook flag and the token counter are kept: Deliver is not hooked twice, and a token from
  // before the reset cannot match a later subscription.
  s.subscriptions.clear();
}

std::size_t HostMessages::pending() {
  State& s = state();
  const std::lock_guard<std::mutex> lock(s.queueLock);
  return s.queue.size();
}

}  // namespace Marlo
