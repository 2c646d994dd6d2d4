// The native toolkit bridge end to end: NativeToolkit and NativeUtils reach
// "NativeToolKitCtr" (and the other host classes) with their exact methods
// and arguments in order, the host's answers to the "NativeToolkit" object
// come back to the scripts as native events, saves land in the data folder,
// and the desktop takes the other-platform branches.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/sdk_world.h"
#include "engine/core/game_object.h"
#include "engine/fs/fs.h"
#include "engine/render/texture.h"
#include "sdk/IPush.h"
#include "sdk/desktop/DesktopNativeHost.h"

namespace core_test {
namespace {

constexpr const char* kKit = "com.secondfury.nativetoolkit.NativeToolKitCtr";

std::string Scenario(const std::string& picture) {
  return R"({"answers": [
    {"class": "com.secondfury.nativetoolkit.NativeToolKitCtr", "method": "pickImageFromGallery",
     "posts": [{"object": "NativeToolkit", "method": "OnPickImage", "message": ")" +
         picture + R"("}]},
    {"class": "com.secondfury.nativetoolkit.NativeToolKitCtr", "method": "takeCameraShot",
     "posts": [{"object": "NativeToolkit", "method": "OnCameraFinished", "message": "Cancelled"}]},
    {"class": "com.secondfury.nativetoolkit.NativeToolKitCtr", "method": "pickContact",
     "posts": [{"object": "NativeToolkit", "method": "OnPickContactFinished",
                "message": {"name": "Ana", "number": "555-01"}}]},
    {"class": "com.secondfury.nativetoolkit.NativeToolKitCtr", "method": "showConfirm",
     "posts": [{"object": "NativeToolkit", "method": "OnDialogPress", "message": "No"}]},
    {"class": "com.secondfury.nativetoolkit.NativeToolKitCtr", "method": "showAlert",
     "posts": [{"object": "NativeToolkit", "method": "OnDialogPress", "message": "yes"}]},
    {"class": "com.secondfury.nativetoolkit.NativeToolKitCtr", "method": "rateThisApp",
     "posts": [{"object": "NativeToolkit", "method": "OnRatePress", "message": "later"}]},
    {"class": "com.secondfury.nativetoolkit.NativeToolKitCtr", "method": "downloadApp",
     "posts": [{"object": "NativeToolkit", "method": "OnDownloadChange", "message": "0.5"}]},
    {"class": "com.secondfury.nativetoolkit.NativeToolKitCtr", "method": "getLocale", "result": "PH"},
    {"class": "com.secondfury.nativetoolkit.NativeToolKitCtr", "method": "getLanuageCode", "result": "tl"},
    {"class": "com.secondfury.nativetoolkit.NativeToolKitCtr", "method": "wasLaunchedFromNotification", "result": true},
    {"class": "com.secondfury.nativetoolkit.NativeToolKitCtr", "method": "getAPILevel", "result": 29},
    {"class": "com.secondfury.nativetoolkit.NativeToolKitCtr", "method": "getBattery", "result": 42.5},
    {"class": "com.secondfury.nativetoolkit.NativeToolKitCtr", "method": "getContact", "result": "c-1"},
    {"class": "com.secondfury.nativetoolkit.NativeToolKitCtr", "method": "isNotifyEnabled", "result": true},
    {"class": "com.secondfury.nativetoolkit.NativeToolKitCtr", "method": "isGpsEnable", "result": true},
    {"class": "com.secondfury.nativetoolkit.NativeToolKitCtr", "method": "getAndroidID", "result": "id-77"},
    {"class": "com.secondfury.nativetoolkit.NativeToolKitCtr", "method": "GetFreeDiskSpace", "result": 123456789},
    {"class": "com.tessalworks.util.ClipboardTools", "method": "getTextFromClipboard", "result": "clip-2"},
    {"class": "com.tessalworks.util.NotifiCationUtil", "method": "OpenNotificationSetting", "result": true},
    {"class": "com.secondfury.nativetoolkit.FixAndroidOCrash", "method": "TryFix", "result": true}]})";
}

struct Row {
  const char* lua;
  std::vector<std::string> calls;
  std::string heard;
};

class NativeToolkitTest : public SdkWorld {
 protected:
  // A 3 x 2 PNG the host "picked".
  std::string Picture() {
    kelvo::Texture2D picture(3, 2);
    const std::string path = (temp / "picked.png").string();
    EXPECT_TRUE(kelvo::fs::AtomicReplace(path, picture.EncodeToPNG()));
    return path;
  }
};

TEST_F(NativeToolkitTest, EveryForwardReachesTheHostAndEveryAnswerTheScripts) {
  StartScripted(Scenario(Picture()));
  const std::string kit = kKit;
  const std::vector<Row> rows = {
      {R"(NativeToolkit.PickImage('{"max":1}'))",
       {kit + R"(.pickImageFromGallery("{"max":1}"))"},
       "OnImagePicked <Texture2D 3x2>"},
      {R"(NativeToolkit.TakeCameraShot('{"cam":2}'))", {kit + R"(.takeCameraShot("{"cam":2}"))"}, ""},
      {"NativeToolkit.PickContact()",
       {kit + ".pickContact()"},
       R"(OnPickContact {"Method":"OnPickContact","email":"","name":"Ana","number":"555-01"})"},
      {R"(NativeToolkit.SendEmail("subj", "body", "/att.png", "to@x", "cc@x", "bcc@x"))",
       {kit + R"(.sendEmail("to@x", "cc@x", "bcc@x", "subj", "body", "/att.png"))"},
       ""},
      {R"(NativeToolkit.ShowConfirm("title-1", "msg-1", "cb", "Sure", "Nope"))",
       {kit + R"(.showConfirm("title-1", "msg-1", "Sure", "Nope"))"},
       R"(OnDialogPress {"Method":"OnDialogPress","res":false})"},
      {R"(NativeToolkit.ShowAlert("title-2", "msg-2", "cb", "Ok"))",
       {kit + R"(.showAlert("title-2", "msg-2", "Ok"))"},
       R"(OnDialogPress {"Method":"OnDialogPress","res":false})"},
      {R"(NativeToolkit.RateApp("t-3", "m-3", "rate", "later", "never", "apple-1", "cb"))",
       {kit + R"(.rateThisApp("t-3", "m-3", "rate", "later", "never"))"},
       R"(OnRatePress {"Method":"OnRatePress","res":"later"})"},
      {R"(expect(NativeToolkit.GetCountryCode(), "PH"))", {kit + ".getLocale()"}, ""},
      {R"(expect(NativeToolkit.GetLanguageCode(), "tl"))", {kit + ".getLanuageCode()"}, ""},
      {R"(NativeToolkit.ScheduleLocalNotification("t-4", "m-4", 41, 15, "ding", true, "small", "large"))",
       {kit + R"(.scheduleLocalNotification("t-4", "m-4", 41, 15, "ding", true, "small", "large"))"},
       ""},
      {"NativeToolkit.ClearLocalNotification(43)", {kit + ".clearLocalNotification(43)"}, ""},
      {"NativeToolkit.ClearAllLocalNotifications()", {kit + ".clearAllLocalNotifications()"}, ""},
      {"expect(NativeToolkit.WasLaunchedFromNotification(), true)", {kit + ".wasLaunchedFromNotification()"}, ""},
      {R"(NativeToolkit.OnDownload = function(p) heard[#heard + 1] = "download " .. p end
          NativeToolkit.DownloadApp("http://127.0.0.1:1/app.apk", "/tmp/app.apk"))",
       {kit + R"(.downloadApp("http://127.0.0.1:1/app.apk", "/tmp/app.apk"))"},
       "download 0.5"},
      {R"(NativeToolkit.InstallApk("/data/app-5.apk"))", {kit + R"(.installApk("/data/app-5.apk"))"}, ""},
      {"expect(NativeToolkit.GetAPILevel(), 29)", {kit + ".getAPILevel()"}, ""},
      {"NativeToolkit.LineLogin()", {"com.marlo.sdk.LineSDK.<init>()", "com.marlo.sdk.LineSDK.LineLogin()"}, ""},
      {"NativeToolkit.LineLogout()",
       {"com.marlo.sdk.LineSDK.currentActivity()", "android.app.Activity.LineLogout()"},
       ""},
      {"expect(NativeToolkit.FixAndroidOCrash(), true)",
       {"com.secondfury.nativetoolkit.FixAndroidOCrash.TryFix(true)"},
       ""},
      {R"(NativeToolkit.OnIOSContact('{"n":"ios-6"}'))",
       {},
       R"(IosContactReply {"Method":"IosContactReply","josnData":"{\"n\":\"ios-6\"}"})"},
      {"NativeUtils.InitBattery(); expect(NativeUtils.GetBattleVal(), 100)",
       {kit + ".initBattery()", kit + ".getBattery()"},
       ""},
      {"NativeUtils.InitWifi(); NativeUtils.GetWifiVal()", {kit + ".initWifi()", kit + ".getWifiState()"}, ""},
      {R"(expect(NativeUtils.GetContact(), "c-1"))", {kit + ".getContact()"}, ""},
      {R"(NativeUtils.OpenPhoneMessage("555-02", "hi-7"))",
       {kit + R"(.openPhoneMessage("{"content":"hi-7","number":"555-02"}"))"},
       ""},
      {R"(NativeUtils.CopyToClipboard("copy-8"); expect(NativeUtils.GetTextFromClipboard(), "clip-2"))",
       {R"(com.tessalworks.util.ClipboardTools.copyTextToClipboard("copy-8"))",
        "com.tessalworks.util.ClipboardTools.getTextFromClipboard()"},
       ""},
      {"expect(NativeUtils.IsNotifyEnabled(), true); NativeUtils.Jump2Notification()",
       {kit + ".isNotifyEnabled()", kit + ".jump2Notification()"},
       ""},
      {"NativeUtils.GetLocation(); NativeUtils.GetSysLocation(); expect(NativeUtils.IsGpsEnable(), true); "
       "NativeUtils.OpenGPS()",
       {kit + ".GetLocation()", kit + ".getSysLocation()", kit + ".isGpsEnable()", kit + ".openGPS()"},
       ""},
      {"NativeUtils.OpenSysSetting(); NativeUtils.OpenAppDetailsSetting()",
       {kit + R"(.openSystemUI("{"settings":"android.settings.SETTINGS"}"))", kit + ".openAppDetailsSetting()"},
       ""},
      {R"(expect(NativeUtils.GetIDFA(), "id-77"); expect(NativeUtils.GetUUID(), "id-77"))",
       {kit + ".getAndroidID()", kit + ".getAndroidID()"},
       ""},
      {"expect(NativeUtils.GetFreeDiskSpace(), 123456789)", {kit + ".GetFreeDiskSpace()"}, ""},
      {"expect(NativeUtils.GetOpenNotification(), true); NativeUtils.GotoSetting()",
       {"com.tessalworks.util.NotifiCationUtil.OpenNotificationSetting()",
        "com.tessalworks.util.NotifiCationUtil.Gotosettting()"},
       ""},
      {"NativeUtils.TakePhoto(); NativeUtils.LocalPhoto(); expect(#NativeUtils.GetSystemInfo() > 2, true)", {}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lua);
    EXPECT_EQ(Lua(row.lua), "");
    EXPECT_EQ(NewCalls(), row.calls);
    StepFrames(1);
    EXPECT_EQ(Heard(), row.heard);
  }
}

TEST_F(NativeToolkitTest, SavedPicturesLandInTheDataFolderAndOnlyWhatWasWrittenIsReported) {
  StartScripted("{}");
  EXPECT_EQ(Lua(R"(NativeToolkit.SaveImage(Texture2D.New(4, 3), "pic-1", "png"))"), "");
  StepFrames(1);
  EXPECT_EQ(Heard(), "");  // the save answers after half a second
  AdvanceRealTime(0.6);
  StepFrames(2);
  const std::string saved = (temp / "data" / "pic-1.png").string();
  EXPECT_EQ(Heard(), "OnImageSave {\"Method\":\"OnImageSave\",\"path\":\"" + saved + "\",\"res\":true}");
  EXPECT_TRUE(std::filesystem::is_regular_file(saved));
  // A name that leaves the data folder writes nothing and reports no path.
  EXPECT_EQ(Lua(R"(NativeToolkit.SaveImage(Texture2D.New(4, 3), "../escape", "jpg"))"), "");
  AdvanceRealTime(0.6);
  StepFrames(2);
  const std::string heard = Heard();
  EXPECT_NE(heard.find("ImageSaveError {\"Method\":\"ImageSaveError\",\"error\":\"the name ../escape.jpg leaves"),
            std::string::npos)
      << heard;
  EXPECT_NE(heard.find("OnImageSave {\"Method\":\"OnImageSave\",\"res\":false}"), std::string::npos) << heard;
  EXPECT_FALSE(std::filesystem::exists(temp / "escape.jpg"));
}

TEST_F(NativeToolkitTest, OnTheDesktopRequestsAreAnsweredAtOnceWithTheirFailure) {
  StartDesktop();
  EXPECT_EQ(Lua(R"(NativeToolkit.PickImage("{}"); NativeToolkit.PickContact()
                   NativeToolkit.ShowConfirm("t", "m", "", "Yes", "No"); NativeToolkit.RateApp("t", "m", "a", "b", "c", "", ""))"),
            "");
  EXPECT_EQ(Heard(),
            "OnImagePicked {\"Method\":\"OnImagePicked\",\"error\":\"not available on this platform\"}\n"
            "OnPickContact {\"Method\":\"OnPickContact\",\"email\":\"\",\"name\":\"\",\"number\":\"\"}\n"
            "OnDialogPress {\"Method\":\"OnDialogPress\",\"res\":false}\n"
            "OnRatePress {\"Method\":\"OnRatePress\",\"res\":\"\"}");
  EXPECT_EQ(Lua("expect(NativeToolkit.GetAPILevel(), 0); expect(NativeToolkit.FixAndroidOCrash(), false)"), "");
  EXPECT_EQ(Lua("expect(NativeUtils.GetFreeDiskSpace() > 0, true); expect(#NativeToolkit.GetCountryCode(), 2)"), "");
  EXPECT_EQ(Lua(R"(NativeUtils.CopyToClipboard("desk-1"); expect(NativeUtils.GetTextFromClipboard(), "desk-1"))"), "");
  EXPECT_TRUE(log.Contains("NativeToolkit.pickImageFromGallery: not offered by this platform's host")) << log.Dump();
  // The system opens addresses on the desktop (here an opener that opens nothing).
  EXPECT_EQ(
      Lua(R"(NativeToolkit.OpenURL("https://example.test/page"); NativeToolkit.LoadUrl("https://example.test/2", 1, 2, 3, 4))"),
      "");
  EXPECT_TRUE(log.Contains("Device.OpenURL: not offered by this platform's host")) << log.Dump();
}

TEST_F(NativeToolkitTest, WithAWindowTheDesktopShowsRealDialogsAndAnswersThem) {
  auto desktop = std::make_shared<Marlo::NativeHost::DesktopNativeHost>((temp / "data").string());
  std::vector<std::string> shown;
  std::vector<int> presses = {0, 1, 0, 1, -1};
  desktop->SetDialogPresenter(
      [&](const std::string& title, const std::string& message, const std::vector<std::string>& buttons) {
        std::string line = title + "|" + message;
        for (const auto& button : buttons) line += "|" + button;
        shown.push_back(line);
        const int press = presses.front();
        presses.erase(presses.begin());
        return press;
      });
  StartDesktop(desktop);
  EXPECT_EQ(Lua(R"(NativeToolkit.ShowConfirm("t-1", "m-1", "", "Sure", "Nope")
                   NativeToolkit.ShowConfirm("t-2", "m-2", "", "Sure", "Nope")
                   NativeToolkit.ShowAlert("t-3", "m-3", "", "Ok")
                   NativeToolkit.RateApp("t-4", "m-4", "rate", "later", "never", "", "")
                   NativeToolkit.RateApp("t-5", "m-5", "rate", "later", "never", "", ""))"),
            "");
  EXPECT_EQ(shown, (std::vector<std::string>{"t-1|m-1|Sure|Nope", "t-2|m-2|Sure|Nope", "t-3|m-3|Ok",
                                             "t-4|m-4|rate|later|never", "t-5|m-5|rate|later|never"}));
  StepFrames(1);
  EXPECT_EQ(Heard(),
            "OnDialogPress {\"Method\":\"OnDialogPress\",\"res\":true}\n"
            "OnDialogPress {\"Method\":\"OnDialogPress\",\"res\":false}\n"
            "OnDialogPress {\"Method\":\"OnDialogPress\",\"res\":true}\n"
            "OnRatePress {\"Method\":\"OnRatePress\",\"res\":\"later\"}\n"
            "OnRatePress {\"Method\":\"OnRatePress\",\"res\":\"\"}");
}

TEST_F(NativeToolkitTest, WhatAScenarioLeavesOpenTheDesktopAnswers) {
  StartScripted(R"({"answers": [{"class": "com.secondfury.nativetoolkit.NativeToolKitCtr", "method": "getLocale",
                                  "result": "PH"}]})");
  EXPECT_EQ(Lua(R"(expect(NativeToolkit.GetCountryCode(), "PH")
                   expect(NativeUtils.GetFreeDiskSpace() > 0, true)
                   expect(#NativeUtils.GetUUID(), 32)
                   expect(#NativeToolkit.GetLanguageCode() >= 2, true))"),
            "");
  EXPECT_EQ(NewCalls().size(), 4u);  // all four still reached the scripted host's record
}

TEST_F(NativeToolkitTest, ThePushComponentStartsTheServiceAndForwardsAliasAndTags) {
  StartScripted("{}");
  kelvo::GameObject::Create("Push")->AddComponent<Marlo::IPush::IPush>();
  Marlo::IPush::IPush::SetAlias("alias-1");
  Marlo::IPush::IPush::SetTags("tags-2");
  Marlo::IPush::IPush::DeleteTag("tag-3");
  const std::string push = "com.secondfury.nativetoolkit.Main";
  EXPECT_EQ(NewCalls(), (std::vector<std::string>{push + ".StartPushService()", push + R"(.SetAlias("alias-1"))",
                                                  push + R"(.SetTags("tags-2"))", push + R"(.DeleteTag("tag-3"))"}));
}

}  // namespace
}  // namespace core_test
