/*
 * Turns calls into named service requests, and turns the answers, which come back as host
 * messages, into raised events. FBWrapper carries the social side: Request notes which event
 * belongs to an answer method, and Answer looks that note up when the message arrives. FBToolKit
 * stands in front of it, checking the initialized or logged-in state where a call needs it and
 * building the parameters. It also keeps one placement per ad kind, and FBAdEvents passes the ad
 * messages to its OnAdAnswer. Many social calls are dropped or refused until OnInitComplete has
 * been answered, so FacebookInit has to come first.
 */
#include "sdk/FBToolKit.h"

#include "base/Logger.h"
#include "engine/core/game_object.h"
#include "engine/render/texture.h"
#include "sdk/HostBridge.h"
#include "sdk/HostMessages.h"
#include "sdk/SDKMgr.h"
#include "sdk/SdkHookup.h"

namespace {

constexpr const char* kShare = "com.tessalworks.social.Share";
constexpr const char* kAdObject = "FB_AD";
constexpr const char* kNotAvailable = "Facebook is not available on this platform";

// The raw answer text, logged with the method only.
void SendInfo(const std::string& event, const std::string& info) {
  Logger::Warning("回调数据::" + Marlo::Sdk::LoggedPayload(info) + " ");
  Marlo::Sdk::Raise({{"Method", event}, {"info", info}});
}

// Packs a failure as JSON text so that it fits the same "info" field as a real answer, for example
// {"error":"Facebook is not available on this platform"}.
std::string FailureInfo(const std::string& why) { return nlohmann::json{{"error", why}}.dump(); }

// The share calls bypass FBWrapper and its pending requests. They go to a static method of kShare
// on Android; elsewhere they return without raising an event.
void ShareCall(const std::string& method, const std::vector<Marlo::Sdk::Value>& args) {
  if (!Marlo::Sdk::OnAndroid()) return;
  Marlo::Sdk::CallStatic("FBToolKit." + method, kShare, method, args);
}

}  // namespace

// --- FBWrapper ---------------------------------------------------------------

FBWrapper* FBWrapper::Instance() {
  // The handle tells a destroyed wrapper from a live one, so a new one is built when needed. Awake
  // fills the handle, not this method, so the return below relies on AddComponent having run
  // Awake.
  if (!instance.alive()) {
    kelvo::GameObject* host = kelvo::GameObject::Find("MobileToolkit");
    if (host == nullptr) {
      host = kelvo::GameObject::Create("FacebookWrapper");
      kelvo::GameObject::DontDestroyOnLoad(host);
    }
    host->AddComponent<FBWrapper>();
  }
  return instance.get();
}

void FBWrapper::Awake() {
  // A second wrapper takes its whole game object down, not just the component. It returns before
  // subscribing, so no answer is handled twice.
  if (instance.alive() && instance.get() != this) {
    kelvo::Object::Destroy(gameObject());
    return;
  }
  instance = kelvo::Handle<FBWrapper>(this);
  for (const char* method : {"OnInitComplete", "OnHide", "OnLogin", "OnRefreshAccessToken", "OnFeedShare",
                             "OnPostToWall", "OnUploadImage", "OnAppRequest", "OnUserDetails", "OnAppLink",
                             "OnDeferredAppLink", "OnMyId", "OnDelAppRequest", "OnProfilePicture"}) {
    const std::string name = method;
    // The callback holds its own copy of the name and finds the wrapper through the handle at
    // delivery time. A message that arrives when no wrapper is alive is dropped, where a captured
    // this would dangle.
    subscriptions_.push_back(Marlo::HostMessages::Subscribe(kAnswerObject, name, [name](const std::string& text) {
      if (FBWrapper* live = instance.get()) live->Answer(name, text);
    }));
  }
}

void FBWrapper::OnDestroy() {
  for (const auto token : subscriptions_) Marlo::HostMessages::Unsubscribe(token);
  subscriptions_.clear();
  // Only the registered wrapper clears the handle; a duplicate turned away in Awake must leave the
  // live one in place.
  if (instance.get() == this) instance = kelvo::Handle<FBWrapper>();
}

void FBWrapper::Init() {
  // An empty result posts nothing, so the wrapper stays uninitialized. "pending" posts nothing
  // either, because OnInitComplete is then still to come from the SDK.
  const auto answer = Marlo::Sdk::Service("Facebook", "Init", {{"appId", Marlo::Sdk::Setting("FacebookAppId")}});
  // The SDK reports completion later; a stand-in that answers nothing
  // particular completes at the start of the next frame.
  if (answer && *answer != "pending") Marlo::HostMessages::Post(kAnswerObject, "OnInitComplete", "");
}

void FBWrapper::ActivateApp() {
  if (!initialized_) {
    Logger::Warning("FB还没初始化，先初始化完成后再调用其它Api!");
    return;
  }
  Marlo::Sdk::Service("Facebook", "ActivateApp");
}

void FBWrapper::Request(const std::string& kind, const std::string& operation, const std::string& answerMethod,
                        const std::string& event, const nlohmann::json& parameters) {
  // Noted before the call, so an answer delivered while the service runs already finds its entry.
  // There is one entry per answer method: login stores "OnLogin" with "OnFBLogin", and a newer
  // request with the same answer method replaces the event name.
  pending_[answerMethod] = event;
  nlohmann::json call = parameters;
  call["request"] = kind;
  if (!Marlo::Sdk::Service("Facebook", operation, call)) {
    // Nobody took the request, so no answer will come. The note is withdrawn and the failure is
    // raised under the same event, which keeps the caller from waiting.
    pending_.erase(answerMethod);
    if (!event.empty()) SendInfo(event, FailureInfo(kNotAvailable));
  }
}

void FBWrapper::DeleteAppRequest(const std::string& requestId) {
  // First our own id, then the delete of "<request>_<id>".
  deleteRequest_ = requestId;
  // This event name is used only if the first step is refused. A delivered OnMyId answer is caught
  // in Answer, which sends the DELETE with the id kept in deleteRequest_.
  Request("myId", "GraphRequest", "OnMyId", "OnFBDelAppRequest", {{"method", "GET"}, {"path", "me?fields=id"}});
}

void FBWrapper::Logout() {
  Marlo::Sdk::Service("Facebook", "Logout");
  // Cleared whatever the service returned, so calls that need a login are refused from here on.
  loggedIn_ = false;
}

// Sorts an answer by its method name. OnInitComplete and OnHide arrive without a request and must
// be handled before the lookup in pending_, which would drop them.
void FBWrapper::Answer(const std::string& answerMethod, const std::string& text) {
  if (answerMethod == "OnInitComplete") {
    if (initialized_) return;  // once per run, whatever the SDK repeats
    // Set before the event is raised, so a listener of OnFBInit that calls back into the toolkit
    // already finds the wrapper initialized.
    initialized_ = true;
    Marlo::Sdk::Service("Facebook", "ActivateApp");
    Marlo::Sdk::Raise({{"Method", "OnFBInit"}});
    FBToolKit::InitFacebookShare();
    return;
  }
  if (answerMethod == "OnHide") {
    Marlo::Sdk::Raise({{"Method", "OnFBHideKelvo"}, {"isShow", text == "true"}});
    return;
  }
  const auto found = pending_.find(answerMethod);
  if (found == pending_.end()) {
    Logger::Warning("FBWrapper: an answer " + answerMethod + " without a request is dropped");
    return;
  }
  // The name is copied first because erasing invalidates the iterator. Erasing before anything is
  // raised lets a listener start the same request again without its new entry being lost.
  const std::string event = found->second;
  pending_.erase(found);
  if (answerMethod == "OnLogin") {
    // Parsing without exceptions gives a discarded value for broken text, which is not an object
    // and so counts as not logged in. {"cancelled":true} also gives false, while an object with
    // neither "error" nor "cancelled" gives true. The script still gets the raw text through
    // SendInfo below.
    const nlohmann::json result = nlohmann::json::parse(text, nullptr, false);
    loggedIn_ = result.is_object() && !result.contains("error") && !result.value("cancelled", false);
  }
  if (answerMethod == "OnMyId") {
    const nlohmann::json me = nlohmann::json::parse(text, nullptr, false);
    if (!me.is_object() || !me.contains("id") || !me["id"].is_string()) {
      Logger::Warning("FacebookDelAppRequest 找不到自己的Facebook ID info =" + Marlo::Sdk::LoggedPayload(text));
      return;
    }
    const std::string requestId = deleteRequest_;
    // Second step of DeleteAppRequest. With request id "12" and own id "34" the path is "12_34";
    // its answer, OnDelAppRequest, is what finally raises OnFBDelAppRequest.
    Request("delAppRequest", "GraphRequest", "OnDelAppRequest", "OnFBDelAppRequest",
            {{"method", "DELETE"}, {"path", requestId + "_" + me["id"].get<std::string>()}});
    return;
  }
  if (answerMethod == "OnProfilePicture") {
    std::string error;
    // Here the answer text is a file path, not JSON. The loaded texture goes to SDKMgr with the
    // event name, so SendInfo is not used for a picture.
    auto texture = kelvo::Texture2D::FromFile(text, &error);
    if (texture)
      SDKMgr::Instance()->TextureNotifyHandle(event, texture);
    else
      Logger::Warning("FBWrapper: the profile picture does not load: " + error);
    return;
  }
  SendInfo(event, text);
}

// --- FBToolKit ---------------------------------------------------------------

FBToolKit* FBToolKit::Instance() {
  static FBToolKit toolkit;
  return &toolkit;
}

void FBToolKit::FacebookInit() {
  FBWrapper* wrapper = FBWrapper::Instance();
  // facebookInitint covers the time between sending Init and its answer, when IsInitialized is
  // still false; a second call in that gap must not start the SDK again.
  if (wrapper->IsInitialized() || facebookInitint) return;
  facebookInitint = true;
  wrapper->Init();
}

void FBToolKit::FacebookActivateApp() {
  FBWrapper* wrapper = FBWrapper::Instance();
  if (wrapper->IsInitialized()) {
    wrapper->ActivateApp();
  } else {
    // Starting is enough here, because Answer sends ActivateApp itself once initialization
    // completes.
    FacebookInit();
  }
}

void FBToolKit::FacebookLogin(const std::string& json) {
  FBWrapper* wrapper = FBWrapper::Instance();
  if (!wrapper->IsInitialized()) {
    Marlo::Sdk::Raise({{"Method", "OnFBLogin"}, {"error", "Facebook init faild"}});
    return;
  }
  try {
    // Empty text stands for an empty permission list. Broken JSON throws here and {} is rejected
    // on the next line as a non-array; the catch turns both into an OnFBLogin event with an error,
    // so no exception reaches the caller from them.
    const nlohmann::json permissions = json.empty() ? nlohmann::json::array() : nlohmann::json::parse(json);
    if (!permissions.is_array()) throw std::invalid_argument("the permissions are not a JSON array");
    wrapper->Request("login", "Login", "OnLogin", "OnFBLogin", {{"permissions", permissions}});
  } catch (const std::exception& error) {
    Marlo::Sdk::Raise({{"Method", "OnFBLogin"}, {"error", error.what()}});
  }
}

void FBToolKit::FacebookRefreshAccessToken() {
  FBWrapper::Instance()->Request("refresh", "RefreshAccessToken", "OnRefreshAccessToken", "OnFBRefreshAccessToken",
                                 nlohmann::json::object());
}

void FBToolKit::FacebookFeedShare(const std::string& toId, const std::string& link, const std::string& linkName,
                                  const std::string& linkCaption, const std::string& linkDescription,
                                  const std::string& picture, const std::string&) {
  nlohmann::json share{{"toId", toId},
                       {"linkName", linkName},
                       {"linkCaption", linkCaption},
                       {"linkDescription", linkDescription},
                       {"mediaSource", ""}};
  // An empty link or picture is left out altogether, so the service sees a missing key and not an
  // empty address. The texts above are sent even when empty.
  if (!link.empty()) share["link"] = link;
  if (!picture.empty()) share["picture"] = picture;
  FBWrapper::Instance()->Request("feedShare", "FeedShare", "OnFeedShare", "OnFeedShare", share);
}

void FBToolKit::FacebookPostToWall(const std::string& title, const std::string& caption, const std::string& description,
                                   const std::string& image, const std::string& link) {
  FBWrapper* wrapper = FBWrapper::Instance();
  // Text alone is posted to the feed, while an image or a link makes it a ShareLink call. Both use
  // the same answer method and event, so a listener need not know which way was taken.
  if (image.empty() && link.empty()) {
    Logger::Warning("PostTextToWall:::::" + description);
    wrapper->Request("post", "GraphRequest", "OnPostToWall", "OnFBPostToWall",
                     {{"method", "POST"}, {"path", "me/feed"}, {"form", {{"message", description}}}});
    return;
  }
  Logger::Warning("PostToWall:::::" + title + " - " + caption + " - " + description);
  nlohmann::json share{{"mode", "automatic"}};
  if (!link.empty()) share["contentURL"] = link;
  if (!title.empty()) share["contentTitle"] = title;
  if (!description.empty()) share["contentDescription"] = description;
  if (!image.empty()) share["photoURL"] = image;
  wrapper->Request("post", "ShareLink", "OnPostToWall", "OnFBPostToWall", share);
}

void FBToolKit::FacebookUploadImage(std::shared_ptr<kelvo::Texture2D> image, const std::string& message) {
  FBWrapper* wrapper = FBWrapper::Instance();
  // The token is refreshed first (no answer awaited).
  Marlo::Sdk::Service("Facebook", "RefreshAccessToken", {{"request", "beforeUpload"}});
  if (!wrapper->IsLoggedIn()) Logger::Log("User not logged in!");
  std::string error;
  const std::string png = image ? image->EncodeToPNG(&error) : std::string();
  wrapper->Request("upload", "GraphRequest", "OnUploadImage", "OnFBUploadImage",
                   {{"method", "POST"},
                    {"path", "me/photos"},
                    {"form", {{"message", message}}},
                    {"file", {{"field", "image"}, {"name", "MyImage.png"}, {"bytes", png.size()}}}});
}

void FBToolKit::FacebookShareWithFriends(const std::string& title, const std::string& message, const std::string& data,
                                         const std::string& toListJson, const std::string& filtersStr,
                                         std::optional<int> maxRecipients) {
  // The list is checked before the login state, so a bad toListJson throws to the caller even when
  // nobody is logged in. Broken text and valid JSON of another type end in the same exception.
  nlohmann::json to = nlohmann::json::array();
  if (!toListJson.empty()) {
    to = nlohmann::json::parse(toListJson, nullptr, false);
    if (!to.is_array())
      throw std::invalid_argument("FBToolKit.FacebookShareWithFriends: toListJson is not a JSON array");
  }
  FBWrapper* wrapper = FBWrapper::Instance();
  if (!wrapper->IsLoggedIn()) {
    Logger::Log("User not logged in!");
    return;
  }
  nlohmann::json request{
      {"message", message}, {"title", title}, {"data", data.empty() ? "{}" : data}, {"excludeIds", nullptr}};
  // A filter wins over the recipient list. With toListJson ["5","6"] and filter "x" the request
  // has filters ["x"] and a null "to"; without a filter it has to ["5","6"] and null filters.
  if (!filtersStr.empty()) {
    request["filters"] = nlohmann::json::array({filtersStr});
    request["to"] = nullptr;
  } else {
    request["to"] = to;
    request["filters"] = nullptr;
  }
  // A missing limit is sent as null, which keeps it apart from a real 0.
  request["maxRecipients"] = maxRecipients ? nlohmann::json(*maxRecipients) : nlohmann::json();
  wrapper->Request("appRequest", "AppRequest", "OnAppRequest", "OnFBShareWithFriends", request);
}

void FBToolKit::FacebookGetProfilePic() {
  FBWrapper* wrapper = FBWrapper::Instance();
  if (!wrapper->IsLoggedIn()) {
    Logger::Log("User not logged in!");
    return;
  }
  wrapper->Request("profilePicture", "ProfilePicture", "OnProfilePicture", "OnFBGetProfilePic",
                   {{"type", "large"}, {"width", 128}, {"height", 128}});
}

void FBToolKit::FacebookGetUserDetails() {
  FBWrapper* wrapper = FBWrapper::Instance();
  if (!wrapper->IsLoggedIn()) {
    Logger::Log("User not logged in!");
    return;
  }
  wrapper->Request("userDetails", "GraphRequest", "OnUserDetails", "OnFBGetUserDetail",
                   {{"method", "GET"}, {"path", "/me?fields=id,name,first_name,last_name,email,link,gender,locale"}});
}

void FBToolKit::FacebookLogout() {
  FBWrapper* wrapper = FBWrapper::Instance();
  if (wrapper->IsLoggedIn()) wrapper->Logout();
}

void FBToolKit::FacebookLogPurchase(const std::string& priceCurrency, float priceAmount,
                                    const std::string& packageName) {
  Marlo::Sdk::Service(
      "Facebook", "LogPurchase",
      {{"amount", priceAmount}, {"currency", priceCurrency}, {"parameters", {{"mygame_packagename", packageName}}}});
}

void FBToolKit::FacebookLogAppEvent(int numGold, const std::string& storeItem) {
  if (!FBWrapper::Instance()->IsInitialized()) return;
  Marlo::Sdk::Service("Facebook", "LogAppEvent",
                      {{"event", "fb_mobile_spent_credits"},
                       {"value", numGold},
                       {"parameters", {{"mygame_purchased_item", storeItem}}}});
}

void FBToolKit::FacebookLogAppEvent(const std::string& evtName, float valToSum, const std::string& paramsMapJson) {
  if (!FBWrapper::Instance()->IsInitialized()) return;
  const auto parameters = Marlo::Sdk::Parameters("FBToolKit.FacebookLogAppEvent", paramsMapJson);
  // An empty result drops the whole event, not just its parameters.
  if (!parameters) return;
  // Starting from an object makes an empty parameter set go out as {} and not as null.
  nlohmann::json map = nlohmann::json::object();
  for (const auto& [key, value] : *parameters) map[key] = value;
  Marlo::Sdk::Service("Facebook", "LogAppEvent", {{"event", evtName}, {"value", valToSum}, {"parameters", map}});
}

void FBToolKit::LogCompleteRegistrationEvent(const std::string& registrationMethod) {
  if (!FBWrapper::Instance()->IsInitialized()) return;
  Marlo::Sdk::Service("Facebook", "LogAppEvent",
                      {{"event", "fb_mobile_complete_registration"},
                       {"value", 0},
                       {"parameters", {{"fb_registration_method", registrationMethod}}}});
}

void FBToolKit::FacebookInviteApp(const std::string&, const std::string&) {
  if (!FBWrapper::Instance()->IsInitialized()) return;
  Logger::Warning("facebook 已经移除 App Invite 接口");
}

void FBToolKit::FacebookAppLink() {
  FBWrapper* wrapper = FBWrapper::Instance();
  // Too early a call is dropped without an event, unlike FacebookLogin, which raises an error.
  if (!wrapper->IsInitialized()) return;
  wrapper->Request("appLink", "FetchAppLink", "OnAppLink", "OnFBAppLink", nlohmann::json::object());
}

void FBToolKit::FacebookDeferredAppLinkData() {
  FBWrapper* wrapper = FBWrapper::Instance();
  if (!wrapper->IsInitialized()) return;
  wrapper->Request("deferredAppLink", "FetchDeferredAppLink", "OnDeferredAppLink", "OnFBDeferredAppLink",
                   nlohmann::json::object());
}

void FBToolKit::FacebookDelAppRequest(const std::string& requestID) {
  FBWrapper* wrapper = FBWrapper::Instance();
  if (!wrapper->IsInitialized()) return;
  wrapper->DeleteAppRequest(requestID);
}

// Answer calls this once initialization completes. The first text given to ShareCall is the name
// of the method to call in kShare, not a label, so renaming a C++ method here must leave it alone.
void FBToolKit::InitFacebookShare() { ShareCall("InitFacebookShare", {}); }
void FBToolKit::FacebookImageShare(const std::string& url) { ShareCall("facebookImageShareUrl", {url}); }
void FBToolKit::FacebookLocalImageShare(const std::string& localUrl) {
  ShareCall("facebookImageShareLocal", {localUrl});
}
void FBToolKit::FacebookVideoShare(const std::string& url) { ShareCall("fecebookVideoShare", {url}); }
void FBToolKit::FacebookTextShare(const std::string& text, const std::string& url) {
  ShareCall("facebookTextShare", {text, url});
}

// --- ads -----------------------------------------------------------------------

bool FBToolKit::EnsureAds() {
  // Stays false both when the service is absent and when it throws, so the two failures share the
  // one event below.
  bool ready = false;
  try {
    ready = Marlo::Sdk::Service("FacebookAds", "Init").has_value();
    if (!ready) Logger::Error("FBToolKit: the ad SDK is not available here");
  } catch (const std::exception& error) {
    Logger::Error(std::string("FBToolKit: the ad SDK does not start: ") + error.what());
  }
  if (!ready) {
    Logger::Warning("init faild fb ad,skip ad!");
    // Nobody waits for an ad that cannot load.
    Marlo::Sdk::Raise({{"Method", "FBAdDidFailWithError"}, {"info", "init faild fb ad"}});
    return false;
  }
  // Every load comes through here, so the lookup by name keeps a single listener object. A second
  // one would subscribe again and double each ad answer.
  if (kelvo::GameObject::Find(kAdObject) == nullptr) {
    kelvo::GameObject* ads = kelvo::GameObject::Create(kAdObject);
    kelvo::GameObject::DontDestroyOnLoad(ads);
    ads->AddComponent<FBAdEvents>();
  }
  return true;
}

void FBToolKit::Dispose(const std::string& kind) {
  // A reference, so that clear empties the member itself. An empty placement means no live ad of
  // that kind, which makes a repeated Dispose harmless. Any kind other than the two named selects
  // the rewarded ad.
  std::string& placement = kind == "banner" ? banner_ : kind == "interstitial" ? interstitial_ : rewarded_;
  if (placement.empty()) return;
  Marlo::Sdk::Service("FacebookAds", "Dispose", {{"ad", kind}, {"placementId", placement}});
  placement.clear();
}

void FBToolKit::BannerAd(const std::string& placementID, const std::string& adSize, const std::string& adPos,
                         float xPos, float yPos) {
  if (!EnsureAds()) return;
  FBToolKit* self = Instance();
  // Must run before the new placement is stored; afterwards it would dispose of the new id and
  // leave the old ad loaded.
  self->Dispose("banner");
  const bool knownSize =
      adSize == "BANNER_HEIGHT_50" || adSize == "BANNER_HEIGHT_90" || adSize == "RECTANGLE_HEIGHT_250";
  const bool knownPos = adPos == "CUSTOM" || adPos == "TOP" || adPos == "BOTTOM";
  self->banner_ = placementID;
  // The position is kept until OnAdLoaded, when the banner is shown. An unknown one falls back to
  // CUSTOM: "LEFT" with 10 and 20 is shown at x 10, y 20, whereas "TOP" sends no coordinates.
  self->bannerPos_ = knownPos ? adPos : "CUSTOM";
  self->bannerX_ = xPos;
  self->bannerY_ = yPos;
  Marlo::Sdk::Service("FacebookAds", "LoadBanner",
                      {{"placementId", placementID}, {"size", knownSize ? adSize : "BANNER_HEIGHT_50"}});
}

void FBToolKit::InterstitialAd(const std::string& placementID) {
  if (!EnsureAds()) return;
  FBToolKit* self = Instance();
  self->Dispose("interstitial");
  self->interstitial_ = placementID;
  // A true left over from an earlier ad would make OnAdAnswer ignore an OnAdScreenDestroyed for
  // this one.
  self->adDidClose = false;
  Marlo::Sdk::Service("FacebookAds", "LoadInterstitial", {{"placementId", placementID}});
}

void FBToolKit::RewardedVideoAd(const std::string& placementID, const std::string& userID,
                                const std::string& rewardID) {
  if (!EnsureAds()) return;
  FBToolKit* self = Instance();
  self->adDidClose = false;
  // Lowered before the new load is sent, so ShowRewardedVideoAD cannot show this placement until
  // its own OnAdLoaded arrives.
  self->isLoaded = false;
  self->Dispose("rewarded");
  self->rewarded_ = placementID;
  // User and reward are kept because the FBAdComplete event takes them from here and not from the
  // answer.
  self->rewardUser_ = userID;
  self->rewardId_ = rewardID;
  Marlo::Sdk::Service("FacebookAds", "LoadRewardedVideo",
                      {{"placementId", placementID}, {"reward", {{"userId", userID}, {"currency", rewardID}}}});
}

void FBToolKit::ShowRewardedVideoAD() {
  FBToolKit* self = Instance();
  if (!self->isLoaded) return;
  // One load allows one show; a second call does nothing until another rewarded ad has loaded.
  self->isLoaded = false;
  Marlo::Sdk::Service("FacebookAds", "Show", {{"ad", "rewarded"}, {"placementId", self->rewarded_}});
}

void FBToolKit::OnAdAnswer(const std::string& answer, const std::string& message) {
  const nlohmann::json parsed = nlohmann::json::parse(message, nullptr, false);
  const std::string kind = parsed.is_object() ? parsed.value("ad", "") : "";
  const std::string live = kind == "banner" ? banner_ : kind == "interstitial" ? interstitial_ : rewarded_;
  // Answers for an ad already disposed of stop here. After a rewarded OnAdClosed, for instance,
  // rewarded_ is empty, so a following OnAdScreenDestroyed is only logged.
  if (live.empty()) {
    Logger::Warning("FBToolKit: an ad answer " + answer + " for no live " + kind + " ad is dropped");
    return;
  }
  if (answer == "OnAdLoaded") {
    // Banner and interstitial are shown as soon as they load, while a rewarded video waits for the
    // script. The load event is raised for each of them.
    if (kind == "banner") {
      nlohmann::json show{{"ad", "banner"}, {"placementId", banner_}, {"position", bannerPos_}};
      // The comma joins both assignments into one statement, so the if governs x and y alike.
      if (bannerPos_ == "CUSTOM") show["x"] = bannerX_, show["y"] = bannerY_;
      Marlo::Sdk::Service("FacebookAds", "Show", show);
    } else if (kind == "interstitial") {
      Logger::Log("Interstitial ad loaded.");
      Marlo::Sdk::Service("FacebookAds", "Show", {{"ad", "interstitial"}, {"placementId", interstitial_}});
    } else {
      isLoaded = true;  // shown by ShowRewardedVideoAD
    }
    Marlo::Sdk::Raise({{"Method", "FBRAdDidLoad"}});
  } else if (answer == "OnAdFailed") {
    const std::string error = parsed.is_object() ? parsed.value("error", "") : "";
    if (kind == "interstitial") Logger::Log("Interstitial ad failed to load with error: " + error);
    Marlo::Sdk::Raise({{"Method", "FBAdDidFailWithError"}, {"info", error}});
  } else if (answer == "OnAdClicked") {
    Marlo::Sdk::Raise({{"Method", "FBAdDidClick"}});
  } else if (answer == "OnAdClosed" || answer == "OnAdScreenDestroyed") {
    if (kind == "banner") return;
    // OnAdScreenDestroyed stands in for a close that was never reported; adDidClose keeps it from
    // being told a second time.
    if (answer == "OnAdClosed")
      adDidClose = true;
    else if (adDidClose)
      return;  // the close was told already
    // Disposed of before the event is raised, because a listener may load the next ad at once and
    // a later Dispose would remove that one.
    Dispose(kind);
    Marlo::Sdk::Raise({{"Method", "FBAdDidClose"}});
  } else if (answer == "OnAdComplete" && kind == "rewarded") {
    // Reached only while rewarded_ is set, so a completion that arrives after the close is dropped
    // above.
    Marlo::Sdk::Raise({{"Method", "FBAdComplete"}, {"userID", rewardUser_}, {"rewardID", rewardId_}});
  }
}

void FBAdEvents::Awake() {
  for (const char* method :
       {"OnAdLoaded", "OnAdFailed", "OnAdClicked", "OnAdClosed", "OnAdScreenDestroyed", "OnAdComplete"}) {
    const std::string name = method;
    // The callback goes to the toolkit's static instance and captures no this, so it would keep
    // working after this object is gone. That is why OnDestroy has to unsubscribe: a rebuilt FB_AD
    // object would otherwise deliver each answer twice.
    subscriptions_.push_back(Marlo::HostMessages::Subscribe(
        kAdObject, name, [name](const std::string& text) { FBToolKit::Instance()->OnAdAnswer(name, text); }));
  }
}

void FBAdEvents::OnDestroy() {
  for (const auto token : subscriptions_) Marlo::HostMessages::Unsubscribe(token);
  subscriptions_.clear();
}
