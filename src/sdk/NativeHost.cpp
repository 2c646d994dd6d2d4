/*
 * Keeps the one backend through which host calls go, and turns the values that cross the seam into
 * names and text for messages. Get hands out the current backend, which begins as a null host
 * whose calls all come back Absent. Set swaps the backend and then tells the new one that it is in
 * use.
 */
#include "sdk/NativeHost.h"

#include <cstdio>

namespace Marlo::NativeHost {

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Void:
      return "void";
    case Kind::Bool:
      return "bool";
    case Kind::Int:
      return "int";
    case Kind::Long:
      return "long";
    case Kind::Float:
      return "float";
    case Kind::String:
      return "string";
    case Kind::Object:
      return "object";
  }
  return "?";
}

// The case numbers are positions in the Value variant, so reordering its alternatives in the
// header means renumbering here. Index 0, the monostate, falls through to Void.
Kind KindOf(const Value& value) {
  switch (value.index()) {
    case 1:
      return Kind::Bool;
    case 2:
      return Kind::Int;
    case 3:
      return Kind::Long;
    case 4:
      return Kind::Float;
    case 5:
      return Kind::String;
    case 6:
      return Kind::Object;
    default:
      return Kind::Void;
  }
}

std::string ValueText(const Value& value) {
  switch (KindOf(value)) {
    case Kind::Void:
      return "nothing";
    case Kind::Bool:
      return std::get<bool>(value) ? "true" : "false";
    case Kind::Int:
      return std::to_string(std::get<std::int32_t>(value));
    case Kind::Long:
      return std::to_string(std::get<std::int64_t>(value));
    case Kind::Float: {
      char text[32];
      // %g keeps six significant digits: 0.5f gives "0.5", while 1234567.0f gives "1.23457e+06".
      std::snprintf(text, sizeof text, "%g", static_cast<double>(std::get<float>(value)));
      return text;
    }
    case Kind::String:
      return "\"" + std::get<std::string>(value) + "\"";
    case Kind::Object: {
      const HostObject& object = std::get<HostObject>(value);
      return "<" + object.className + "#" + std::to_string(object.id) + ">";
    }
  }
  return "?";
}

namespace {

// Not on a phone: there is no host; every call fails with the same reason.
class NullNativeHost : public INativeHost {
 public:
  Result CallStatic(const std::string& className, const std::string& method, const std::vector<Value>&) override {
    return Refuse(className + "." + method);
  }
  Result Call(const HostObject& object, const std::string& method, const std::vector<Value>&) override {
    return Refuse(object.className + "." + method);
  }
  Result GetStatic(const std::string& className, const std::string& field) override {
    return Refuse(className + "." + field);
  }
  Result New(const std::string& className, const std::vector<Value>&) override { return Refuse("new " + className); }

 private:
  static Result Refuse(const std::string& what) {
    return Result::Absent("no native host on this platform (" + what + ")");
  }
};

// Being a function-local static, the null host is built on first use, so Get works before any Set.
std::shared_ptr<INativeHost>& Current() {
  static std::shared_ptr<INativeHost> host = std::make_shared<NullNativeHost>();
  return host;
}

}  // namespace

INativeHost& Get() { return *Current(); }

void Set(std::shared_ptr<INativeHost> host) {
  // The swap comes before OnInstalled, so a backend that calls Get from there reaches itself.
  // References taken from Get earlier must not be kept across this.
  Current() = host ? std::move(host) : std::make_shared<NullNativeHost>();
  Current()->OnInstalled();
}

}  // namespace Marlo::NativeHost
