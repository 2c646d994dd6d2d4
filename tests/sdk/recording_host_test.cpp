// A recording of a run's host calls is a scenario the scripted host plays.

#include <gtest/gtest.h>

#include "sdk/RecordingNativeHost.h"
#include "sdk/scripted/ScriptedNativeHost.h"
#include "support/temp_dir.h"

namespace {

using namespace Marlo::NativeHost;

// The recorder wraps another host, passes calls through and notes them. Its skeleton is then saved
// and loaded as a scenario, so the recorder's output format and the scripted host's input format
// have to change together.
TEST(RecordingHost, TheRecordIsASkeletonScenarioThatPlaysBack) {
  std::string error;
  auto scripted = ScriptedNativeHost::FromJson(
      R"({"answers": [{"class": "com.tessalworks.util.Util", "method": "getSystemLanguage", "result": "fil"}]})",
      error);
  ASSERT_TRUE(scripted) << error;
  RecordingNativeHost recorder(scripted);
  EXPECT_TRUE(recorder.IsAndroid());
  EXPECT_EQ(std::get<std::string>(recorder.CallStatic("com.tessalworks.util.Util", "getSystemLanguage", {}).value),
            "fil");
  const Result object = recorder.CallStatic("com.secondfury.nativetoolkit.MainActivity", "getSDkObj", {});
  ASSERT_TRUE(object.ok);
  // The argument carries a marker value. The record keeps only argument kinds, as in
  // "Login(string)", so the marker must not turn up anywhere in the dumped skeleton.
  recorder.Call(std::get<HostObject>(object.value), "Login", {std::string("{\"token\":\"secret-1\"}")});
  recorder.CallStatic("sdk.Facebook", "Login", {std::string("{}")});
  recorder.CallStatic("com.tessalworks.util.Util", "noSuchCall", {});

  const nlohmann::json skeleton = recorder.Skeleton();
  EXPECT_EQ(skeleton["answers"][0]["result"], "fil");
  // Answers are indexed by call order. An object result is stored as true instead of its handle,
  // and the "sdk.Facebook" call is filed under services, so the refused noSuchCall takes index 3.
  EXPECT_EQ(skeleton["answers"][1]["result"], true);
  EXPECT_EQ(skeleton["answers"][2]["class"], "com.secondfury.nativetoolkit.MainActivity.getSDkObj");
  EXPECT_EQ(skeleton["answers"][2]["call"], "Login(string)");
  EXPECT_EQ(skeleton["answers"][3]["unanswered"], "failed");
  EXPECT_EQ(skeleton["services"]["Facebook"][0]["method"], "Login");
  EXPECT_EQ(skeleton.dump().find("secret-1"), std::string::npos);

  testing_support::TempDir temp;
  ASSERT_TRUE(recorder.Write(temp / "record.json", error)) << error;
  auto replayed = ScriptedNativeHost::FromFile((temp / "record.json").string(), error);
  ASSERT_TRUE(replayed) << error;
  EXPECT_EQ(std::get<std::string>(replayed->CallStatic("com.tessalworks.util.Util", "getSystemLanguage", {}).value),
            "fil");
  // Write does not create missing folders; it reports failure through its return value.
  EXPECT_FALSE(recorder.Write(temp / "no-such-folder" / "record.json", error));
}

// Each text breaks one shape rule, such as a negative frame, a numeric message or services given
// as an array, and must be refused at load time.
TEST(RecordingHost, FramesOfPostsAndEventsAreChecked) {
  std::string error;
  for (const char* bad : {R"({"events": [{"frame": -1, "object": "A", "method": "B", "message": "m"}]})",
                          R"({"events": [{"frame": 1, "object": "A", "method": "B", "message": 5}]})",
                          R"({"services": {"Facebook": [{"posts": []}]}})",
                          R"({"store": {"products": [{"price": 1}]}})", R"({"services": []})"}) {
    EXPECT_EQ(ScriptedNativeHost::FromJson(bad, error), nullptr) << bad;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
