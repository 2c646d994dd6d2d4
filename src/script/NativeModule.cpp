/*
 * Hands native events to the script callbacks registered for their type, through CallBackNotify.
 * One route reads the type from a JSON text and passes that whole text on; the other takes type
 * and value ready-made.
 */
#include "script/NativeModule.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/log/json_excerpt.h"
#include "engine/log/log.h"
#include "script/NativeEventConst.h"

namespace Marlo {

void NativeModule::NotifyHandle(const std::string& jsonData) {
  // With exceptions turned off, malformed text comes back as a discarded value, which is no object
  // and so ends in the throw below.
  const nlohmann::json message = nlohmann::json::parse(jsonData, nullptr, false);
  // The host's payloads may carry tokens and receipts: messages name the
  // "Method" at most, never the payload.
  if (!message.is_object()) {
    throw std::invalid_argument("NativeModule.NotifyHandle: a native event of " + std::to_string(jsonData.size()) +
                                " bytes is not a JSON object");
  }
  const auto method = message.find(NativeEventConst::EVENT_ID_KEY);
  if (method == message.end()) return;
  if (method->is_structured()) {
    kelvo::Log::Warning("NativeModule.NotifyHandle: the \"Method\" of a native event is " +
                        kelvo::JsonExcerpt(*method) + ", not a name; dropped");
    return;
  }
  // A scalar that is no string is matched by its JSON text: 7 becomes "7".
  const std::string type = method->is_string() ? method->get<std::string>() : method->dump();
  Execute(CallBackNotify, type, {std::any(jsonData)});
}

void NativeModule::NotifyHandle(const std::string& csID, const std::any& data) {
  if (csID.empty() || !data.has_value()) return;
  Execute(CallBackNotify, csID, {data});
}

}  // namespace Marlo
