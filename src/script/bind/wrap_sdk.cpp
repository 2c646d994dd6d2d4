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
  Ops& operator()(const std::string& name, R (*fn)(A...), ParamNames names = {}) {
    if (onObject) {
      cls.Method(
          name, [fn](T&, A... args) -> R { return fn(std::forward<A>(args)...); }, names);
    } else {
      cls.Static(name, fn, names);
    }
    return *this;
  }
};

void RegisterFront(lua_State* L) {
  Class<SDKMgr>(L, "SDKMgr")
      .Base<kelvo::Behaviour>()
      .Instance([] { return SDKMgr::Instance(); })
      .Method("RegisterOperateType", &SDKMgr::RegisterOperateType, {"type", "id"})
      .Method("RemoveOperateType", &SDKMgr::RemoveOperateType, {"type", "id"})
      .Method("AndroidNotifyHandle", &SDKMgr::AndroidNotifyHandle, {"jsonStr"})
      .Method("TextureNotifyHandle", &SDKMgr::TextureNotifyHandle, {"isSuc", "tex"})
      .Method("didReceiveConversionData", &SDKMgr::didReceiveConversionData, {"conversionData"})
      .Method("didReceiveConversionDataWithError", &SDKMgr::didReceiveConversionDataWithError, {"error"})
      .Method("onAppOpenAttribution", &SDKMgr::onAppOpenAttribution, {"validateResult"})
      .Method("onAppOpenAttributionFailure", &SDKMgr::onAppOpenAttributionFailure, {"error"})
      .Method("SetDebugLevel", &SDKMgr::SetDebugLevel, {"level"});

  Class<SDKUtils> utils(L, "SDKUtils");
  utils.Constructor<>();
  Ops<SDKUtils>{utils}("InitSDK", &SDKUtils::InitSDK, {"jsonData"})("Login", &SDKUtils::Login, {"jsonData"})(
      "Logout", &SDKUtils::Logout, {"jsonData"})("SetDebugLevel", &SDKUtils::SetDebugLevel, {"level"})(
      "Pay", &SDKUtils::Pay, {"jsonData"})("SubmitExtendData", &SDKUtils::SubmitExtendData, {"jsonData"})(
      "CreateFloatButton", &SDKUtils::CreateFloatButton, {"jsonData"})(
      "DestoryFloatButton", &SDKUtils::DestoryFloatButton, {"jsonData"})("ExitGame", &SDKUtils::ExitGame, {"jsonData"})(
      "ShareBySystem", &SDKUtils::ShareBySystem, {"jsonData"})("ShareToApp", &SDKUtils::ShareToApp, {"jsonData"})(
      "CustomShare", &SDKUtils::CustomShare, {"text"})("Contact", &SDKUtils::Contact, {"jsonData"})(
      "GotoScorePage", &SDKUtils::GotoScorePage, {"appId"})("GetProductDetail", &SDKUtils::GetProductDetail,
                                                            {"productNos"})(
      "GetSystemLanguage", &SDKUtils::GetSystemLanguage)("GetDeviceUUID", &SDKUtils::GetDeviceUUID)(
      "IsInstalled", &SDKUtils::IsInstalled, {"packageName"});
}

void RegisterToolkit(lua_State* L) {
  Class<NativeToolkit> toolkit(L, "NativeToolkit");
  toolkit.Base<kelvo::Behaviour>()
      .Instance([] { return NativeToolkit::Instance(); })
      .StaticListener("OnDownload", &NativeToolkit::OnDownload, {"progress"})
      .StaticListener("OnWebLoadComplete", &NativeToolkit::OnWebLoadComplete, {"url"});
  Ops<NativeToolkit>{toolkit}("CreateScreenShotCamera", &NativeToolkit::CreateScreenShotCamera)(
      "ScreenShotCameraSaveImage", &NativeToolkit::ScreenShotCameraSaveImage,
      {"fileName", "albumName", "fileType", "screenArea"})("SaveScreenshot", &NativeToolkit::SaveScreenshot,
                                                           {"fileName", "albumName", "fileType", "screenArea"})(
      "SaveImage", &NativeToolkit::SaveImage, {"texture", "fileName", "fileType"})(
      "PickImage", &NativeToolkit::PickImage, {"json"})("OnPickImage", &NativeToolkit::OnPickImage, {"path"})(
      "OnIOSContact", &NativeToolkit::OnIOSContact, {"JsonStr"})(
      "TakeCameraShot", &NativeToolkit::TakeCameraShot, {"json"})("OnCameraFinished", &NativeToolkit::OnCameraFinished,
                                                                  {"path"})("PickContact", &NativeToolkit::PickContact)(
      "OnPickContactFinished", &NativeToolkit::OnPickContactFinished, {"data"})(
      "SendEmail", &NativeToolkit::SendEmail, {"subject", "body", "pathToImageAttachment", "to", "cc", "bcc"})(
      "ShowConfirm", &NativeToolkit::ShowConfirm,
      {"title", "message", "callback", "positiveBtnText", "negativeBtnText"})(
      "ShowAlert", &NativeToolkit::ShowAlert, {"title", "message", "callback", "btnText"})(
      "OnDialogPress", &NativeToolkit::OnDialogPress, {"result"})(
      "RateApp", &NativeToolkit::RateApp,
      {"title", "message", "positiveBtnText", "neutralBtnText", "negativeBtnText", "appleId", "callback"})(
      "OnRatePress", &NativeToolkit::OnRatePress, {"result"})("StartLocation", &NativeToolkit::StartLocation)(
      "GetLongitude", &NativeToolkit::GetLongitude)("GetLatitude", &NativeToolkit::GetLatitude)(
      "StopLocation", &NativeToolkit::StopLocation)("GetCountryCode", &NativeToolkit::GetCountryCode)(
      "GetLanguageCode", &NativeToolkit::GetLanguageCode)("LineLogin", &NativeToolkit::LineLogin)(
      "LineLogout", &NativeToolkit::LineLogout)(
      "ScheduleLocalNotification", &NativeToolkit::ScheduleLocalNotification,
      {"title", "message", "id", "delayInMinutes", "sound", "vibrate", "smallIcon", "largeIcon"})(
      "ClearLocalNotification", &NativeToolkit::ClearLocalNotification, {"id"})(
      "ClearAllLocalNotifications", &NativeToolkit::ClearAllLocalNotifications)(
      "WasLaunchedFromNotification", &NativeToolkit::WasLaunchedFromNotification)(
      "LoadImageFromFile", &NativeToolkit::LoadImageFromFile, {"path"})("DownloadApp", &NativeToolkit::DownloadApp,
                                                                        {"url", "savePath"})(
      "InstallApk", &NativeToolkit::InstallApk, {"apkPath"})("OnDownloadChange", &NativeToolkit::OnDownloadChange,
                                                             {"progress"})(
      "GameInfoInit", &NativeToolkit::GameInfoInit, {"userid", "username", "channel", "userType", "version"})(
      "SendPushTag", &NativeToolkit::SendPushTag, {"tags", "tagValue"})(
      "SendPushTags", &NativeToolkit::SendPushTags, {"json"})("GetAPILevel", &NativeToolkit::GetAPILevel)(
      "LoadUrl", &NativeToolkit::LoadUrl, {"url", "top", "left", "bottom", "right"})(
      "RecordAmplitudeEvent", &NativeToolkit::RecordAmplitudeEvent, {"eventName"})(
      "RecordAmplitudeEventTable", &NativeToolkit::RecordAmplitudeEventTable, {"eventName", "parmaJson"})(
      "SetUserId", &NativeToolkit::SetUserId, {"userId"})("logRevenue", &NativeToolkit::logRevenue,
                                                          {"productId", "quantity", "price"})(
      "OpenURL", &NativeToolkit::OpenURL, {"url"})("FixAndroidOCrash", &NativeToolkit::FixAndroidOCrash);

  Class<NativeUtils> utils(L, "NativeUtils");
  utils.Constructor<>();
  Ops<NativeUtils>{utils}("InitBattery", &NativeUtils::InitBattery)("GetBattleVal", &NativeUtils::GetBattleVal)(
      "InitWifi", &NativeUtils::InitWifi)("GetWifiVal", &NativeUtils::GetWifiVal)(
      "GetContact", &NativeUtils::GetContact)("OpenPhoneMessage", &NativeUtils::OpenPhoneMessage,
                                              {"number", "content"})("TakePhoto", &NativeUtils::TakePhoto)(
      "LocalPhoto", &NativeUtils::LocalPhoto)("Vibrate", &NativeUtils::Vibrate)(
      "GetSystemInfo", &NativeUtils::GetSystemInfo)("CopyToClipboard", &NativeUtils::CopyToClipboard, {"input"})(
      "GetTextFromClipboard", &NativeUtils::GetTextFromClipboard)("IsNotifyEnabled", &NativeUtils::IsNotifyEnabled)(
      "Jump2Notification", &NativeUtils::Jump2Notification)("GetLocation", &NativeUtils::GetLocation)(
      "GetSysLocation", &NativeUtils::GetSysLocation)("IsGpsEnable", &NativeUtils::IsGpsEnable)(
      "OpenGPS", &NativeUtils::OpenGPS)("OpenSysSetting", &NativeUtils::OpenSysSetting)(
      "OpenAppDetailsSetting", &NativeUtils::OpenAppDetailsSetting)("CallBackToLua", &NativeUtils::CallBackToLua,
                                                                    {"args"})("GetIDFA", &NativeUtils::GetIDFA)(
      "GetUUID", &NativeUtils::GetUUID)("GetFreeDiskSpace", &NativeUtils::GetFreeDiskSpace)(
      "GetOpenNotification", &NativeUtils::GetOpenNotification)("GotoSetting", &NativeUtils::GotoSetting);
}

void RegisterPurchases(lua_State* L) {
  Class<IAPManager>(L, "IAPManager")
      .Base<kelvo::Behaviour>()
      .Static("Instance", [] { return IAPManager::Instance(); })
      .Method("IAPInit", [](IAPManager& self, const std::string& ids) { self.IAPInit(ids); }, {"allProductIDJson"})
      .Method("IAPInit",
              [](IAPManager& self, const std::string& ids, const std::string& key) { self.IAPInit(ids, key); },
              {"allProductIDJson", "googlePublicKey"})
      .Method("IAPPay", &IAPManager::IAPPay, {"info"})
      .Method("IAPVivoPay", &IAPManager::IAPVivoPay, {"info"})
      .Method("ConsumeProduct", &IAPManager::ConsumeProduct, {"jsonStr"})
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
  Ops<FBToolKit>{fb, true}("FacebookInit", &FBToolKit::FacebookInit)(
      "FacebookActivateApp", &FBToolKit::FacebookActivateApp)("FacebookLogin", &FBToolKit::FacebookLogin, {"json"})(
      "FacebookRefreshAccessToken", &FBToolKit::FacebookRefreshAccessToken)(
      "FacebookFeedShare", &FBToolKit::FacebookFeedShare,
      {"toId", "link", "linkName", "linkCaption", "linkDescription", "picture", "mediaSource"})(
      "FacebookPostToWall", &FBToolKit::FacebookPostToWall, {"title", "caption", "description", "image", "link"})(
      "FacebookUploadImage", &FBToolKit::FacebookUploadImage, {"image", "message"})(
      "FacebookShareWithFriends", &ShareWithFriends, {"title", "message", "data", "toListJson", "filtersStr"})(
      "FacebookShareWithFriends", &ShareWithFriendsUpTo,
      {"title", "message", "data", "toListJson", "filtersStr", "maxRecipients"})("FacebookGetProfilePic",
                                                                                 &FBToolKit::FacebookGetProfilePic)(
      "FacebookGetUserDetails", &FBToolKit::FacebookGetUserDetails)("FacebookLogout", &FBToolKit::FacebookLogout)(
      "FacebookLogPurchase", &FBToolKit::FacebookLogPurchase, {"priceCurrency", "priceAmount", "packageName"})(
      "FacebookLogAppEvent", static_cast<void (*)(int, const std::string&)>(&FBToolKit::FacebookLogAppEvent),
      {"numGold", "storeItem"})(
      "FacebookLogAppEvent",
      static_cast<void (*)(const std::string&, float, const std::string&)>(&FBToolKit::FacebookLogAppEvent),
      {"evtName", "valToSum", "paramsMapJson"})("LogCompleteRegistrationEvent",
                                                &FBToolKit::LogCompleteRegistrationEvent, {"registrationMethod"})(
      "FacebookInviteApp", &FBToolKit::FacebookInviteApp, {"applinkurl", "previewImageUrl"})(
      "FacebookAppLink", &FBToolKit::FacebookAppLink)("FacebookDeferredAppLinkData",
                                                      &FBToolKit::FacebookDeferredAppLinkData)(
      "FacebookDelAppRequest", &FBToolKit::FacebookDelAppRequest, {"requestID"})(
      "InitFacebookShare", &FBToolKit::InitFacebookShare)("FacebookImageShare", &FBToolKit::FacebookImageShare,
                                                          {"url"})("FacebookLocalImageShare",
                                                                   &FBToolKit::FacebookLocalImageShare, {"localUrl"})(
      "FacebookVideoShare", &FBToolKit::FacebookVideoShare, {"url"})("FacebookTextShare", &FBToolKit::FacebookTextShare,
                                                                     {"text", "url"})(
      "BannerAd", &FBToolKit::BannerAd, {"placementID", "adSize", "adPos", "xPos", "yPos"})(
      "InterstitialAd", &FBToolKit::InterstitialAd, {"placementID"})("RewardedVideoAd", &FBToolKit::RewardedVideoAd,
                                                                     {"placementID", "userID", "rewardID"})(
      "ShowRewardedVideoAD", &FBToolKit::ShowRewardedVideoAD);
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
      .Method(
          "CreateDynamicLinkComponents",
          [](FirebaseUtils& self, const std::string& json) { return self.CreateDynamicLinkComponents(json).dump(); },
          {"jsonData"})
      .Method("CreateAndDisplayShortLinkAsync", &FirebaseUtils::CreateAndDisplayShortLinkAsync, {"jsonData"});
  Ops<FirebaseUtils>{firebase}("FirebaseLoginEvent", &FirebaseUtils::FirebaseLoginEvent, {"eventGroup", "eventValue"})(
      "FirebaseSignUpEvent", &FirebaseUtils::FirebaseSignUpEvent, {"eventGroup", "eventValue"})(
      "FirebaseLogEvent", &LogEventInt, {"eventName", "eventGroup", "eventValue"})(
      "FirebaseLogEvent", &LogEventFloat, {"eventName", "eventGroup", "eventValue"})(
      "FirebaseLogEvent", &LogEventText, {"eventName", "eventGroup", "eventValue"})(
      "LogEvent", &FirebaseUtils::LogEvent, {"eventName", "jsonStr"})("FirebaseCharge", &FirebaseUtils::FirebaseCharge,
                                                                      {"price", "currency"})(
      "SetUserId", &FirebaseUtils::SetUserId, {"userId"})("FirebaseSubrise", &FirebaseUtils::FirebaseSubrise,
                                                          {"account"});

  Class<AppsFlyerToolKit> appsFlyer(L, "AppsFlyerToolKit");
  appsFlyer.Constructor<>().Instance([] { return AppsFlyerToolKit::Instance(); });
  Ops<AppsFlyerToolKit>{appsFlyer, true}("Init", &AppsFlyerToolKit::Init)(
      "StopSDK", &AppsFlyerToolKit::StopSDK, {"isStop"})("RecordEvent", &AppsFlyerToolKit::RecordEvent,
                                                         {"eventName", "jsonStr"})(
      "SetCustomerUserId", &AppsFlyerToolKit::SetCustomerUserId, {"ID"})(
      "RecordRegistrationEvent", &AppsFlyerToolKit::RecordRegistrationEvent, {"registrationMethod"})(
      "RecordPurchaseEvent", &AppsFlyerToolKit::RecordPurchaseEvent, {"currency", "money", "contentType"})(
      "OnDeepLink", &AppsFlyerToolKit::OnDeepLink);

  Class<AdjustToolKit> adjust(L, "AdjustToolKit");
  adjust.Constructor<>().Instance([] { return AdjustToolKit::Instance(); });
  Ops<AdjustToolKit>{adjust, true}("Init", &AdjustToolKit::Init)("RecordEvent", &AdjustToolKit::RecordEvent,
                                                                 {"eventName", "jsonStr"});

  Class<TalkingDataToolKit> talkingData(L, "TalkingDataToolKit");
  talkingData.Constructor<>().Instance([] { return TalkingDataToolKit::Instance(); });
  Ops<TalkingDataToolKit>{talkingData, true}("Init", &TalkingDataToolKit::Init, {"content"})(
      "RecordEventEventWithStr", &TalkingDataToolKit::RecordEventEventWithStr, {"actionId", "parmaJson"})(
      "RecordEvent", &RecordTalkingDataEvent, {"actionId", "parameters", "eventValue"})(
      "OnEnd", &TalkingDataToolKit::OnEnd)("OnRegister", &TalkingDataToolKit::OnRegister,
                                           {"account", "usertype", "inviteCode"})(
      "OnLogin", &TalkingDataToolKit::OnLogin, {"account", "usertype", "name"})(
      "OnAccountInfoChange", &TalkingDataToolKit::OnAccountInfoChange, {"account", "name", "sex"})(
      "OnLevelChange", &TalkingDataToolKit::OnLevelChange, {"account", "level"})(
      "OnPurchase", &TalkingDataToolKit::OnPurchase,
      {"account", "orderId", "itemVirtualCurrencyPrice", "currencyName", "channelName", "itemName", "itemNum"});

  Class<OnesignalUtil> oneSignal(L, "OnesignalUtil");
  oneSignal.Constructor<>();
  Ops<OnesignalUtil>{oneSignal}("Init", &OnesignalUtil::Init)("SetExternalUserId", &OnesignalUtil::SetExternalUserId,
                                                              {"externalUserId"})(
      "SendTag", &OnesignalUtil::SendTag, {"tags", "tagValue"})("SendTags", &SendTagsText, {"tags"});

  Class<GoogleLoginUtil> google(L, "GoogleLoginUtil");
  google.Constructor<>();
  Ops<GoogleLoginUtil>{google}("GoogleLogin", &GoogleLoginUtil::GoogleLogin)("GoogleLogout",
                                                                             &GoogleLoginUtil::GoogleLogout);

  Class<UmengToolKit> umeng(L, "UmengToolKit");
  umeng.Constructor<>().Instance([] { return UmengToolKit::Instance(); });
  Ops<UmengToolKit>{umeng, true}("Init", &UmengToolKit::Init)("RecordEvent", &UmengToolKit::RecordEvent,
                                                              {"eventName", "jsonStr", "value"})(
      "RecordPurchaseEvent", static_cast<void (*)(double, int, double)>(&UmengToolKit::RecordPurchaseEvent),
      {"money", "paySource", "coin"})(
      "RecordPurchaseEvent",
      static_cast<void (*)(double, int, const std::string&, int, double)>(&UmengToolKit::RecordPurchaseEvent),
      {"money", "paySource", "itemName", "amount", "price"})("SetUserInfo", &UmengToolKit::SetUserInfo, {"userId"});

  Class<TopOnToolKit> topOn(L, "TopOnToolKit");
  topOn.Constructor<>();
  Ops<TopOnToolKit>{topOn}("Init", &TopOnToolKit::Init)("InitRewardVideoCallBack",
                                                        &TopOnToolKit::InitRewardVideoCallBack)(
      "LoadRewardedVideo", &TopOnToolKit::LoadRewardedVideo, {"placementId", "userId"})(
      "HasAdReady", &TopOnToolKit::HasAdReady, {"placementId"})("CheckAdStatus", &TopOnToolKit::CheckAdStatus,
                                                                {"placementId"})(
      "ShowRewardedVideo", &TopOnToolKit::ShowRewardedVideo, {"placementId", "userId"});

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
