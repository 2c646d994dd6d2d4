#include "sdk/HostBridge.h"

#include <cctype>

#include "base/Logger.h"
#include "sdk/NativeHostContract.h"
#include "sdk/SDKMgr.h"
#include "sdk/SdkHookup.h"

namespace Marlo::Sdk {

namespace {

std::optional<Value> Take(const std::string& caller, const NativeHost::Result& result) {
  if (result.ok) return result.value;
  if (!result.offered) {
    Logger::Log(caller + ": not offered by this platform's host (" + result.error + ")");
    return std::nullopt;
  }
  throw HostError(caller + ": " + result.error);
}

}  // namespace

bool OnAndroid() { return NativeHost::Get().IsAndroid(); }

std::optional<Value> CallStatic(const std::string& caller, const std::string& className, const std::string& method,
                                const std::vector<Value>& args) {
  return Take(caller, NativeHost::Get().CallStatic(className, method, args));
}

std::optional<Value> CallOn(const std::string& caller, const HostObject& object, const std::string& method,
                            const std::vector<Value>& args) {
  return Take(caller, NativeHost::Get().Call(object, method, args));
}

std::optional<Value> NewObject(const std::string& caller, const std::string& className) {
  return Take(caller, NativeHost::Get().New(className, {}));
}

std::optional<Value> GetStaticField(const std::string& caller, const std::string& className, const std::string& field) {
  return Take(caller, NativeHost::Get().GetStatic(className, field));
}

std::optional<HostObject> ChannelSdkObject(const std::string& caller) {
  const auto value = CallStatic(caller, "com.secondfury.nativetoolkit.MainActivity", "getSDkObj");
  if (!value) return std::nullopt;
  if (const auto* object = std::get_if<HostObject>(&*value)) return *object;
  return std::nullopt;
}

std::optional<std::string> Service(const std::string& service, const std::string& operation,
                                   const nlohmann::json& parameters) {
  const std::string className = std::string(NativeHost::kSdkPrefix) + service;
  const auto value = CallStatic(service + "." + operation, className, operation,
                                {parameters.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
  if (!value) return std::nullopt;
  return TextOf(value);
}

std::string TextOf(const std::optional<Value>& value, const std::string& fallback) {
  if (value) {
    if (const auto* text = std::get_if<std::string>(&*value)) return *text;
  }
  return fallback;
}

bool BoolOf(const std::optional<Value>& value, bool fallback) {
  if (value) {
    if (const auto* flag = std::get_if<bool>(&*value)) return *flag;
  }
  return fallback;
}

std::int32_t IntOf(const std::optional<Value>& value, std::int32_t fallback) {
  if (value) {
    if (const auto* number = std::get_if<std::int32_t>(&*value)) return *number;
  }
  return fallback;
}

std::int64_t LongOf(const std::optional<Value>& value, std::int64_t fallback) {
  if (value) {
    if (const auto* number = std::get_if<std::int64_t>(&*value)) return *number;
  }
  return fallback;
}

float FloatOf(const std::optional<Value>& value, float fallback) {
  if (value) {
    if (const auto* number = std::get_if<float>(&*value)) return *number;
  }
  return fallback;
}

void Raise(const nlohmann::json& event) {
  SDKMgr::Instance()->AndroidNotifyHandle(event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<std::string> ParameterText(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number_integer()) return value.dump();
  if (value.is_number_float()) return value.dump();
  return std::nullopt;
}

std::optional<std::vector<std::pair<std::string, std::string>>> Parameters(const std::string& caller,
                                                                           const std::string& jsonText) {
  std::vector<std::pair<std::string, std::string>> parameters;
  if (jsonText.empty()) return parameters;
  const nlohmann::json parsed = nlohmann::json::parse(jsonText, nullptr, false);
  if (!parsed.is_object()) {
    Logger::Error(caller + ": the parameters are not a JSON object; the event is not sent");
    return std::nullopt;
  }
  for (const auto& [key, value] : parsed.items()) {
    const auto text = ParameterText(value);
    if (!text) {
      Logger::Error(caller + ": parameter \"" + key.substr(0, 64) + "\" holds a " + value.type_name() +
                    ", not a text, number or boolean; the event is not sent");
      return std::nullopt;
    }
    parameters.emplace_back(key, *text);
  }
  return parameters;
}

}  // namespace Marlo::Sdk

namespace Marlo::Sdk {

namespace {

bool IsSecretKey(const std::string& key) {
  std::string lower;
  for (const char c : key) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* part : {"token", "receipt", "purchase", "password", "signature", "secret", "authorization"}) {
    if (lower.find(part) != std::string::npos) return true;
  }
  return false;
}

// False when the value nests deeper than a log line should show.
bool Redact(nlohmann::json& value, int depth = 0) {
  if (depth > 16) return false;
  if (value.is_object()) {
    for (auto& [key, member] : value.items()) {
      if (IsSecretKey(key)) {
        member = "***";
      } else if (!Redact(member, depth + 1)) {
        return false;
      }
    }
  } else if (value.is_array()) {
    for (auto& member : value) {
      if (!Redact(member, depth + 1)) return false;
    }
  } else if (value.is_string()) {
    // A nested JSON text (an "info" of user details) is redacted too.
    nlohmann::json inner = nlohmann::json::parse(value.get<std::string>(), nullptr, false);
    if (inner.is_object() || inner.is_array()) {
      if (!Redact(inner, depth + 1)) return false;
      value = inner.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
  }
  return true;
}

}  // namespace

std::string LoggedPayload(const std::string& payload) {
  nlohmann::json parsed = nlohmann::json::parse(payload, nullptr, false);
  if (CurrentSettings().debugMode && (parsed.is_object() || parsed.is_array()) && Redact(parsed)) {
    return parsed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).substr(0, 2000);
  }
  if (parsed.is_object()) {
    const auto method = parsed.find("Method");
    if (method != parsed.end() && method->is_string()) return "Method=" + method->get<std::string>().substr(0, 64);
    return "(no Method)";
  }
  return "(" + std::to_string(payload.size()) + " characters, not a JSON object)";
}

}  // namespace Marlo::Sdk
