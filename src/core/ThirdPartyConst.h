#pragma once
// The outside services' identifiers. They are build settings (see
// BuildSettings), never literals in code; the committed values are fakes of
// the right form.

#include <string>

#include "core/BuildSettings.h"

class ThirdPartyConst {
 public:
  static std::string TalkingDataChannel() { return Read("TalkingDataChannel"); }          // 13 letters and digits
  static std::string TalkingDataAppId() { return Read("TalkingDataAppId"); }              // 32 upper-case hex digits
  static std::string CrashReporterAppId() { return Read("CrashReporterAppId"); }          // 10 lower-case hex digits
  static std::string OneSignalAppId() { return Read("OneSignalAppId"); }                  // UUID form, 36 characters
  static std::string ChatAppKey() { return Read("ChatAppKey"); }                          // 44 characters
  static std::string ChatDomain() { return Read("ChatDomain"); }                          // 18 characters
  static std::string ChatAppId() { return Read("ChatAppId"); }                            // 53 characters
  static std::string AppsFlyerDevKey() { return Read("AppsFlyerDevKey"); }                // 22 letters and digits
  static std::string AppsFlyerAppId() { return Read("AppsFlyerAppId"); }                  // empty
  static std::string UmengAppKey() { return Read("UmengAppKey"); }                        // empty
  static std::string UmengChannelId() { return Read("UmengChannelId"); }                  // empty
  static std::string ProductAnalyticsApiKey() { return Read("ProductAnalyticsApiKey"); }  // 32 lower-case hex
  static std::string AdUnitId() { return Read("AdUnitId"); }                              // 38 characters
  static std::string AdMediationAppId() { return Read("AdMediationAppId"); }              // empty
  static std::string AdMediationAppKey() { return Read("AdMediationAppKey"); }            // empty
  static std::string AdMediationChannelId() { return Read("AdMediationChannelId"); }      // empty
  static std::string AdjustAppToken() { return Read("AdjustAppToken"); }                  // 12 letters and digits

 private:
  static std::string Read(const char* key) { return BuildSettings::ThirdParty(key); }
};
