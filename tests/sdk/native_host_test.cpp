// The native host seam: the contract, the scripted and desktop backends and
// the message path back from the host.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "sdk/HostMessages.h"
#include "sdk/NativeHost.h"
#include "sdk/NativeHostContract.h"
#include "sdk/desktop/DesktopNativeHost.h"
#include "sdk/scripted/ScriptedNativeHost.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace Marlo::NativeHost {
namespace {

constexpr const char* kToolKit = "com.secondfury.nativetoolkit.NativeToolKitCtr";

// Each row is looked up by class, method and reach together, then checked for result kind and
// argument count. The odd spellings are the lookup keys, so correcting one here makes its row
// fail.
TEST(NativeHostContractTest, HoldsTheHostsOwnNamesWithTheirKinds) {
  struct Case {
    const char* className;
    const char* method;
    Reach reach;
    Kind result;
    std::size_t argumentCount;
  };
  const Case cases[] = {
      {"com.secondfury.nativetoolkit.MainActivity", "getSDkObj", Reach::Static, Kind::Object, 0},
      {kChannelSdkObject, "Init", Reach::Instance, Kind::Int, 1},
      {kChannelSdkObject, "DestoryFloatButton", Reach::Instance, Kind::Void, 1},
      {kChannelSdkObject, "initIAP", Reach::Instance, Kind::Void, 2},
      {kToolKit, "getLanuageCode", Reach::Static, Kind::String, 0},
      {kToolKit, "scheduleLocalNotification", Reach::Static, Kind::Void, 8},
      {kToolKit, "GetFreeDiskSpace", Reach::Static, Kind::Long, 0},
      {"com.tessalworks.social.Share", "fecebookVideoShare", Reach::Static, Kind::Void, 1},
      {"com.tessalworks.util.NotifiCationUtil", "Gotosettting", Reach::Static, Kind::Void, 0},
      {"com.secondfury.nativetoolkit.FixAndroidOCrash", "TryFix", Reach::Static, Kind::Bool, 1},
      {"com.marlo.sdk.LineSDK", "currentActivity", Reach::StaticField, Kind::Object, 0},
      {kPlayerClass, "currentActivity", Reach::StaticField, Kind::Object, 0},
      {kActivityObject, "checkCallingOrSelfPermission", Reach::Instance, Kind::Int, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + "." + c.method);
    const HostCall* call = FindCall(c.className, c.method, c.reach);
    // Has to be an ASSERT, since the next lines dereference the pointer; a missing row therefore
    // ends the test and later rows go unchecked.
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->result, c.result);
    EXPECT_EQ(call->args.size(), c.argumentCount);
  }
  EXPECT_EQ(FindCall(kToolKit, "getLanguageCode", Reach::Static), nullptr);  // only the host's spelling
  // Reach is part of the key: getLocale is in the contract as a static call, which the next test
  // relies on, so asking for it as an instance method finds nothing.
  EXPECT_EQ(FindCall(kToolKit, "getLocale", Reach::Instance), nullptr);
}

// The backend is process-wide state behind Set and Get. The test needs to start with none
// installed, and its Set(nullptr) puts the refusing host back for whatever runs afterwards.
TEST(NativeHostTest, TheNullHostRefusesEverythingUntilABackendIsSet) {
  const Result result = Get().CallStatic(kToolKit, "getLocale", {});
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("no native host"), std::string::npos);
  std::string error;
  // An empty scenario is enough for the call to succeed, because a contract call without a
  // scripted answer returns the zero value of its kind.
  auto scripted = ScriptedNativeHost::FromJson("{}", error);
  Set(scripted);
  EXPECT_TRUE(Get().CallStatic(kToolKit, "getLocale", {}).ok);
  Set(nullptr);
  EXPECT_FALSE(Get().CallStatic(kToolKit, "getLocale", {}).ok);
}

class ScriptedHostTest : public testing_support::EngineTest {
 protected:
  // The message queue is drained by a frame system, so without this install StepFrames would
  // deliver no posts to the subscribers.
  void SetUp() override {
    EngineTest::SetUp();
    HostMessages::InstallFrameSystem();  // as the player sets up its frame
  }
  // Reports a refused scenario together with its reason. It uses EXPECT because a gtest ASSERT
  // cannot be used in a function that returns a value.
  std::shared_ptr<ScriptedNativeHost> Load(const std::string& json) {
    std::string error;
    auto host = ScriptedNativeHost::FromJson(json, error);
    EXPECT_NE(host, nullptr) << error;
    return host;
  }
  testing_support::LogCapture log;
};

// Answers that share a class and method form a queue: IsInstalled is scripted as true then false,
// so three calls give true, false, false. std::get throws if the value holds another type, so each
// read also checks the result's kind.
TEST_F(ScriptedHostTest, AnswersFromTheScenarioInTurnAndRecordsCalls) {
  auto host = Load(R"({"answers": [
    {"class": "com.tessalworks.util.Util", "method": "getSystemLanguage", "result": "fil"},
    {"class": "com.tessalworks.social.Share", "method": "IsInstalled", "result": true},
    {"class": "com.tessalworks.social.Share", "method": "IsInstalled", "result": false}
  ]})");
  EXPECT_EQ(std::get<std::string>(host->CallStatic("com.tessalworks.util.Util", "getSystemLanguage", {}).value), "fil");
  for (const bool expected : {true, false, false}) {  // the last answer repeats
    EXPECT_EQ(
        std::get<bool>(host->CallStatic("com.tessalworks.social.Share", "IsInstalled", {std::string("line")}).value),
        expected);
  }
  // Unanswered calls get the zero value of their kind.
  EXPECT_EQ(std::get<std::int64_t>(host->CallStatic(kToolKit, "GetFreeDiskSpace", {}).value), 0);
  // One line per call in call order, with repeats kept and string arguments quoted: 1 + 3 + 1
  // calls give five lines.
  EXPECT_EQ(
      host->CallLines(),
      (std::vector<std::string>{
          "com.tessalworks.util.Util.getSystemLanguage()", "com.tessalworks.social.Share.IsInstalled(\"line\")",
          "com.tessalworks.social.Share.IsInstalled(\"line\")", "com.tessalworks.social.Share.IsInstalled(\"line\")",
          "com.secondfury.nativetoolkit.NativeToolKitCtr.GetFreeDiskSpace()"}));
}

// The scenario is empty, and an unanswered call would normally succeed with a zero value, so each
// refusal here comes from the contract check alone.
TEST_F(ScriptedHostTest, IsStrictAgainstTheContract) {
  auto host = Load("{}");
  struct Case {
    std::string method;
    std::vector<Value> args;
    const char* problem;
  };
  // The checks cover the name, then the argument count, then each argument's kind. Kinds are not
  // converted: an int64 holding 5 is refused where an int is wanted, even though the value would
  // fit.
  const Case cases[] = {
      {"getLanguageCode", {}, "not in the host contract"},
      {"installApk", {}, "takes 1 argument(s), got 0"},
      {"installApk", {std::int32_t{5}}, "argument 1 must be string, got int"},
      {"clearLocalNotification", {std::int64_t{5}}, "must be int, got long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const Result result = host->CallStatic(kToolKit, c.method, c.args);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(c.problem), std::string::npos) << result.error;
  }
  // One error is logged per refused call, so the four rows give four. A new row in the table
  // changes this count and the size of calls() below.
  EXPECT_EQ(log.Count(kelvo::LogType::Error, "ScriptedNativeHost:"), 4) << log.Dump();
  // CallLines leaves refused calls out, while calls() keeps them, so the two views differ after a
  // failure.
  EXPECT_TRUE(host->CallLines().empty());
  EXPECT_EQ(host->calls().size(), 4u);  // refused calls are recorded too
}

// An object's class name is the class and method that handed it out, joined by a dot, which is why
// the scenario answers for "MainActivity.getSDkObj" instead of a real Java class.
TEST_F(ScriptedHostTest, ObjectsAreHandedOutAndCheckedOnUse) {
  auto host = Load(R"({"answers": [
    {"class": "com.secondfury.nativetoolkit.MainActivity.getSDkObj", "method": "Init", "result": 7}]})");
  const Result sdk = host->CallStatic("com.secondfury.nativetoolkit.MainActivity", "getSDkObj", {});
  ASSERT_TRUE(sdk.ok);
  const HostObject object = std::get<HostObject>(sdk.value);
  EXPECT_EQ(std::get<std::int32_t>(host->Call(object, "Init", {std::string("{}")}).value), 7);
  // Keeps the right class name but uses an id that was never handed out, so the refusal shows that
  // the id itself is checked.
  const HostObject forged{object.className, object.id + 100};
  EXPECT_FALSE(host->Call(forged, "Init", {std::string("{}")}).ok);
  const Result activity = host->GetStatic(kPlayerClass, "currentActivity");
  ASSERT_TRUE(activity.ok);
  // No answer is scripted for this method, so the 0 is the zero value of an int. The call also
  // shows that an object read from a static field is as usable as one returned by a method.
  EXPECT_EQ(std::get<std::int32_t>(host->Call(std::get<HostObject>(activity.value), "checkCallingOrSelfPermission",
                                              {std::string("android.permission.INTERNET")})
                                       .value),
            0);
  EXPECT_TRUE(host->New("com.marlo.sdk.LineSDK", {}).ok);
}

TEST_F(ScriptedHostTest, BadScenariosAreRefusedWithAReason) {
  // Each text is well-formed JSON with the wrong shape, paired with a fragment of the expected
  // reason. Answers are counted from 1 in messages, so the first entry is reported as "answer 1".
  const std::pair<const char*, const char*> cases[] = {
      {"[1]", "not a JSON object"},
      {"{\"answers\": 3}", "not an array"},
      {"{\"answers\": [{\"method\": \"x\"}]}", "answer 1 needs a \"class\""},
      {"{\"answers\": [{\"class\": \"a\", \"method\": \"b\", \"posts\": [{\"object\": 1}]}]}", "every post needs"},
  };
  for (const auto& [json, reason] : cases) {
    SCOPED_TRACE(json);
    std::string error;
    EXPECT_EQ(ScriptedNativeHost::FromJson(json, error), nullptr);
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
  std::string error;
  EXPECT_EQ(ScriptedNativeHost::FromFile("/no/such/scenario.json", error), nullptr);
  EXPECT_NE(error.find("cannot open"), std::string::npos);
  // An answer of the wrong kind fails the call instead of inventing a value.
  auto host =
      Load(R"({"answers": [{"class": "com.tessalworks.util.Util", "method": "getSystemLanguage", "result": 5}]})");
  // Loading accepts the number 5; the mismatch with the contract's string result only shows when
  // the call is made.
  EXPECT_FALSE(host->CallStatic("com.tessalworks.util.Util", "getSystemLanguage", {}).ok);
}

TEST_F(ScriptedHostTest, HostAnswersArriveAtTheStartOfTheNextFrame) {
  auto host = Load(R"({"answers": [
    {"class": "com.secondfury.nativetoolkit.MainActivity.getSDkObj", "method": "Login",
     "posts": [{"object": "SDKMgr", "method": "AndroidNotifyHandle", "message": "{\"Method\":\"OnSdkLogin\"}"},
               {"object": "Nobody", "method": "Listens", "message": "lost"}]}]})");
  std::vector<std::string> received;
  HostMessages::Subscribe("SDKMgr", "AndroidNotifyHandle", [&](const std::string& text) { received.push_back(text); });
  const HostObject sdk =
      std::get<HostObject>(host->CallStatic("com.secondfury.nativetoolkit.MainActivity", "getSDkObj", {}).value);
  ASSERT_TRUE(host->Call(sdk, "Login", {std::string("{}")}).ok);
  // The call only queues its posts. A receiver never runs inside the host call that caused the
  // message, so nothing has arrived until a frame is stepped.
  EXPECT_TRUE(received.empty());
  StepFrames(1);
  EXPECT_EQ(received, std::vector<std::string>{"{\"Method\":\"OnSdkLogin\"}"});
  // A post without a subscriber is dropped with a warning and does not hold back the one queued
  // before it.
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "no receiver for Nobody.Listens")) << log.Dump();
}

// Posts 100 messages from a second thread, one of which makes the receiver throw. The fault has to
// be logged and contained, so that the messages queued behind it still arrive in order.
TEST_F(ScriptedHostTest, PostsFromOtherThreadsKeepTheirOrderAndSurviveAFailingReceiver) {
  std::vector<std::string> received;
  const auto token = HostMessages::Subscribe("NativeToolkit", "OnDialogPress", [&](const std::string& text) {
    if (text == "boom") throw std::runtime_error("receiver fault");
    received.push_back(text);
  });
  std::thread poster([] {
    for (int i = 0; i < 100; ++i)
      HostMessages::Post("NativeToolkit", "OnDialogPress", i == 50 ? "boom" : std::to_string(i));
  });
  // Joining first puts all 100 messages in the queue before the frame runs, so a single step
  // delivers them and the counts below do not depend on timing.
  poster.join();
  StepFrames(1);
  ASSERT_EQ(received.size(), 99u);
  EXPECT_EQ(received.front(), "0");
  // Indexes 0 to 49 hold "0" to "49". Message 50 was "boom" and threw before the push, so index 50
  // holds "51" and the last index, 98, holds "99".
  EXPECT_EQ(received[50], "51");
  EXPECT_EQ(received.back(), "99");
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "receiver fault")) << log.Dump();
  HostMessages::Unsubscribe(token);
  HostMessages::Post("NativeToolkit", "OnDialogPress", "Yes");
  StepFrames(1);
  // With the token unsubscribed the extra post finds no receiver, so the count stays at 99.
  EXPECT_EQ(received.size(), 99u);
}

TEST(DesktopHostTest, AnswersFromTheOperatingSystem) {
  testing_support::TempDir data;
  DesktopNativeHost host(data.path());
  // The language is the part before "_" or "-", and the country is what follows, cut at "." or "@"
  // and upper-cased, so "pt-br" gives "pt" and "BR". "C" names neither and falls back to "en" and
  // "US".
  const struct {
    const char* locale;
    const char* language;
    const char* country;
  } locales[] = {{"en_US.UTF-8", "en", "US"},
                 {"fil_PH", "fil", "PH"},
                 {"C", "en", "US"},
                 {"de_DE@euro", "de", "DE"},
                 {"pt-br", "pt", "BR"}};
  for (const auto& l : locales) {
    SCOPED_TRACE(l.locale);
    EXPECT_EQ(DesktopNativeHost::LanguageOf(l.locale), l.language);
    EXPECT_EQ(DesktopNativeHost::CountryOf(l.locale), l.country);
  }
  EXPECT_EQ(std::get<std::int32_t>(host.CallStatic(kToolKit, "getAPILevel", {}).value), 0);
  const Result free = host.CallStatic(kToolKit, "GetFreeDiskSpace", {});
  ASSERT_TRUE(free.ok) << free.error;
  // This is a real reading of the disk, unlike the scripted host's default of 0, so the test needs
  // some free space on the machine.
  EXPECT_GT(std::get<std::int64_t>(free.value), 0);
  ASSERT_TRUE(
      host.CallStatic("com.tessalworks.util.ClipboardTools", "copyTextToClipboard", {std::string("room 7")}).ok);
  EXPECT_EQ(
      std::get<std::string>(host.CallStatic("com.tessalworks.util.ClipboardTools", "getTextFromClipboard", {}).value),
      "room 7");
  EXPECT_FALSE(host.CallStatic(kToolKit, "showAlert", {std::string("a"), std::string("b"), std::string("c")}).ok);
  EXPECT_FALSE(host.CallStatic(kToolKit, "installApk", {}).ok);  // the contract holds here too
}

TEST(DesktopHostTest, TheDeviceIdIsRandomPerInstallAndStable) {
  testing_support::TempDir first;
  testing_support::TempDir second;
  // Builds a new host on every call, so an id can only persist through the data folder and not
  // through memory. Each call stands for a separate run.
  const auto id = [](const std::filesystem::path& data) {
    DesktopNativeHost host(data);
    return std::get<std::string>(host.CallStatic(kToolKit, "getAndroidID", {}).value);
  };
  const std::string a = id(first.path());
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(id(first.path()), a);   // kept across runs
  EXPECT_NE(id(second.path()), a);  // another install, another id
  // The temporary stream closes at the end of the statement, so the next host already reads the
  // damaged file. Content that is not a valid id is replaced by a new random one, not repaired or
  // returned.
  std::ofstream(first.path() / DesktopNativeHost::kDeviceIdFile) << "garbage";
  const std::string renewed = id(first.path());
  EXPECT_EQ(renewed.size(), 32u);
  EXPECT_NE(renewed, a);
}

}  // namespace
}  // namespace Marlo::NativeHost
