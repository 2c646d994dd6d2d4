#include "sdk/scripted/ScriptedNativeHost.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/log/log.h"
#include "sdk/HostMessages.h"
#include "engine/log/json_excerpt.h"

namespace Marlo::NativeHost {

namespace {

std::string Describe(const std::string& className, const std::string& method, const std::vector<Value>& args) {
  std::string line = className + "." + method + "(";
  for (std::size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + ValueText(args[i]);
  return line + ")";
}

}  // namespace

std::shared_ptr<ScriptedNativeHost> ScriptedNativeHost::FromJson(const std::string& text, std::string& error) {
  const nlohmann::json scenario = nlohmann::json::parse(text, nullptr, false);
  if (!scenario.is_object()) {
    error = "the host scenario is not a JSON object";
    return nullptr;
  }
  auto host = std::make_shared<ScriptedNativeHost>();
  const nlohmann::json answers = scenario.value("answers", nlohmann::json::array());
  if (!answers.is_array()) {
    error = "the host scenario's \"answers\" is not an array";
    return nullptr;
  }
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const nlohmann::json& entry = answers[i];
    const std::string where = "answer " + std::to_string(i + 1);
    if (!entry.is_object() || !entry.contains("class") || !entry["class"].is_string() || !entry.contains("method") ||
        !entry["method"].is_string()) {
      error = where + " needs a \"class\" and a \"method\" text";
      return nullptr;
    }
    Answer answer;
    answer.result = entry.value("result", nlohmann::json());
    for (const auto& post : entry.value("posts", nlohmann::json::array())) {
      if (!post.is_object() || !post.value("object", nlohmann::json()).is_string() ||
          !post.value("method", nlohmann::json()).is_string() || !post.value("message", nlohmann::json()).is_string()) {
        error = where + ": every post needs \"object\", \"method\" and \"message\" texts";
        return nullptr;
      }
      answer.posts.push_back({post["object"].get<std::string>(), post["method"].get<std::string>(),
                              post["message"].get<std::string>()});
    }
    host->answers_[{entry["class"].get<std::string>(), entry["method"].get<std::string>()}].push_back(std::move(answer));
  }
  return host;
}

std::shared_ptr<ScriptedNativeHost> ScriptedNativeHost::FromFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the host scenario " + path;
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto host = FromJson(text.str(), error);
  if (!host) error = path + ": " + error;
  return host;
}

Result ScriptedNativeHost::CallStatic(const std::string& className, const std::string& method,
                                      const std::vector<Value>& args) {
  return Handle(className, method, Reach::Static, args);
}

Result ScriptedNativeHost::Call(const HostObject& object, const std::string& method, const std::vector<Value>& args) {
  const auto found = objects_.find(object.id);
  if (found == objects_.end() || found->second != object.className) {
    calls_.push_back({object.className, method, Reach::Instance, args, false});
    kelvo::Log::Error("ScriptedNativeHost: " + ValueText(object) + " was not handed out by this host");
    return Result::Fail("unknown host object " + ValueText(object));
  }
  return Handle(object.className, method, Reach::Instance, args);
}

Result ScriptedNativeHost::GetStatic(const std::string& className, const std::string& field) {
  return Handle(className, field, Reach::StaticField, {});
}

Result ScriptedNativeHost::New(const std::string& className, const std::vector<Value>& args) {
  return Handle(className, "<init>", Reach::Constructor, args);
}

Result ScriptedNativeHost::Handle(const std::string& className, const std::string& method, Reach reach,
                                  const std::vector<Value>& args) {
  const HostCall* call = FindCall(className, method, reach);
  std::string problem = call ? CheckArguments(*call, args) : "not in the host contract";
  calls_.push_back({className, method, reach, args, problem.empty()});
  if (!problem.empty()) {
    kelvo::Log::Error("ScriptedNativeHost: " + Describe(className, method, args) + ": " + problem);
    return Result::Fail(problem);
  }
  const auto key = std::make_pair(className, method);
  const auto found = answers_.find(key);
  if (found == answers_.end()) return Convert(*call, nlohmann::json());
  std::size_t& turn = used_[key];
  const Answer& answer = found->second[std::min(turn, found->second.size() - 1)];
  ++turn;
  for (const auto& [object, target, message] : answer.posts) HostMessages::Post(object, target, message);
  return Convert(*call, answer.result);
}

Result ScriptedNativeHost::Convert(const HostCall& call, const nlohmann::json& result) {
  const bool given = !result.is_null();
  const auto mismatch = [&] {
    kelvo::Log::Error(std::string("ScriptedNativeHost: the scenario answers ") + call.method + " with " + kelvo::JsonExcerpt(result) +
                      ", not a " + KindName(call.result));
    return Result::Fail(std::string("scenario answer of the wrong kind for ") + call.method);
  };
  switch (call.result) {
    case Kind::Void: return Result::Ok();
    case Kind::Bool:
      if (given && !result.is_boolean()) return mismatch();
      return Result::Ok(given && result.get<bool>());
    case Kind::Int:
      if (given && !result.is_number_integer()) return mismatch();
      return Result::Ok(given ? result.get<std::int32_t>() : 0);
    case Kind::Long:
      if (given && !result.is_number_integer()) return mismatch();
      return Result::Ok(given ? result.get<std::int64_t>() : std::int64_t{0});
    case Kind::Float:
      if (given && !result.is_number()) return mismatch();
      return Result::Ok(given ? result.get<float>() : 0.0f);
    case Kind::String:
      if (given && !result.is_string()) return mismatch();
      return Result::Ok(given ? result.get<std::string>() : std::string());
    case Kind::Object: {
      if (given && !result.is_boolean()) return mismatch();
      if (given && !result.get<bool>()) return Result::Ok();  // false: the host hands out no object
      const HostObject object{call.resultClass, ++lastObject_};
      objects_[object.id] = object.className;
      return Result::Ok(object);
    }
  }
  return Result::Ok();
}

std::vector<std::string> ScriptedNativeHost::CallLines() const {
  std::vector<std::string> lines;
  for (const RecordedCall& call : calls_) {
    if (call.accepted) lines.push_back(Describe(call.className, call.method, call.args));
  }
  return lines;
}

}  // namespace Marlo::NativeHost
