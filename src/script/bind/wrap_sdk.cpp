// The platform and SDK bridges as the scripts see them: SDKMgr, SDKUtils,
// NativeToolkit, NativeUtils, IAPManager, FBToolKit, FirebaseUtils,
// AppsFlyerToolKit, AdjustToolKit, TalkingDataToolKit, OnesignalUtil,
// GoogleLoginUtil, UmengToolKit, TopOnToolKit and AppleToolkit.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/render/texture.h"
#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"
#include "sdk/FBToolKit.h"
#include "sdk/HostBridge.h"
#include "sdk/IAPManager.h"
#include "sdk/NativeToolkit.h"
#include "sdk/NativeUtils.h"
#include "sdk/SDKMgr.h"
#include "sdk/SDKUtils.h"
#include "sdk/ServiceToolKits.h"

namespace LuaFramework::bind {

namespace {

// Several class-wide operations at once: on the class table
// (`SDKUtils.Login(json)`), or, for the toolkits the scripts reach through
// their `Instance`, on the object (`AppsFlyerToolKit.Instance:Init()`).
template <class T>
struct Ops {
  Class<T>& cls;
  bool onObject = false;
  template <class R, class... A>
  Ops& operator()(const std::string& name, R (*fn)(A...)) {
    if (onObject) {
      cls.Method(name, [fn](T&, A... args) -> R { return fn(std::forward<A>(args)...); });
    } else {
      cls.Static(name, fn);
    }
    return *this;
  }
};

void RegisterFront(lua_State* L) {
  Class<SDKMgr>(L, "SDKMgr")
      .Base<kelvo::Behaviour>()
      .Instance([] { return SDKMgr::Instance(); })
      .Method("RegisterOperateType", &SDKMgr::RegisterOperateType)
      .Method("RemoveOperateType", &SDKMgr::RemoveOperateType)
      .Method("AndroidNotifyHandle", &SDKMgr::AndroidNotifyHandle)
      .Method("TextureNotifyHandle", &SDKMgr::TextureNotifyHandle)
      .Method("didReceiveConversionData", &SDKMgr::didReceiveConversionData)
      .Method("didReceiveConversionDataWithError", &SDKMgr::didReceiveConversionDataWithError)
      .Method("onAppOpenAttribution", &SDKMgr::onAppOpenAttribution)
      .Method("onAppOpenAttributionFailure", &SDKMgr::onAppOpenAttributionFailure)
      .Method("SetDebugLevel", &SDKMgr::SetDebugLevel);

  Class<SDKUtils> utils(L, "SDKUtils");
  utils.Constructor<>();
  Ops<SDKUtils>{utils}("InitSDK", &SDKUtils::InitSDK)("Login", &SDKUtils::Login)("Logout", &SDKUtils::Logout)(
      "SetDebugLevel", &SDKUtils::SetDebugLevel)("Pay", &SDKUtils::Pay)("SubmitExtendData", &SDKUtils::SubmitExtendData)(
      "CreateFloatButton", &SDKUtils::CreateFloatButton)("DestoryFloatButton", &SDKUtils::DestoryFloatButton)(
      "ExitGame", &SDKUtils::ExitGame)("ShareBySystem", &SDKUtils::ShareBySystem)("ShareToApp", &SDKUtils::ShareToApp)(
      "CustomShare", &SDKUtils::CustomShare)("Contact", &SDKUtils::Contact)("GotoScorePage", &SDKUtils::GotoScorePage)(
      "GetProductDetail", &SDKUtils::GetProductDetail)("GetSystemLanguage", &SDKUtils::GetSystemLanguage)(
      "GetDeviceUUID", &SDKUtils::GetDeviceUUID)("IsInstalled", &SDKUtils::IsInstalled);
}

void RegisterToolkit(lua_State* L) {
  Class<NativeToolkit> toolkit(L, "NativeToolkit");
  toolkit.Base<kelvo::Behaviour>()
      .Instance([] { return NativeToolkit::Instance(); })
      .StaticListener("OnDownload", &NativeToolkit::OnDownload)
      .StaticListener("OnWebLoadComplete", &NativeToolkit::OnWebLoadComplete);
  Ops<NativeToolkit>{toolkit}("CreateScreenShotCamera", &NativeToolkit::CreateScreenShotCamera)(
      "ScreenShotCameraSaveImage", &NativeToolkit::ScreenShotCameraSaveImage)(
      "SaveScreenshot", &NativeToolkit::SaveScreenshot)("SaveImage", &NativeToolkit::SaveImage)(
      "PickImage", &NativeToolkit::PickImage)("OnPickImage", &NativeToolkit::OnPickImage)(
      "OnIOSContact", &NativeToolkit::OnIOSContact)("TakeCameraShot", &NativeToolkit::TakeCameraShot)(
      "OnCameraFinished", &NativeToolkit::OnCameraFinished)("PickContact", &NativeToolkit::PickContact)(
      "OnPickContactFinished", &NativeToolkit::OnPickContactFinished)("SendEmail", &NativeToolkit::SendEmail)(
      "ShowConfirm", &NativeToolkit::ShowConfirm)("ShowAlert", &NativeToolkit::ShowAlert)(
      "OnDialogPress", &NativeToolkit::OnDialogPress)("RateApp", &NativeToolkit::RateApp)(
      "OnRatePress", &NativeToolkit::OnRatePress)("StartLocation", &NativeToolkit::StartLocation)(
      "GetLongitude", &NativeToolkit::GetLongitude)("GetLatitude", &NativeToolkit::GetLatitude)(
      "StopLocation", &NativeToolkit::StopLocation)("GetCountryCode", &NativeToolkit::GetCountryCode)(
      "GetLanguageCode", &NativeToolkit::GetLanguageCode)("LineLogin", &NativeToolkit::LineLogin)(
      "LineLogout", &NativeToolkit::LineLogout)("ScheduleLocalNotification", &NativeToolkit::ScheduleLocalNotification)(
      "ClearLocalNotification", &NativeToolkit::ClearLocalNotification)(
      "ClearAllLocalNotifications", &NativeToolkit::ClearAllLocalNotifications)(
      "WasLaunchedFromNotification", &NativeToolkit::WasLaunchedFromNotification)(
      "LoadImageFromFile", &NativeToolkit::LoadImageFromFile)("DownloadApp", &NativeToolkit::DownloadApp)(
      "InstallApk", &NativeToolkit::InstallApk)("OnDownloadChange", &NativeToolkit::OnDownloadChange)(
      "GameInfoInit", &NativeToolkit::GameInfoInit)("SendPushTag", &NativeToolkit::SendPushTag)(
      "SendPushTags", &NativeToolkit::SendPushTags)("GetAPILevel", &NativeToolkit::GetAPILevel)(
      "LoadUrl", &NativeToolkit::LoadUrl)("RecordAmplitudeEvent", &NativeToolkit::RecordAmplitudeEvent)(
      "RecordAmplitudeEventTable", &NativeToolkit::RecordAmplitudeEventTable)("SetUserId", &NativeToolkit::SetUserId)(
      "logRevenue", &NativeToolkit::logRevenue)("OpenURL", &NativeToolkit::OpenURL)(
      "FixAndroidOCrash", &NativeToolkit::FixAndroidOCrash);

  Class<NativeUtils> utils(L, "NativeUtils");
  utils.Constructor<>();
  Ops<NativeUtils>{utils}("InitBattery", &NativeUtils::InitBattery)("GetBattleVal", &NativeUtils::GetBattleVal)(
      "InitWifi", &NativeUtils::InitWifi)("GetWifiVal", &NativeUtils::GetWifiVal)("GetContact", &NativeUtils::GetContact)(
      "OpenPhoneMessage", &NativeUtils::OpenPhoneMessage)("TakePhoto", &NativeUtils::TakePhoto)(
      "LocalPhoto", &NativeUtils::LocalPhoto)("Vibrate", &NativeUtils::Vibrate)(
      "GetSystemInfo", &NativeUtils::GetSystemInfo)("CopyToClipboard", &NativeUtils::CopyToClipboard)(
      "GetTextFromClipboard", &NativeUtils::GetTextFromClipboard)("IsNotifyEnabled", &NativeUtils::IsNotifyEnabled)(
      "Jump2Notification", &NativeUtils::Jump2Notification)("GetLocation", &NativeUtils::GetLocation)(
      "GetSysLocation", &NativeUtils::GetSysLocation)("IsGpsEnable", &NativeUtils::IsGpsEnable)(
      "OpenGPS", &NativeUtils::OpenGPS)("OpenSysSetting", &NativeUtils::OpenSysSetting)(
      "OpenAppDetailsSetting", &NativeUtils::OpenAppDetailsSetting)("CallBackToLua", &NativeUtils::CallBackToLua)(
      "GetIDFA", &NativeUtils::GetIDFA)("GetUUID", &NativeUtils::GetUUID)(
      "GetFreeDiskSpace", &NativeUtils::GetFreeDiskSpace)("GetOpenNotification", &NativeUtils::GetOpenNotification)(
      "GotoSetting", &NativeUtils::GotoSetting);
}

void RegisterPurchases(lua_State* L) {
  Class<IAPManager>(L, "IAPManager")
      .Base<kelvo::Behaviour>()
      .Static("Instance", [] { return IAPManager::Instance(); })
      .Method("IAPInit", [](IAPManager& self, const std::string& ids) { self.IAPInit(ids); })
      .Method("IAPInit", [](IAPManager& self, const std::string& ids, const std::string& key) { self.IAPInit(ids, key); })
      .Method("IAPPay", &IAPManager::IAPPay)
      .Method("IAPVivoPay", &IAPManager::IAPVivoPay)
      .Method("ConsumeProduct", &IAPManager::ConsumeProduct)
      .Method("QueryPurchases", &IAPManager::QueryPurchases)
      .Method("RefreshLocalPurchases", &IAPManager::RefreshLocalPurchases);
}

// The recipients' limit may be left out.
void ShareWithFriends(const std::string& title, const std::string& message, const std::string& data,
                      const std::string& toListJson, const std::string& filtersStr) {
  FBToolKit::FacebookShareWithFriends(title, message, data, toListJson, filtersStr, std::nullopt);
}
void ShareWithFriendsUpTo(const std::string& title, const std::string& message, const std::string& data,
                          const std::string& toListJson, const std::string& filtersStr, int maxRecipients) {
  FBToolKit::FacebookShareWithFriends(title, message, data, toListJson, filtersStr, maxRecipients);
}

void RegisterFacebook(lua_State* L) {
  Class<FBToolKit> fb(L, "FBToolKit");
  fb.Constructor<>().Instance([] { return FBToolKit::Instance(); });
  Ops<FBToolKit>{fb, true}("FacebookInit", &FBToolKit::FacebookInit)("FacebookActivateApp", &FBToolKit::FacebookActivateApp)(
      "FacebookLogin", &FBToolKit::FacebookLogin)("FacebookRefreshAccessToken", &FBToolKit::FacebookRefreshAccessToken)(
      "FacebookFeedShare", &FBToolKit::FacebookFeedShare)("FacebookPostToWall", &FBToolKit::FacebookPostToWall)(
      "FacebookUploadImage", &FBToolKit::FacebookUploadImage)(
      "FacebookShareWithFriends", &ShareWithFriends)("FacebookShareWithFriends", &ShareWithFriendsUpTo)(
      "FacebookGetProfilePic", &FBToolKit::FacebookGetProfilePic)(
      "FacebookGetUserDetails", &FBToolKit::FacebookGetUserDetails)("FacebookLogout", &FBToolKit::FacebookLogout)(
      "FacebookLogPurchase", &FBToolKit::FacebookLogPurchase)(
      "FacebookLogAppEvent", static_cast<void (*)(int, const std::string&)>(&FBToolKit::FacebookLogAppEvent))(
      "FacebookLogAppEvent",
      static_cast<void (*)(const std::string&, float, const std::string&)>(&FBToolKit::FacebookLogAppEvent))(
      "LogCompleteRegistrationEvent", &FBToolKit::LogCompleteRegistrationEvent)(
      "FacebookInviteApp", &FBToolKit::FacebookInviteApp)("FacebookAppLink", &FBToolKit::FacebookAppLink)(
      "FacebookDeferredAppLinkData", &FBToolKit::FacebookDeferredAppLinkData)(
      "FacebookDelAppRequest", &FBToolKit::FacebookDelAppRequest)("InitFacebookShare", &FBToolKit::InitFacebookShare)(
      "FacebookImageShare", &FBToolKit::FacebookImageShare)("FacebookLocalImageShare", &FBToolKit::FacebookLocalImageShare)(
      "FacebookVideoShare", &FBToolKit::FacebookVideoShare)("FacebookTextShare", &FBToolKit::FacebookTextShare)(
      "BannerAd", &FBToolKit::BannerAd)("InterstitialAd", &FBToolKit::InterstitialAd)(
      "RewardedVideoAd", &FBToolKit::RewardedVideoAd)("ShowRewardedVideoAD", &FBToolKit::ShowRewardedVideoAD);
}

void LogEventText(const std::string& name, const std::string& group, const std::string& value) {
  FirebaseUtils::FirebaseLogEvent(name, group, value);
}
void LogEventInt(const std::string& name, const std::string& group, int value) {
  FirebaseUtils::FirebaseLogEvent(name, group, value);
}
void LogEventFloat(const std::string& name, const std::string& group, float value) {
  FirebaseUtils::FirebaseLogEvent(name, group, value);
}
void RecordTalkingDataEvent(const std::string& actionId, const std::string& parametersJson, double eventValue) {
  const auto parameters = Marlo::Sdk::Parameters("TalkingDataToolKit.RecordEvent", parametersJson);
  if (!parameters) return;
  nlohmann::json map = nlohmann::json::object();
  for (const auto& [key, value] : *parameters) map[key] = value;
  TalkingDataToolKit::RecordEvent(actionId, map, eventValue);
}
void SendTagsText(const std::string& tagsJson) {
  const nlohmann::json tags = nlohmann::json::parse(tagsJson, nullptr, false);
  if (!tags.is_object()) throw std::invalid_argument("OnesignalUtil.SendTags: the tags are not a JSON object");
  OnesignalUtil::SendTagsJson(tags);
}

void RegisterServices(lua_State* L) {
  Class<FirebaseUtils> firebase(L, "FirebaseUtils");
  firebase.Base<kelvo::Behaviour>()
      .Instance([] { return FirebaseUtils::Instance(); })
      .Method("CreateDynamicLinkComponents",
              [](FirebaseUtils& self, const std::string& json) { return self.CreateDynamicLinkComponents(json).dump(); })
      .Method("CreateAndDisplayShortLinkAsync", &FirebaseUtils::CreateAndDisplayShortLinkAsync);
  Ops<FirebaseUtils>{firebase}("FirebaseLoginEvent", &FirebaseUtils::FirebaseLoginEvent)(
      "FirebaseSignUpEvent", &FirebaseUtils::FirebaseSignUpEvent)("FirebaseLogEvent", &LogEventInt)(
      "FirebaseLogEvent", &LogEventFloat)("FirebaseLogEvent", &LogEventText)("LogEvent", &FirebaseUtils::LogEvent)(
      "FirebaseCharge", &FirebaseUtils::FirebaseCharge)("SetUserId", &FirebaseUtils::SetUserId)(
      "FirebaseSubrise", &FirebaseUtils::FirebaseSubrise);

  Class<AppsFlyerToolKit> appsFlyer(L, "AppsFlyerToolKit");
  appsFlyer.Constructor<>().Instance([] { return AppsFlyerToolKit::Instance(); });
  Ops<AppsFlyerToolKit>{appsFlyer, true}("Init", &AppsFlyerToolKit::Init)("StopSDK", &AppsFlyerToolKit::StopSDK)(
      "RecordEvent", &AppsFlyerToolKit::RecordEvent)("SetCustomerUserId", &AppsFlyerToolKit::SetCustomerUserId)(
      "RecordRegistrationEvent", &AppsFlyerToolKit::RecordRegistrationEvent)(
      "RecordPurchaseEvent", &AppsFlyerToolKit::RecordPurchaseEvent)("OnDeepLink", &AppsFlyerToolKit::OnDeepLink);

  Class<AdjustToolKit> adjust(L, "AdjustToolKit");
  adjust.Constructor<>().Instance([] { return AdjustToolKit::Instance(); });
  Ops<AdjustToolKit>{adjust, true}("Init", &AdjustToolKit::Init)("RecordEvent", &AdjustToolKit::RecordEvent);

  Class<TalkingDataToolKit> talkingData(L, "TalkingDataToolKit");
  talkingData.Constructor<>().Instance([] { return TalkingDataToolKit::Instance(); });
  Ops<TalkingDataToolKit>{talkingData, true}("Init", &TalkingDataToolKit::Init)(
      "RecordEventEventWithStr", &TalkingDataToolKit::RecordEventEventWithStr)("RecordEvent", &RecordTalkingDataEvent)(
      "OnEnd", &TalkingDataToolKit::OnEnd)("OnRegister", &TalkingDataToolKit::OnRegister)(
      "OnLogin", &TalkingDataToolKit::OnLogin)("OnAccountInfoChange", &TalkingDataToolKit::OnAccountInfoChange)(
      "OnLevelChange", &TalkingDataToolKit::OnLevelChange)("OnPurchase", &TalkingDataToolKit::OnPurchase);

  Class<OnesignalUtil> oneSignal(L, "OnesignalUtil");
  oneSignal.Constructor<>();
  Ops<OnesignalUtil>{oneSignal}("Init", &OnesignalUtil::Init)("SetExternalUserId", &OnesignalUtil::SetExternalUserId)(
      "SendTag", &OnesignalUtil::SendTag)("SendTags", &SendTagsText);

  Class<GoogleLoginUtil> google(L, "GoogleLoginUtil");
  google.Constructor<>();
  Ops<GoogleLoginUtil>{google}("GoogleLogin", &GoogleLoginUtil::GoogleLogin)("GoogleLogout", &GoogleLoginUtil::GoogleLogout);

  Class<UmengToolKit> umeng(L, "UmengToolKit");
  umeng.Constructor<>().Instance([] { return UmengToolKit::Instance(); });
  Ops<UmengToolKit>{umeng, true}("Init", &UmengToolKit::Init)("RecordEvent", &UmengToolKit::RecordEvent)(
      "RecordPurchaseEvent", static_cast<void (*)(double, int, double)>(&UmengToolKit::RecordPurchaseEvent))(
      "RecordPurchaseEvent",
      static_cast<void (*)(double, int, const std::string&, int, double)>(&UmengToolKit::RecordPurchaseEvent))(
      "SetUserInfo", &UmengToolKit::SetUserInfo);

  Class<TopOnToolKit> topOn(L, "TopOnToolKit");
  topOn.Constructor<>();
  Ops<TopOnToolKit>{topOn}("Init", &TopOnToolKit::Init)("InitRewardVideoCallBack", &TopOnToolKit::InitRewardVideoCallBack)(
      "LoadRewardedVideo", &TopOnToolKit::LoadRewardedVideo)("HasAdReady", &TopOnToolKit::HasAdReady)(
      "CheckAdStatus", &TopOnToolKit::CheckAdStatus)("ShowRewardedVideo", &TopOnToolKit::ShowRewardedVideo);

  Class<AppleToolkit> apple(L, "AppleToolkit");
  apple.Constructor<>().Instance([] { return AppleToolkit::Instance(); }).Method("ToLogin", &AppleToolkit::ToLogin);
  Ops<AppleToolkit>{apple}("IsSupportSignIn", &AppleToolkit::IsSupportSignIn)("Login", &AppleToolkit::Login);
}

}  // namespace

void RegisterSdkClasses(lua_State* L) {
  RegisterFront(L);
  RegisterToolkit(L);
  RegisterPurchases(L);
  RegisterFacebook(L);
  RegisterServices(L);
}

}  // namespace LuaFramework::bind
