#pragma once
// Every host call the shell makes, with its argument and result kinds: the
// contract the scripted backend holds callers to. Names are the host's own,
// misspellings included ("DestoryFloatButton", "fecebookVideoShare",
// "getLanuageCode", "Gotosettting").

#include <string>
#include <vector>

#include "sdk/NativeHost.h"

namespace Marlo::NativeHost {

// How a call reaches the host.
enum class Reach { Static, Instance, StaticField, Constructor };

struct HostCall {
  const char* className;  // for Instance: the class of the object it is called on
  const char* method;     // for StaticField: the field; for Constructor: "<init>"
  Reach reach;
  std::vector<Kind> args;
  Kind result;
  const char* resultClass;  // the class of an Object result, else ""
};

// The channel SDK object that "getSDkObj" hands out, and the engine player's
// activity object.
inline constexpr const char* kChannelSdkObject = "com.secondfury.nativetoolkit.MainActivity.getSDkObj";
inline constexpr const char* kActivityObject = "android.app.Activity";
inline constexpr const char* kPlayerClass = "kelvo.Player";
inline constexpr const char* kRunnable = "java.lang.Runnable";

// The outside services' SDKs (our stand-ins for Facebook, its ads, Firebase,
// the attribution, analytics and push services, Sign in with Apple) are
// reached through the same seam as classes "sdk.<Service>": every call takes
// one JSON text of its parameters and answers a text (JSON or empty).
// Answers that come later are host messages to the SDK's engine object.
inline constexpr const char* kSdkPrefix = "sdk.";

const std::vector<HostCall>& Contract();
// The entry of (class, method, reach), or null.
const HostCall* FindCall(const std::string& className, const std::string& method, Reach reach);
// Empty when `args` fit the entry, else what is wrong.
std::string CheckArguments(const HostCall& call, const std::vector<Value>& args);

}  // namespace Marlo::NativeHost
