#include "core/sdk_world.h"

#include <fstream>

#include <gtest/gtest.h>

#include "core/Util.h"
#include "core/VarorAdiviz.h"
#include "script/LuaModule.h"
#include "sdk/NativeHost.h"
#include "sdk/desktop/DesktopNativeHost.h"

namespace core_test {

namespace {

// Every native event type the Parts name, and the answers of our own.
constexpr const char* kScripts = R"(
  heard = {}
  LuaAPI = {Native = {}}
  local types = {"Pay", "ProductList", "IAP", "ConsumeProduct", "OnScreenShot", "OnImageSave", "OnImagePicked",
    "OnPickContact", "OnDialogPress", "OnRatePress", "OnFBInit", "OnFBHideKelvo", "OnFBLogin",
    "OnFBRefreshAccessToken", "OnFBPostToWall", "OnFeedShare", "OnFBUploadImage", "OnFBShareWithFriends",
    "OnFBGetProfilePic", "OnFBGetUserDetail", "OnFBAppLink", "OnFBDeferredAppLink", "OnFBDelAppRequest",
    "OnAppsFlyerReceiveLink", "IosContactReply", "GoogleScoreReply", "OnSdkLogin", "OnGoogleLogin",
    "FBRAdDidLoad", "FBAdComplete", "FBAdDidClick", "FBAdDidClose", "FBAdDidFailWithError", "ImageSaveError",
    "OnAppleLogin", "OnCreateDeepLink", "OnReceivedDeepLink", "onAdJustDeepLink", "OnCustom"}
  function Main()
    for _, t in ipairs(types) do SDKMgr.Instance:RegisterOperateType(t, t) end
  end
  function LuaAPI.Native.OnNotify(id, args)
    local v = args[1]
    if type(v) == "userdata" then v = string.format("<Texture2D %dx%d>", v.width, v.height) end
    heard[#heard + 1] = id .. " " .. tostring(v)
  end
  function expect(got, want)
    if got ~= want then error("got " .. tostring(got) .. ", want " .. tostring(want), 2) end
  end
  function Heard() local text = table.concat(heard, "\n"); heard = {}; return text end
  function RunChunk(code)
    local chunk, err = loadstring(code)
    if not chunk then return "compile: " .. err end
    local ok, failure = pcall(chunk)
    if ok then return "" end
    return tostring(failure)
  end
)";

}  // namespace

void SdkWorld::SetUp() {
  CoreWorld::SetUp();
  VarorAdiviz::startInRunState = true;
  const std::string lua = LuaFramework::Util::LuaDirectory();
  std::filesystem::create_directories(lua);
  std::ofstream(lua + "Main.lua") << kScripts;
}

void SdkWorld::TearDown() {
  CoreWorld::TearDown();
  VarorAdiviz::startInRunState = false;
  host.reset();
}

void SdkWorld::StartScripted(const std::string& scenario) {
  std::string error;
  host = Marlo::NativeHost::ScriptedNativeHost::FromJson(scenario, error);
  ASSERT_TRUE(host) << error;
  host->SetFallback(std::make_shared<Marlo::NativeHost::DesktopNativeHost>((temp / "data").string()));
  Marlo::NativeHost::Set(host);
  Start();
}

void SdkWorld::StartDesktop() {
  Marlo::NativeHost::Set(std::make_shared<Marlo::NativeHost::DesktopNativeHost>((temp / "data").string()));
  Start();
}

void SdkWorld::Start() {
  root = CreateRoot();
  StepFrames(2);
  ASSERT_NE(root->FindModule("LuaModule"), nullptr) << log.Dump();
  Heard();
  NewCalls();
}

std::string SdkWorld::Lua(const std::string& chunk) {
  auto* scripts = root->FindModule<LuaFramework::LuaModule>("LuaModule");
  const Marlo::ScriptValues results = scripts->CallFunction("RunChunk", Marlo::ScriptValues{chunk});
  if (results.empty()) return "(no result)";
  const auto* text = std::get_if<std::string>(&results.at(0));
  return text ? *text : "(not a string)";
}

std::string SdkWorld::Heard() {
  auto* scripts = root->FindModule<LuaFramework::LuaModule>("LuaModule");
  const Marlo::ScriptValues results = scripts->CallFunction("Heard", Marlo::ScriptValues{});
  if (results.empty()) return "(no result)";
  const auto* text = std::get_if<std::string>(&results.at(0));
  return text ? *text : "(not a string)";
}

std::vector<std::string> SdkWorld::NewCalls() {
  if (!host) return {};
  const auto lines = host->CallLines();
  std::vector<std::string> fresh(lines.begin() + static_cast<std::ptrdiff_t>(std::min(callsSeen_, lines.size())),
                                 lines.end());
  callsSeen_ = lines.size();
  return fresh;
}

}  // namespace core_test
