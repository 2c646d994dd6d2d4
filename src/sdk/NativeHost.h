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

// A call's outcome: the value, or why the host refused or failed.
struct Result {
  bool ok = false;
  Value value;
  std::string error;
  static Result Ok(Value value = {}) { return {true, std::move(value), {}}; }
  static Result Fail(std::string why) { return {false, {}, std::move(why)}; }
};

class INativeHost {
 public:
  virtual ~INativeHost() = default;
  // A static method of `className`.
  virtual Result CallStatic(const std::string& className, const std::string& method, const std::vector<Value>& args) = 0;
  // A method on a host object.
  virtual Result Call(const HostObject& object, const std::string& method, const std::vector<Value>& args) = 0;
  // A static field of `className` (an object such as "currentActivity").
  virtual Result GetStatic(const std::string& className, const std::string& field) = 0;
  // A new object of `className`.
  virtual Result New(const std::string& className, const std::vector<Value>& args) = 0;
};

// The backend in use; the null host until one is set. The app owns the
// choice; Set(nullptr) goes back to the null host.
INativeHost& Get();
void Set(std::shared_ptr<INativeHost> host);

}  // namespace Marlo::NativeHost
