#pragma once
// The native toolkit bridge. Its operations forward to the Android host and do
// nothing on other platforms; only what the root object calls is declared.

#include <string>

#include "engine/log/log.h"

class NativeToolkit {
 public:
  // Hands a downloaded app package to the system installer through the
  // native host ("installApk"); false with a log line when the host refuses.
  static bool InstallApk(const std::string& apkPath);
  // The host's OS API level; 0 on desktop (no Android host).
  static int GetAPILevel() { return 0; }
  // The Android 8 crash fix; false on desktop (no Android host).
  static bool FixAndroidOCrash() {
    kelvo::Log::Info("NativeToolkit.FixAndroidOCrash()");
    return false;
  }
};
