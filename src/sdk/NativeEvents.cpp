#include "sdk/NativeEvents.h"

namespace Marlo::Sdk {

const std::vector<NativeEventInfo>& NativeEventCatalogue() {
  static const std::vector<NativeEventInfo> events = {
      {"OnSdkLogin", "the channel SDK's own keys", "the channel SDK after SDKUtils.Login"},
      {"Pay", "the channel SDK's own keys", "the channel SDK after SDKUtils.Pay"},
      {"GoogleScoreReply", "none", "SDKUtils.GotoScorePage when the store page could not open"},
      {"OnGoogleLogin", "error (text) where Google sign-in is not available; else the host's keys",
       "GoogleLoginUtil.GoogleLogin"},
      {"ProductList",
       "stateCode \"0\" and dataList [{id, price, priceCurrencyCode, priceValue}], or stateCode \"-1\" and result",
       "the store after IAPInit"},
      {"IAP",
       "stateCode \"0\", purchase (the receipt), productId; \"1\" and result \"User Purchase Cancel.\"; \"-1\" and "
       "result",
       "the store after IAPPay, QueryPurchases, RefreshLocalPurchases"},
      {"ConsumeProduct", "stateCode (\"0\" consumed, \"-1\" none pending), productId",
       "the scripted store after ConsumeProduct"},
      {"OnImageSave", "res (bool), path (only when written)", "NativeToolkit.SaveImage"},
      {"OnScreenShot", "res (bool), path (only when written)",
       "NativeToolkit.SaveScreenshot, ScreenShotCameraSaveImage"},
      {"ImageSaveError", "error (text)", "a save that wrote nothing"},
      {"OnImagePicked", "a Texture2D instead of JSON; JSON with error where picking is not available",
       "NativeToolkit.PickImage, TakeCameraShot"},
      {"OnPickContact", "name, number, email (texts, empty when absent)", "NativeToolkit.PickContact"},
      {"OnDialogPress", "res (bool, true for \"Yes\")", "NativeToolkit.ShowConfirm, ShowAlert"},
      {"OnRatePress", "res (the host's answer text)", "NativeToolkit.RateApp"},
      {"IosContactReply", "josnData (the contact JSON text)", "NativeToolkit.OnIOSContact"},
      {"OnRecordingStart", "stateCode", "MicrophoneManager.TryStartRecording"},
      {"OnRecordingFinish", "a VoiceData instead of JSON", "MicrophoneManager.FinishRecording"},
      {"OnFBInit", "none", "the Facebook SDK's start"},
      {"OnFBHideKelvo", "isShow (bool)", "the Facebook SDK covering or uncovering the game"},
      {"OnFBLogin", "info (raw result) or error (text)", "FBToolKit.FacebookLogin"},
      {"OnFBRefreshAccessToken", "info", "FBToolKit.FacebookRefreshAccessToken"},
      {"OnFeedShare", "info", "FBToolKit.FacebookFeedShare"},
      {"OnFBPostToWall", "info", "FBToolKit.FacebookPostToWall"},
      {"OnFBUploadImage", "info", "FBToolKit.FacebookUploadImage"},
      {"OnFBShareWithFriends", "info", "FBToolKit.FacebookShareWithFriends"},
      {"OnFBGetProfilePic", "a Texture2D instead of JSON", "FBToolKit.FacebookGetProfilePic"},
      {"OnFBGetUserDetail", "info", "FBToolKit.FacebookGetUserDetails"},
      {"OnFBAppLink", "info", "FBToolKit.FacebookAppLink"},
      {"OnFBDeferredAppLink", "info", "FBToolKit.FacebookDeferredAppLinkData"},
      {"OnFBDelAppRequest", "info", "FBToolKit.FacebookDelAppRequest"},
      {"FBRAdDidLoad", "none", "an ad loaded"},
      {"FBAdDidFailWithError", "info (error text)", "an ad failed, or ads are not available"},
      {"FBAdDidClick", "none", "an ad was clicked"},
      {"FBAdDidClose", "none", "an interstitial or rewarded video closed"},
      {"FBAdComplete", "userID, rewardID", "a rewarded video watched to the end"},
      {"OnReceivedDeepLink", "url", "a Firebase dynamic link"},
      {"OnCreateDeepLink", "url (on success), error (0 done, 1 cancelled, 2 failed)",
       "FirebaseUtils.CreateAndDisplayShortLinkAsync"},
      {"OnAppsFlyerReceiveLink", "info (the deep link)", "AppsFlyerToolKit.OnDeepLink"},
      {"onAdJustDeepLink", "deepLink", "Adjust's deferred deep link"},
      {"OnAppleLogin", "info (JSON: userId, email, displayName, idToken, error, userDetectionStatus)",
       "AppleToolkit.Login"},
  };
  return events;
}

std::string NativeEventAnnotations() {
  std::string out =
      "\n-- The native events: the \"Method\" of the JSON text LuaAPI.Native.OnNotify(id, {json}) gets,\n"
      "-- with its other keys and who sends it.\n";
  for (const NativeEventInfo& event : NativeEventCatalogue()) {
    out += std::string("--   \"") + event.method + "\": " + event.keys + "; from " + event.from + "\n";
  }
  return out;
}

}  // namespace Marlo::Sdk
