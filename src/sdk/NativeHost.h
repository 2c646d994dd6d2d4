#pragma once
// The one seam to the native host application (on Android, Java classes of
// the host reached by class and method name). Callers make typed calls
// through INativeHost; the host answers later by posting a text to a named
// engine object's method (HostMessages). Which backend serves is chosen once
// by the app (NativeHost::Set): null (no host, the desktop default), scripted
// (tests and --host-scenario), desktop (answers from the operating system).
// The calls a backend accepts are listed with their kinds in
// NativeHostContract.h. Main thread only, except HostMessages::Post.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace Marlo::NativeHost {

// The kinds of values crossing the seam.
enum class Kind { Void, Bool, Int, Long, Float, String, Object };
const char* KindName(Kind kind);

// A host object: the contract class it belongs to and the backend's id.
struct HostObject {
  std::string className;
  std::int64_t id = 0;
  bool operator==(const HostObject&) const = default;
};

// nothing, bool, int, long, float, string, host object.
using Value = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, std::string, HostObject>;
Kind KindOf(const Value& value);
std::string ValueText(const Value& value);  // for logs and records ("true", "12", "\"text\"", "<Class#3>")

// A call's outcome: the value, or why the host failed. `offered` tells a
// host that does not have the call at all (the desktop, no host: callers
// answer their default) from one whose call failed (raised to the caller).
struct Result {
  bool ok = false;
  Value value;
  std::string error;
  bool offered = true;
  static Result Ok(Value value = {}) { return {true, std::move(value), {}, true}; }
  static Result Fail(std::string why) { return {false, {}, std::move(why), true}; }
  static Result Absent(std::string why) { return {false, {}, std::move(why), false}; }
};

class INativeHost {
 public:
  virtual ~INativeHost() = default;
  // A static method of `className`.
  virtual Result CallStatic(const std::string& className, const std::string& method,
                            const std::vector<Value>& args) = 0;
  // A method on a host object.
  virtual Result Call(const HostObject& object, const std::string& method, const std::vector<Value>& args) = 0;
  // A static field of `className` (an object such as "currentActivity").
  virtual Result GetStatic(const std::string& className, const std::string& field) = 0;
  // A new object of `className`.
  virtual Result New(const std::string& className, const std::vector<Value>& args) = 0;
  // Whether this host stands for the phone's (the Android branches of the
  // bridges run); the desktop and the null host are other platforms.
  virtual bool IsAndroid() const { return false; }
  // "runOnUiThread" on a host object: the host runs `work` on its UI thread
  // (a phone host later; the scripted host at once, recording the call).
  virtual Result RunOnUiThread(const HostObject& object, const std::function<void()>& work) {
    (void)work;
    return Call(object, "runOnUiThread", {HostObject{"java.lang.Runnable", 0}});
  }
  // Called once when the host is put in use (a scenario schedules its
  // unprompted events here).
  virtual void OnInstalled() {}
};

// The backend in use; the null host until one is set. The app owns the
// choice; Set(nullptr) goes back to the null host.
INativeHost& Get();
void Set(std::shared_ptr<INativeHost> host);

}  // namespace Marlo::NativeHost
