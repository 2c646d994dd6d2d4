#pragma once
// A native host that plays a scenario: it stands for a phone (the Android
// branches of the bridges run), accepts only the calls of the host contract
// with the right argument kinds (anything else fails and is logged), records
// every call, and answers from a scenario JSON (the format is described in
// scripted/README.md):
//
//   {"answers":  [{"class": ..., "method": ..., "result": ..., "posts": [...]}],
//    "services": {"Facebook": [{"method": "Login", "posts": [...]}]},
//    "events":   [{"frame": 40, "object": "Firebase", "method": "OnDynamicLink",
//                  "message": "https://example.test/invite"}],
//    "store":    {"products": [{"id": "gold_100", "price": "$0.99", ...}]}}
//
// Several answers for one call are used in turn, the last one repeating. A
// call without an answer gets what the fallback host answers (the desktop's
// free space, device id, locale) when one is set and answers it, otherwise
// the zero value of its result kind (a fresh object for object results).
// "posts" are sent through HostMessages when the call is made, "frame"
// frames later (0: at the start of the next frame). Main thread only.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/NativeHost.h"
#include "sdk/NativeHostContract.h"

namespace Marlo {
class StoreStandIn;
}

namespace Marlo::NativeHost {

class ScriptedNativeHost : public INativeHost {
 public:
  struct RecordedCall {
    std::string className;
    std::string method;
    Reach reach;
    std::vector<Value> args;
    bool accepted;
  };

  // Null and `error` set when the scenario is not valid.
  static std::shared_ptr<ScriptedNativeHost> FromJson(const std::string& text, std::string& error);
  static std::shared_ptr<ScriptedNativeHost> FromFile(const std::string& path, std::string& error);

  Result CallStatic(const std::string& className, const std::string& method, const std::vector<Value>& args) override;
  Result Call(const HostObject& object, const std::string& method, const std::vector<Value>& args) override;
  Result GetStatic(const std::string& className, const std::string& field) override;
  Result New(const std::string& className, const std::vector<Value>& args) override;

  bool IsAndroid() const override { return true; }
  // Runs `work` at once, after recording the runOnUiThread call.
  Result RunOnUiThread(const HostObject& object, const std::function<void()>& work) override;
  // Schedules the scenario's unprompted events.
  void OnInstalled() override;

  // Answers for calls the scenario leaves open.
  void SetFallback(std::shared_ptr<INativeHost> fallback) { fallback_ = std::move(fallback); }

  const std::vector<RecordedCall>& calls() const { return calls_; }
  // "Class.method(args)" lines of the accepted calls, for assertions.
  std::vector<std::string> CallLines() const;

 private:
  struct Post {
    std::string object, method, message;
    int frame = 0;
  };
  struct Answer {
    nlohmann::json result;
    std::vector<Post> posts;
  };
  static bool ReadAnswers(const nlohmann::json& entries, const std::string& fixedClass, ScriptedNativeHost& host,
                          std::string& error);
  static bool ReadPost(const nlohmann::json& post, const std::string& where, Post& out, std::string& error);
  bool AnswerFromStore(const std::string& method, const std::vector<Value>& args);
  Result Handle(const std::string& className, const std::string& method, Reach reach, const std::vector<Value>& args);
  Result Convert(const HostCall& call, const nlohmann::json& result);

  std::map<std::pair<std::string, std::string>, std::vector<Answer>> answers_;
  std::map<std::pair<std::string, std::string>, std::size_t> used_;
  std::map<std::int64_t, std::string> objects_;  // handed-out objects and their classes
  std::int64_t lastObject_ = 0;
  std::vector<RecordedCall> calls_;
  std::vector<Post> events_;
  std::shared_ptr<INativeHost> fallback_;
  std::shared_ptr<Marlo::StoreStandIn> store_;
};

}  // namespace Marlo::NativeHost
