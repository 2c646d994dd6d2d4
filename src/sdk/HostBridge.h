#pragma once
// The bridges' side of the native host seam: typed host calls that tell a
// host without the call (the desktop, no host: the caller answers its
// default, with a log line) from a call that failed (raised to the caller as
// HostError), calls of the outside services' stand-ins ("sdk.<Service>"), and
// native events to the scripts. Main thread only.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/NativeHost.h"

namespace Marlo::Sdk {

using NativeHost::HostObject;
using NativeHost::Value;

// A host call that failed on a host that offers it.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The phone's host (or the scripted one standing for it) is in use.
bool OnAndroid();

// Static call; the value, or nothing when the host does not offer it
// (logged with `caller`); throws HostError when it failed.
std::optional<Value> CallStatic(const std::string& caller, const std::string& className, const std::string& method,
                                const std::vector<Value>& args = {});
std::optional<Value> CallOn(const std::string& caller, const HostObject& object, const std::string& method,
                            const std::vector<Value>& args = {});
std::optional<Value> NewObject(const std::string& caller, const std::string& className);
std::optional<Value> GetStaticField(const std::string& caller, const std::string& className, const std::string& field);

// The channel SDK object of "com.secondfury.nativetoolkit.MainActivity"
// ("getSDkObj"); nothing when the host has none.
std::optional<HostObject> ChannelSdkObject(const std::string& caller);

// A call of an outside service's stand-in with its parameters; the answer
// text, or nothing when the service is not offered here.
std::optional<std::string> Service(const std::string& service, const std::string& operation,
                                   const nlohmann::json& parameters = nlohmann::json::object());

// Readers of a call's value, with the Part's default when there is none.
std::string TextOf(const std::optional<Value>& value, const std::string& fallback = "");
bool BoolOf(const std::optional<Value>& value, bool fallback);
std::int32_t IntOf(const std::optional<Value>& value, std::int32_t fallback);
std::int64_t LongOf(const std::optional<Value>& value, std::int64_t fallback);
float FloatOf(const std::optional<Value>& value, float fallback);

// A native event to the scripts at once (NativeUtils.CallBackToLua's route:
// SDKMgr.AndroidNotifyHandle). A script callback's error propagates.
void Raise(const nlohmann::json& event);

// The text of a JSON value for an event parameter: strings as they are,
// numbers and booleans as text; nothing for arrays, objects and null.
std::optional<std::string> ParameterText(const nlohmann::json& value);
// A JSON object text as string parameters (numbers and booleans as text).
// Nothing, with an error line naming `caller`, for text that is no object or
// holds a nested value; an empty text gives no parameters.
std::optional<std::vector<std::pair<std::string, std::string>>> Parameters(const std::string& caller,
                                                                           const std::string& jsonText);

}  // namespace Marlo::Sdk

namespace Marlo::Sdk {
// What a log line may show of a native payload: its "Method" only; in
// developer builds the whole payload with tokens, receipts, passwords and id
// tokens replaced by "***".
std::string LoggedPayload(const std::string& payload);
}  // namespace Marlo::Sdk
