#pragma once
// Device functions for the scripts, each forwarded by NativeUtilsForAndroid
// to the host (class "com.secondfury.nativetoolkit.NativeToolKitCtr" unless
// another is named), and CallBackToLua, the common way to raise a native
// event. On a host without a call the Part's default answers. Main thread only.

#include <cstdint>
#include <string>

class NativeUtilsForAndroid {
 public:
  static void Call(const std::string& method);
  static void Call(const std::string& method, const std::string& argument);
  static std::string Text(const std::string& className, const std::string& method);
  static bool Flag(const std::string& className, const std::string& method, bool fallback);
};

class NativeUtils {
 public:
  static void InitBattery();
  static float GetBattleVal();
  static void InitWifi();
  static void GetWifiVal();
  static std::string GetContact();
  static void OpenPhoneMessage(const std::string& number, const std::string& content);
  static void TakePhoto() {}
  static void LocalPhoto() {}
  static void Vibrate();
  static std::string GetSystemInfo();
  static void CopyToClipboard(const std::string& input);
  static std::string GetTextFromClipboard();
  static bool IsNotifyEnabled();
  static void Jump2Notification();
  static void GetLocation();
  static void GetSysLocation();
  static bool IsGpsEnable();
  static void OpenGPS();
  static void OpenSysSetting();
  static void OpenAppDetailsSetting();
  // A JSON text with "Method" goes to SDKMgr.AndroidNotifyHandle at once
  // (a script callback's error reaches the caller); without "Method" the
  // warning "当前回调参数中找不到NativeEventConst.EVENT_ID_KEY， 回调失败！".
  static void CallBackToLua(const std::string& args);
  static std::string GetIDFA();
  static std::string GetUUID();
  static std::int64_t GetFreeDiskSpace();
  static bool GetOpenNotification();
  static void GotoSetting();
};
