#pragma once
// The push, analytics and attribution service bridges the root object starts
// at launch. The services are not built yet, so each call only logs its name.

#include <string>

#include "engine/log/log.h"

class OnesignalUtil {
 public:
  static void Init() { kelvo::Log::Info("OnesignalUtil.Init()"); }
};

// The app-analytics singleton; touching it starts the service.
class FirebaseUtils {
 public:
  static void Instance() { kelvo::Log::Info("FirebaseUtils.Instance"); }
};

class TalkingDataToolKit {
 public:
  static void Init(const std::string& content) { kelvo::Log::Info("TalkingDataToolKit.Init(\"" + content + "\")"); }
};

class AppsFlyerToolKit {
 public:
  static void Init() { kelvo::Log::Info("AppsFlyerToolKit.Init()"); }
};

class UmengToolKit {
 public:
  static void Init() { kelvo::Log::Info("UmengToolKit.Init()"); }
};

// The product-analytics service (a platform SDK).
class ProductAnalytics {
 public:
  static void SetLogging(bool on) { kelvo::Log::Info(std::string("ProductAnalytics.SetLogging(") + (on ? "true" : "false") + ")"); }
  // The API key is a build setting and is not logged.
  static void Init(const std::string& apiKey) { kelvo::Log::Info("ProductAnalytics.Init(apiKey)"); }
};

class AdjustToolKit {
 public:
  static void Init() { kelvo::Log::Info("AdjustToolKit.Init()"); }
};
