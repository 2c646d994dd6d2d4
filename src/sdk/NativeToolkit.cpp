/*
 * Carries out toolkit requests for pictures, dialogs, contacts, location, notifications and
 * analytics by passing them to the native host or to a service. Answers that come later arrive as
 * host messages, which one long-lived component subscribes to in Awake and mostly passes on to the
 * scripts as events named by "Method". That component therefore has to exist before a host call is
 * made, and Host sees to it. Where the host does not offer a pick or a dialog, a substitute answer
 * is raised so that a waiting script still hears back. Saving a picture runs as a coroutine on the
 * same component.
 */
#include "sdk/NativeToolkit.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/Logger.h"
#include "engine/app/application.h"
#include "engine/core/game_object.h"
#include "engine/fs/fs.h"
#include "engine/render/backend.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "sdk/HostBridge.h"
#include "sdk/HostMessages.h"
#include "sdk/SDKMgr.h"
#include "sdk/ServiceToolKits.h"

namespace {

using Marlo::Sdk::Value;

constexpr const char* kHost = NativeToolkit::kHostClass;
constexpr const char* kLine = "com.marlo.sdk.LineSDK";
constexpr const char* kOCrash = "com.secondfury.nativetoolkit.FixAndroidOCrash";

// Makes a static call on the toolkit class. An empty result means that the host does not offer the
// call, and callers then use their default; a call that the host has but fails is raised as
// HostError instead.
std::optional<Value> Host(const std::string& method, const std::vector<Value>& args = {}) {
  // Creates the component, and with it the subscriptions, before the host gets a chance to answer.
  NativeToolkit::Instance();
  return Marlo::Sdk::CallStatic("NativeToolkit." + method, kHost, method, args);
}

// A picture cut out of `source`; the whole picture for an all-zero area.
std::shared_ptr<kelvo::Texture2D> Cut(const std::shared_ptr<kelvo::Texture2D>& source, const kelvo::Rect& area) {
  if (!source) return nullptr;
  // Hands back the source itself, not a copy, so the result shares its pixels with the caller's
  // texture.
  if (area.x == 0 && area.y == 0 && area.width == 0 && area.height == 0) return source;
  const int x0 = std::max(0, static_cast<int>(area.x));
  const int y0 = std::max(0, static_cast<int>(area.y));
  // The size is trimmed to what is left of the source: for a picture 1000 wide, x = 900 and width
  // = 200 give min(100, 200) = 100 columns.
  const int w = std::min(source->width() - x0, static_cast<int>(area.width));
  const int h = std::min(source->height() - y0, static_cast<int>(area.height));
  // An area wholly outside the picture ends as null, which SaveRoutine reports as "no picture to
  // save".
  if (w <= 0 || h <= 0) return nullptr;
  auto cut = std::make_shared<kelvo::Texture2D>(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) cut->SetPixel32(x, y, source->GetPixel32(x0 + x, y0 + y));
  }
  return cut;
}

// Without a render backend this gives null, and the save then fails with an event rather than a
// crash.
std::shared_ptr<kelvo::Texture2D> ReadScreen(const kelvo::Rect& area) {
  kelvo::RenderBackend* backend = kelvo::Renderer::backend();
  return Cut(backend ? backend->ReadPixels() : nullptr, area);
}

}  // namespace

// Returns the single component, creating it when there is none or when the earlier one has been
// destroyed. The handle is set in Awake, not here, so the return value counts on Awake having run
// by the end of AddComponent. The object's name matters as well: Awake subscribes under the same
// kObjectName.
NativeToolkit* NativeToolkit::Instance() {
  if (!instance.alive()) {
    // It outlives a reset, so a dialog shown before one is still answered.
    kelvo::GameObject* host = kelvo::GameObject::Create(kObjectName);
    kelvo::GameObject::DontDestroyOnLoad(host);
    host->AddComponent<NativeToolkit>();
  }
  return instance.get();
}

void NativeToolkit::Awake() {
  // A second copy removes its own object and leaves before subscribing; otherwise each host
  // message would be handled twice.
  if (instance.alive() && instance.get() != this) {
    kelvo::Object::Destroy(gameObject());
    return;
  }
  instance = kelvo::Handle<NativeToolkit>(this);
  using Answer = void (*)(const std::string&);
  // Pairs each message name with its handler. The handlers are static functions, so a subscription
  // holds no pointer to this component; the tokens are kept for OnDestroy.
  const std::pair<const char*, Answer> answers[] = {
      {"OnPickImage", &NativeToolkit::OnPickImage},
      {"OnCameraFinished", &NativeToolkit::OnCameraFinished},
      {"OnPickContactFinished", &NativeToolkit::OnPickContactFinished},
      {"OnDialogPress", &NativeToolkit::OnDialogPress},
      {"OnRatePress", &NativeToolkit::OnRatePress},
      {"OnDownloadChange", &NativeToolkit::OnDownloadChange},
  };
  for (const auto& [name, answer] : answers) {
    subscriptions_.push_back(Marlo::HostMessages::Subscribe(kObjectName, name, answer));
  }
}

void NativeToolkit::OnDestroy() {
  for (const auto token : subscriptions_) Marlo::HostMessages::Unsubscribe(token);
  subscriptions_.clear();
  // A duplicate turned away in Awake also passes through here, and it must not clear the handle of
  // the component that stays.
  if (instance.get() == this) instance = kelvo::Handle<NativeToolkit>();
}

// --- media -----------------------------------------------------------------

void NativeToolkit::CreateScreenShotCamera() {
  // Calling this again while the camera object lives changes nothing.
  if (ScreenshotCameraObj.alive()) return;
  kelvo::GameObject* camera = kelvo::GameObject::Create("ScreenShotCamera");
  camera->setLayer(8);
  ScreenshotCameraObj = kelvo::Handle<kelvo::GameObject>(camera);
}

void NativeToolkit::ScreenShotCameraSaveImage(const std::string& fileName, const std::string& albumName,
                                              const std::string& fileType, const kelvo::Rect& screenArea) {
  // Renders first, then reads the pixels back; SaveScreenshot leaves this step out and reads what
  // the backend already holds.
  kelvo::Renderer::RenderNow();
  StartSave(ReadScreen(screenArea), fileType, fileName, albumName, ImageType::SCREENSHOT);
}

void NativeToolkit::SaveScreenshot(const std::string& fileName, const std::string& albumName,
                                   const std::string& fileType, const kelvo::Rect& screenArea) {
  Logger::Log("Save screenshot to gallery " + fileName);
  StartSave(ReadScreen(screenArea), fileType, fileName, albumName, ImageType::SCREENSHOT);
}

void NativeToolkit::SaveImage(std::shared_ptr<kelvo::Texture2D> texture, const std::string& fileName,
                              const std::string& fileType) {
  Logger::Log("Save image to gallery " + fileName);
  // The empty album name puts the file directly in the data folder on every platform.
  StartSave(std::move(texture), fileType, fileName, "", ImageType::IMAGE);
}

// Screenshot callers have already read the pixels by now, so frames drawn while the routine waits
// do not alter the picture. The routine runs on the shared component because these static entry
// points have none of their own.
void NativeToolkit::StartSave(std::shared_ptr<kelvo::Texture2D> texture, const std::string& fileType,
                              const std::string& fileName, const std::string& albumName, ImageType type) {
  NativeToolkit* self = Instance();
  self->StartCoroutine(self->SaveRoutine(std::move(texture), fileType, fileName, albumName, type));
}

// Parameters are taken by value on purpose: the coroutine goes on after StartSave has returned,
// and references to the caller's strings would dangle after the wait. The shared pointer keeps the
// texture alive in the same way.
kelvo::Routine NativeToolkit::SaveRoutine(std::shared_ptr<kelvo::Texture2D> texture, std::string fileType,
                                          std::string fileName, std::string albumName, ImageType type) {
  // Only the exact text "png" selects PNG; anything else, "PNG" included, is written as JPG. With
  // file "shot", type "png" and album "Trip", the path is Trip/shot.png on Android and shot.png
  // elsewhere.
  const std::string name = fileName + (fileType == "png" ? ".png" : ".jpg");
  // The album is a folder below the persistent data folder on a phone;
  // names come from the scripts, so both are confined to that folder.
  const std::filesystem::path relative = Marlo::Sdk::OnAndroid() && !albumName.empty()
                                             ? std::filesystem::path(albumName) / name
                                             : std::filesystem::path(name);
  const std::filesystem::path root = kelvo::Application::persistentDataFolder();
  const auto path = kelvo::fs::Confine(root, relative);
  bool written = false;
  std::string error;
  if (!texture) {
    error = "no picture to save";
  } else if (!path) {
    error = "the name " + relative.string().substr(0, 100) + " leaves the data folder";
  } else {
    const std::string bytes = fileType == "png" ? texture->EncodeToPNG(&error) : texture->EncodeToJPG(100, &error);
    std::error_code ignored;
    std::filesystem::create_directories(path->parent_path(), ignored);
    // Empty bytes mean that encoding failed, and the encoder was given the error text to fill. A
    // failure to create the folder is ignored above because the write then fails too and reports
    // its own reason.
    written = !bytes.empty() && kelvo::fs::AtomicReplace(*path, bytes, &error);
  }
  if (!written) {
    Logger::Error("NativeToolkit: the picture is not saved: " + error);
    // This comes ahead of the usual answer, not in place of it: a failed save raises
    // ImageSaveError now and the event below, with res false and no path, after the wait.
    Marlo::Sdk::Raise({{"Method", "ImageSaveError"}, {"error", error}});
  }
  // Because of this wait, the final answer never arrives inside the call that asked for the save.
  co_await kelvo::WaitForSecondsRealtime(0.5);
  const char* event = type == ImageType::SCREENSHOT ? "OnScreenShot" : "OnImageSave";
  nlohmann::json answer{{"Method", event}, {"res", written}};
  if (written) answer["path"] = path->string();  // only what was written
  Marlo::Sdk::Raise(answer);
}

std::shared_ptr<kelvo::Texture2D> NativeToolkit::LoadImageFromFile(const std::string& path) {
  // The host posts this word in place of a path when the user backs out. It gives null without a
  // warning, while a file that does not load gives null with one.
  if (path == "Cancelled") return nullptr;
  std::string error;
  auto texture = kelvo::Texture2D::FromFile(path, &error);
  if (!texture) Logger::Warning("NativeToolkit.LoadImageFromFile: " + error);
  return texture;
}

// Raises something here only when the call is not offered; otherwise the picture comes later
// through OnPickImage.
void NativeToolkit::PickImage(const std::string& json) {
  if (!Host("pickImageFromGallery", {json})) {
    Marlo::Sdk::Raise({{"Method", "OnImagePicked"}, {"error", "not available on this platform"}});
  }
}

void NativeToolkit::TakeCameraShot(const std::string& json) {
  if (!Host("takeCameraShot", {json})) {
    // The event name is the same as for a gallery pick, so scripts handle both sources in one
    // place.
    Marlo::Sdk::Raise({{"Method", "OnImagePicked"}, {"error", "not available on this platform"}});
  }
}

void NativeToolkit::PickContact() {
  if (!Host("pickContact")) {
    // Sends the same keys as OnPickContactFinished, all empty, so scripts can read them without
    // testing for their presence.
    Marlo::Sdk::Raise({{"Method", "OnPickContact"}, {"name", ""}, {"number", ""}, {"email", ""}});
  }
}

void NativeToolkit::SendEmail(const std::string& subject, const std::string& body,
                              const std::string& pathToImageAttachment, const std::string& to, const std::string& cc,
                              const std::string& bcc) {
  // The host wants the recipients first, unlike this method's own parameters. All six are strings,
  // so CheckArguments cannot notice two that are swapped.
  Host("sendEmail", {to, cc, bcc, subject, body, pathToImageAttachment});
}

// --- dialogs -----------------------------------------------------------------

void NativeToolkit::ShowConfirm(const std::string& title, const std::string& message, const std::string&,
                                const std::string& positiveBtnText, const std::string& negativeBtnText) {
  // With no dialog to show, the answer is "No", and the script gets OnDialogPress with res false
  // before this call returns. The unnamed third parameter is not passed on.
  if (!Host("showConfirm", {title, message, positiveBtnText, negativeBtnText})) OnDialogPress("No");
}

void NativeToolkit::ShowAlert(const std::string& title, const std::string& message, const std::string&,
                              const std::string& btnText) {
  if (!Host("showAlert", {title, message, btnText})) OnDialogPress("No");
}

void NativeToolkit::RateApp(const std::string& title, const std::string& message, const std::string& positiveBtnText,
                            const std::string& neutralBtnText, const std::string& negativeBtnText, const std::string&,
                            const std::string&) {
  // An empty text stands for no button chosen, so the script can tell it from a real press. The
  // last two parameters are not used.
  if (!Host("rateThisApp", {title, message, positiveBtnText, neutralBtnText, negativeBtnText})) OnRatePress("");
}

// --- location, locale, LINE ---------------------------------------------------

bool NativeToolkit::StartLocation() {
  const auto answer = Marlo::Sdk::Service("Location", "Start", {{"accuracy", 10}, {"distance", 1}});
  // Both a missing service and the answer "disabled" count as off; any other text, even an empty
  // one, counts as started.
  if (!answer || *answer == "disabled") {
    Logger::Log("Location service disabled");
    return false;
  }
  Logger::Log("Start location service");
  return true;
}

namespace {
// Asks the service anew on each call, so longitude and latitude come from two separate reads.
// Parsing is told not to throw: a missing service, broken JSON, an absent key or a value that is
// not a number all give 0.
float Coordinate(const char* key) {
  const auto answer = Marlo::Sdk::Service("Location", "Read");
  if (!answer) return 0;
  const nlohmann::json read = nlohmann::json::parse(*answer, nullptr, false);
  return read.is_object() && read.contains(key) && read[key].is_number() ? read[key].get<float>() : 0.0f;
}
}  // namespace

float NativeToolkit::GetLongitude() { return Coordinate("longitude"); }
float NativeToolkit::GetLatitude() { return Coordinate("latitude"); }
void NativeToolkit::StopLocation() { Marlo::Sdk::Service("Location", "Stop"); }

std::string NativeToolkit::GetCountryCode() { return Marlo::Sdk::TextOf(Host("getLocale")); }
std::string NativeToolkit::GetLanguageCode() { return Marlo::Sdk::TextOf(Host("getLanuageCode")); }

void NativeToolkit::LineLogin() {
  Instance();
  // LINE login needs an object of its own, made anew for each login. Logout below goes through the
  // activity instead, because the contract lists LineLogout under the activity class.
  const auto line = Marlo::Sdk::NewObject("NativeToolkit.LineLogin", kLine);
  if (!line) return;
  if (const auto* object = std::get_if<Marlo::Sdk::HostObject>(&*line)) {
    Marlo::Sdk::CallOn("NativeToolkit.LineLogin", *object, "LineLogin");
  }
}

void NativeToolkit::LineLogout() {
  Instance();
  const auto activity = Marlo::Sdk::GetStaticField("NativeToolkit.LineLogout", kLine, "currentActivity");
  if (!activity) return;
  if (const auto* object = std::get_if<Marlo::Sdk::HostObject>(&*activity)) {
    Marlo::Sdk::CallOn("NativeToolkit.LineLogout", *object, "LineLogout");
  }
}

// --- notifications, download, device ----------------------------------------

void NativeToolkit::ScheduleLocalNotification(const std::string& title, const std::string& message, int id,
                                              int delayInMinutes, const std::string& sound, bool vibrate,
                                              const std::string& smallIcon, const std::string& largeIcon) {
  // The contract compares kinds exactly, so the order and types here must match its row: eight
  // values, with Int in third and fourth place and Bool in sixth. The braces spell out the 32-bit
  // kind and reject a narrowing conversion.
  Host("scheduleLocalNotification",
       {title, message, std::int32_t{id}, std::int32_t{delayInMinutes}, sound, vibrate, smallIcon, largeIcon});
}

void NativeToolkit::ClearLocalNotification(int id) { Host("clearLocalNotification", {std::int32_t{id}}); }
void NativeToolkit::ClearAllLocalNotifications() { Host("clearAllLocalNotifications"); }
bool NativeToolkit::WasLaunchedFromNotification() {
  return Marlo::Sdk::BoolOf(Host("wasLaunchedFromNotification"), false);
}
void NativeToolkit::DownloadApp(const std::string& url, const std::string& savePath) {
  Host("downloadApp", {url, savePath});
}
// True means that the host accepted the request, not that the package is installed, since the call
// answers nothing. HostError is caught here, so a host without the call and a host that fails both
// end in a log line and false.
bool NativeToolkit::InstallApk(const std::string& apkPath) {
  Logger::Log("NativeToolkit.InstallApk(" + apkPath + ")");
  try {
    if (Host("installApk", {apkPath})) return true;
    Logger::Error("NativeToolkit.InstallApk: the host refused: installing is not offered here");
  } catch (const Marlo::Sdk::HostError& error) {
    Logger::Error(std::string("NativeToolkit.InstallApk: the host refused: ") + error.what());
  }
  return false;
}
int NativeToolkit::GetAPILevel() { return Marlo::Sdk::IntOf(Host("getAPILevel"), 0); }

bool NativeToolkit::FixAndroidOCrash() {
  // TryFix belongs to another class, so this bypasses Host and has to make sure of the component
  // itself.
  Instance();
  return Marlo::Sdk::BoolOf(Marlo::Sdk::CallStatic("NativeToolkit.FixAndroidOCrash", kOCrash, "TryFix", {true}), false);
}

// The four numbers are ignored; the address opens like any other link.
void NativeToolkit::LoadUrl(const std::string& url, int, int, int, int) { OpenURL(url); }

void NativeToolkit::OpenURL(const std::string& url) {
  // Our own stand-in first (a phone opens it there); else the system's opener.
  if (!Marlo::Sdk::Service("Device", "OpenURL", {{"url", url}})) kelvo::Application::OpenURL(url);
}

void NativeToolkit::GameInfoInit(const std::string& userid, const std::string& username, const std::string& channel,
                                 const std::string& userType, const std::string& version) {
  (void)username;
  (void)userType;
  // The user name and user type are accepted but not sent.
  Marlo::Sdk::Service("CrashReporter", "SetUser",
                      {{"userId", userid}, {"channel", channel}, {"version", version}, {"delay", 0}});
}

void NativeToolkit::SendPushTag(const std::string& tags, const std::string& tagValue) {
  OnesignalUtil::SendTag(tags, tagValue);
}

void NativeToolkit::SendPushTags(const std::string& json) {
  // No text means no tags and is passed over silently. Text that is not a JSON object, such as
  // "[1]", is logged, and nothing is sent.
  if (json.empty()) return;
  const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
  if (!parsed.is_object()) {
    Logger::Error("NativeToolkit.SendPushTags: the tags are not a JSON object");
    return;
  }
  OnesignalUtil::SendTagsJson(parsed);
}

void NativeToolkit::RecordAmplitudeEvent(const std::string& eventName) {
  Marlo::Sdk::Service("ProductAnalytics", "LogEvent", {{"event", eventName}});
}

void NativeToolkit::RecordAmplitudeEventTable(const std::string& eventName, const std::string& parmaJson) {
  // Empty text still records the event, with an empty properties object. Text that is not a JSON
  // object drops the whole event after logging, so no event goes out with part of its data
  // missing.
  nlohmann::json properties = nlohmann::json::object();
  if (!parmaJson.empty()) {
    properties = nlohmann::json::parse(parmaJson, nullptr, false);
    if (!properties.is_object()) {
      Logger::Error("NativeToolkit.RecordAmplitudeEventTable: the properties are not a JSON object");
      return;
    }
  }
  Marlo::Sdk::Service("ProductAnalytics", "LogEvent", {{"event", eventName}, {"properties", properties}});
}

void NativeToolkit::SetUserId(const std::string& userId) {
  Marlo::Sdk::Service("ProductAnalytics", "SetUserId", {{"userId", userId}});
}

void NativeToolkit::logRevenue(const std::string& productId, int quantity, double price) {
  Marlo::Sdk::Service("ProductAnalytics", "LogRevenue",
                      {{"productId", productId}, {"quantity", quantity}, {"price", price}});
}

// --- host answers ----------------------------------------------------------

void NativeToolkit::ImagePicked(const std::string& path) {
  // A cancelled pick, or a picture that does not load, tells the scripts nothing.
  if (auto texture = LoadImageFromFile(path)) SDKMgr::Instance()->TextureNotifyHandle("OnImagePicked", texture);
}

// Gallery and camera answers share one path: the text is loaded as a file, and the texture itself
// goes to the scripts under the name OnImagePicked.
void NativeToolkit::OnPickImage(const std::string& path) { ImagePicked(path); }
void NativeToolkit::OnCameraFinished(const std::string& path) { ImagePicked(path); }

void NativeToolkit::OnPickContactFinished(const std::string& data) {
  const nlohmann::json contact = nlohmann::json::parse(data, nullptr, false);
  // Broken JSON throws to whoever delivers the message, and no event is raised. Single fields are
  // treated more gently: {"name":"A","number":5} gives name "A" and an empty number, because 5 is
  // not a string.
  if (!contact.is_object()) throw std::invalid_argument("NativeToolkit.OnPickContactFinished: the contact is not JSON");
  const auto text = [&](const char* key) {
    return contact.contains(key) && contact[key].is_string() ? contact[key].get<std::string>() : std::string();
  };
  Marlo::Sdk::Raise(
      {{"Method", "OnPickContact"}, {"name", text("name")}, {"number", text("number")}, {"email", text("email")}});
}

void NativeToolkit::OnDialogPress(const std::string& result) {
  // Only the exact text "Yes" becomes true; "No", "yes" and an empty text all become false.
  Marlo::Sdk::Raise({{"Method", "OnDialogPress"}, {"res", result == "Yes"}});
}

void NativeToolkit::OnRatePress(const std::string& result) {
  // The text is passed on unchanged, since the rating dialog has three buttons and a bool could
  // not tell them apart.
  Marlo::Sdk::Raise({{"Method", "OnRatePress"}, {"res", result}});
}

void NativeToolkit::OnDownloadChange(const std::string& progress) {
  // Progress goes to the OnDownload callback instead of being raised as an event, and is dropped
  // while none is set.
  if (!OnDownload.empty()) OnDownload(progress);
}

void NativeToolkit::OnIOSContact(const std::string& JsonStr) {
  // Forwards the contact text as a single string without parsing it, so malformed JSON reaches the
  // scripts as it came.
  Marlo::Sdk::Raise({{"Method", "IosContactReply"}, {"josnData", JsonStr}});
}
