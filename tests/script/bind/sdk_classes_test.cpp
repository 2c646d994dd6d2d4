// The platform and SDK bridges' classes as the scripts see them: all fifteen
// are registered with their members, and the API file carries the native
// event catalogue.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "lua_vm.h"
#include "script/bind/LuaAnnotations.h"
#include "script/bind/LuaBind.h"

namespace {

// Checks the bridge classes in two ways: by reading the API description built from a live VM, and
// by calling a few members from Lua. DescribeApi lists the registered classes, and
// LuaApiAnnotations turns that same description into the text of the API file. The expected table
// is a lower limit: a missing member fails, while an additional one goes unnoticed.
TEST(SdkClasses, TheFifteenBridgesAndTheEventCatalogueAreInTheApi) {
  bind_test::LuaVm vm;
  const auto api = LuaFramework::bind::DescribeApi(vm.L());
  const std::map<std::string, std::vector<std::string>> expected = {
      {"SDKMgr",
       {"RegisterOperateType", "AndroidNotifyHandle", "TextureNotifyHandle", "didReceiveConversionData", "Instance"}},
      {"SDKUtils", {"InitSDK", "Login", "Pay", "ExitGame", "GotoScorePage", "IsInstalled", "GetDeviceUUID"}},
      {"NativeToolkit",
       {"PickImage", "ShowConfirm", "RateApp", "SaveImage", "OnDownload", "FixAndroidOCrash", "Instance"}},
      {"NativeUtils", {"CallBackToLua", "GetFreeDiskSpace", "OpenSysSetting", "GotoSetting"}},
      {"IAPManager", {"Instance", "IAPInit", "IAPPay", "ConsumeProduct", "QueryPurchases", "RefreshLocalPurchases"}},
      {"FBToolKit", {"FacebookLogin", "FacebookLogAppEvent", "BannerAd", "ShowRewardedVideoAD", "Instance"}},
      {"FirebaseUtils", {"CreateAndDisplayShortLinkAsync", "FirebaseLogEvent", "FirebaseSubrise", "Instance"}},
      {"AppsFlyerToolKit", {"Init", "RecordPurchaseEvent", "OnDeepLink", "Instance"}},
      {"AdjustToolKit", {"Init", "RecordEvent", "Instance"}},
      {"TalkingDataToolKit", {"RecordEventEventWithStr", "OnPurchase", "Instance"}},
      {"OnesignalUtil", {"Init", "SendTags"}},
      {"GoogleLoginUtil", {"GoogleLogin", "GoogleLogout"}},
      {"UmengToolKit", {"RecordPurchaseEvent", "SetUserInfo", "Instance"}},
      {"TopOnToolKit", {"HasAdReady", "CheckAdStatus"}},
      {"AppleToolkit", {"IsSupportSignIn", "Login", "ToLogin", "Instance"}},
  };
  for (const auto& [name, members] : expected) {
    // Adds the class name to each failure inside this round, which the null check below would not
    // show by itself.
    SCOPED_TRACE(name);
    const LuaFramework::bind::ClassDescription* found = nullptr;
    for (const auto& cls : api.classes) {
      // The pointer refers into api.classes, which stays unchanged for the rest of the test.
      if (cls.fullName == name) found = &cls;
    }
    // Has to be an ASSERT because found is dereferenced next; the first missing class therefore
    // ends the test.
    ASSERT_NE(found, nullptr);
    std::set<std::string> names;
    for (const auto& member : found->members) names.insert(member.name);
    // EXPECT lets the loop go on, so one run reports all missing members of a class.
    for (const std::string& member : members) EXPECT_TRUE(names.count(member)) << member;
  }
  const std::string file = LuaFramework::bind::LuaApiAnnotations(api);
  // The text is matched exactly, so rewording a catalogue entry means changing it here as well.
  EXPECT_NE(file.find(R"(--   "OnFBLogin": info (raw result) or error (text); from FBToolKit.FacebookLogin)"),
            std::string::npos);
  EXPECT_NE(file.find(R"(--   "IAP": stateCode "0", purchase (the receipt), productId)"), std::string::npos);
}

TEST(SdkClasses, ServiceToolkitsTakeTheirOperationsOnTheInstance) {
  bind_test::LuaVm vm;
  // RecordEvent is reached through Instance, while Login below sits on the class itself.
  EXPECT_EQ(vm.Run("return type(AppsFlyerToolKit.Instance.RecordEvent)"), "function");
  EXPECT_EQ(vm.Run("return type(SDKUtils.Login)"), "function");
  EXPECT_EQ(vm.Run("return TopOnToolKit.HasAdReady('p-1')"), "false");
  // Three numbers fit no form of Login, so the call is refused with an error that names the
  // method.
  EXPECT_NE(vm.Run("SDKUtils.Login(1, 2, 3)").find("invalid arguments to method: SDKUtils.Login"), std::string::npos);
}

}  // namespace
