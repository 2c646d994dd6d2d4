#pragma once
// The scripts' front to the publishing channel's SDK: SDKUtils holds one
// SDKBase, always SDKForAndroid, which forwards each call by name to the
// channel SDK object of the host ("getSDkObj" of
// "com.secondfury.nativetoolkit.MainActivity"). Answers come back as native
// events through "SDKMgr". jsonData arguments are the scripts' JSON texts,
// passed on untouched; only "_runOnUiThread" ("true") is read, which makes
// the call on the host's UI thread. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "sdk/NativeHost.h"

class SDKBase {
 public:
  virtual ~SDKBase() = default;
  virtual void SetDebugLevel(int level) { (void)level; }
  virtual int InitSDK(const std::string& jsonData) {
    (void)jsonData;
    return -1;
  }
  virtual void Login(const std::string&) {}
  virtual void Logout(const std::string&) {}
  virtual void Pay(const std::string&) {}
  virtual void SubmitExtendData(const std::string&) {}
  virtual void CreateFloatButton(const std::string&) {}
  virtual void DestoryFloatButton(const std::string&) {}
  virtual void Share(const std::string&) {}
  virtual void ShareBySystem(const std::string&) {}
  virtual void ShareToApp(const std::string&) {}
  virtual void CustomShare(const std::string&) {}
  virtual void GotoScorePage(const std::string&) {}
  virtual void GetProductDetail(const std::string&) {}
  virtual std::string GetSystemLanguage() { return ""; }
  virtual std::string GetDeviceUUID() { return ""; }
  virtual void Contact(const std::string&) {}
  virtual bool IsInstalled(const std::string&) { return true; }
  virtual void ExitGame(const std::string&) {}
};

class SDKForAndroid : public SDKBase {
 public:
  static constexpr const char* javaClass = "com.secondfury.nativetoolkit.MainActivity";
  static constexpr const char* VtSDK = "com.zidevara.play.sdk.GoogleScore";

  SDKForAndroid();
  int InitSDK(const std::string& jsonData) override;
  void Login(const std::string& jsonData) override;
  void Logout(const std::string& jsonData) override;
  void Pay(const std::string& jsonData) override;
  void SubmitExtendData(const std::string& jsonData) override;
  void CreateFloatButton(const std::string& jsonData) override;
  void DestoryFloatButton(const std::string& jsonData) override;
  void ExitGame(const std::string& jsonData) override;
  void Contact(const std::string& jsonData) override;
  void GetProductDetail(const std::string& productNos) override;
  void GotoScorePage(const std::string& appId) override;
  void ShareBySystem(const std::string& jsonData) override;
  void ShareToApp(const std::string& jsonData) override;
  bool IsInstalled(const std::string& packageName) override;
  std::string GetSystemLanguage() override;

 private:
  // The channel SDK object, fetched again while there is none (or the host changed).
  std::optional<Marlo::NativeHost::HostObject> JavaObj();
  // The UI-thread wrapper: nothing when there is no host object (the
  // warning "[SDKForAndroid.<name>]javaObj is null!"); -1 then for Init.
  int Wrapped(const char* logName, const char* hostMethod, const std::string& jsonData, bool returnsInt);

  std::optional<Marlo::NativeHost::HostObject> javaObj;
  const Marlo::NativeHost::INativeHost* fetchedFrom = nullptr;
};

class SDKUtils {
 public:
  static int InitSDK(const std::string& jsonData) { return sdk()->InitSDK(jsonData); }
  static void Login(const std::string& jsonData) { sdk()->Login(jsonData); }
  static void Logout(const std::string& jsonData) { sdk()->Logout(jsonData); }
  static void SetDebugLevel(int level) { sdk()->SetDebugLevel(level); }
  static void Pay(const std::string& jsonData) { sdk()->Pay(jsonData); }
  static void SubmitExtendData(const std::string& jsonData) { sdk()->SubmitExtendData(jsonData); }
  static void CreateFloatButton(const std::string& jsonData) { sdk()->CreateFloatButton(jsonData); }
  static void DestoryFloatButton(const std::string& jsonData) { sdk()->DestoryFloatButton(jsonData); }
  static void ExitGame(const std::string& jsonData) { sdk()->ExitGame(jsonData); }
  static void ShareBySystem(const std::string& jsonData) { sdk()->ShareBySystem(jsonData); }
  static void ShareToApp(const std::string& jsonData) { sdk()->ShareToApp(jsonData); }
  static void CustomShare(const std::string& text) { sdk()->CustomShare(text); }
  static void Contact(const std::string& jsonData) { sdk()->Contact(jsonData); }
  static void GotoScorePage(const std::string& appId) { sdk()->GotoScorePage(appId); }
  static void GetProductDetail(const std::string& productNos) { sdk()->GetProductDetail(productNos); }
  static std::string GetSystemLanguage() { return sdk()->GetSystemLanguage(); }
  static std::string GetDeviceUUID() { return sdk()->GetDeviceUUID(); }
  static bool IsInstalled(const std::string& packageName) { return sdk()->IsInstalled(packageName); }
  // A fresh front (a fresh run in the same process).
  static void Reset();

 private:
  static SDKBase* sdk();
  static std::unique_ptr<SDKBase>& front();
};
