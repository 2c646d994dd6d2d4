#include "sdk/RecordingNativeHost.h"

#include "engine/fs/fs.h"
#include "sdk/NativeHostContract.h"

namespace Marlo::NativeHost {

namespace {

nlohmann::json ResultJson(const Value& value) {
  switch (KindOf(value)) {
    case Kind::Void:
      return nullptr;
    case Kind::Bool:
      return std::get<bool>(value);
    case Kind::Int:
      return std::get<std::int32_t>(value);
    case Kind::Long:
      return std::get<std::int64_t>(value);
    case Kind::Float:
      return std::get<float>(value);
    case Kind::String:
      return std::get<std::string>(value);
    case Kind::Object:
      return true;
  }
  return nullptr;
}

}  // namespace

RecordingNativeHost::RecordingNativeHost(std::shared_ptr<INativeHost> inner) : inner_(std::move(inner)) {}

Result RecordingNativeHost::Note(const std::string& className, const std::string& method,
                                 const std::vector<Value>& args, Result result) {
  std::string kinds;
  for (const Value& arg : args) kinds += (kinds.empty() ? "" : ", ") + std::string(KindName(KindOf(arg)));
  calls_.push_back({className, method, kinds, result});
  return result;
}

Result RecordingNativeHost::CallStatic(const std::string& className, const std::string& method,
                                       const std::vector<Value>& args) {
  return Note(className, method, args, inner_->CallStatic(className, method, args));
}

Result RecordingNativeHost::Call(const HostObject& object, const std::string& method, const std::vector<Value>& args) {
  return Note(object.className, method, args, inner_->Call(object, method, args));
}

Result RecordingNativeHost::GetStatic(const std::string& className, const std::string& field) {
  return Note(className, field, {}, inner_->GetStatic(className, field));
}

Result RecordingNativeHost::New(const std::string& className, const std::vector<Value>& args) {
  return Note(className, "<init>", args, inner_->New(className, args));
}

Result RecordingNativeHost::RunOnUiThread(const HostObject& object, const std::function<void()>& work) {
  return Note(object.className, "runOnUiThread", {HostObject{kRunnable, 0}}, inner_->RunOnUiThread(object, work));
}

nlohmann::json RecordingNativeHost::Skeleton() const {
  nlohmann::json answers = nlohmann::json::array();
  nlohmann::json services = nlohmann::json::object();
  const std::string prefix = kSdkPrefix;
  for (const Noted& call : calls_) {
    nlohmann::json entry{{"method", call.method}, {"call", call.method + "(" + call.kinds + ")"}};
    if (call.result.ok) {
      const nlohmann::json result = ResultJson(call.result.value);
      if (!result.is_null()) entry["result"] = result;
    } else {
      entry["unanswered"] = call.result.offered ? "failed" : "not offered";
    }
    if (call.className.rfind(prefix, 0) == 0) {
      services[call.className.substr(prefix.size())].push_back(entry);
    } else {
      entry["class"] = call.className;
      answers.push_back(entry);
    }
  }
  return {{"answers", answers}, {"services", services}, {"events", nlohmann::json::array()}};
}

bool RecordingNativeHost::Write(const std::filesystem::path& file, std::string& error) const {
  return kelvo::fs::AtomicReplace(file, Skeleton().dump(2) + "\n", &error);
}

}  // namespace Marlo::NativeHost
