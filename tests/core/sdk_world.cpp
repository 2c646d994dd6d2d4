/*
 * Runs the app against a scripted or desktop native host and lets a test drive it from Lua. SetUp
 * catches outside traffic and writes Main.lua; then StartScripted or StartDesktop installs a host
 * and creates the root, in that order. Lua hands a chunk to the script's RunChunk, the app calls
 * the host, and the answers come back through OnNotify into the Lua list heard. Heard and NewCalls
 * return only what is new since their last call, so a test can check one step at a time. TearDown
 * fails the test if a request tried to leave loopback.
 */
#include "core/sdk_world.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "core/Util.h"
#include "core/VarorAdiviz.h"
#include "engine/app/application.h"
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

// Poses as the proxy for the process: a client that honours the proxy variables sends its outside
// requests to this listener, where they are counted and dropped.
LoopbackOnly::LoopbackOnly() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(::listen(listener_, 8), 0);
  EXPECT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
  // The bind used port 0, so the real number is known only after getsockname, and it must be
  // converted from network byte order.
  const std::string proxy = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  // Both spellings are set because clients differ in which one they read. The no_proxy pair
  // exempts loopback, so servers a test starts itself are reached directly and not counted.
  for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
    ::setenv(name, proxy.c_str(), 1);
  }
  ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
  ::setenv("NO_PROXY", "127.0.0.1,localhost,::1", 1);
  // Opening a link would leave the process without passing the proxy, so the opener is replaced by
  // a program that does nothing and reports failure.
  kelvo::Application::SetUrlOpener("/bin/false");
  // Started last, when the listener is ready, since the thread uses it at once.
  thread_ = std::thread([this] {
    while (!stop_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 20) <= 0) continue;  // every wait ends in 20 ms
      // The connection is closed without an answer, so the client's request fails soon instead of
      // waiting for its timeout, and nothing is passed on.
      const int peer = ::accept(listener_, nullptr, nullptr);
      if (peer >= 0) {
        ++count_;
        ::close(peer);
      }
    }
  });
}

LoopbackOnly::~LoopbackOnly() {
  // The thread sees the flag within one 20 ms wait. It is joined before the listener is closed, so
  // it never polls a descriptor that is gone or reused.
  stop_ = true;
  thread_.join();
  ::close(listener_);
  for (const char* name :
       {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy", "no_proxy", "NO_PROXY"}) {
    ::unsetenv(name);
  }
  kelvo::Application::SetUrlOpener("");
}

void SdkWorld::SetUp() {
  CoreWorld::SetUp();
  loopbackOnly_ = std::make_unique<LoopbackOnly>();
  VarorAdiviz::startInRunState = true;
  const std::string lua = LuaFramework::Util::LuaDirectory();
  std::filesystem::create_directories(lua);
  // Written before a Start function creates the root, which runs this file. Main registers the
  // event types, so a type missing from the list in kScripts may not reach the listener.
  std::ofstream(lua + "Main.lua") << kScripts;
}

void SdkWorld::TearDown() {
  // The app is taken down first, so requests it makes while closing are still caught and counted.
  // Only after the check is the listener released, which also joins its thread.
  CoreWorld::TearDown();
  EXPECT_EQ(loopbackOnly_->outsideRequests(), 0) << "a request left loopback";
  loopbackOnly_.reset();
  VarorAdiviz::startInRunState = false;
  host.reset();
}

void SdkWorld::StartScripted(const std::string& scenario) {
  std::string error;
  // A scenario that cannot be read gives a null host and the reason in error. The fixture keeps a
  // share of the host because NewCalls reads its recorded lines.
  host = Marlo::NativeHost::ScriptedNativeHost::FromJson(scenario, error);
  ASSERT_TRUE(host) << error;
  host->SetFallback(std::make_shared<Marlo::NativeHost::DesktopNativeHost>((temp / "data").string()));
  // The host has to be installed before Start, because the app may already call it in its first
  // frames.
  Marlo::NativeHost::Set(host);
  Start();
}

void SdkWorld::StartDesktop(std::shared_ptr<Marlo::NativeHost::INativeHost> desktop) {
  // Without an argument a desktop host on the test's own temp folder is used. The host member
  // stays empty here, so NewCalls returns an empty list.
  Marlo::NativeHost::Set(desktop ? std::move(desktop)
                                 : std::make_shared<Marlo::NativeHost::DesktopNativeHost>((temp / "data").string()));
  Start();
}

void SdkWorld::Start() {
  root = CreateRoot();
  StepFrames(2);
  ASSERT_NE(root->FindModule("LuaModule"), nullptr) << log.Dump();
  // Drains what the start-up itself reported and called, so the first check of a test sees only
  // its own effects.
  Heard();
  NewCalls();
}

std::string SdkWorld::Lua(const std::string& chunk) {
  auto* scripts = root->FindModule<LuaFramework::LuaModule>("LuaModule");
  // RunChunk compiles the text and runs it under pcall, so script errors come back as text and not
  // as C++ exceptions. A chunk with expect(7, 0) returns a message ending in "got 7, want 0", and
  // one that does not compile returns "compile: " and the reason.
  const Marlo::ScriptValues results = scripts->CallFunction("RunChunk", Marlo::ScriptValues{chunk});
  if (results.empty()) return "(no result)";
  // A result of another type gives null here instead of an exception, and the bracketed text then
  // shows up in the failed comparison.
  const auto* text = std::get_if<std::string>(&results.at(0));
  return text ? *text : "(not a string)";
}

std::string SdkWorld::Heard() {
  auto* scripts = root->FindModule<LuaFramework::LuaModule>("LuaModule");
  // The Lua function empties its list as it returns it. Two events come back as one string with a
  // line break between them, each as the event id, a space and the value.
  const Marlo::ScriptValues results = scripts->CallFunction("Heard", Marlo::ScriptValues{});
  if (results.empty()) return "(no result)";
  const auto* text = std::get_if<std::string>(&results.at(0));
  return text ? *text : "(not a string)";
}

std::vector<std::string> SdkWorld::NewCalls() {
  if (!host) return {};
  const auto lines = host->CallLines();
  // Skips the lines already handed out: with 2 seen and 5 recorded, the last 3 are returned and a
  // second call gives none. The min keeps the start inside the list should it ever be shorter than
  // the count.
  std::vector<std::string> fresh(lines.begin() + static_cast<std::ptrdiff_t>(std::min(callsSeen_, lines.size())),
                                 lines.end());
  callsSeen_ = lines.size();
  return fresh;
}

}  // namespace core_test
