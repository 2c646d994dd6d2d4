/*
 * Lists the host calls in one table, with the kinds of their arguments and results, and checks
 * calls against it. The table is built on the first Contract() and not changed afterwards, so a
 * pointer from FindCall stays good for the rest of the program. A caller looks up an entry by
 * class, method and reach, then hands that entry and its values to CheckArguments. An empty text
 * from the check means that the values fit.
 */
#include "sdk/NativeHostContract.h"

namespace Marlo::NativeHost {

namespace {

// These names are half of the lookup key and are compared character by character.
// NativeToolkit.cpp holds its own copies of the LineSDK and FixAndroidOCrash names, so a change to
// either has to be made in both places.
constexpr const char* kMainActivity = "com.secondfury.nativetoolkit.MainActivity";
constexpr const char* kToolKit = "com.secondfury.nativetoolkit.NativeToolKitCtr";
constexpr const char* kPush = "com.secondfury.nativetoolkit.Main";
constexpr const char* kOCrash = "com.secondfury.nativetoolkit.FixAndroidOCrash";
constexpr const char* kShare = "com.tessalworks.social.Share";
constexpr const char* kUtil = "com.tessalworks.util.Util";
constexpr const char* kClipboard = "com.tessalworks.util.ClipboardTools";
constexpr const char* kNotification = "com.tessalworks.util.NotifiCationUtil";
constexpr const char* kLine = "com.marlo.sdk.LineSDK";
constexpr const char* kScore = "com.zidevara.play.sdk.GoogleScore";

using K = Kind;
using R = Reach;

// Assembles the table in three steps: the hand-written rows, the channel SDK calls that share one
// signature, and the service calls expanded from a list of names. The rows keep raw const char*
// pointers, which works because they all point at string literals or constants that live as long
// as the program.
std::vector<HostCall> Build() {
  const std::vector<K> none;
  const std::vector<K> text{K::String};
  // Columns follow the field order of HostCall: class, method, reach, argument kinds, result kind,
  // result class. The last column lets calls be chained: getSDkObj answers an object of class
  // kChannelSdkObject, and Init is then found under that class as an Instance call. A form such as
  // std::vector<K>(6, K::String) stands for six String arguments.
  std::vector<HostCall> calls = {
      // Channel SDK (the SDK front, purchases, Google sign-in).
      {kMainActivity, "getSDkObj", R::Static, none, K::Object, kChannelSdkObject},
      {kChannelSdkObject, "Init", R::Instance, text, K::Int, ""},
      {kChannelSdkObject, "runOnUiThread", R::Instance, {K::Object}, K::Void, ""},
      {kChannelSdkObject, "getProductDetail", R::Instance, text, K::Void, ""},
      {kChannelSdkObject, "initIAP", R::Instance, {K::String, K::String}, K::Void, ""},
      {kChannelSdkObject, "googleLogin", R::Instance, none, K::Void, ""},
      {kChannelSdkObject, "googleLogout", R::Instance, none, K::Void, ""},
      {kChannelSdkObject, "queryPurchases", R::Instance, none, K::Void, ""},
      {kChannelSdkObject, "refreshLocalPurchases", R::Instance, none, K::Void, ""},
      // Native toolkit.
      {kToolKit, "pickImageFromGallery", R::Static, text, K::Void, ""},
      {kToolKit, "takeCameraShot", R::Static, text, K::Void, ""},
      {kToolKit, "pickContact", R::Static, none, K::Void, ""},
      {kToolKit, "sendEmail", R::Static, std::vector<K>(6, K::String), K::Void, ""},
      {kToolKit, "showConfirm", R::Static, std::vector<K>(4, K::String), K::Void, ""},
      {kToolKit, "showAlert", R::Static, std::vector<K>(3, K::String), K::Void, ""},
      {kToolKit, "rateThisApp", R::Static, std::vector<K>(5, K::String), K::Void, ""},
      {kToolKit, "getLocale", R::Static, none, K::String, ""},
      {kToolKit, "getLanuageCode", R::Static, none, K::String, ""},
      {kToolKit,
       "scheduleLocalNotification",
       R::Static,
       {K::String, K::String, K::Int, K::Int, K::String, K::Bool, K::String, K::String},
       K::Void,
       ""},
      {kToolKit, "clearLocalNotification", R::Static, {K::Int}, K::Void, ""},
      {kToolKit, "clearAllLocalNotifications", R::Static, none, K::Void, ""},
      {kToolKit, "wasLaunchedFromNotification", R::Static, none, K::Bool, ""},
      {kToolKit, "downloadApp", R::Static, {K::String, K::String}, K::Void, ""},
      {kToolKit, "installApk", R::Static, text, K::Void, ""},
      {kToolKit, "getAPILevel", R::Static, none, K::Int, ""},
      {kToolKit, "initBattery", R::Static, none, K::Void, ""},
      {kToolKit, "initWifi", R::Static, none, K::Void, ""},
      {kToolKit, "getWifiState", R::Static, none, K::Void, ""},
      {kToolKit, "getBattery", R::Static, none, K::Float, ""},
      {kToolKit, "getContact", R::Static, none, K::String, ""},
      {kToolKit, "openPhoneMessage", R::Static, text, K::Void, ""},
      {kToolKit, "isNotifyEnabled", R::Static, none, K::Bool, ""},
      {kToolKit, "jump2Notification", R::Static, none, K::Void, ""},
      {kToolKit, "GetLocation", R::Static, none, K::Void, ""},
      {kToolKit, "getSysLocation", R::Static, none, K::Void, ""},
      {kToolKit, "isGpsEnable", R::Static, none, K::Bool, ""},
      {kToolKit, "openGPS", R::Static, none, K::Void, ""},
      {kToolKit, "openSystemUI", R::Static, text, K::Void, ""},
      {kToolKit, "openAppDetailsSetting", R::Static, none, K::Void, ""},
      {kToolKit, "getAndroidID", R::Static, none, K::String, ""},
      {kToolKit, "GetFreeDiskSpace", R::Static, none, K::Long, ""},
      {kPush, "StartPushService", R::Static, none, K::Void, ""},
      {kPush, "SetAlias", R::Static, text, K::Void, ""},
      {kPush, "SetTags", R::Static, text, K::Void, ""},
      {kPush, "DeleteTag", R::Static, text, K::Void, ""},
      {kOCrash, "TryFix", R::Static, {K::Bool}, K::Bool, ""},
      // Sharing.
      {kShare, "ShareBySystem", R::Static, text, K::Void, ""},
      {kShare, "ShareToApp", R::Static, text, K::Void, ""},
      {kShare, "IsInstalled", R::Static, text, K::Bool, ""},
      {kShare, "InitFacebookShare", R::Static, none, K::Void, ""},
      {kShare, "facebookImageShareUrl", R::Static, text, K::Void, ""},
      {kShare, "facebookImageShareLocal", R::Static, text, K::Void, ""},
      {kShare, "fecebookVideoShare", R::Static, text, K::Void, ""},
      {kShare, "facebookTextShare", R::Static, {K::String, K::String}, K::Void, ""},
      {kUtil, "getSystemLanguage", R::Static, none, K::String, ""},
      {kUtil, "RequestRecordPermission", R::Static, none, K::Void, ""},
      {kClipboard, "copyTextToClipboard", R::Static, text, K::Void, ""},
      {kClipboard, "getTextFromClipboard", R::Static, none, K::String, ""},
      {kNotification, "OpenNotificationSetting", R::Static, none, K::Bool, ""},
      {kNotification, "Gotosettting", R::Static, none, K::Void, ""},
      {kLine, "<init>", R::Constructor, none, K::Object, kLine},
      {kLine, "LineLogin", R::Instance, none, K::Void, ""},
      {kLine, "currentActivity", R::StaticField, none, K::Object, kActivityObject},
      {kActivityObject, "LineLogout", R::Instance, none, K::Void, ""},
      {kScore, "GoScorePage", R::Static, text, K::String, ""},
      {kPlayerClass, "currentActivity", R::StaticField, none, K::Object, kActivityObject},
      {kActivityObject, "checkCallingOrSelfPermission", R::Instance, text, K::Int, ""},
  };
  // The channel SDK calls that take the scripts' JSON text and answer nothing.
  for (const char* method : {"Login", "Logout", "Pay", "SubmitExtendData", "CreateFloatButton", "DestoryFloatButton",
                             "ExitGame", "Contact", "initiatePurchaseFlow", "vivoPurchases", "consumeProduct"}) {
    // These rows land behind the hand-written ones. FindCall returns the first match, so a name
    // that is already listed above for this class would hide the one added here.
    calls.push_back({kChannelSdkObject, method, R::Instance, text, K::Void, ""});
  }
  // Service names carry the "sdk." prefix in the table itself, so a lookup needs the full
  // "sdk.Adjust", not "Adjust".
  static const std::vector<std::pair<const char*, std::vector<const char*>>> services = {
      {"sdk.Facebook",
       {"Init", "ActivateApp", "Login", "RefreshAccessToken", "FeedShare", "GraphRequest", "ShareLink", "AppRequest",
        "Logout", "LogPurchase", "LogAppEvent", "FetchAppLink", "FetchDeferredAppLink", "ProfilePicture"}},
      {"sdk.FacebookAds", {"Init", "LoadBanner", "LoadInterstitial", "LoadRewardedVideo", "Show", "Dispose"}},
      {"sdk.Firebase", {"CheckDependencies", "LogEvent", "SetUserId", "Subscribe", "CreateShortLink"}},
      {"sdk.AppsFlyer", {"Start", "Stop", "LogEvent", "SetCustomerUserId"}},
      {"sdk.Adjust", {"Start", "TrackEvent"}},
      {"sdk.TalkingData", {"Init", "OnEvent", "OnPause", "OnRegister", "OnLogin", "OnProfileUpdate", "OnPlaceOrder"}},
      {"sdk.OneSignal", {"Init", "SetExternalUserId", "SendTag", "SendTags"}},
      {"sdk.ProductAnalytics", {"Init", "LogEvent", "SetUserId", "LogRevenue"}},
      {"sdk.CrashReporter", {"SetUser"}},
      {"sdk.AppleSignIn", {"Login", "GetCredentialState"}},
      {"sdk.Location", {"Start", "Stop", "Read"}},
      {"sdk.Device", {"Vibrate", "OpenURL"}},
  };
  for (const auto& [service, methods] : services) {
    // One row per name: the sdk.Adjust entry, with Start and TrackEvent, becomes two Static rows.
    // A new service call therefore needs just its name in the list, as long as it takes one text
    // and answers one.
    for (const char* method : methods) calls.push_back({service, method, R::Static, text, K::String, ""});
  }
  return calls;
}

}  // namespace

const std::vector<HostCall>& Contract() {
  // Built once, and returned by reference so that entries keep their addresses; FindCall relies on
  // that when it hands out pointers.
  static const std::vector<HostCall> calls = Build();
  return calls;
}

// Walks the table in order and compares text exactly, case included. Reach is part of the key:
// LineLogin on the LineSDK class is found as Instance but not as Static. The class matters too,
// since currentActivity is listed for two classes. The result points into the shared table and
// must not be freed.
const HostCall* FindCall(const std::string& className, const std::string& method, Reach reach) {
  for (const HostCall& call : Contract()) {
    if (call.reach == reach && className == call.className && method == call.method) return &call;
  }
  return nullptr;
}

std::string CheckArguments(const HostCall& call, const std::vector<Value>& args) {
  // The count is checked first, which keeps the index below valid for both lists. One text passed
  // to facebookTextShare gives "facebookTextShare takes 2 argument(s), got 1".
  if (args.size() != call.args.size()) {
    return std::string(call.method) + " takes " + std::to_string(call.args.size()) + " argument(s), got " +
           std::to_string(args.size());
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Kinds must be equal; nothing is widened or converted. A std::int64_t given to
    // clearLocalNotification yields "clearLocalNotification argument 1 must be int, got long",
    // with arguments counted from 1. For an Object only the kind is compared, not the class name
    // it carries.
    if (KindOf(args[i]) != call.args[i]) {
      return std::string(call.method) + " argument " + std::to_string(i + 1) + " must be " + KindName(call.args[i]) +
             ", got " + KindName(KindOf(args[i]));
    }
  }
  return {};
}

}  // namespace Marlo::NativeHost
