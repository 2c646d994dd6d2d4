// No secret in any log line or crash report: a developer-mode run in which
// tokens, receipts, an id token and the services' keys pass through every
// bridge, including a malformed answer and a notify without the module.

#include <gtest/gtest.h>

#include <fstream>

#include "core/BuildSettings.h"
#include "core/VarorAdiviz.h"
#include "core/sdk_world.h"
#include "sdk/HostMessages.h"
#include "sdk/SdkHookup.h"

namespace core_test {
namespace {

// Each value fed in below has to be listed here, or its leak would go unnoticed. They are
// distinctive and free of characters that JSON escapes, so a plain text search finds them inside
// any payload.
constexpr const char* kSecrets[] = {"TOKEN-zx81", "RECEIPT-k93", "IDTOKEN-p55", "RECEIPTKEY-q7",
                                    "DEVKEY-m44", "ADJTOKEN-r2", "PASSWORD-w6"};

// The refresh answer is deliberately not JSON, yet it carries the token, so the path for
// unreadable payloads is covered as well. getAPILevel answers with text where a number is needed,
// which makes the call fail while holding a secret.
constexpr const char* kScenario = R"({
  "store": {"receiptKey": "RECEIPTKEY-q7", "products": [{"id": "gold_100", "price": "$0.99"}]},
  "services": {
    "Facebook": [
      {"method": "Login", "posts": [{"object": "FacebookWrapper", "method": "OnLogin",
        "message": "{\"access_token\":\"TOKEN-zx81\",\"password\":\"PASSWORD-w6\"}"}]},
      {"method": "RefreshAccessToken", "posts": [{"object": "FacebookWrapper", "method": "OnRefreshAccessToken",
        "message": "broken access_token=TOKEN-zx81"}]}],
    "AppleSignIn": [{"method": "Login", "posts": [{"object": "Apple", "method": "OnLogin",
      "message": {"result": 1, "userId": "apple-1", "idToken": "IDTOKEN-p55"}}]}]},
  "answers": [{"class": "com.secondfury.nativetoolkit.NativeToolKitCtr", "method": "getAPILevel",
               "result": "TOKEN-zx81"}]})";

class SdkSecretsTest : public SdkWorld {};

TEST_F(SdkSecretsTest, NoSecretReachesALogLineOrACrashReport) {
  // The keys must be loaded before StartScripted, since the services are started along with the
  // app.
  const auto settings = temp / "secrets.json";
  std::ofstream(settings) << R"({"ThirdParty": {"AppsFlyerDevKey": "DEVKEY-m44", "AdjustAppToken": "ADJTOKEN-r2"}})";
  ASSERT_TRUE(BuildSettings::LoadOverride(settings));
  StartScripted(kScenario);
  StepFrames(1);  // the social SDK's start completes
  // The answers to these calls arrive later as posts; only the API level fails on the spot. It is
  // wrapped in pcall so that its error does not end the chunk, and its failure is itself checked.
  const std::string run = R"(
    FBToolKit.Instance:FacebookLogin('["email"]')
    FBToolKit.Instance:FacebookRefreshAccessToken()
    AppleToolkit.Login()
    IAPManager.Instance():IAPInit('["gold_100"]')
    IAPManager.Instance():IAPPay('{"productId":"gold_100"}')
    SDKMgr.Instance:didReceiveConversionData('{"af_status":"Organic","token":"TOKEN-zx81"}')
    SDKMgr.Instance:onAppOpenAttribution('{"link":"x","receipt":"RECEIPT-k93"}')
    local ok = pcall(NativeToolkit.GetAPILevel)  -- a malformed host answer
    expect(ok, false)
  )";
  EXPECT_EQ(Lua(run), "");
  StepFrames(2);
  // This has to be read before the modules are removed, because Heard calls into LuaModule.
  // Finding the tokens here shows that they really passed through; otherwise their absence from
  // the log would prove nothing.
  const std::string heard = Heard();
  EXPECT_NE(heard.find("TOKEN-zx81"), std::string::npos) << "the scripts get the token: " << heard;
  EXPECT_NE(heard.find("IDTOKEN-p55"), std::string::npos) << heard;
  // Without the native-callback module the payload is logged, by its method only.
  root->RemoveAllModules();
  Marlo::HostMessages::Post("SDKMgr", "AndroidNotifyHandle", R"({"Method":"IAP","purchase":"RECEIPT-k93"})");
  Marlo::HostMessages::Post("SDKMgr", "didReceiveConversionData", R"({"token":"TOKEN-zx81"})");
  // A deeply nested payload is shown by its method only.
  Marlo::HostMessages::Post(
      "SDKMgr", "AndroidNotifyHandle",
      R"({"Method":"Deep","token":"TOKEN-zx81","a":)" + std::string(5000, '[') + std::string(5000, ']') + "}");
  // One frame delivers all three posts. The last one has 5000 opening and 5000 closing brackets,
  // so it is well-formed and tests the depth, not a syntax error.
  StepFrames(1);

  // The log and the reports are taken after the last frame, so they cover the deliveries without a
  // module too.
  const std::string lines = log.Dump();
  const std::string reports = CrashReports();
  for (const char* secret : kSecrets) {
    EXPECT_EQ(lines.find(secret), std::string::npos) << secret << " in the log:\n" << lines;
    EXPECT_EQ(reports.find(secret), std::string::npos) << secret << " in a crash report";
  }
  // The payload lines are there, with the secrets redacted.
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "回调数据::")) << lines;
  // The length is that of the broken refresh answer: 20 characters up to and including the equals
  // sign, plus 10 for the token. Only the size is shown because text that cannot be parsed cannot
  // be redacted by key.
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "回调数据::(30 characters, not a JSON object)")) << lines;
  EXPECT_TRUE(
      log.Contains("AppsFlyerTrackerCallbacks:: got conversion data = {\"af_status\":\"Organic\",\"token\":\"***\"}"))
      << lines;
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "AndroidNotifyHandle :: not intit SDKMoudle ? notifyInfo = "))
      << lines;
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "notifyInfo = Method=Deep ")) << lines;
}

TEST_F(SdkSecretsTest, OutsideDeveloperModePayloadLinesShowTheMethodOnly) {
  StartScripted("{}");
  // Works on a copy so that only debugMode changes. It is done after the start, so the app comes
  // up normally and the payload is the first thing handled with the mode off.
  Marlo::Sdk::Settings settings = Marlo::Sdk::CurrentSettings();
  settings.debugMode = false;
  Marlo::Sdk::SetSettings(settings);
  // With its module gone the notify takes the warning path, which is the one that prints the
  // payload.
  root->RemoveAllModules();
  Marlo::HostMessages::Post("SDKMgr", "AndroidNotifyHandle", R"({"Method":"IAP","purchase":"RECEIPT-k93"})");
  StepFrames(1);
  EXPECT_TRUE(
      log.Contains(kelvo::LogType::Warning, "AndroidNotifyHandle :: not intit SDKMoudle ? notifyInfo = Method=IAP "))
      << log.Dump();
  // In this mode the value is left out altogether, not shown with stars.
  EXPECT_FALSE(log.Contains("RECEIPT-k93"));
}

}  // namespace
}  // namespace core_test
