#pragma once
// Facebook login, sharing, friend requests, app links, app events and ads
// for the scripts. FBToolKit drives FBWrapper, the component over our
// stand-in for the Facebook SDK ("sdk.Facebook" and "sdk.FacebookAds"
// through the native host seam); the SDK's answers arrive as host messages
// to "FacebookWrapper" and "FB_AD" and reach the scripts as native events.
// Where the SDK is not offered (the desktop) every request that expects an
// answer is answered at once with its failure. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <nlohmann/json.hpp>

namespace kelvo {
class Texture2D;
}

class FBWrapper : public kelvo::Behaviour {
 public:
  static constexpr const char* kAnswerObject = "FacebookWrapper";
  static FBWrapper* Instance();

  bool IsInitialized() const { return initialized_; }
  bool IsLoggedIn() const { return loggedIn_; }
  void Init();
  void ActivateApp();
  // A request of `kind` whose answer `answerMethod` becomes `event`; a new
  // request of a kind replaces the pending one.
  void Request(const std::string& kind, const std::string& operation, const std::string& answerMethod,
               const std::string& event, const nlohmann::json& parameters);
  void Logout();
  void DeleteAppRequest(const std::string& requestId);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Answer(const std::string& answerMethod, const std::string& text);
  static inline kelvo::Handle<FBWrapper> instance;
  bool initialized_ = false;
  bool loggedIn_ = false;
  std::map<std::string, std::string> pending_;  // answer method -> event
  std::string deleteRequest_;
  std::vector<std::uint64_t> subscriptions_;
};

// The ad object "FB_AD": receives the ad SDK's answers while it lives.
class FBAdEvents : public kelvo::Behaviour {
 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  std::vector<std::uint64_t> subscriptions_;
};

class FBToolKit {
 public:
  static FBToolKit* Instance();

  static void FacebookInit();
  static void FacebookActivateApp();
  static void FacebookLogin(const std::string& json);
  static void FacebookRefreshAccessToken();
  static void FacebookFeedShare(const std::string& toId, const std::string& link, const std::string& linkName,
                                const std::string& linkCaption, const std::string& linkDescription,
                                const std::string& picture, const std::string& mediaSource);
  static void FacebookPostToWall(const std::string& title, const std::string& caption, const std::string& description,
                                 const std::string& image, const std::string& link);
  static void FacebookUploadImage(std::shared_ptr<kelvo::Texture2D> image, const std::string& message);
  static void FacebookShareWithFriends(const std::string& title, const std::string& message, const std::string& data,
                                       const std::string& toListJson, const std::string& filtersStr,
                                       std::optional<int> maxRecipients);
  static void FacebookGetProfilePic();
  static void FacebookGetUserDetails();
  static void FacebookLogout();
  static void FacebookLogPurchase(const std::string& priceCurrency, float priceAmount, const std::string& packageName);
  static void FacebookLogAppEvent(int numGold, const std::string& storeItem);
  static void FacebookLogAppEvent(const std::string& evtName, float valToSum, const std::string& paramsMapJson);
  static void LogCompleteRegistrationEvent(const std::string& registrationMethod);
  static void FacebookInviteApp(const std::string& applinkurl, const std::string& previewImageUrl);
  static void FacebookAppLink();
  static void FacebookDeferredAppLinkData();
  static void FacebookDelAppRequest(const std::string& requestID);
  static void InitFacebookShare();
  static void FacebookImageShare(const std::string& url);
  static void FacebookLocalImageShare(const std::string& localUrl);
  static void FacebookVideoShare(const std::string& url);
  static void FacebookTextShare(const std::string& text, const std::string& url);
  // Ads.
  static void BannerAd(const std::string& placementID, const std::string& adSize, const std::string& adPos, float xPos,
                       float yPos);
  static void InterstitialAd(const std::string& placementID);
  static void RewardedVideoAd(const std::string& placementID, const std::string& userID, const std::string& rewardID);
  static void ShowRewardedVideoAD();

  // The ad SDK's answers ("FB_AD"): an ad of `kind` ("banner",
  // "interstitial", "rewarded") loaded, failed, was clicked, closed, had its
  // screen destroyed, or was watched to the end.
  void OnAdAnswer(const std::string& answer, const std::string& message);

  static inline bool facebookInitint = false;
  // No live ads (a fresh run).
  static void ResetAds() { *Instance() = FBToolKit(); }

 private:
  static bool EnsureAds();
  void Dispose(const std::string& kind);

  std::string banner_, interstitial_, rewarded_;  // placement of the live ad of each kind
  std::string bannerPos_;
  float bannerX_ = 0, bannerY_ = 0;
  std::string rewardUser_, rewardId_;
  bool adDidClose = false;
  bool isLoaded = false;
};
