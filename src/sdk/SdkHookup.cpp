/*
 * Keeps the native-callback route and the build settings in function-local statics, made on first
 * use so that the order of static initialization does not matter, and clears the bridges'
 * class-wide state for another run while leaving the route and the settings in place.
 */
#include "sdk/SdkHookup.h"

#include <utility>

namespace Marlo::Sdk {

namespace {

INativeRoute*& RouteSlot() {
  static INativeRoute* route = nullptr;
  return route;
}

Settings& SettingsSlot() {
  static Settings settings;
  return settings;
}

}  // namespace

INativeRoute* Route() { return RouteSlot(); }
void SetRoute(INativeRoute* route) { RouteSlot() = route; }

const Settings& CurrentSettings() { return SettingsSlot(); }
void SetSettings(Settings settings) { SettingsSlot() = std::move(settings); }

std::string Setting(const std::string& name) {
  const Settings& settings = SettingsSlot();
  // Before SetSettings supplies a lookup the function is empty, and calling an empty std::function
  // throws.
  return settings.service ? settings.service(name) : std::string();
}

}  // namespace Marlo::Sdk

#include "sdk/FBToolKit.h"
#include "sdk/SDKUtils.h"
#include "sdk/ServiceToolKits.h"

namespace Marlo::Sdk {

void ResetBridges() {
  FBToolKit::facebookInitint = false;
  FBToolKit::ResetAds();
  FirebaseUtils::isSuccess = false;
  AppsFlyerToolKit::isInit = false;
  AppsFlyerToolKit::isStopped = false;
  AppsFlyerToolKit::lastDeepLink.clear();
  AdjustToolKit::isInit = false;
  AdjustToolKit::skAdNetworkHandling = true;
  TalkingDataToolKit::isInit = false;
  ProductAnalytics::logging = false;
  Apple::ForgetPending();
  SDKUtils::Reset();
}

}  // namespace Marlo::Sdk
