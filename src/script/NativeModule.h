#pragma once
// "NativeModule": routes native and SDK reports to the scripts. A report
// names its operation type ("Method" of a JSON text, or an explicit id);
// every callback id the scripts registered for that type goes to
// CallBackNotify, which the script host forwards to "LuaAPI.Native.OnNotify".
// Main thread only (the native host's messages reach it through the
// main-thread message path).

#include <any>
#include <string>

#include "base/VantorDelegates.h"
#include "script/ToolBaseModule.h"

namespace Marlo {

class NativeModule : public ToolBaseModule<std::string> {
 public:
  static constexpr const char* kName = "NativeModule";
  // (callback id, arguments); set by the script host.
  static inline VantorDelegates::MultiArgsDelegate CallBackNotify;

  std::string Name() const override { return kName; }

  // A JSON object text with a "Method" member: its ids get [jsonData]. A text
  // without "Method" is ignored; one that is not a JSON object throws
  // std::invalid_argument (an error of the caller).
  void NotifyHandle(const std::string& jsonData);
  // An explicit type with one argument (voice data, a texture, ...): nothing
  // when the id is empty or the value is missing.
  void NotifyHandle(const std::string& csID, const std::any& data);
};

}  // namespace Marlo

namespace LuaFramework {
using Marlo::NativeModule;
}
