// The channel SDK front end to end: each SDKUtils call reaches the host's
// channel SDK object (or its static class) with its exact method and
// argument, the scenario's answers come back to the scripts' listener, and
// the desktop takes the other-platform branches.

#include <gtest/gtest.h>

#include "core/VarorAdiviz.h"
#include "core/sdk_world.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "sdk/HostMessages.h"
#include "sdk/SDKMgr.h"

namespace core_test {
namespace {

// The channel object is written as the class path plus the getter that returns it. The scenario
// uses the same text as its "class", and the recorded calls start with it, so the two must stay in
// step.
constexpr const char* kSdk = "com.secondfury.nativetoolkit.MainActivity.getSDkObj";

// A "result" is what the call returns at once, while "posts" are messages the host sends back
// later, held for more frames if "frame" says so. The types matter: Init answers a number,
// GoScorePage the text "false" and IsInstalled a real boolean. Methods not listed here are still
// recorded as calls.
constexpr const char* kScenario = R"({"answers": [
  {"class": "com.secondfury.nativetoolkit.MainActivity.getSDkObj", "method": "Init", "result": 7},
  {"class": "com.secondfury.nativetoolkit.MainActivity.getSDkObj", "method": "Login",
   "posts": [{"object": "SDKMgr", "method": "AndroidNotifyHandle",
              "message": {"Method": "OnSdkLogin", "code": 0, "uid": "u-17"}}]},
  {"class": "com.secondfury.nativetoolkit.MainActivity.getSDkObj", "method": "Pay",
   "posts": [{"object": "SDKMgr", "method": "AndroidNotifyHandle", "frame": 2,
              "message": {"Method": "Pay", "stateCode": "0", "order": "o-5"}}]},
  {"class": "com.zidevara.play.sdk.GoogleScore", "method": "GoScorePage", "result": "false"},
  {"class": "com.tessalworks.social.Share", "method": "IsInstalled", "result": false},
  {"class": "com.tessalworks.util.Util", "method": "getSystemLanguage", "result": "fil"}]})";

// Both expectations are exact. An empty calls list means the host must see nothing, and an empty
// heard means the listener must stay silent.
struct Row {
  const char* lua;                 // the scripts' call, with its checks
  std::vector<std::string> calls;  // what the host saw
  std::string heard;               // what reached the listener after a frame
};

class SdkFrontTest : public SdkWorld {};

TEST_F(SdkFrontTest, EveryCallReachesTheChannelSdkAndItsAnswersTheScripts) {
  StartScripted(kScenario);
  const std::string sdk = kSdk;
  // The order of the rows matters. Only the first expects the getSDkObj() line, since the object
  // is fetched once and then kept. The next two show that the flag is compared by its exact text:
  // "true" sends Init through runOnUiThread and the script gets 0 instead of the host's 7, while
  // "True" takes the direct path and returns 7. GotoScorePage drops its argument and passes the
  // app's identifier, and its reply is heard although the scenario posts nothing for it.
  const std::vector<Row> rows = {
      {R"(expect(SDKUtils.InitSDK('{"v":"init-1"}'), 7))",
       {"com.secondfury.nativetoolkit.MainActivity.getSDkObj()", sdk + ".Init(\"{\"v\":\"init-1\"}\")"},
       ""},
      {R"(expect(SDKUtils.InitSDK('{"_runOnUiThread":"true","v":"init-2"}'), 0))",
       {sdk + ".runOnUiThread(<java.lang.Runnable#0>)",
        sdk + ".Init(\"{\"_runOnUiThread\":\"true\",\"v\":\"init-2\"}\")"},
       ""},
      {R"(expect(SDKUtils.InitSDK('{"_runOnUiThread":"True"}'), 7))",
       {sdk + ".Init(\"{\"_runOnUiThread\":\"True\"}\")"},
       ""},
      {R"(SDKUtils.Login('{"u":"login-2"}'))",
       {sdk + ".Login(\"{\"u\":\"login-2\"}\")"},
       R"(OnSdkLogin {"Method":"OnSdkLogin","code":0,"uid":"u-17"})"},
      {R"(SDKUtils.Logout('{"u":"logout-3"}'))", {sdk + ".Logout(\"{\"u\":\"logout-3\"}\")"}, ""},
      {R"(SDKUtils.SubmitExtendData('{"x":"extend-5"}'))", {sdk + ".SubmitExtendData(\"{\"x\":\"extend-5\"}\")"}, ""},
      {R"(SDKUtils.CreateFloatButton('{"f":"float-6"}'))", {sdk + ".CreateFloatButton(\"{\"f\":\"float-6\"}\")"}, ""},
      {R"(SDKUtils.DestoryFloatButton('{"f":"float-7"}'))", {sdk + ".DestoryFloatButton(\"{\"f\":\"float-7\"}\")"}, ""},
      {R"(SDKUtils.ExitGame('{"e":"exit-8"}'))", {sdk + ".ExitGame(\"{\"e\":\"exit-8\"}\")"}, ""},
      {R"(SDKUtils.Contact('{"c":"contact-9"}'))", {sdk + ".Contact(\"{\"c\":\"contact-9\"}\")"}, ""},
      {R"(SDKUtils.GetProductDetail("p-10,p-11"))", {sdk + ".getProductDetail(\"p-10,p-11\")"}, ""},
      {R"(SDKUtils.GotoScorePage("not-used"))",
       {"com.zidevara.play.sdk.GoogleScore.GoScorePage(\"com.example.cardgame.dev\")"},
       R"(GoogleScoreReply {"Method":"GoogleScoreReply"})"},
      {R"(SDKUtils.ShareBySystem('{"s":"share-12"}'))",
       {"com.tessalworks.social.Share.ShareBySystem(\"{\"s\":\"share-12\"}\")"},
       ""},
      {R"(SDKUtils.ShareToApp('{"s":"share-13"}'))",
       {"com.tessalworks.social.Share.ShareToApp(\"{\"s\":\"share-13\"}\")"},
       ""},
      {R"(expect(SDKUtils.IsInstalled("com.example.other"), false))",
       {"com.tessalworks.social.Share.IsInstalled(\"com.example.other\")"},
       ""},
      {R"(expect(SDKUtils.GetSystemLanguage(), "fil"))", {"com.tessalworks.util.Util.getSystemLanguage()"}, ""},
      {R"(SDKUtils.CustomShare("text-14"); SDKUtils.SetDebugLevel(3); expect(SDKUtils.GetDeviceUUID(), ""))", {}, ""},
      {R"(SDKMgr.Instance:AndroidNotifyHandle('{"Method":"OnCustom","k":"v-15"}'))",
       {},
       R"(OnCustom {"Method":"OnCustom","k":"v-15"})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lua);
    // An empty string means that the chunk compiled, ran and passed its own expect calls;
    // otherwise the text says what failed.
    EXPECT_EQ(Lua(row.lua), "");
    // Read before the frame is stepped, so the calls must have reached the host while the script
    // was running, the one wrapped in a Runnable included.
    EXPECT_EQ(NewCalls(), row.calls);
    StepFrames(1);
    // Heard also empties the list, so a late or doubled message shows up as a failure in the row
    // after it.
    EXPECT_EQ(Heard(), row.heard);
  }
  // A post scripted two frames later arrives then, not before.
  EXPECT_EQ(Lua(R"(SDKUtils.Pay('{"p":"pay-4"}'))"), "");
  EXPECT_EQ(NewCalls(), std::vector<std::string>{sdk + ".Pay(\"{\"p\":\"pay-4\"}\")"});
  // The post is marked "frame": 2. Two frames go by in silence and the third delivers it, where a
  // post without the mark arrives in the first.
  StepFrames(2);
  EXPECT_EQ(Heard(), "");
  StepFrames(1);
  // The keys come out sorted, not in the scenario's order: there "stateCode" stands before
  // "order", here after it.
  EXPECT_EQ(Heard(), R"(Pay {"Method":"Pay","order":"o-5","stateCode":"0"})");
}

TEST_F(SdkFrontTest, TextThatIsNoJsonObjectStopsAWrappedCallBeforeTheHost) {
  StartScripted(kScenario);
  EXPECT_EQ(Lua("SDKUtils.GetDeviceUUID()"), "");  // the front fetches its host object
  // Drops the getSDkObj() line that the call above caused. Without this pair of lines the first
  // Login would fetch the object and the check for no calls would fail for the wrong reason.
  NewCalls();
  EXPECT_NE(Lua(R"(SDKUtils.Login("not json"))").find("jsonData is not a JSON object"), std::string::npos);
  // This text is valid JSON, but an array, so it shows that the check asks for an object and not
  // just for something that parses.
  EXPECT_NE(Lua(R"(SDKUtils.Pay("[1,2]"))").find("jsonData is not a JSON object"), std::string::npos);
  EXPECT_TRUE(NewCalls().empty());
}

TEST_F(SdkFrontTest, OnTheDesktopTheFrontAnswersItsDefaults) {
  // No scripted host exists in this test, so NewCalls would return nothing whatever happens; the
  // branches are told apart by return values and log lines.
  StartDesktop();
  // The desktop answer -1 differs from both values of the scripted test, 7 from the host and 0
  // from the wrapped call.
  EXPECT_EQ(Lua(R"(expect(SDKUtils.InitSDK('{"v":1}'), -1))"), "");
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "[SDKForAndroid.Init]javaObj is null!")) << log.Dump();
  EXPECT_EQ(Lua(R"(SDKUtils.Logout('{}'))"), "");
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "[SDKForAndroid.LogOut]javaObj is null!"));
  EXPECT_EQ(Lua(R"(SDKUtils.ExitGame('{}'))"), "");
  EXPECT_FALSE(log.Contains("[SDKForAndroid.ExitGame]"));  // not on Android: nothing at all
  EXPECT_EQ(Lua(R"(expect(SDKUtils.IsInstalled("com.example.other"), true))"), "");
  EXPECT_EQ(Lua(R"(SDKUtils.GotoScorePage("x"))"), "");
  // The language depends on the machine, so only its length is checked: a code such as "en" has
  // two letters.
  EXPECT_EQ(Lua(R"(expect(#SDKUtils.GetSystemLanguage() >= 2, true))"), "");  // from the locale
  StepFrames(1);
  EXPECT_EQ(Heard(), "");
}

TEST_F(SdkFrontTest, AScriptRaisedNotifyArrivesAtOnceAndItsCallbackErrorReachesTheCaller) {
  StartScripted(kScenario);
  // The chunk swaps in a listener that raises for "OnCustom" and hands other events to the old
  // one. It raises before calling base, so that event is not recorded, and after the restore the
  // dialog event is the only one in heard. It is counted in the same chunk, with no frame in
  // between, which proves the immediate delivery. The find call asks for plain text because "-" is
  // special in a Lua pattern.
  const std::string raise = R"(
    local base = LuaAPI.Native.OnNotify
    LuaAPI.Native.OnNotify = function(id, args)
      if id == "OnCustom" then error("listener-boom") end
      base(id, args)
    end
    local ok, err = pcall(NativeUtils.CallBackToLua, '{"Method":"OnCustom"}')
    LuaAPI.Native.OnNotify = base
    expect(ok, false)
    expect(tostring(err):find("listener-boom", 1, true) ~= nil, true)
    NativeUtils.CallBackToLua('{"Method":"OnDialogPress","res":true}')
    expect(#heard, 1)
  )";
  EXPECT_EQ(Lua(raise), "");
  // Without a "Method" key there is no event to raise. The call is dropped with a warning and the
  // script gets no error.
  EXPECT_EQ(Lua(R"(NativeUtils.CallBackToLua('{"NoMethod":1}'))"), "");
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "当前回调参数中找不到NativeEventConst.EVENT_ID_KEY， 回调失败！"));
}

TEST_F(SdkFrontTest, AfterAResetEachHostAnswerReachesTheScriptsOnce) {
  StartScripted(kScenario);
  // Uses the toolkit before the reset, so its host side is already set up when the scene is loaded
  // again. "Yes" is the label that the answer below must match to give res = true.
  EXPECT_EQ(Lua(R"(NativeToolkit.ShowConfirm("t", "m", "", "Yes", "No"))"), "");
  kelvo::SceneManager::RegisterScene("Game",
                                     [] { kelvo::GameObject::Create("VarorAdiviz")->AddComponent<VarorAdiviz>(); });
  kelvo::SceneManager::LoadScene("Game");  // what "ResetData" does
  // The new root has to enter its run state and start its scripts before anything is posted to it.
  StepFrames(3);
  // The old pointer belongs to the scene that was replaced. Lua and Heard go through this member,
  // so it has to be renewed before either is used.
  root = VarorAdiviz::Instance();
  ASSERT_NE(root, nullptr);
  ASSERT_NE(root->FindModule("LuaModule"), nullptr);
  // Throws away whatever the restart itself reported, so the comparison below sees only the two
  // posts.
  Heard();
  Marlo::HostMessages::Post("SDKMgr", "AndroidNotifyHandle", R"({"Method":"OnCustom","n":1})");
  Marlo::HostMessages::Post("NativeToolkit", "OnDialogPress", "Yes");
  StepFrames(1);
  // An answer handled by both the old and the new app would add a line here, so the exact text
  // proves a single delivery of each.
  EXPECT_EQ(Heard(),
            "OnCustom {\"Method\":\"OnCustom\",\"n\":1}\nOnDialogPress {\"Method\":\"OnDialogPress\",\"res\":true}");
  // The scene load must not leave a second receiver behind next to the one the new app uses.
  EXPECT_EQ(kelvo::GameObject::FindObjectsOfType<SDKMgr>().size(), 1u);
}

}  // namespace
}  // namespace core_test
