#include "sdk/scripted/ScriptedNativeHost.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/app/application.h"
#include "engine/log/log.h"
#include "sdk/HostMessages.h"
#include "sdk/StoreStandIn.h"

namespace Marlo::NativeHost {

namespace {

constexpr std::size_t kMaxScenarioBytes = 4 << 20;
constexpr const char* kStoreFile = "store-purchases.json";
constexpr const char* kDefaultReceiptKey = "scripted-store";

// Used for both the error log and CallLines, so a refused call reads the same as an accepted one:
// "Class.method(a, b)", or "Class.method()" without arguments.
std::string Describe(const std::string& className, const std::string& method, const std::vector<Value>& args) {
  std::string line = className + "." + method + "(";
  for (std::size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + ValueText(args[i]);
  return line + ")";
}

void PostTo(const std::string& object, const std::string& method, const nlohmann::json& event) {
  HostMessages::Post(object, method, event.dump());
}

}  // namespace

bool ScriptedNativeHost::ReadPost(const nlohmann::json& post, const std::string& where, Post& out, std::string& error) {
  const nlohmann::json message = post.is_object() ? post.value("message", nlohmann::json()) : nlohmann::json();
  if (!post.is_object() || !post.value("object", nlohmann::json()).is_string() ||
      !post.value("method", nlohmann::json()).is_string() || !(message.is_string() || message.is_object())) {
    error = where + ": every post needs \"object\" and \"method\" texts and a \"message\" text or object";
    return false;
  }
  const nlohmann::json frame = post.value("frame", nlohmann::json(0));
  if (!frame.is_number_integer() || frame.get<long long>() < 0 || frame.get<long long>() > 1000000) {
    error = where + ": \"frame\" must be a whole number from 0 to 1000000";
    return false;
  }
  out = {post["object"].get<std::string>(), post["method"].get<std::string>(),
         message.is_string() ? message.get<std::string>() : message.dump(), frame.get<int>()};
  return true;
}

bool ScriptedNativeHost::ReadAnswers(const nlohmann::json& entries, const std::string& fixedClass,
                                     ScriptedNativeHost& host, std::string& error) {
  if (!entries.is_array()) {
    error = (fixedClass.empty() ? std::string("\"answers\"") : "the section of " + fixedClass) + " is not an array";
    return false;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const nlohmann::json& entry = entries[i];
    const std::string where = (fixedClass.empty() ? "answer " : fixedClass + " answer ") + std::to_string(i + 1);
    const bool classGiven = entry.is_object() && entry.contains("class") && entry["class"].is_string();
    if (!entry.is_object() || (fixedClass.empty() && !classGiven) || !entry.contains("method") ||
        !entry["method"].is_string()) {
      error = where + (fixedClass.empty() ? " needs a \"class\" and a \"method\" text" : " needs a \"method\" text");
      return false;
    }
    Answer answer;
    answer.result = entry.value("result", nlohmann::json());
    for (const auto& post : entry.value("posts", nlohmann::json::array())) {
      Post read;
      if (!ReadPost(post, where, read, error)) return false;
      answer.posts.push_back(std::move(read));
    }
    const std::string className = fixedClass.empty() ? entry["class"].get<std::string>() : fixedClass;
    host.answers_[{className, entry["method"].get<std::string>()}].push_back(std::move(answer));
  }
  return true;
}

std::shared_ptr<ScriptedNativeHost> ScriptedNativeHost::FromJson(const std::string& text, std::string& error) {
  const nlohmann::json scenario = nlohmann::json::parse(text, nullptr, false);
  if (!scenario.is_object()) {
    error = "the host scenario is not a JSON object";
    return nullptr;
  }
  auto host = std::make_shared<ScriptedNativeHost>();
  if (!ReadAnswers(scenario.value("answers", nlohmann::json::array()), "", *host, error)) return nullptr;
  const nlohmann::json services = scenario.value("services", nlohmann::json::object());
  if (!services.is_object()) {
    error = "the host scenario's \"services\" is not an object";
    return nullptr;
  }
  for (const auto& [service, entries] : services.items()) {
    if (!ReadAnswers(entries, kSdkPrefix + service, *host, error)) return nullptr;
  }
  const nlohmann::json events = scenario.value("events", nlohmann::json::array());
  if (!events.is_array()) {
    error = "the host scenario's \"events\" is not an array";
    return nullptr;
  }
  for (std::size_t i = 0; i < events.size(); ++i) {
    Post event;
    if (!ReadPost(events[i], "event " + std::to_string(i + 1), event, error)) return nullptr;
    host->events_.push_back(std::move(event));
  }
  if (scenario.contains("store")) {
    const nlohmann::json& store = scenario["store"];
    if (!store.is_object() || !store.value("products", nlohmann::json::array()).is_array()) {
      error = "the host scenario's \"store\" needs a \"products\" array";
      return nullptr;
    }
    std::vector<StoreStandIn::Product> products;
    for (const nlohmann::json& p : store.value("products", nlohmann::json::array())) {
      if (!p.is_object() || !p.value("id", nlohmann::json()).is_string()) {
        error = "every store product needs an \"id\" text";
        return nullptr;
      }
      products.push_back({p["id"].get<std::string>(), p.value("price", ""), p.value("priceCurrencyCode", ""),
                          p.value("priceValue", 0.0)});
    }
    const std::filesystem::path file = std::filesystem::path(kelvo::Application::persistentDataFolder()) / kStoreFile;
    host->store_ = std::make_shared<StoreStandIn>(file, store.value("receiptKey", std::string(kDefaultReceiptKey)));
    host->store_->SetProducts(std::move(products));
  }
  return host;
}

std::shared_ptr<ScriptedNativeHost> ScriptedNativeHost::FromFile(const std::string& path, std::string& error) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) {
    error = "cannot open the host scenario " + path + " (not a regular file)";
    return nullptr;
  }
  if (std::filesystem::file_size(path, ignored) > kMaxScenarioBytes) {
    error = path + ": the host scenario is larger than 4 MiB";
    return nullptr;
  }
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

void ScriptedNativeHost::OnInstalled() {
  for (const Post& event : events_) {
    // Frame N of the run: the message is held back until that frame starts.
    const int wait = std::max(0, event.frame - 1);
    HostMessages::Post(event.object, event.method, event.message, wait);
  }
  events_.clear();
}

Result ScriptedNativeHost::CallStatic(const std::string& className, const std::string& method,
                                      const std::vector<Value>& args) {
  return Handle(className, method, Reach::Static, args);
}

Result ScriptedNativeHost::Call(const HostObject& object, const std::string& method, const std::vector<Value>& args) {
  // Both the id and the class must match what Convert stored when it handed the object out. A
  // refused call is recorded here because it never gets to Handle, which records the others.
  const auto found = objects_.find(object.id);
  if (found == objects_.end() || found->second != object.className) {
    calls_.push_back({object.className, method, Reach::Instance, args, false});
    kelvo::Log::Error("ScriptedNativeHost: " + ValueText(object) + " was not handed out by this host");
    return Result::Fail("unknown host object " + ValueText(object));
  }
  return Handle(object.className, method, Reach::Instance, args);
}

Result ScriptedNativeHost::RunOnUiThread(const HostObject& object, const std::function<void()>& work) {
  Result result = Call(object, "runOnUiThread", {HostObject{kRunnable, 0}});
  if (result.ok && work) work();
  return result;
}

Result ScriptedNativeHost::GetStatic(const std::string& className, const std::string& field) {
  // A field is looked up like a method, so its scenario entry carries the field's name under
  // "method".
  return Handle(className, field, Reach::StaticField, {});
}

Result ScriptedNativeHost::New(const std::string& className, const std::vector<Value>& args) {
  // Constructors are answered by scenario entries whose "method" is "<init>".
  return Handle(className, "<init>", Reach::Constructor, args);
}

Result ScriptedNativeHost::Handle(const std::string& className, const std::string& method, Reach reach,
                                  const std::vector<Value>& args) {
  const HostCall* call = FindCall(className, method, reach);
  std::string problem = call ? CheckArguments(*call, args) : "not in the host contract";
  calls_.push_back({className, method, reach, args, problem.empty()});
  if (!problem.empty()) {
    // Arguments are not copied into the line: they may carry tokens.
    kelvo::Log::Error("ScriptedNativeHost: " + className + "." + method + ": " + problem);
    return Result::Fail(problem);
  }
  const auto key = std::make_pair(className, method);
  const auto found = answers_.find(key);
  if (found == answers_.end()) {
    if (store_ && className == kChannelSdkObject && AnswerFromStore(method, args)) return Result::Ok();
    if (fallback_ && reach == Reach::Static) {
      Result fallback = fallback_->CallStatic(className, method, args);
      if (fallback.ok) return fallback;
    }
    return Convert(*call, nlohmann::json());
  }
  std::size_t& turn = used_[key];
  const Answer& answer = found->second[std::min(turn, found->second.size() - 1)];
  ++turn;
  for (const Post& post : answer.posts) HostMessages::Post(post.object, post.method, post.message, post.frame);
  return Convert(*call, answer.result);
}

bool ScriptedNativeHost::AnswerFromStore(const std::string& method, const std::vector<Value>& args) {
  const std::string text = args.empty() ? std::string() : std::get<std::string>(args[0]);
  if (method == "initIAP") {
    nlohmann::json list = nlohmann::json::array();
    for (const StoreStandIn::Product& p : store_->Products()) {
      list.push_back(
          {{"id", p.id}, {"price", p.price}, {"priceCurrencyCode", p.priceCurrencyCode}, {"priceValue", p.priceValue}});
    }
    PostTo("SDKMgr", "AndroidNotifyHandle", {{"Method", "ProductList"}, {"stateCode", "0"}, {"dataList", list}});
    return true;
  }
  if (method == "initiatePurchaseFlow") {
    const nlohmann::json info = nlohmann::json::parse(text, nullptr, false);
    const std::string product = info.is_object() ? info.value("productId", std::string()) : text;
    std::string error;
    const auto purchase = store_->Buy(product, error);
    if (!purchase) {
      PostTo("SDKMgr", "AndroidNotifyHandle", {{"Method", "IAP"}, {"stateCode", "-1"}, {"result", error}});
      return true;
    }
    PostTo("SDKMgr", "AndroidNotifyHandle",
           {{"Method", "IAP"}, {"stateCode", "0"}, {"purchase", purchase->receipt}, {"productId", product}});
    return true;
  }
  if (method == "queryPurchases" || method == "refreshLocalPurchases") {
    for (const StoreStandIn::Purchase& p : store_->Pending()) {
      PostTo("SDKMgr", "AndroidNotifyHandle",
             {{"Method", "IAP"}, {"stateCode", "0"}, {"purchase", p.receipt}, {"productId", p.productId}});
    }
    return true;
  }
  if (method == "consumeProduct") {
    const nlohmann::json info = nlohmann::json::parse(text, nullptr, false);
    std::string which = text;
    if (info.is_object()) which = info.value("orderId", info.value("productId", std::string()));
    const bool consumed = store_->Consume(which);
    PostTo("SDKMgr", "AndroidNotifyHandle",
           {{"Method", "ConsumeProduct"}, {"stateCode", consumed ? "0" : "-1"}, {"productId", which}});
    return true;
  }
  return false;
}

Result ScriptedNativeHost::Convert(const HostCall& call, const nlohmann::json& result) {
  const bool given = !result.is_null();
  const auto mismatch = [&] {
    kelvo::Log::Error(std::string("ScriptedNativeHost: the scenario answers ") + call.method + " with a " +
                      result.type_name() + ", not a " + KindName(call.result));
    return Result::Fail(std::string("scenario answer of the wrong kind for ") + call.method);
  };
  switch (call.result) {
    case Kind::Void:
      return Result::Ok();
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
      if (given && !(result.is_string() || result.is_object() || result.is_array())) return mismatch();
      if (!given) return Result::Ok(std::string());
      return Result::Ok(result.is_string() ? result.get<std::string>() : result.dump());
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
