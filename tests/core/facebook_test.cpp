// Facebook login, sharing and ads end to end over our SDK stand-in: each
// FBToolKit operation reaches "sdk.Facebook" / "sdk.FacebookAds" with its
// parameters, the stand-in's answers to "FacebookWrapper" and "FB_AD" come
// back to the scripts as the events, and the desktop answers at once.

#include <gtest/gtest.h>

#include "core/sdk_world.h"
#include "engine/fs/fs.h"
#include "engine/render/texture.h"
#include "sdk/HostMessages.h"

namespace core_test {
namespace {

std::string Post(const char* object, const char* method, const std::string& message) {
  return std::string(R"({"object": ")") + object + R"(", "method": ")" + method + R"(", "message": )" + message + "}";
}

std::string Scenario(const std::string& picture) {
  const auto answer = [](const char* method, const std::string& posts) {
    return std::string(R"({"method": ")") + method + R"(", "posts": [)" + posts + "]}";
  };
  const char* fb = "FacebookWrapper";
  return std::string(R"({"services": {"Facebook": [)") +
         answer("Login", Post(fb, "OnLogin", R"("{\"access_token\":\"tok-1\",\"userId\":\"fb-1\"}")")) + "," +
         answer("RefreshAccessToken", Post(fb, "OnRefreshAccessToken", R"("{\"refreshed\":2}")")) + "," +
         answer("FeedShare", Post(fb, "OnFeedShare", R"("{\"postId\":\"feed-3\"}")")) + "," +
         answer("ShareLink", Post(fb, "OnPostToWall", R"("{\"postId\":\"link-4\"}")")) + "," +
         answer("GraphRequest", Post(fb, "OnPostToWall", R"("{\"id\":\"wall-5\"}")")) + "," +
         answer("GraphRequest", Post(fb, "OnUploadImage", R"("{\"id\":\"photo-6\"}")")) + "," +
         answer("GraphRequest", Post(fb, "OnUserDetails", R"("{\"name\":\"Ana-7\"}")")) + "," +
         answer("GraphRequest", Post(fb, "OnMyId", R"("{\"id\":\"me-8\"}")")) + "," +
         answer("GraphRequest", Post(fb, "OnDelAppRequest", R"("{\"success\":true}")")) + "," +
         answer("AppRequest", Post(fb, "OnAppRequest", R"("{\"request\":\"req-9\"}")")) + "," +
         answer("FetchAppLink", Post(fb, "OnAppLink", R"("{\"url\":\"link-10\"}")")) + "," +
         answer("FetchDeferredAppLink", Post(fb, "OnDeferredAppLink", R"("{\"url\":\"deferred-11\"}")")) + "," +
         answer("ProfilePicture", Post(fb, "OnProfilePicture", "\"" + picture + "\"")) + R"(], "FacebookAds": [)" +
         answer("LoadBanner", Post("FB_AD", "OnAdLoaded", R"({"ad": "banner"})")) + "," +
         answer("LoadInterstitial", Post("FB_AD", "OnAdLoaded", R"({"ad": "interstitial"})") + "," +
                                        Post("FB_AD", "OnAdClosed", R"({"ad": "interstitial"})")) +
         "," + answer("LoadRewardedVideo", Post("FB_AD", "OnAdLoaded", R"({"ad": "rewarded"})")) + "," +
         answer("Show", Post("FB_AD", "OnAdComplete", R"({"ad": "rewarded"})")) + "]}}";
}

struct Row {
  const char* lua;
  std::vector<std::string> calls;
  std::string heard;
};

class FacebookTest : public SdkWorld {};

TEST_F(FacebookTest, EveryOperationReachesTheSdkAndItsAnswerTheScripts) {
  kelvo::Texture2D picture(5, 4);
  const std::string path = (temp / "profile.png").string();
  ASSERT_TRUE(kelvo::fs::AtomicReplace(path, picture.EncodeToPNG()));
  StartScripted(Scenario(path));
  const std::string f = "sdk.Facebook.";
  const std::string ads = "sdk.FacebookAds.";
  const std::vector<Row> rows = {
      {R"(FBToolKit.Instance:FacebookLogin('["email","public_profile"]'))",
       {f + R"(Login("{"permissions":["email","public_profile"],"request":"login"}"))"},
       R"(OnFBLogin {"Method":"OnFBLogin","info":"{\"access_token\":\"tok-1\",\"userId\":\"fb-1\"}"})"},
      {"FBToolKit.Instance:FacebookRefreshAccessToken()",
       {f + R"(RefreshAccessToken("{"request":"refresh"}"))"},
       R"(OnFBRefreshAccessToken {"Method":"OnFBRefreshAccessToken","info":"{\"refreshed\":2}"})"},
      {R"(FBToolKit.Instance:FacebookFeedShare("to-1", "http://l.test/1", "name-1", "cap-1", "desc-1", "", "media"))",
       {f +
        R"(FeedShare("{"link":"http://l.test/1","linkCaption":"cap-1","linkDescription":"desc-1","linkName":"name-1","mediaSource":"","request":"feedShare","toId":"to-1"}"))"},
       R"(OnFeedShare {"Method":"OnFeedShare","info":"{\"postId\":\"feed-3\"}"})"},
      {R"(FBToolKit.Instance:FacebookPostToWall("title-2", "cap-2", "desc-2", "http://i.test/2.png", "http://l.test/2"))",
       {f +
        R"(ShareLink("{"contentDescription":"desc-2","contentTitle":"title-2","contentURL":"http://l.test/2","mode":"automatic","photoURL":"http://i.test/2.png","request":"post"}"))"},
       R"(OnFBPostToWall {"Method":"OnFBPostToWall","info":"{\"postId\":\"link-4\"}"})"},
      {R"(FBToolKit.Instance:FacebookPostToWall("t", "c", "text-3", "", ""))",
       {f + R"(GraphRequest("{"form":{"message":"text-3"},"method":"POST","path":"me/feed","request":"post"}"))"},
       R"(OnFBPostToWall {"Method":"OnFBPostToWall","info":"{\"id\":\"wall-5\"}"})"},
      {R"(FBToolKit.Instance:FacebookUploadImage(Texture2D.New(2, 2), "msg-4"))",
       {f + R"(RefreshAccessToken("{"request":"beforeUpload"}"))",
        f + R"(GraphRequest("{"file":{"bytes":)"},  // the PNG size varies with the encoder: checked below
       R"(OnFBUploadImage {"Method":"OnFBUploadImage","info":"{\"id\":\"photo-6\"}"})"},
      {"FBToolKit.Instance:FacebookGetUserDetails()",
       {f +
        R"(GraphRequest("{"method":"GET","path":"/me?fields=id,name,first_name,last_name,email,link,gender,locale","request":"userDetails"}"))"},
       R"(OnFBGetUserDetail {"Method":"OnFBGetUserDetail","info":"{\"name\":\"Ana-7\"}"})"},
      {R"(FBToolKit.Instance:FacebookDelAppRequest("req-12"))",
       {f + R"(GraphRequest("{"method":"GET","path":"me?fields=id","request":"myId"}"))"},
       ""},
      {"",
       {f + R"(GraphRequest("{"method":"DELETE","path":"req-12_me-8","request":"delAppRequest"}"))"},
       R"(OnFBDelAppRequest {"Method":"OnFBDelAppRequest","info":"{\"success\":true}"})"},
      {R"(FBToolKit.Instance:FacebookShareWithFriends("title-5", "msg-5", "", '["u-1","u-2"]', "", 3))",
       {f +
        R"(AppRequest("{"data":"{}","excludeIds":null,"filters":null,"maxRecipients":3,"message":"msg-5","request":"appRequest","title":"title-5","to":["u-1","u-2"]}"))"},
       R"(OnFBShareWithFriends {"Method":"OnFBShareWithFriends","info":"{\"request\":\"req-9\"}"})"},
      {"FBToolKit.Instance:FacebookAppLink()",
       {f + R"(FetchAppLink("{"request":"appLink"}"))"},
       R"(OnFBAppLink {"Method":"OnFBAppLink","info":"{\"url\":\"link-10\"}"})"},
      {"FBToolKit.Instance:FacebookDeferredAppLinkData()",
       {f + R"(FetchDeferredAppLink("{"request":"deferredAppLink"}"))"},
       R"(OnFBDeferredAppLink {"Method":"OnFBDeferredAppLink","info":"{\"url\":\"deferred-11\"}"})"},
      {"FBToolKit.Instance:FacebookGetProfilePic()",
       {f + R"(ProfilePicture("{"height":128,"request":"profilePicture","type":"large","width":128}"))"},
       "OnFBGetProfilePic <Texture2D 5x4>"},
      {R"(FBToolKit.Instance:FacebookLogPurchase("EUR", 2.5, "pkg-6"))",
       {f + R"(LogPurchase("{"amount":2.5,"currency":"EUR","parameters":{"mygame_packagename":"pkg-6"}}"))"},
       ""},
      {R"(FBToolKit.Instance:FacebookLogAppEvent(70, "item-7"))",
       {f +
        R"(LogAppEvent("{"event":"fb_mobile_spent_credits","parameters":{"mygame_purchased_item":"item-7"},"value":70}"))"},
       ""},
      {R"(FBToolKit.Instance:FacebookLogAppEvent("evt-8", 1.5, '{"level":3,"vip":true,"name":"n-8"}'))",
       {f + R"(LogAppEvent("{"event":"evt-8","parameters":{"level":"3","name":"n-8","vip":"true"},"value":1.5}"))"},
       ""},
      {R"(FBToolKit.Instance:FacebookLogAppEvent("evt-9", 1.5, '{"nested":{"a":1}}'))", {}, ""},
      {R"(FBToolKit.Instance:LogCompleteRegistrationEvent("reg-10"))",
       {f +
        R"(LogAppEvent("{"event":"fb_mobile_complete_registration","parameters":{"fb_registration_method":"reg-10"},"value":0}"))"},
       ""},
      {R"(FBToolKit.Instance:FacebookImageShare("http://i.test/11"); FBToolKit.Instance:FacebookTextShare("text-12", "http://l.test/12"))",
       {R"(com.tessalworks.social.Share.facebookImageShareUrl("http://i.test/11"))",
        R"(com.tessalworks.social.Share.facebookTextShare("text-12", "http://l.test/12"))"},
       ""},
      {R"(FBToolKit.Instance:FacebookLocalImageShare("/p-13.png"); FBToolKit.Instance:FacebookVideoShare("http://v.test/14"))",
       {R"(com.tessalworks.social.Share.facebookImageShareLocal("/p-13.png"))",
        R"(com.tessalworks.social.Share.fecebookVideoShare("http://v.test/14"))"},
       ""},
      {R"(FBToolKit.Instance:BannerAd("place-15", "NO_SUCH_SIZE", "NOWHERE", 12, 34))",
       {ads + R"(Init("{}"))", ads + R"(LoadBanner("{"placementId":"place-15","size":"BANNER_HEIGHT_50"}"))"},
       R"(FBRAdDidLoad {"Method":"FBRAdDidLoad"})"},
      {"",  // what the load's answer made: the banner shown at its own place
       {ads + R"(Show("{"ad":"banner","placementId":"place-15","position":"CUSTOM","x":12.0,"y":34.0}"))"},
       ""},
      {R"(FBToolKit.Instance:InterstitialAd("place-16"))",
       {ads + R"(Init("{}"))", ads + R"(LoadInterstitial("{"placementId":"place-16"}"))"},
       "FBRAdDidLoad {\"Method\":\"FBRAdDidLoad\"}\nFBAdDidClose {\"Method\":\"FBAdDidClose\"}"},
      {"",  // shown at once when loaded, disposed when closed
       {ads + R"(Show("{"ad":"interstitial","placementId":"place-16"}"))",
        ads + R"(Dispose("{"ad":"interstitial","placementId":"place-16"}"))"},
       ""},
      {R"(FBToolKit.Instance:RewardedVideoAd("place-17", "user-17", "coins"))",
       {ads + R"(Init("{}"))",
        ads + R"(LoadRewardedVideo("{"placementId":"place-17","reward":{"currency":"coins","userId":"user-17"}}"))"},
       R"(FBRAdDidLoad {"Method":"FBRAdDidLoad"})"},
      {"", {}, ""},  // loaded, not shown yet
      {"FBToolKit.Instance:ShowRewardedVideoAD(); FBToolKit.Instance:ShowRewardedVideoAD()",
       {ads + R"(Show("{"ad":"rewarded","placementId":"place-17"}"))"},
       R"(FBAdComplete {"Method":"FBAdComplete","rewardID":"coins","userID":"user-17"})"},
      {"FBToolKit.Instance:FacebookLogout()", {f + R"(Logout("{}"))"}, ""},
      {"FBToolKit.Instance:FacebookGetUserDetails()", {}, ""},  // logged out: "User not logged in!"
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lua);
    if (*row.lua) {
      EXPECT_EQ(Lua(row.lua), "");
    }
    auto calls = NewCalls();
    if (!row.calls.empty() && row.calls.back().find(R"("file":{"bytes":)") != std::string::npos && calls.size() == 2) {
      EXPECT_NE(calls[1].find(R"("form":{"message":"msg-4"},"method":"POST","path":"me/photos","request":"upload"}")"),
                std::string::npos)
          << calls[1];
      EXPECT_NE(calls[1].find(R"("name":"MyImage.png")"), std::string::npos) << calls[1];
      calls[1] = calls[1].substr(0, row.calls.back().size());
    }
    EXPECT_EQ(calls, row.calls);
    StepFrames(1);
    EXPECT_EQ(Heard(), row.heard);
  }
  EXPECT_TRUE(log.Contains("User not logged in!"));
  EXPECT_TRUE(
      log.Contains(kelvo::LogType::Error, "FBToolKit.FacebookLogAppEvent: parameter \"nested\" holds a object"));
}

TEST_F(FacebookTest, TheSdkStartsOnceAndLoginBeforeItFailsAtOnce) {
  StartScripted(R"({"services": {"Facebook": [{"method": "Init", "result": "pending"}]}})");
  EXPECT_EQ(Lua(R"(FBToolKit.Instance:FacebookLogin('["email"]'))"), "");
  EXPECT_EQ(Heard(), R"(OnFBLogin {"Method":"OnFBLogin","error":"Facebook init faild"})");
  EXPECT_EQ(Lua("FBToolKit.Instance:FacebookInit(); FBToolKit.Instance:FacebookInit()"), "");
  EXPECT_TRUE(NewCalls().empty());  // asked once, at the root object's creation
  // The SDK reports completion twice: the scripts hear it once.
  Marlo::HostMessages::Post("FacebookWrapper", "OnInitComplete", "");
  Marlo::HostMessages::Post("FacebookWrapper", "OnInitComplete", "");
  Marlo::HostMessages::Post("FacebookWrapper", "OnHide", "true");
  StepFrames(1);
  EXPECT_EQ(Heard(),
            "OnFBInit {\"Method\":\"OnFBInit\"}\nOnFBHideKelvo {\"Method\":\"OnFBHideKelvo\",\"isShow\":true}");
  EXPECT_EQ(NewCalls(), (std::vector<std::string>{R"(sdk.Facebook.ActivateApp("{}"))",
                                                  "com.tessalworks.social.Share.InitFacebookShare()"}));
}

TEST_F(FacebookTest, OnTheDesktopRequestsAndAdsFailAtOnce) {
  StartDesktop();
  EXPECT_EQ(Lua(R"(FBToolKit.Instance:FacebookLogin('["email"]'))"), "");
  EXPECT_EQ(Lua(R"(FBToolKit.Instance:BannerAd("p", "BANNER_HEIGHT_90", "TOP", 0, 0))"), "");
  EXPECT_EQ(Lua(R"(FBToolKit.Instance:FacebookImageShare("http://i.test/1"))"), "");  // not on Android: nothing
  EXPECT_EQ(Heard(),
            "OnFBLogin {\"Method\":\"OnFBLogin\",\"error\":\"Facebook init faild\"}\n"
            "FBAdDidFailWithError {\"Method\":\"FBAdDidFailWithError\",\"info\":\"init faild fb ad\"}");
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "init faild fb ad,skip ad!"));
}

}  // namespace
}  // namespace core_test
