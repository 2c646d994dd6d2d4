#pragma once
// Thin bridges to the outside services, each over our stand-in for its SDK
// ("sdk.<Service>" through the native host seam): product analytics and
// dynamic links (Firebase), install attribution (AppsFlyer, Adjust), game
// analytics (TalkingData), push (OneSignal), Google sign-in through the
// channel SDK, Sign in with Apple, and two bridges with empty bodies (Umeng,
// TopOn). The root object starts them at launch; a start after a reset does
// nothing, so every answer reaches the scripts once. Operations of a service
// that is not initialized do nothing. Service ids and keys are build
// settings. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/delegate/multicast.h"

// Firebase: a component on its own engine object "Firebase".
class FirebaseUtils : public kelvo::Behaviour {
 public:
  static constexpr const char* kObjectName = "Firebase";
  static FirebaseUtils* Instance();
  static inline bool isSuccess = false;

  static void FirebaseLoginEvent(const std::string& eventGroup, const std::string& eventValue);
  static void FirebaseSignUpEvent(const std::string& eventGroup, const std::string& eventValue);
  static void FirebaseLogEvent(const std::string& eventName, const std::string& eventGroup,
                               const nlohmann::json& eventValue);
  static void LogEvent(const std::string& eventName, const std::string& jsonStr);
  static void FirebaseCharge(double price, const std::string& currency);
  static void SetUserId(const std::string& userId);
  static void FirebaseSubrise(const std::string& account);
  // The link components of the scripts' JSON object of strings.
  nlohmann::json CreateDynamicLinkComponents(const std::string& jsonData);
  // Asks for a short link; the answer is "OnCreateDeepLink".
  void CreateAndDisplayShortLinkAsync(const std::string& jsonData);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnDependencies(const std::string& status);
  static void OnDynamicLink(const std::string& url);
  static void OnShortLink(const std::string& answer);
  static void Event(const std::string& name, const nlohmann::json& parameters);
  static inline kelvo::Handle<FirebaseUtils> instance;
  std::vector<std::uint64_t> subscriptions_;
};

class AppsFlyerToolKit {
 public:
  static AppsFlyerToolKit* Instance();
  static inline bool isInit = false;
  static inline bool isStopped = false;
  // The deep link the SDK's scene object last recorded.
  static inline std::string lastDeepLink;

  static void Init();
  static void StopSDK(bool isStop);
  static void RecordEvent(const std::string& eventName, const std::string& jsonStr);
  static void SetCustomerUserId(const std::string& ID);
  static void RecordRegistrationEvent(const std::string& registrationMethod);
  static void RecordPurchaseEvent(const std::string& currency, double money, const std::string& contentType);
  static void OnDeepLink();
};

class AdjustToolKit {
 public:
  static AdjustToolKit* Instance();
  static inline bool isInit = false;
  static inline bool skAdNetworkHandling = true;

  static void Init();
  static void RecordEvent(const std::string& eventName, const std::string& jsonStr);
};

class TalkingDataToolKit {
 public:
  static TalkingDataToolKit* Instance();
  static inline bool isInit = false;

  static void Init(const std::string& content);
  static void RecordEventEventWithStr(const std::string& actionId, const std::string& parmaJson);
  static void RecordEvent(const std::string& actionId, const nlohmann::json& parameters, double eventValue);
  static void OnEnd();
  static void OnRegister(const std::string& account, int usertype, const std::string& inviteCode);
  static void OnLogin(const std::string& account, int usertype, const std::string& name);
  static void OnAccountInfoChange(const std::string& account, const std::string& name, int sex);
  static void OnLevelChange(const std::string& account, int level);
  static void OnPurchase(const std::string& account, const std::string& orderId, int itemVirtualCurrencyPrice,
                         const std::string& currencyName, const std::string& channelName, const std::string& itemName,
                         int itemNum);
};

class OnesignalUtil {
 public:
  static void Init();
  static void SetExternalUserId(const std::string& externalUserId);
  static void SendTag(const std::string& tags, const std::string& tagValue);
  // A map of values (a JSON object; numbers and booleans go as text).
  static void SendTagsJson(const nlohmann::json& tags);
};

class GoogleLoginUtil {
 public:
  // On a phone's host: "googleLogin" / "googleLogout" on the channel SDK
  // object; elsewhere the login answers "OnGoogleLogin" with an error at once.
  static void GoogleLogin();
  static void GoogleLogout();
};

class UmengToolKit {
 public:
  static UmengToolKit* Instance();
  static void Init() {}
  static void RecordEvent(const std::string&, const std::string&, int) {}
  static void RecordPurchaseEvent(double, int, double) {}
  static void RecordPurchaseEvent(double, int, const std::string&, int, double) {}
  static void SetUserInfo(const std::string&) {}
};

class TopOnToolKit {
 public:
  static void Init() {}
  static void InitRewardVideoCallBack() {}
  static void LoadRewardedVideo(const std::string&, const std::string&) {}
  static void ShowRewardedVideo(const std::string&, const std::string&) {}
  static bool HasAdReady(const std::string&) { return false; }
  static std::string CheckAdStatus(const std::string&) { return ""; }
};

// The product-analytics service the root object starts when its key is set.
class ProductAnalytics {
 public:
  static void SetLogging(bool on) { logging = on; }
  static void Init(const std::string& apiKey);
  static inline bool logging = false;
};

// --- Sign in with Apple --------------------------------------------------------

enum class UserCredentialState { Revoked = 0, Authorized = 1, NotFound = 2 };
enum class UserDetectionStatus { LikelyReal = 0, Unknown = 1, Unsupported = 2 };

struct UserInfo {
  std::string userId, email, displayName, idToken, error;
  UserDetectionStatus userDetectionStatus = UserDetectionStatus::Unsupported;
};

struct CallbackArgs {
  UserCredentialState credentialState = UserCredentialState::NotFound;
  UserInfo userInfo;
  std::string error;
};

// The component on "Apple": one pending login and one pending credential
// request at a time; the platform's answers arrive as host messages.
class Apple : public kelvo::Behaviour {
 public:
  using Callback = std::function<void(const CallbackArgs&)>;
  static constexpr const char* kObjectName = "Apple";
  static Apple* Instance();

  void Login();
  void Login(Callback callback);
  void GetCredentialState(const std::string& userID);
  void GetCredentialState(const std::string& userID, Callback callback);
  static bool IsSupportSignIn() { return false; }
  static void ForgetPending() {
    pendingLogin = nullptr;
    pendingCredential = nullptr;
  }

  kelvo::Multicast<CallbackArgs> onLogin, onCredentialState, onError;

 protected:
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void OnLoginAnswer(const std::string& message);
  void OnCredentialAnswer(const std::string& message);
  void QueueDefault(bool login, const CallbackArgs& args);
  static inline kelvo::Handle<Apple> instance;
  static inline Callback pendingLogin, pendingCredential;
  std::vector<std::function<void()>> actions_;  // drained each frame
  std::vector<std::uint64_t> subscriptions_;
};

class AppleToolkit {
 public:
  static AppleToolkit* Instance();
  static bool IsSupportSignIn() { return false; }
  static void Login() { Instance()->ToLogin(); }
  void ToLogin();
  // "OnAppleLogin" with "info", the user info as JSON; its "error" comes from
  // the answer when the user info has none.
  static void OnLogin(const CallbackArgs& args);
};
