#pragma once
// A native host that plays a scenario: it accepts only the calls of the host
// contract with the right argument kinds (anything else fails and is logged),
// records every call, and answers from a scenario JSON:
//
//   {"answers": [
//     {"class": "com.tessalworks.util.Util", "method": "getSystemLanguage", "result": "fil"},
//     {"class": "com.secondfury.nativetoolkit.MainActivity.getSDkObj", "method": "Login",
//      "posts": [{"object": "SDKMgr", "method": "AndroidNotifyHandle",
//                 "message": "{\"Method\":\"OnSdkLogin\",\"code\":0}"}]}]}
//
// Several answers for one call are used in turn, the last one repeating; a
// call without an answer gets the zero value of its result kind (a fresh
// object for object results). "posts" are sent through HostMessages when the
// call is made, so they arrive at the start of the next frame. Main thread only.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/NativeHost.h"
#include "sdk/NativeHostContract.h"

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

  const std::vector<RecordedCall>& calls() const { return calls_; }
  // "Class.method(args)" lines of the accepted calls, for assertions.
  std::vector<std::string> CallLines() const;

 private:
  struct Answer {
    nlohmann::json result;
    std::vector<std::array<std::string, 3>> posts;  // object, method, message
  };
  Result Handle(const std::string& className, const std::string& method, Reach reach, const std::vector<Value>& args);
  Result Convert(const HostCall& call, const nlohmann::json& result);

  std::map<std::pair<std::string, std::string>, std::vector<Answer>> answers_;
  std::map<std::pair<std::string, std::string>, std::size_t> used_;
  std::map<std::int64_t, std::string> objects_;  // handed-out objects and their classes
  std::int64_t lastObject_ = 0;
  std::vector<RecordedCall> calls_;
};

}  // namespace Marlo::NativeHost
