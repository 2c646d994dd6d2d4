/*
 * Turns a native report into one Execute call, with the operation type read from the JSON text or
 * given by the caller.
 */
#include "script/NativeModule.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "script/NativeEventConst.h"

namespace Marlo {

void NativeModule::NotifyHandle(const std::string& jsonData) {
  const nlohmann::json message = nlohmann::json::parse(jsonData, nullptr, false);
  if (!message.is_object()) {
    throw std::invalid_argument("NativeModule.NotifyHandle: not a JSON object: " + jsonData.substr(0, 200));
  }
  const auto method = message.find(NativeEventConst::EVENT_ID_KEY);
  if (method == message.end()) return;
  // A value that is not a string is matched by its JSON text: a numeric 7 finds the ids registered
  // under "7".
  const std::string type = method->is_string() ? method->get<std::string>() : method->dump();
  Execute(CallBackNotify, type, {std::any(jsonData)});
}

void NativeModule::NotifyHandle(const std::string& csID, const std::any& data) {
  if (csID.empty() || !data.has_value()) return;
  Execute(CallBackNotify, csID, {data});
}

}  // namespace Marlo
