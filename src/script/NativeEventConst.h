/*
 * Gives the text constants by which native reports are told apart: one key under which a report
 * carries its type, and the type values themselves. The texts are a contract with the sending
 * side, so changing one here without changing the sender breaks the match. They are plain C
 * strings, so compare them by content, for example through std::string_view, because == on two
 * pointers compares addresses.
 */
#pragma once
// The key that names a native report's operation type, and the known types.
// Any text works as a type; these are the ones the native host and SDKs send.

class NativeEventConst {
 public:
  // This is the lookup key, while the constants below are values found under it.
  static constexpr const char* EVENT_ID_KEY = "Method";
  static constexpr const char* PAY = "Pay";
  static constexpr const char* PRODUCT_LIST = "ProductList";
  static constexpr const char* IAP = "IAP";
  static constexpr const char* SCREEN_SHOT = "OnScreenShot";
  static constexpr const char* IMAGE_SAVE = "OnImageSave";
  static constexpr const char* IMAGE_PICKED = "OnImagePicked";
  static constexpr const char* PICK_CONTACT = "OnPickContact";
  static constexpr const char* DIALOG_PRESS = "OnDialogPress";
  static constexpr const char* RATE_PRESS = "OnRatePress";
  static constexpr const char* FB_INIT = "OnFBInit";
  static constexpr const char* FB_HIDE_KELVO = "OnFBHideKelvo";
  static constexpr const char* FB_LOGIN = "OnFBLogin";
  static constexpr const char* FB_REFRESH_ACCESS_TOKEN = "OnFBRefreshAccessToken";
  static constexpr const char* FB_POST_TO_WALL = "OnFBPostToWall";
  // The text can differ from the constant's name, here by lacking "FB", so search for the text
  // when tracing a report.
  static constexpr const char* FB_FEED_SHARE = "OnFeedShare";
  static constexpr const char* FB_UPLOAD_IMAGE = "OnFBUploadImage";
  static constexpr const char* FB_SHARE_WITH_FRIENDS = "OnFBShareWithFriends";
  static constexpr const char* FB_GET_PROFILE_PIC = "OnFBGetProfilePic";
  static constexpr const char* FB_GET_USER_DETAILS = "OnFBGetUserDetail";
  static constexpr const char* FB_APP_INVITE = "OnFBAppInvite";
  static constexpr const char* FB_APP_LINK = "OnFBAppLink";
  static constexpr const char* FB_DEFERRED_APP_LINK = "OnFBDeferredAppLink";
  static constexpr const char* FB_DEL_APP_REQUEST = "OnFBDelAppRequest";
  static constexpr const char* APPS_FLYER_RECEIVE_Link = "OnAppsFlyerReceiveLink";
  static constexpr const char* SHARE_FINISH = "OnShareFinish";
  static constexpr const char* IOS_CONTACT = "IosContactReply";
  static constexpr const char* RECEIVE_MESSAGE = "UrlReceiveMessage";
  static constexpr const char* GOOGLESCORE_REPLY = "GoogleScoreReply";
  static constexpr const char* SDK_LOGIN = "OnSdkLogin";
  // Case counts: this text starts with a small letter, unlike most of its neighbours.
  static constexpr const char* GET_PRODUCT_DETAILS = "getProductDetails";
  static constexpr const char* AD_DID_LOAD = "AdDidLoad";
  static constexpr const char* AD_REWARD_START = "AdRewardStart";
  static constexpr const char* AD_COMPLETE = "AdComplete";
  static constexpr const char* BIDDING_AD_FINISH = "BiddingAdFinish";
  static constexpr const char* AD_DID_CLICK = "AdDidClick";
  static constexpr const char* AD_DID_CLOSE = "AdDidClose";
  static constexpr const char* AD_Did_FAIL_WITH_ERROR = "AdDidFailWithError";
  // The FB_AD texts are types of their own. Match whole strings, since "FBAdComplete" contains
  // "AdComplete" and a substring test would take one for the other.
  static constexpr const char* FB_AD_DID_LOAD = "FBRAdDidLoad";
  static constexpr const char* FB_AD_COMPLETE = "FBAdComplete";
  static constexpr const char* FB_AD_DID_CLICK = "FBAdDidClick";
  static constexpr const char* FB_AD_DID_CLOSE = "FBAdDidClose";
  static constexpr const char* FB_AD_Did_FAIL_WITH_ERROR = "FBAdDidFailWithError";
  // This is a separate type from IMAGE_SAVE, and its text does not begin with "OnImageSave", so a
  // prefix test would not catch both.
  static constexpr const char* IMAGE_SAVE_ERROR = "ImageSaveError";
  static constexpr const char* Apple_LOGIN = "OnAppleLogin";
  static constexpr const char* CREATE_DEEP_LINK = "OnCreateDeepLink";
  static constexpr const char* RECEIVED_DEEP_LINK = "OnReceivedDeepLink";
  static constexpr const char* ADJUST_RECEIVE_Link = "onAdJustDeepLink";
};
