#pragma once
// The phone's native features for the scripts. NativeToolkit is a component
// on its own engine object "NativeToolkit": its forwards call the host class
// "com.secondfury.nativetoolkit.NativeToolKitCtr", and the host answers it
// by method name (OnPickImage, OnCameraFinished, OnPickContactFinished,
// OnDialogPress, OnRatePress, OnDownloadChange), subscribed while the
// component lives. Answers reach the scripts as native events. On a host
// without a feature (the desktop) a request that expects an answer is
// answered at once with its failure event. Saved pictures go to the
// persistent data folder, names confined to it. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/delegate/multicast.h"
#include "engine/math/rect.h"
#include "engine/routine/routine.h"

namespace kelvo {
class Texture2D;
class GameObject;
}  // namespace kelvo

enum class ImageType { IMAGE = 0, SCREENSHOT = 1 };
enum class SaveStatus { NOTSAVED = 0, SAVED = 1, DENIED = 2, TIMEOUT = 3 };

class NativeToolkit : public kelvo::Behaviour {
 public:
  static constexpr const char* kObjectName = "NativeToolkit";
  static constexpr const char* kHostClass = "com.secondfury.nativetoolkit.NativeToolKitCtr";

  static NativeToolkit* Instance();
  // Raised with each download progress text.
  static inline kelvo::Multicast<std::string> OnDownload;
  static inline kelvo::Multicast<std::string> OnWebLoadComplete;

  // Media.
  static void CreateScreenShotCamera();
  static void ScreenShotCameraSaveImage(const std::string& fileName, const std::string& albumName,
                                        const std::string& fileType, const kelvo::Rect& screenArea);
  static void SaveScreenshot(const std::string& fileName, const std::string& albumName, const std::string& fileType,
                             const kelvo::Rect& screenArea);
  static void SaveImage(std::shared_ptr<kelvo::Texture2D> texture, const std::string& fileName,
                        const std::string& fileType);
  static std::shared_ptr<kelvo::Texture2D> LoadImageFromFile(const std::string& path);
  static void PickImage(const std::string& json);
  static void TakeCameraShot(const std::string& json);
  static void PickContact();
  static void SendEmail(const std::string& subject, const std::string& body, const std::string& pathToImageAttachment,
                        const std::string& to, const std::string& cc, const std::string& bcc);
  // Dialogs and rating.
  static void ShowConfirm(const std::string& title, const std::string& message, const std::string& callback,
                          const std::string& positiveBtnText, const std::string& negativeBtnText);
  static void ShowAlert(const std::string& title, const std::string& message, const std::string& callback,
                        const std::string& btnText);
  static void RateApp(const std::string& title, const std::string& message, const std::string& positiveBtnText,
                      const std::string& neutralBtnText, const std::string& negativeBtnText, const std::string& appleId,
                      const std::string& callback);
  // Location and locale.
  static bool StartLocation();
  static float GetLongitude();
  static float GetLatitude();
  static void StopLocation();
  static std::string GetCountryCode();
  static std::string GetLanguageCode();
  // LINE.
  static void LineLogin();
  static void LineLogout();
  // Local notifications.
  static void ScheduleLocalNotification(const std::string& title, const std::string& message, int id,
                                        int delayInMinutes, const std::string& sound, bool vibrate,
                                        const std::string& smallIcon, const std::string& largeIcon);
  static void ClearLocalNotification(int id);
  static void ClearAllLocalNotifications();
  static bool WasLaunchedFromNotification();
  // Download and install, device.
  static void DownloadApp(const std::string& url, const std::string& savePath);
  // Hands a downloaded app package to the system installer; false with a
  // log line when the host does not take it.
  static bool InstallApk(const std::string& apkPath);
  static int GetAPILevel();
  static bool FixAndroidOCrash();
  static void LoadUrl(const std::string& url, int top, int left, int bottom, int right);
  static void OpenURL(const std::string& url);
  // Thin forwards to the crash-report, push and product-analytics services.
  static void GameInfoInit(const std::string& userid, const std::string& username, const std::string& channel,
                           const std::string& userType, const std::string& version);
  static void SendPushTag(const std::string& tags, const std::string& tagValue);
  static void SendPushTags(const std::string& json);
  static void RecordAmplitudeEvent(const std::string& eventName);
  static void RecordAmplitudeEventTable(const std::string& eventName, const std::string& parmaJson);
  static void SetUserId(const std::string& userId);
  static void logRevenue(const std::string& productId, int quantity, double price);

  // Host answers (also reachable from the scripts).
  static void OnPickImage(const std::string& path);
  static void OnCameraFinished(const std::string& path);
  static void OnPickContactFinished(const std::string& data);
  static void OnDialogPress(const std::string& result);
  static void OnRatePress(const std::string& result);
  static void OnDownloadChange(const std::string& progress);
  static void OnIOSContact(const std::string& JsonStr);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static void ImagePicked(const std::string& path);
  // Encodes and writes the picture, then reports what was written.
  static void StartSave(std::shared_ptr<kelvo::Texture2D> texture, const std::string& fileType,
                        const std::string& fileName, const std::string& albumName, ImageType type);
  kelvo::Routine SaveRoutine(std::shared_ptr<kelvo::Texture2D> texture, std::string fileType, std::string fileName,
                             std::string albumName, ImageType type);

  static inline kelvo::Handle<NativeToolkit> instance;
  static inline kelvo::Handle<kelvo::GameObject> ScreenshotCameraObj;
  std::vector<std::uint64_t> subscriptions_;
};
