#pragma once
// What the bridges need from the layers above them, filled in by the
// application core when a run starts (the bridges stand below the script
// host and the core):
// * the native-callback route: native events go to "NativeModule", looked up
//   by name in the root object's registry on every use, never kept;
// * the build settings: the app's package id, the developer switch and the
//   outside services' ids and keys (never literals in code, never logged).
// Main thread only.

#include <any>
#include <functional>
#include <string>

namespace Marlo::Sdk {

class INativeRoute {
 public:
  virtual ~INativeRoute() = default;
  // False when no "NativeModule" is registered. A script callback's error
  // propagates to the caller.
  virtual bool NotifyJson(const std::string& json) = 0;
  virtual bool NotifyValue(const std::string& id, const std::any& value) = 0;
  virtual bool Register(const std::string& type, const std::string& id) = 0;
  virtual bool Remove(const std::string& type, const std::string& id) = 0;
};

struct Settings {
  std::string appPackageName;
  bool debugMode = false;
  // A service setting by name ("AppsFlyerDevKey", "AdjustAppToken", ...); "" when unset.
  std::function<std::string(const std::string&)> service;
};

// Null until the core sets it.
INativeRoute* Route();
void SetRoute(INativeRoute* route);

const Settings& CurrentSettings();
void SetSettings(Settings settings);
// A service setting, "" when unset.
std::string Setting(const std::string& name);

// Forgets the bridges' class-wide state (initialized services, pending
// requests, the channel SDK object): a fresh run in the same process (tests).
void ResetBridges();

}  // namespace Marlo::Sdk
