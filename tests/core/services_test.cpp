// The analytics, attribution, push and sign-in bridges end to end over the
// services' stand-ins: each operation's parameters as the stand-in saw them,
// the unprompted deep links and the sign-in answers reaching the scripts,
// one start per run across a reset, and the desktop's immediate failures.

#include <gtest/gtest.h>

#include "core/VarorAdiviz.h"
#include "core/sdk_world.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/prefs/prefs.h"
#include "sdk/HostMessages.h"

namespace core_test {
namespace {

// These are members of a JSON object without the outer braces, so a test adds the braces and may
// join kEvents with a comma. CreateShortLink is answered with a finished link. Login is answered
// with result 0, which the scripts hear as a failure carrying the error text; a result of 1 is the
// successful answer used in the pending-login test below.
constexpr const char* kServices = R"(
  "services": {
    "Firebase": [{"method": "CreateShortLink", "posts": [{"object": "Firebase", "method": "OnShortLink",
                  "message": {"status": "done", "url": "https://s.test/short-7"}}]}],
    "AppleSignIn": [{"method": "Login", "posts": [{"object": "Apple", "method": "OnLogin",
                     "message": {"result": 0, "error": "user-cancelled-1"}}]}]})";
// Messages the host posts by itself when the run reaches frame 4, with no call asking for them.
// All three share one frame on purpose of comparison: two are passed to the scripts as they
// arrive, while the AppsFlyer one is heard only after the scripts call OnDeepLink.
constexpr const char* kEvents = R"(
  "events": [
    {"frame": 4, "object": "Firebase", "method": "OnDynamicLink", "message": "https://d.test/invite-1"},
    {"frame": 4, "object": "AppsFlyerTracker", "method": "OnDeepLink", "message": "af-link-2"},
    {"frame": 4, "object": "Adjust", "method": "OnDeferredDeepLink", "message": "adj-link-3"}])";

// One Lua chunk with the complete list of host calls it must cause, in order, and the text the
// scripts must hear one frame later. An empty list or an empty text is an expectation too: an
// extra call or event fails the row.
struct Row {
  const char* lua;
  std::vector<std::string> calls;
  std::string heard;
};

class ServicesTest : public SdkWorld {};

// All rows run in one VM and one run, so state carries over from row to row. The StopSDK row has
// to stay last among those using AppsFlyer: after it, RecordEvent makes no call.
TEST_F(ServicesTest, EveryOperationReachesItsServiceAndEveryAnswerTheScripts) {
  StartScripted(std::string("{") + kServices + "}");
  // The rows pin how values are converted. FirebaseLogEvent keeps a number as it is (3 stays 3),
  // but parameters given as JSON text arrive as strings, so "n":4 becomes "4" and true becomes
  // "true". Empty input differs by bridge: FirebaseUtils.LogEvent still sends evt-5 with no
  // parameters, Adjust sends nothing for adj_0, and an AppsFlyer purchase without a currency is
  // dropped. Adjust adds revenue only when both Money and Currency are present, so adj_m with
  // Money alone carries just its callback parameters.
  const std::vector<Row> rows = {
      {R"(FirebaseUtils.FirebaseLoginEvent("method", "google-1"))",
       {R"(sdk.Firebase.LogEvent("{"event":"login","parameters":{"method":"google-1"}}"))"},
       ""},
      {R"(FirebaseUtils.FirebaseSignUpEvent("method", "mail-2"))",
       {R"(sdk.Firebase.LogEvent("{"event":"sign_up","parameters":{"method":"mail-2"}}"))"},
       ""},
      {R"(FirebaseUtils.FirebaseLogEvent("lvl", "level", 3); FirebaseUtils.FirebaseLogEvent("pay", "amount", 2.5)
          FirebaseUtils.FirebaseLogEvent("name", "who", "ana-3"))",
       {R"(sdk.Firebase.LogEvent("{"event":"lvl","parameters":{"level":3}}"))",
        R"(sdk.Firebase.LogEvent("{"event":"pay","parameters":{"amount":2.5}}"))",
        R"(sdk.Firebase.LogEvent("{"event":"name","parameters":{"who":"ana-3"}}"))"},
       ""},
      {R"(FirebaseUtils.LogEvent("evt-4", '{"a":"x","n":4,"ok":true}'); FirebaseUtils.LogEvent("evt-5", "")
          FirebaseUtils.LogEvent("evt-6", '{"bad":[1]}'))",
       {R"(sdk.Firebase.LogEvent("{"event":"evt-4","parameters":{"a":"x","n":"4","ok":"true"}}"))",
        R"(sdk.Firebase.LogEvent("{"event":"evt-5","parameters":{}}"))"},
       ""},
      {R"(FirebaseUtils.FirebaseCharge(9.5, "USD"); FirebaseUtils.SetUserId("user-5"); FirebaseUtils.FirebaseSubrise("acct-6"))",
       {R"(sdk.Firebase.LogEvent("{"event":"purchase","parameters":{"item_brand":"USD","price":9.5}}"))",
        R"(sdk.Firebase.SetUserId("{"userId":"user-5"}"))", R"(sdk.Firebase.Subscribe("{"topic":"acct-6"}"))"},
       ""},
      {R"(FirebaseUtils.Instance:CreateAndDisplayShortLinkAsync('{"url":"https://l.test/7","DomainUriPrefix":"https://p.test","AndroidMinimumVersion":"12","AndroidFallbackUrl":"https://f.test","IOSMinimumVersion":"0","Title":"T-7","Description":"D-7"}'))",
       {R"(sdk.Firebase.CreateShortLink("{"components":{"android":{"fallbackUrl":"https://f.test","minimumVersion":12,"packageName":"com.example.cardgame.dev"},"domainUriPrefix":"https://p.test","link":"https://l.test/7","social":{"description":"D-7","title":"T-7"}},"path":"short"}"))"},
       R"(OnCreateDeepLink {"Method":"OnCreateDeepLink","error":0,"url":"https://s.test/short-7"})"},
      {R"(AppsFlyerToolKit.Instance:RecordEvent("af_e", '{"k":"v-8","n":2}'); AppsFlyerToolKit.Instance:SetCustomerUserId("cu-9"))",
       {R"(sdk.AppsFlyer.LogEvent("{"event":"af_e","values":{"k":"v-8","n":"2"}}"))",
        R"(sdk.AppsFlyer.SetCustomerUserId("{"userId":"cu-9"}"))"},
       ""},
      {R"(AppsFlyerToolKit.Instance:RecordRegistrationEvent("email"); AppsFlyerToolKit.Instance:RecordRegistrationEvent(""))",
       {R"(sdk.AppsFlyer.LogEvent("{"event":"af_complete_registration","values":{"af_registration_method":"email"}}"))",
        R"(sdk.AppsFlyer.LogEvent("{"event":"af_complete_registration","values":{}}"))"},
       ""},
      {R"(AppsFlyerToolKit.Instance:RecordPurchaseEvent("USD", 4.99, "gold"); AppsFlyerToolKit.Instance:RecordPurchaseEvent("", 1, "x"))",
       {R"(sdk.AppsFlyer.LogEvent("{"event":"af_purchase","values":{"af_content_type":"gold","af_currency":"USD","af_quantity":"1","af_revenue":"4.99"}}"))"},
       ""},
      {R"(AdjustToolKit.Instance:RecordEvent("adj_e", '{"Money":"2.5","Currency":"EUR","x":"y"}'))",
       {R"(sdk.Adjust.TrackEvent("{"callbackParameters":{"Currency":"EUR","Money":"2.5","x":"y"},"currency":"EUR","event":"adj_e","revenue":2.5}"))"},
       ""},
      {R"(AdjustToolKit.Instance:RecordEvent("adj_m", '{"Money":"3"}'); AdjustToolKit.Instance:RecordEvent("adj_0", ""))",
       {R"(sdk.Adjust.TrackEvent("{"callbackParameters":{"Money":"3"},"event":"adj_m"}"))"},
       ""},
      {R"(TalkingDataToolKit.Instance:RecordEventEventWithStr("td-1", '{"a":"b"}'); TalkingDataToolKit.Instance:OnEnd())",
       {R"(sdk.TalkingData.OnEvent("{"event":"td-1","parameters":{"a":"b"},"value":0.0}"))",
        R"(sdk.TalkingData.OnPause("{}"))"},
       ""},
      {R"(TalkingDataToolKit.Instance:RecordEvent("td-2", '{"c":5}', 1.25))",
       {R"(sdk.TalkingData.OnEvent("{"event":"td-2","parameters":{"c":"5"},"value":1.25}"))"},
       ""},
      {R"(TalkingDataToolKit.Instance:OnRegister("acc-1", 1, "inv-1"); TalkingDataToolKit.Instance:OnLogin("acc-2", 2, "nm-2"))",
       {R"(sdk.TalkingData.OnRegister("{"account":"acc-1","invitationCode":"inv-1","type":1}"))",
        R"(sdk.TalkingData.OnLogin("{"account":"acc-2","name":"nm-2","type":2}"))"},
       ""},
      {R"(TalkingDataToolKit.Instance:OnAccountInfoChange("acc-3", "nm-3", 0); TalkingDataToolKit.Instance:OnAccountInfoChange("acc-4", "nm-4", 1))",
       {R"(sdk.TalkingData.OnProfileUpdate("{"account":"acc-3","gender":"female","name":"nm-3"}"))",
        R"(sdk.TalkingData.OnProfileUpdate("{"account":"acc-4","gender":"male","name":"nm-4"}"))"},
       ""},
      {R"(TalkingDataToolKit.Instance:OnLevelChange("acc-5", 7))",
       {R"(sdk.TalkingData.OnProfileUpdate("{"account":"acc-5","property1":"Level : 7"}"))"},
       ""},
      {R"(TalkingDataToolKit.Instance:OnPurchase("acc-6", "ord-6", 60, "coin", "chan-6", "item-6", 2))",
       {R"(sdk.TalkingData.OnPlaceOrder("{"account":"acc-6","amount":60,"channel":"chan-6","count":2,"currency":"coin","item":"item-6","orderId":"ord-6"}"))"},
       ""},
      {R"(OnesignalUtil.SetExternalUserId("ext-1"); OnesignalUtil.SendTag("k-2", "v-2"); OnesignalUtil.SendTags('{"a":1,"b":"c"}'))",
       {R"(sdk.OneSignal.SetExternalUserId("{"userId":"ext-1"}"))",
        R"(sdk.OneSignal.SendTag("{"key":"k-2","value":"v-2"}"))",
        R"(sdk.OneSignal.SendTags("{"tags":{"a":"1","b":"c"}}"))"},
       ""},
      {"GoogleLoginUtil.GoogleLogin(); GoogleLoginUtil.GoogleLogout()",
       {"com.secondfury.nativetoolkit.MainActivity.getSDkObj()",
        "com.secondfury.nativetoolkit.MainActivity.getSDkObj.googleLogin()",
        "com.secondfury.nativetoolkit.MainActivity.getSDkObj()",
        "com.secondfury.nativetoolkit.MainActivity.getSDkObj.googleLogout()"},
       ""},
      {R"(UmengToolKit.Instance:Init(); UmengToolKit.Instance:RecordEvent("u", "{}", 1); UmengToolKit.Instance:SetUserInfo("u-1")
          TopOnToolKit.Init(); TopOnToolKit.LoadRewardedVideo("p", "u"); expect(TopOnToolKit.HasAdReady("p"), false)
          expect(TopOnToolKit.CheckAdStatus("p"), ""))",
       {},
       ""},
      {"expect(AppleToolkit.IsSupportSignIn(), false); AppleToolkit.Login()",
       {R"(sdk.AppleSignIn.Login("{}"))"},
       R"(OnAppleLogin {"Method":"OnAppleLogin","info":"{\"displayName\":\"\",\"email\":\"\",\"error\":\"user-cancelled-1\",\"idToken\":\"\",\"userDetectionStatus\":2,\"userId\":\"\"}"})"},
      {"AppsFlyerToolKit.Instance:StopSDK(true); AppsFlyerToolKit.Instance:RecordEvent('after-stop', '')",
       {R"(sdk.AppsFlyer.Stop("{"stop":true}"))"},
       ""},
  };
  // Calls are compared before the frame runs, so one made a frame late would be missing from its
  // own row and turn up in the next. The answers are compared after the frame, which gives posted
  // messages time to be delivered.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lua);
    // Expectations that do not stop the test let the remaining rows run after a failure, and the
    // trace above names the chunk that failed.
    EXPECT_EQ(Lua(row.lua), "");
    EXPECT_EQ(NewCalls(), row.calls);
    StepFrames(1);
    EXPECT_EQ(Heard(), row.heard);
  }
  // This belongs to evt-6 in the table: a parameter holding an array makes the whole event drop
  // out, which is why that row lists only two calls, and the reason is logged.
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "FirebaseUtils.LogEvent: parameter \"bad\" holds a array"));
}

TEST_F(ServicesTest, UnpromptedDeepLinksArriveAtTheirFrameAndAreKept) {
  // The two fragments need the comma between them to form one JSON object.
  StartScripted(std::string("{") + kServices + "," + kEvents + "}");  // two frames ran
  // Two frames have run and this is the third, one short of the events' frame 4, so nothing may be
  // heard yet.
  StepFrames(1);
  EXPECT_EQ(Heard(), "");
  StepFrames(1);
  // Frame 4 brings two lines, in the order the scenario lists them. The AppsFlyer link has arrived
  // as well but is held back, so it must not show here.
  EXPECT_EQ(Heard(),
            "OnReceivedDeepLink {\"Method\":\"OnReceivedDeepLink\",\"url\":\"https://d.test/invite-1\"}\n"
            "onAdJustDeepLink {\"Method\":\"onAdJustDeepLink\",\"deepLink\":\"adj-link-3\"}");
  // Both links are also written to the prefs, so a script that was not listening at that moment
  // can still read them.
  EXPECT_EQ(kelvo::Prefs::GetString("ReceivedLink", ""), "https://d.test/invite-1");
  EXPECT_EQ(kelvo::Prefs::GetString("AdjustDeepLink", ""), "adj-link-3");
  // Asking for the held AppsFlyer link delivers it within the call: it is heard with no frame
  // stepped in between.
  EXPECT_EQ(Lua("AppsFlyerToolKit.Instance:OnDeepLink()"), "");
  EXPECT_EQ(Heard(), R"(OnAppsFlyerReceiveLink {"Method":"OnAppsFlyerReceiveLink","info":"af-link-2"})");
}

TEST_F(ServicesTest, ASecondStartAfterAResetMakesNoSecondSdkObject) {
  StartScripted("{}");
  // Loading this scene builds a fresh root object, which stands for the app being reset while the
  // process, and whatever lives outside the scene, goes on.
  kelvo::SceneManager::RegisterScene("Game",
                                     [] { kelvo::GameObject::Create("VarorAdiviz")->AddComponent<VarorAdiviz>(); });
  kelvo::SceneManager::LoadScene("Game");
  StepFrames(3);
  // The load replaced the root, so the fixture's pointer has to be fetched again before use.
  root = VarorAdiviz::Instance();
  // Without a running script module the checks below would pass merely because nothing had
  // started, so the test stops here in that case.
  ASSERT_NE(root->FindModule("LuaModule"), nullptr);
  for (const std::string& call : NewCalls()) {
    for (const char* start :
         {"sdk.AppsFlyer.Start", "sdk.Adjust.Start", "sdk.Facebook.Init", "sdk.Firebase.CheckDependencies"}) {
      // Searching backwards from position 0 can match only at the very start, which makes this a
      // prefix test: the arguments that follow the method name do not matter.
      EXPECT_EQ(call.rfind(start, 0), std::string::npos) << call;
    }
  }
  // Drops whatever was heard during the restart, so that the comparison below sees only the two
  // posts.
  Heard();
  Marlo::HostMessages::Post("Adjust", "OnDeferredDeepLink", "adj-once");
  Marlo::HostMessages::Post("Firebase", "OnDynamicLink", "fb-once");
  StepFrames(1);
  // Each message was posted once and must be heard once. A second receiver left over from the
  // restart would repeat a line. The order follows the posts, with Adjust first.
  EXPECT_EQ(Heard(),
            "onAdJustDeepLink {\"Method\":\"onAdJustDeepLink\",\"deepLink\":\"adj-once\"}\n"
            "OnReceivedDeepLink {\"Method\":\"OnReceivedDeepLink\",\"url\":\"fb-once\"}");
}

TEST_F(ServicesTest, AppleRefusesASecondLoginWhileOneIsPending) {
  // A pending result accepts the call but posts no answer, so the first login is still open when
  // the second one is made.
  StartScripted(R"({"services": {"AppleSignIn": [{"method": "Login", "result": "pending"}]}})");
  EXPECT_EQ(Lua("AppleToolkit.Login()"), "");
  // The refusal comes back as a Lua error from the chunk. Only part of the text is searched for,
  // since the error may have other text around it.
  EXPECT_NE(Lua("AppleToolkit.Login()").find("Login called while another login is in progress"), std::string::npos);
  // A successful answer keeps its own fields.
  Marlo::HostMessages::Post("Apple", "OnLogin",
                            R"({"result":1,"userId":"apple-1","email":"a@x","idToken":"tk","userDetectionStatus":0})");
  StepFrames(1);
  // The posted answer completes the first login. Its missing displayName and error become empty
  // strings, and its userDetectionStatus of 0 is kept, where the failed logins in the other tests
  // report 2.
  EXPECT_EQ(
      Heard(),
      R"(OnAppleLogin {"Method":"OnAppleLogin","info":"{\"displayName\":\"\",\"email\":\"a@x\",\"error\":\"\",\"idToken\":\"tk\",\"userDetectionStatus\":0,\"userId\":\"apple-1\"}"})");
}

TEST_F(ServicesTest, OnTheDesktopSignInAndLinksFailAtOnceAndEventsDoNothing) {
  StartDesktop();
  EXPECT_EQ(Lua(R"(AppleToolkit.Login(); GoogleLoginUtil.GoogleLogin()
                   FirebaseUtils.Instance:CreateAndDisplayShortLinkAsync('{"url":"https://l.test"}')
                   FirebaseUtils.LogEvent("e", '{"a":"b"}'); AppsFlyerToolKit.Instance:RecordEvent("e", ""))"),
            "");
  // No frame is stepped after the chunk, so the three failures must have been delivered while it
  // ran, in the order of its calls. The short link reports error 2 here, against 0 for a finished
  // link. The two analytics events leave no line.
  EXPECT_EQ(
      Heard(),
      "OnAppleLogin {\"Method\":\"OnAppleLogin\",\"info\":\"{\\\"displayName\\\":\\\"\\\",\\\"email\\\":\\\"\\\","
      "\\\"error\\\":\\\"Sign in with Apple is not supported on this platform\\\",\\\"idToken\\\":\\\"\\\","
      "\\\"userDetectionStatus\\\":2,\\\"userId\\\":\\\"\\\"}\"}\n"
      "OnGoogleLogin {\"Method\":\"OnGoogleLogin\",\"error\":\"Google sign-in is not available on this platform\"}\n"
      "OnCreateDeepLink {\"Method\":\"OnCreateDeepLink\",\"error\":2}");
  // An event that the desktop cannot send is not a fault, so it must not fill the log with errors.
  EXPECT_FALSE(log.Contains(kelvo::LogType::Error, "Firebase"));
}

}  // namespace
}  // namespace core_test
