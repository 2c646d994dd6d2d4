/*
 * Forwards analytics, attribution, push and sign-in calls to the platform's SDKs through Service,
 * which takes a service name, a method name and a JSON object. Its optional answer is empty where
 * the service is absent, so a start method then leaves its flag off and the later calls guarded by
 * that flag do nothing. Later answers arrive as host messages, addressed by scene object and
 * method name, and reach the scripts through Raise as events told apart by "Method". Start a
 * guarded toolkit before sending it events, since what comes earlier is dropped and not queued.
 */
#include "sdk/ServiceToolKits.h"

#include "base/FloatText.h"
#include "base/Logger.h"
#include "engine/core/game_object.h"
#include "engine/prefs/prefs.h"
#include "sdk/HostBridge.h"
#include "sdk/HostMessages.h"
#include "sdk/SdkHookup.h"

namespace {

using Marlo::Sdk::Service;
using Marlo::Sdk::Setting;

// Host-message subscriptions that end with the component holding them.
class Subscriptions {
 public:
  void Add(const std::string& object, const std::string& method, Marlo::HostMessages::Handler handler) {
    tokens_.push_back(Marlo::HostMessages::Subscribe(object, method, std::move(handler)));
  }
  ~Subscriptions() { Clear(); }
  // Emptying the list makes a second call harmless: the components clear in OnDestroy, and the
  // destructor clears again.
  void Clear() {
    for (const auto token : tokens_) Marlo::HostMessages::Unsubscribe(token);
    tokens_.clear();
  }

 private:
  std::vector<std::uint64_t> tokens_;
};

// The attribution SDK's scene object: records the deep link it is given.
class AppsFlyerTracker : public kelvo::Behaviour {
 protected:
  void Awake() override {
    // The link is just stored here; the scripts hear of it when AppsFlyerToolKit::OnDeepLink is
    // called. The handler captures nothing, so it does not depend on this component's lifetime.
    links_.Add("AppsFlyerTracker", "OnDeepLink",
               [](const std::string& link) { AppsFlyerToolKit::lastDeepLink = link; });
  }
  void OnDestroy() override { links_.Clear(); }

 private:
  Subscriptions links_;
};

// Adjust's object: its deferred deep-link handler.
class AdjustDeepLinks : public kelvo::Behaviour {
 protected:
  void Awake() override {
    links_.Add("Adjust", "OnDeferredDeepLink", [](const std::string& link) {
      // Saved before the event is raised, so a script handler that reads the preference already
      // finds the new link.
      kelvo::Prefs::SetString("AdjustDeepLink", link);
      Marlo::Sdk::Raise({{"Method", "onAdJustDeepLink"}, {"deepLink", link}});
    });
  }
  void OnDestroy() override { links_.Clear(); }

 private:
  Subscriptions links_;
};

nlohmann::json ParametersObject(const std::vector<std::pair<std::string, std::string>>& parameters) {
  // Starting from object() makes an empty list give {} where a default json value would be null.
  // For a repeated key the last value wins.
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, value] : parameters) object[key] = value;
  return object;
}

}  // namespace

// --- Firebase -----------------------------------------------------------------

FirebaseUtils* FirebaseUtils::Instance() {
  // The handle is filled by Awake of the added component, not here, so the return below relies on
  // Awake having run.
  if (!instance.alive()) {
    kelvo::GameObject* host = kelvo::GameObject::Create(kObjectName);
    kelvo::GameObject::DontDestroyOnLoad(host);
    host->AddComponent<FirebaseUtils>();
  }
  return instance.get();
}

void FirebaseUtils::Awake() {
  // A second component removes its whole game object and leaves the first in charge. It has
  // subscribed to nothing yet, and its OnDestroy leaves the handle alone because that points to
  // the other one.
  if (instance.alive() && instance.get() != this) {
    kelvo::Object::Destroy(gameObject());
    return;
  }
  instance = kelvo::Handle<FirebaseUtils>(this);
  // Subscribed before the status is asked for, so that an answer sent as a message finds its
  // handler. The handler looks up the live instance on each message and holds no pointer to this
  // component.
  subscriptions_.push_back(Marlo::HostMessages::Subscribe(kObjectName, "OnDependencies", [](const std::string& s) {
    if (FirebaseUtils* live = instance.get()) live->OnDependencies(s);
  }));
  // Without the SDK here (the desktop) Firebase stays off, which the
  // seam has logged; a stand-in's status other than "available" is an error.
  const auto status = Service("Firebase", "CheckDependencies");
  // "pending" means that the result follows as an "OnDependencies" message. An empty text counts
  // as "available", while no answer at all leaves isSuccess untouched.
  if (status && *status != "pending") {
    OnDependencies(status->empty() ? "available" : *status);
  }
}

void FirebaseUtils::OnDestroy() {
  for (const auto token : subscriptions_) Marlo::HostMessages::Unsubscribe(token);
  subscriptions_.clear();
  // Cleared only by the component that owns the handle, so the end of a duplicate does not unhook
  // the live one.
  if (instance.get() == this) instance = kelvo::Handle<FirebaseUtils>();
}

void FirebaseUtils::OnDependencies(const std::string& status) {
  if (status != "available") {
    Logger::Error("Could not resolve all Firebase dependencies: " + status.substr(0, 100));
    return;
  }
  if (isSuccess) return;  // one link subscription per run
  subscriptions_.push_back(Marlo::HostMessages::Subscribe(kObjectName, "OnDynamicLink", &FirebaseUtils::OnDynamicLink));
  subscriptions_.push_back(Marlo::HostMessages::Subscribe(kObjectName, "OnShortLink", &FirebaseUtils::OnShortLink));
  isSuccess = true;
}

void FirebaseUtils::OnDynamicLink(const std::string& url) {
  Logger::Log("===================== Received dynamic link " + url);
  kelvo::Prefs::SetString("ReceivedLink", url);
  Marlo::Sdk::Raise({{"Method", "OnReceivedDeepLink"}, {"url", url}});
}

void FirebaseUtils::Event(const std::string& name, const nlohmann::json& parameters) {
  // The gate for the event methods that come through here: before the dependencies are resolved,
  // an event is dropped without a log line.
  if (!isSuccess) return;
  Service("Firebase", "LogEvent", {{"event", name}, {"parameters", parameters}});
}

void FirebaseUtils::FirebaseLoginEvent(const std::string& eventGroup, const std::string& eventValue) {
  // The nested braces build an object with one entry: group "method" and value "guest" give
  // {"method": "guest"}.
  Event("login", {{eventGroup, eventValue}});
}

void FirebaseUtils::FirebaseSignUpEvent(const std::string& eventGroup, const std::string& eventValue) {
  Event("sign_up", {{eventGroup, eventValue}});
}

void FirebaseUtils::FirebaseLogEvent(const std::string& eventName, const std::string& eventGroup,
                                     const nlohmann::json& eventValue) {
  Event(eventName, {{eventGroup, eventValue}});
}

void FirebaseUtils::LogEvent(const std::string& eventName, const std::string& jsonStr) {
  // Event checks this too; checking first spares the parsing of a text that would not be sent.
  if (!isSuccess) return;
  const auto parameters = Marlo::Sdk::Parameters("FirebaseUtils.LogEvent", jsonStr);
  if (parameters) Event(eventName, ParametersObject(*parameters));
}

void FirebaseUtils::FirebaseCharge(double price, const std::string& currency) {
  Event("purchase", {{"price", price}, {"item_brand", currency}});
}

void FirebaseUtils::SetUserId(const std::string& userId) {
  if (isSuccess) Service("Firebase", "SetUserId", {{"userId", userId}});
}

void FirebaseUtils::FirebaseSubrise(const std::string& account) {
  if (isSuccess) Service("Firebase", "Subscribe", {{"topic", account}});
}

nlohmann::json FirebaseUtils::CreateDynamicLinkComponents(const std::string& jsonData) {
  const nlohmann::json data = nlohmann::json::parse(jsonData, nullptr, false);
  // The parse is told not to throw, so malformed text gives a discarded value, which is no object
  // and ends here along with arrays and plain values. Callers must expect the exception.
  if (!data.is_object()) throw std::invalid_argument("FirebaseUtils.CreateDynamicLinkComponents: not a JSON object");
  // Reads one field as text; a missing key, or a value that ParameterText cannot turn into text,
  // gives "".
  const auto text = [&](const char* key) {
    return data.contains(key) ? Marlo::Sdk::ParameterText(data[key]).value_or("") : std::string();
  };
  const std::string app = Marlo::Sdk::CurrentSettings().appPackageName;
  nlohmann::json components{{"link", text("url")}, {"domainUriPrefix", text("DomainUriPrefix")}};
  int androidMinimum = 0;
  try {
    // std::stoi throws on "" and "abc" and on numbers beyond int, which all end as 0 and so leave
    // out the android part. It stops at the first character that is no digit, so "21.5" gives 21.
    androidMinimum = std::stoi(text("AndroidMinimumVersion"));
  } catch (const std::exception&) {
    androidMinimum = 0;
  }
  if (androidMinimum > 0) {
    components["android"] = {
        {"packageName", app}, {"fallbackUrl", text("AndroidFallbackUrl")}, {"minimumVersion", androidMinimum}};
  }
  const std::string iosMinimum = text("IOSMinimumVersion");
  // Unlike the Android one, this version stays text, so "12.1" is passed on whole. A missing,
  // empty or "0" version leaves out the ios part.
  if (data.contains("IOSMinimumVersion") && !iosMinimum.empty() && iosMinimum != "0") {
    components["ios"] = {{"bundleId", app},
                         {"fallbackUrl", text("IOSFallbackUrl")},
                         {"customScheme", text("IOSCustomScheme")},
                         {"minimumVersion", iosMinimum},
                         {"iPadBundleId", app},
                         {"iPadFallbackUrl", text("IOSIPadFallbackUrl")}};
  }
  components["social"] = {{"title", text("Title")}, {"description", text("Description")}};
  if (data.contains("ImageUrl")) components["social"]["imageUrl"] = text("ImageUrl");
  return components;
}

void FirebaseUtils::CreateAndDisplayShortLinkAsync(const std::string& jsonData) {
  // Built before isSuccess is looked at, so bad JSON throws even while Firebase is off.
  const nlohmann::json components = CreateDynamicLinkComponents(jsonData);
  // Service is not asked while Firebase is off. Both that case and a missing service give nullopt
  // and are answered below with error 2; otherwise the result comes through OnShortLink.
  const auto asked = isSuccess ? Service("Firebase", "CreateShortLink", {{"components", components}, {"path", "short"}})
                               : std::nullopt;
  if (!asked) {
    // Nobody waits for a link that cannot be made here.
    Logger::Log("Short link creation failed Firebase is not available");
    Marlo::Sdk::Raise({{"Method", "OnCreateDeepLink"}, {"error", 2}});
  }
}

void FirebaseUtils::OnShortLink(const std::string& answer) {
  const nlohmann::json result = nlohmann::json::parse(answer, nullptr, false);
  // Text that is not a JSON object counts as failed. The scripts get error 0 for a finished link,
  // 1 for a cancelled one and 2 for the rest, which includes "done" without a text "url".
  const std::string status = result.is_object() ? result.value("status", "failed") : "failed";
  if (status == "cancelled") {
    Logger::Log("Short link creation canceled");
    Marlo::Sdk::Raise({{"Method", "OnCreateDeepLink"}, {"error", 1}});
  } else if (status == "done" && result.contains("url") && result["url"].is_string()) {
    Logger::Log("Generated short link " + result["url"].get<std::string>());
    Marlo::Sdk::Raise({{"Method", "OnCreateDeepLink"}, {"url", result["url"]}, {"error", 0}});
  } else {
    const std::string error = result.is_object() ? result.value("error", "") : "malformed answer";
    Logger::Log("Short link creation failed " + error.substr(0, 200));
    Marlo::Sdk::Raise({{"Method", "OnCreateDeepLink"}, {"error", 2}});
  }
}

// --- AppsFlyer ------------------------------------------------------------------

AppsFlyerToolKit* AppsFlyerToolKit::Instance() {
  static AppsFlyerToolKit toolkit;
  return &toolkit;
}

void AppsFlyerToolKit::Init() {
  if (isInit) return;  // a second start (after a reset) would double every attribution event
  const std::string devKey = Setting("AppsFlyerDevKey");
  const std::string appId = Setting("AppsFlyerAppId");
  // One of the two settings is enough to go on; the start is skipped when both are missing.
  if (devKey.empty() && appId.empty()) return;
  if (!Service("AppsFlyer", "Start",
               {{"devKey", devKey}, {"appId", ""}, {"debug", Marlo::Sdk::CurrentSettings().debugMode}})) {
    return;
  }
  kelvo::GameObject* tracker = kelvo::GameObject::Create("AppsFlyerTracker");
  tracker->AddComponent<AppsFlyerTracker>();
  kelvo::GameObject::DontDestroyOnLoad(tracker);
  // Set last, after the service has accepted the start, so a call that found no service can be
  // repeated.
  isInit = true;
}

void AppsFlyerToolKit::StopSDK(bool isStop) {
  // isInit stays true while stopped: isStopped alone holds the events back, and a later call with
  // false lets them through again.
  if (!isInit) return;
  Service("AppsFlyer", "Stop", {{"stop", isStop}});
  isStopped = isStop;
}

void AppsFlyerToolKit::RecordEvent(const std::string& eventName, const std::string& jsonStr) {
  if (!isInit || isStopped) return;
  const auto parameters = Marlo::Sdk::Parameters("AppsFlyerToolKit.RecordEvent", jsonStr);
  if (parameters) Service("AppsFlyer", "LogEvent", {{"event", eventName}, {"values", ParametersObject(*parameters)}});
}

void AppsFlyerToolKit::SetCustomerUserId(const std::string& ID) {
  if (!isInit || isStopped) return;
  Service("AppsFlyer", "SetCustomerUserId", {{"userId", ID}});
}

void AppsFlyerToolKit::RecordRegistrationEvent(const std::string& registrationMethod) {
  if (!isInit || isStopped) return;
  // An explicit object, so that without a registration method the event carries {} and not null.
  nlohmann::json values = nlohmann::json::object();
  if (!registrationMethod.empty()) values["af_registration_method"] = registrationMethod;
  Service("AppsFlyer", "LogEvent", {{"event", "af_complete_registration"}, {"values", values}});
}

void AppsFlyerToolKit::RecordPurchaseEvent(const std::string& currency, double money, const std::string& contentType) {
  if (!isInit || isStopped || currency.empty()) return;
  // The revenue is narrowed to float before it becomes text, which keeps about seven significant
  // digits: 16777217 turns into 16777216.
  Service("AppsFlyer", "LogEvent",
          {{"event", "af_purchase"},
           {"values",
            {{"af_currency", currency},
             {"af_revenue", FloatText(static_cast<float>(money))},
             {"af_quantity", "1"},
             {"af_content_type", contentType}}}});
}

void AppsFlyerToolKit::OnDeepLink() {
  // Sends the link last recorded by the tracker's handler, which is empty if none has come since
  // the last reset.
  Marlo::Sdk::Raise({{"Method", "OnAppsFlyerReceiveLink"}, {"info", lastDeepLink}});
}

// --- Adjust ---------------------------------------------------------------------

AdjustToolKit* AdjustToolKit::Instance() {
  static AdjustToolKit toolkit;
  return &toolkit;
}

void AdjustToolKit::Init() {
  if (isInit) return;  // one SDK object and one deep-link handler per run
  const std::string token = Setting("AdjustAppToken");
  if (token.empty()) return;
  // skAdNetworkHandling is read once, here, so a change made after a successful Init does not
  // reach the SDK.
  nlohmann::json config{
      {"appToken", token},         {"environment", "production"},    {"logLevel", "verbose"},
      {"sendInBackground", false}, {"launchDeferredDeepLink", true}, {"skAdNetworkHandling", skAdNetworkHandling}};
  if (!Service("Adjust", "Start", config)) return;
  kelvo::GameObject* adjust = kelvo::GameObject::Create("Adjust");
  adjust->AddComponent<AdjustDeepLinks>();
  kelvo::GameObject::DontDestroyOnLoad(adjust);
  isInit = true;
}

void AdjustToolKit::RecordEvent(const std::string& eventName, const std::string& jsonStr) {
  if (!isInit || jsonStr.empty()) return;
  const auto parameters = Marlo::Sdk::Parameters("AdjustToolKit.RecordEvent", jsonStr);
  if (!parameters) return;
  nlohmann::json event{{"event", eventName}, {"callbackParameters", ParametersObject(*parameters)}};
  // A reference into event, which gains keys below. It stays valid because nlohmann::json keeps
  // objects in a std::map by default, where inserting does not move other entries.
  const nlohmann::json& values = event["callbackParameters"];
  // Revenue needs both keys; with one of them the event goes out without it. The two also stay
  // among the callback parameters.
  if (values.contains("Money") && values.contains("Currency")) {
    try {
      // ParametersObject stores texts, so get<std::string>() fits. std::stod reads a leading
      // number, so "4.99 USD" gives 4.99, while "abc" or "" throws and the whole event is dropped.
      event["revenue"] = std::stod(values["Money"].get<std::string>());
      event["currency"] = values["Currency"];
    } catch (const std::exception&) {
      Logger::Error("AdjustToolKit.RecordEvent: \"Money\" is not a number; the event is not sent");
      return;
    }
  }
  Service("Adjust", "TrackEvent", event);
}

// --- TalkingData ------------------------------------------------------------------

TalkingDataToolKit* TalkingDataToolKit::Instance() {
  static TalkingDataToolKit toolkit;
  return &toolkit;
}

void TalkingDataToolKit::Init(const std::string& content) {
  if (isInit) return;
  // The flag follows the answer, so where the service is missing each later call tries again,
  // while after a success a repeated Init changes nothing.
  if (Service(
          "TalkingData", "Init",
          {{"appId", Setting("TalkingDataAppId")}, {"channel", Setting("TalkingDataChannel")}, {"custom", content}})) {
    isInit = true;
  }
}

void TalkingDataToolKit::RecordEventEventWithStr(const std::string& actionId, const std::string& parmaJson) {
  if (!isInit) return;
  const auto parameters = Marlo::Sdk::Parameters("TalkingDataToolKit.RecordEventEventWithStr", parmaJson);
  // Events that come in as JSON text carry the value 0; a caller with a number to report uses
  // RecordEvent directly.
  if (parameters) RecordEvent(actionId, ParametersObject(*parameters), 0);
}

void TalkingDataToolKit::RecordEvent(const std::string& actionId, const nlohmann::json& parameters, double eventValue) {
  if (!isInit) return;
  Service("TalkingData", "OnEvent", {{"event", actionId}, {"value", eventValue}, {"parameters", parameters}});
}

void TalkingDataToolKit::OnEnd() {
  if (isInit) Service("TalkingData", "OnPause");
}

void TalkingDataToolKit::OnRegister(const std::string& account, int usertype, const std::string& inviteCode) {
  if (isInit) {
    Service("TalkingData", "OnRegister", {{"account", account}, {"type", usertype}, {"invitationCode", inviteCode}});
  }
}

void TalkingDataToolKit::OnLogin(const std::string& account, int usertype, const std::string& name) {
  if (isInit) Service("TalkingData", "OnLogin", {{"account", account}, {"type", usertype}, {"name", name}});
}

void TalkingDataToolKit::OnAccountInfoChange(const std::string& account, const std::string& name, int sex) {
  if (isInit) {
    Service("TalkingData", "OnProfileUpdate",
            {{"account", account}, {"name", name}, {"gender", sex == 1 ? "male" : "female"}});
  }
}

void TalkingDataToolKit::OnLevelChange(const std::string& account, int level) {
  if (isInit) {
    // The level travels as text in a general profile property: level 12 is sent as "Level : 12".
    Service("TalkingData", "OnProfileUpdate",
            {{"account", account}, {"property1", "Level : " + std::to_string(level)}});
  }
}

void TalkingDataToolKit::OnPurchase(const std::string& account, const std::string& orderId,
                                    int itemVirtualCurrencyPrice, const std::string& currencyName,
                                    const std::string& channelName, const std::string& itemName, int itemNum) {
  if (!isInit) return;
  // The amount is the price as given and is not multiplied by itemNum, so the caller decides
  // whether it stands for one item or the whole order.
  Service("TalkingData", "OnPlaceOrder",
          {{"account", account},
           {"orderId", orderId},
           {"amount", itemVirtualCurrencyPrice},
           {"currency", currencyName},
           {"channel", channelName},
           {"item", itemName},
           {"count", itemNum}});
}

// --- OneSignal, Google, Umeng, product analytics ---------------------------------

void OnesignalUtil::Init() {
  // No flag is kept for OneSignal: each method here hands its call straight to Service, whether or
  // not Init came before.
  Service("OneSignal", "Init", {{"appId", Setting("OneSignalAppId")}, {"logLevel", "none"}, {"alertLevel", "none"}});
}

void OnesignalUtil::SetExternalUserId(const std::string& externalUserId) {
  Service("OneSignal", "SetExternalUserId", {{"userId", externalUserId}});
}

void OnesignalUtil::SendTag(const std::string& tags, const std::string& tagValue) {
  Service("OneSignal", "SendTag", {{"key", tags}, {"value", tagValue}});
}

void OnesignalUtil::SendTagsJson(const nlohmann::json& tags) {
  nlohmann::json values = nlohmann::json::object();
  for (const auto& [key, value] : tags.items()) {
    // All or nothing: the texts are gathered first, and one tag that cannot become text, such as a
    // nested object, ends the call before anything is sent.
    const auto text = Marlo::Sdk::ParameterText(value);
    if (!text) {
      Logger::Error("OnesignalUtil.SendTags: tag \"" + key.substr(0, 64) + "\" is not a text, number or boolean");
      return;
    }
    values[key] = *text;
  }
  Service("OneSignal", "SendTags", {{"tags", values}});
}

void GoogleLoginUtil::GoogleLogin() {
  // The channel object is not looked up off Android. A missing object is answered with an
  // "OnGoogleLogin" event carrying an error, so the scripts are not left waiting.
  const auto object =
      Marlo::Sdk::OnAndroid() ? Marlo::Sdk::ChannelSdkObject("GoogleLoginUtil.GoogleLogin") : std::nullopt;
  if (!object) {
    Marlo::Sdk::Raise({{"Method", "OnGoogleLogin"}, {"error", "Google sign-in is not available on this platform"}});
    return;
  }
  Marlo::Sdk::CallOn("GoogleLoginUtil.GoogleLogin", *object, "googleLogin");
}

void GoogleLoginUtil::GoogleLogout() {
  // Unlike the login, a logout that cannot be done raises no event.
  if (!Marlo::Sdk::OnAndroid()) return;
  if (const auto object = Marlo::Sdk::ChannelSdkObject("GoogleLoginUtil.GoogleLogout")) {
    Marlo::Sdk::CallOn("GoogleLoginUtil.GoogleLogout", *object, "googleLogout");
  }
}

UmengToolKit* UmengToolKit::Instance() {
  static UmengToolKit toolkit;
  return &toolkit;
}

void ProductAnalytics::Init(const std::string& apiKey) {
  Service("ProductAnalytics", "Init", {{"apiKey", apiKey}, {"logging", logging}});
}

// --- Sign in with Apple -------------------------------------------------------------

Apple* Apple::Instance() {
  if (!instance.alive()) {
    // An object of this name may already be in the scene, so it is reused, and the component is
    // added just when it is lacking. The handle returned is the one set in Awake.
    kelvo::GameObject* host = kelvo::GameObject::Find(kObjectName);
    if (host == nullptr) host = kelvo::GameObject::Create(kObjectName);
    if (host->GetComponent<Apple>() == nullptr) host->AddComponent<Apple>();
  }
  return instance.get();
}

void Apple::Awake() {
  // The newest component takes over the handle, where FirebaseUtils keeps the first. The check in
  // OnDestroy then stops the older one from clearing it.
  instance = kelvo::Handle<Apple>(this);
  subscriptions_.push_back(Marlo::HostMessages::Subscribe(kObjectName, "OnLogin", [](const std::string& m) {
    if (Apple* live = instance.get()) live->OnLoginAnswer(m);
  }));
  subscriptions_.push_back(Marlo::HostMessages::Subscribe(kObjectName, "OnCredentialState", [](const std::string& m) {
    if (Apple* live = instance.get()) live->OnCredentialAnswer(m);
  }));
}

void Apple::OnDestroy() {
  for (const auto token : subscriptions_) Marlo::HostMessages::Unsubscribe(token);
  subscriptions_.clear();
  if (instance.get() == this) instance = kelvo::Handle<Apple>();
}

void Apple::Update() {
  std::vector<std::function<void()>> actions;
  // Swapped out before running, so an action that queues another does not change the list being
  // walked; the new one waits for the next Update.
  actions.swap(actions_);
  for (const auto& action : actions) action();
}

void Apple::QueueDefault(bool login, const CallbackArgs& args) {
  // args is copied because the answer it came from is gone by the next Update. The handlers are
  // looked up when the action runs, so one replaced in between is the one called.
  actions_.push_back([this, login, args] {
    if (!args.error.empty()) {
      onError(args);
    } else if (login) {
      onLogin(args);
    } else {
      onCredentialState(args);
    }
  });
}

void Apple::Login() {
  // This form defers the result: the answer merely queues it, and onLogin or onError runs from
  // Update. The form with a callback calls it straight from the answer.
  Login([this](const CallbackArgs& args) { QueueDefault(true, args); });
}

void Apple::Login(Callback callback) {
  if (pendingLogin) throw std::logic_error("Login called while another login is in progress");
  // Stored before the service is asked, because OnLoginAnswer ignores answers while nothing is
  // pending, and the fallback below answers within this very call. The callback may therefore run
  // before Login returns.
  pendingLogin = std::move(callback);
  if (!Service("AppleSignIn", "Login")) {
    // Not on this platform: answered at once instead of waiting forever.
    OnLoginAnswer(
        nlohmann::json{{"result", 0}, {"error", "Sign in with Apple is not supported on this platform"}}.dump());
  }
}

void Apple::GetCredentialState(const std::string& userID) {
  GetCredentialState(userID, [this](const CallbackArgs& args) { QueueDefault(false, args); });
}

void Apple::GetCredentialState(const std::string& userID, Callback callback) {
  // One request at a time, counted apart from logins, so a login and a credential check may be
  // pending together.
  if (pendingCredential) throw std::logic_error("Credential state fetch called while another request is in progress");
  pendingCredential = std::move(callback);
  if (!Service("AppleSignIn", "GetCredentialState", {{"userId", userID}})) {
    OnCredentialAnswer(nlohmann::json{{"error", "Sign in with Apple is not supported on this platform"}}.dump());
  }
}

void Apple::OnLoginAnswer(const std::string& message) {
  // An answer nobody asked for, or a second one to the same request, is dropped.
  if (!pendingLogin) return;
  const nlohmann::json answer = nlohmann::json::parse(message, nullptr, false);
  CallbackArgs args;
  const auto text = [&](const char* key) {
    return answer.is_object() && answer.contains(key) && answer[key].is_string() ? answer[key].get<std::string>()
                                                                                 : std::string();
  };
  // A missing or non-integer "result" reads as 0, which means failure.
  const int result = answer.is_object() && answer.contains("result") && answer["result"].is_number_integer()
                         ? answer["result"].get<int>()
                         : 0;
  if (result != 0) {
    // On success the service's "error" text goes into userInfo and args.error stays empty, so
    // QueueDefault takes the login branch. The remainder folds larger status numbers into the
    // range, so 4 becomes 1; without a status it is 2.
    args.userInfo = {text("userId"),      text("email"),
                     text("displayName"), text("idToken"),
                     text("error"),       static_cast<UserDetectionStatus>(answer.value("userDetectionStatus", 2) % 3)};
  } else {
    args.error = answer.is_object() ? text("error") : "malformed answer";
    // QueueDefault tells failure by a non-empty error, so a failed login must carry some text.
    if (args.error.empty()) args.error = "the sign-in failed";
  }
  // The slot is emptied before the call, so the callback can start another login without the "in
  // progress" exception. The explicit nullptr is needed because a moved-from callback need not
  // test as empty.
  Callback callback = std::move(pendingLogin);
  pendingLogin = nullptr;
  callback(args);
}

void Apple::OnCredentialAnswer(const std::string& message) {
  if (!pendingCredential) return;
  const nlohmann::json answer = nlohmann::json::parse(message, nullptr, false);
  CallbackArgs args;
  // An error text takes precedence over a state in the same answer. An object with neither in the
  // expected type is reported as malformed.
  if (answer.is_object() && answer.contains("error") && answer["error"].is_string()) {
    args.error = answer["error"].get<std::string>();
  } else if (answer.is_object() && answer.contains("state") && answer["state"].is_number_integer()) {
    args.credentialState = static_cast<UserCredentialState>(answer["state"].get<int>() % 3);
  } else {
    args.error = "malformed answer";
  }
  // Released before the call, as for logins, so the callback may ask for another state at once.
  Callback callback = std::move(pendingCredential);
  pendingCredential = nullptr;
  callback(args);
}

AppleToolkit* AppleToolkit::Instance() {
  static AppleToolkit toolkit;
  return &toolkit;
}

// Passes its own callback, so the event is raised directly from the answer and not from
// Apple::Update. It throws while another login is pending.
void AppleToolkit::ToLogin() { Apple::Instance()->Login(&AppleToolkit::OnLogin); }

void AppleToolkit::OnLogin(const CallbackArgs& args) {
  Logger::Log("Sign in with Apple login has completed.");
  const UserInfo& user = args.userInfo;
  // Failures come here too: userInfo then holds no error of its own, and args.error fills the
  // field.
  const nlohmann::json info{{"userId", user.userId},
                            {"email", user.email},
                            {"displayName", user.displayName},
                            {"idToken", user.idToken},
                            {"error", user.error.empty() ? args.error : user.error},
                            {"userDetectionStatus", static_cast<int>(user.userDetectionStatus)}};
  // "info" is sent as JSON text inside the event, so the receiver has to parse it a second time.
  Marlo::Sdk::Raise({{"Method", "OnAppleLogin"}, {"info", info.dump()}});
}
