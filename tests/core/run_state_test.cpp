// The run state hands the app to the scripts: module order, failures, the
// reset button; and the splash scene's timing.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/AppData.h"
#include "core/AppRunState.h"
#include "core/RoderConst.h"
#include "core/StartGame.h"
#include "core/Util.h"
#include "core/VarorAdiviz.h"
#include "core/core_world.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/prefs/prefs.h"
#include "log/PersistentDataMgr.h"
#include "net/http/VantorHttpClient.h"
#include "net/tcp/TcpClient.h"
#include "script/LuaModule.h"

namespace core_test {
namespace {

// A module that records what the run state does with it.
struct ProbeModule : Marlo::IGameModule {
  // The module only borrows the journal, so the vector must outlive it; the tests pass the
  // fixture's own member, which exists until after TearDown.
  ProbeModule(std::string name, bool starts, std::vector<std::string>* journal, bool throws = false)
      : name_(std::move(name)), starts_(starts), throws_(throws), journal_(journal) {}
  std::string Name() const override { return name_; }
  // The entry is written before the throw, so even a set-up that raises leaves its "init" line and
  // a test can tell "was tried and failed" from "was not reached".
  bool Initialize(Marlo::IGameModuleManager*) override {
    journal_->push_back("init " + name_);
    if (throws_) throw std::runtime_error("probe set-up fault");
    return starts_;
  }
  void OnRelease() override { journal_->push_back("release " + name_); }
  void OnUpdate(float, float) override { journal_->push_back("update " + name_); }
  std::string name_;
  bool starts_;
  bool throws_;
  std::vector<std::string>* journal_;
};

// A loopback port that was free a moment ago (bound, then closed).
int UnusedPort() {
  // The port in the zeroed address is 0, which asks the kernel to pick a free one; getsockname
  // then reads back the number it chose. The socket is bound but never listens, so once it is
  // closed a connect to that port finds nobody there.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // The kernel stores the port in network byte order. Port 8080 is 0x1F90; read raw on a
  // little-endian machine it would come out as 0x901F, which is 36895.
  return ntohs(address.sin_port);
}

class RunStateTest : public CoreWorld {
 protected:
  void SetUp() override {
    CoreWorld::SetUp();
    // This flag is static and the root reads it when it starts, so it has to be set before a test
    // calls CreateRoot, and TearDown has to clear it for the fixtures that follow.
    VarorAdiviz::startInRunState = true;
  }
  void TearDown() override {
    // The factories the tests install capture the fixture's this pointer. Left in place, the
    // static would call into a destroyed fixture in the next test. With no factory set the run
    // state builds its own four modules, which is what the first test relies on.
    AppRunState::moduleFactory = nullptr;
    VarorAdiviz::startInRunState = false;
    CoreWorld::TearDown();
  }
  // Gives null when the machine is in any other state, so a test that is not sure the state was
  // entered checks the pointer before using it.
  AppRunState* RunState(VarorAdiviz* root) { return dynamic_cast<AppRunState*>(root->FSM.CurState()); }
  testing_support::LogCapture log;
  std::vector<std::string> journal;
};

TEST_F(RunStateTest, RegistersAndStartsTheFourModulesInOrder) {
  const std::string lua = LuaFramework::Util::LuaDirectory();
  std::filesystem::create_directories(lua);
  // LuaDirectory is joined to the file name without a separator, so its result has to end in one.
  // The unnamed stream is closed at the end of this statement, which puts the whole script on disk
  // before CreateRoot starts the app.
  std::ofstream(lua + "Main.lua") << R"(
    calls = {}
    LuaAPI = {Tcp = {}}
    function Main() calls[#calls + 1] = "Main" end
    function LuaAPI.Tcp.OnStart() calls[#calls + 1] = "OnStart" end
    function LuaAPI.GameUpdate(dt) calls[#calls + 1] = "Update" end
    function Calls() return table.concat(calls, ",") end
  )";
  VarorAdiviz* root = CreateRoot();
  StepFrames(3);
  ASSERT_NE(RunState(root), nullptr);
  EXPECT_TRUE(RunState(root)->isInited);
  EXPECT_EQ(root->ModuleNames(), (std::vector<std::string>{"NativeModule", "InputModule", "LuaModule", "NetModule"}));
  EXPECT_TRUE(log.Contains("游戏开始运行")) << log.Dump();
  EXPECT_EQ(kelvo::Prefs::GetInt(RoderConst::RunningKey), 1);
  // Main ran before the network bridge's OnStart; the first tick is the
  // frame after the set-up (the machine enters the state in its first tick).
  auto* scripts = root->FindModule<LuaFramework::LuaModule>("LuaModule");
  // Calls joins the names in the order they were recorded. Three frames were stepped, so three
  // "Update" entries are expected after the two start-up calls; one missing or doubled tick
  // changes the string.
  EXPECT_EQ(std::get<std::string>(scripts->CallFunction("Calls", Marlo::ScriptValues{}).at(0)),
            "Main,OnStart,Update,Update,Update");
}

TEST_F(RunStateTest, ScriptsSeeTheShellAndCoreClasses) {
  const std::string lua = LuaFramework::Util::LuaDirectory();
  std::filesystem::create_directories(lua);
  std::ofstream(lua + "Main.lua") << R"(
    function Main() end
    function Seen()
      return tostring(Marlo.TCP.TcpClient ~= nil) .. "," .. LuaFramework.Util.LuaDirectory
    end
  )";
  VarorAdiviz* root = CreateRoot();
  StepFrames(2);
  auto* scripts = root->FindModule<LuaFramework::LuaModule>("LuaModule");
  ASSERT_NE(scripts, nullptr);
  // The script reads LuaDirectory as a property, not as a call, and must get the same text as the
  // C++ function, closing separator included. The leading "true" shows that the
  // Marlo.TCP.TcpClient class is visible by its full path.
  EXPECT_EQ(std::get<std::string>(scripts->CallFunction("Seen", Marlo::ScriptValues{}).at(0)), "true," + lua);
}

TEST_F(RunStateTest, AModuleThatFailsToStartStaysAndTheRestStart) {
  // The factory must be in place before CreateRoot, because the run state asks it for the modules
  // while it is being entered. The order of the push_back calls is the order of set-up and of the
  // updates.
  AppRunState::moduleFactory = [this] {
    AppRunState::Modules modules;
    modules.push_back(std::make_unique<ProbeModule>("First", true, &journal));
    modules.push_back(std::make_unique<ProbeModule>("Bad", false, &journal));
    modules.push_back(std::make_unique<ProbeModule>("Last", true, &journal));
    return modules;
  };
  VarorAdiviz* root = CreateRoot();
  StepFrames(2);
  EXPECT_EQ(log.Count(kelvo::LogType::Error, "Error : GameModule(Bad) Initialize false."), 1) << log.Dump();
  EXPECT_TRUE(RunState(root)->isInited);
  EXPECT_EQ(root->ModuleCount(), 3);
  // Two frames give two rounds of three updates. "Bad" is in both: returning false from Initialize
  // costs a module one error line, but neither its place in the list nor its updates.
  EXPECT_EQ(journal, (std::vector<std::string>{"init First", "init Bad", "init Last", "update First", "update Bad",
                                               "update Last", "update First", "update Bad", "update Last"}));
}

// A module whose update raises every frame, or a network listener that
// raises, is logged; the other modules, the TCP pump and the HTTP results go
// on every frame.
TEST_F(RunStateTest, AFailingHandlerIsLoggedAndBothPumpsStillRun) {
  struct FailingModule : ProbeModule {
    using ProbeModule::ProbeModule;
    // The attempt is journaled before the throw, so the count of "update Failing" is the number of
    // frames in which the module was called, whether or not it got through.
    void OnUpdate(float, float) override {
      journal_->push_back("update " + name_);
      throw std::runtime_error("update fault of " + name_);
    }
  };
  httplib::Server server;
  server.Get("/ping",
             [](const httplib::Request&, httplib::Response& response) { response.set_content("pong", "text/plain"); });
  // One request per connection: the server closes it after the answer, so no worker sits on an
  // idle connection when the server is stopped.
  server.set_keep_alive_max_count(1);
  const int port = server.bind_to_any_port("127.0.0.1");
  // This fatal check comes before the thread is started. Returning from the test with a
  // std::thread still joinable would end the whole process.
  ASSERT_GT(port, 0);
  std::thread serverThread([&server] { server.listen_after_bind(); });
  // Waits up to 5000 naps of 1 ms for the server to accept requests, then goes on regardless, so a
  // server that does not start ends in failed checks instead of an endless wait.
  for (int i = 0; i < 5000 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  AppRunState::moduleFactory = [this] {
    AppRunState::Modules modules;
    modules.push_back(std::make_unique<FailingModule>("Failing", true, &journal));
    modules.push_back(std::make_unique<ProbeModule>("After", true, &journal));
    return modules;
  };
  CreateRoot();
  StepFrames(1);
  auto* tcp = Marlo::TCP::TcpClient::getInstance();
  int lossEvents = 0;
  // The counter goes up before the throw, so lossEvents proves the delivery even though the
  // handler itself fails. The token is kept for the removal below.
  const auto lossToken = tcp->TcpErrorHandler.Add([&lossEvents](const std::string&) {
    ++lossEvents;
    throw std::runtime_error("loss handler fault");
  });
  auto* http = Marlo::Net::VantorHttpClient::getInstance();
  std::vector<std::string> results;
  const auto httpToken = http->ReceiveHttpHandler.Add(
      [&results](const std::string& id, const std::string& text) { results.push_back(id + "=" + text); });
  // A connect to a port nobody listens on ends in the loss event.
  tcp->connectWithIP("127.0.0.1", UnusedPort());
  http->get("ping", "http://127.0.0.1:" + std::to_string(port) + "/ping");
  // Runs until both the HTTP answer and the loss event have come, or for 500 frames, which is at
  // least one second of pauses. Both counters are plain variables, so this relies on the events
  // being delivered inside StepFrames, on this thread.
  for (int frame = 0; frame < 500 && (results.empty() || lossEvents == 0); ++frame) {
    StepFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Both handlers hold references to locals of this test, while the clients are shared instances
  // that can outlive it. They have to be removed before those locals go out of scope.
  tcp->TcpErrorHandler.Remove(lossToken);
  http->ReceiveHttpHandler.Remove(httpToken);
  // The listening call returns only once the server is stopped, so joining first would wait
  // forever.
  server.stop();
  serverThread.join();

  EXPECT_EQ(results, std::vector<std::string>{"ping=pong"});
  EXPECT_GE(lossEvents, 1);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "loss handler fault")) << log.Dump();
  const int failures = log.Count(kelvo::LogType::Error, "update fault of Failing");
  // One frame ran before the loop, and the loop runs at least once because results starts empty,
  // so two logged faults is the least there can be. More frames only add to it.
  EXPECT_GE(failures, 2);
  // Every frame still updated the module after the failing one.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "update After"),
            std::count(journal.begin(), journal.end(), "update Failing"));
}

TEST_F(RunStateTest, ASetUpErrorShowsTheResetDialogAndNothingIsTicked) {
  // The last argument makes "Broken" throw from Initialize instead of returning false. "After"
  // stands behind it to show that a throw, unlike a false, ends the set-up there.
  AppRunState::moduleFactory = [this] {
    AppRunState::Modules modules;
    modules.push_back(std::make_unique<ProbeModule>("Broken", true, &journal, true));
    modules.push_back(std::make_unique<ProbeModule>("After", true, &journal));
    return modules;
  };
  VarorAdiviz* root = CreateRoot();
  StepFrames(3);
  EXPECT_FALSE(RunState(root)->isInited);
  // The exact match also rules out "init After" and any update during the three frames.
  EXPECT_EQ(journal, std::vector<std::string>{"init Broken"});  // never ticked
  EXPECT_TRUE(log.Contains("TipsManager.Push(InitFaild)")) << log.Dump();
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "probe set-up fault")) << log.Dump();
  // The same fault must reach the crash reports as well as the log. They are searched as raw JSON
  // text, so the first two checks include the quotes and depend on there being no space after the
  // colon.
  const std::string reports = CrashReports();
  EXPECT_NE(reports.find("\"name\":\"InitFaild\""), std::string::npos) << reports;
  EXPECT_NE(reports.find("\"message\":\"Run:"), std::string::npos) << reports;
  EXPECT_NE(reports.find("probe set-up fault"), std::string::npos) << reports;
}

TEST_F(RunStateTest, ResetDataForgetsEverythingAndBootsAgain) {
  PersistentDataMgr::SetString("language", "en");
  PersistentDataMgr::SetString("ServerCode", "7");
  // Written straight to the preferences, past PersistentDataMgr, to prove that the reset clears
  // the whole store and not just the keys that manager wrote.
  kelvo::Prefs::SetInt("unprefixed", 1);
  LocalChannelData channel;
  AppData::SetChannelData(channel);
  int mainSceneBuilds = 0;
  kelvo::SceneManager::RegisterScene("Game", [&] { ++mainSceneBuilds; });
  AppRunState::ResetData();
  EXPECT_FALSE(PersistentDataMgr::HasKey("language"));
  EXPECT_FALSE(PersistentDataMgr::HasKey("ServerCode"));
  EXPECT_FALSE(kelvo::Prefs::HasKey("unprefixed"));
  EXPECT_EQ(AppData::ChannelData(), nullptr);
  EXPECT_EQ(mainSceneBuilds, 1);
}

TEST_F(RunStateTest, LeavingReleasesEveryModule) {
  AppRunState::moduleFactory = [this] {
    AppRunState::Modules modules;
    modules.push_back(std::make_unique<ProbeModule>("A", true, &journal));
    modules.push_back(std::make_unique<ProbeModule>("B", true, &journal));
    return modules;
  };
  VarorAdiviz* root = CreateRoot();
  StepFrames(1);
  root->FSM.Release();
  EXPECT_EQ(root->ModuleCount(), 0);
  // Checking the last entry is enough for the order: "B" was registered last and its release is
  // the final event, with no update after it.
  EXPECT_EQ(journal.back(), "release B");
}

// ---- splash ----------------------------------------------------------------------

class SplashTest : public CoreWorld {
 protected:
  // A splash object; with an animation unless told otherwise.
  StartGame* MakeSplash(bool withAnimation = true) {
    kelvo::GameObject* splash = kelvo::GameObject::Create("Splash");
    if (withAnimation) {
      // The intro lasts 1.5 s, shorter than the two-second minimum of the splash, so the tests can
      // look at the moment between the end of the animation and the scene change.
      std::ofstream(temp / "splash.json") << R"({"animations": {"intro": {"duration": 1.5}}})";
      auto* animation = splash->AddComponent<kelvo::SkeletonAnimation>();
      animation->dataFile = (temp / "splash.json").string();
      animation->AnimationName = "intro";
      // Records track and name as one string, such as "0:intro", so a single comparison checks
      // both. The handler uses the fixture and must not be called after it is gone.
      animation->Complete.Add([this](kelvo::TrackEntry& entry) {
        completions.push_back(std::to_string(entry.trackIndex()) + ":" + entry.animationName());
      });
    }
    kelvo::SceneManager::RegisterScene("Game", [this] { ++mainSceneBuilds; });
    // StartGame goes on last, when the animation is already on the object and the "Game" scene
    // already has a builder.
    return splash->AddComponent<StartGame>();
  }
  int mainSceneBuilds = 0;
  std::vector<std::string> completions;
};

TEST_F(SplashTest, AQuickLoadStillWaitsForTwoSeconds) {
  StartGame* start = MakeSplash();
  StepFrames(10, 0.1);  // 1 s: the load is long done (a few frames)
  EXPECT_EQ(mainSceneBuilds, 0);
  // The load is complete at this point while the scene is still unbuilt, so progress alone does
  // not trigger the change; the time count has to end too.
  EXPECT_EQ(start->progressValue, 1.0f);
  EXPECT_FALSE(start->timeCountEnd);
  EXPECT_EQ(completions, std::vector<std::string>{});
  StepFrames(6, 0.1);  // 1.6 s: the animation played once
  EXPECT_EQ(completions, std::vector<std::string>{"0:intro"});
  EXPECT_EQ(mainSceneBuilds, 0);
  // 10 + 6 + 8 frames of 0.1 s make 2.4 s, which leaves 0.4 s of margin over the limit against
  // rounding in the summed steps.
  StepFrames(8, 0.1);  // past 2 s
  EXPECT_EQ(mainSceneBuilds, 1);
  EXPECT_EQ(completions.size(), 1u);  // played once, no loop
}

TEST_F(SplashTest, WithoutAnAnimationTheMainSceneIsNeverLoaded) {
  MakeSplash(false);
  // 50 frames of 0.1 s are 5 s, well past the two-second wait, so a missing animation does not
  // merely delay the change.
  StepFrames(50, 0.1);
  EXPECT_EQ(mainSceneBuilds, 0);
}

TEST_F(SplashTest, BadSkeletonDataIsReported) {
  testing_support::LogCapture log;
  kelvo::GameObject* object = kelvo::GameObject::Create("Skeleton");
  auto* animation = object->AddComponent<kelvo::SkeletonAnimation>();
  animation->dataFile = (temp / "missing.json").string();
  // No LoadData call comes first: SetAnimation loads the file itself and returns false when that
  // fails.
  EXPECT_FALSE(animation->SetAnimation(0, "intro", false));
  std::ofstream(temp / "bad.json") << "{\"animations\": 3}";
  animation->dataFile = (temp / "bad.json").string();
  // The file is valid JSON, but "animations" is a number where an object is needed.
  EXPECT_FALSE(animation->LoadData());
  std::ofstream(temp / "ok.json") << R"({"animations": {"idle": {"duration": 1}}})";
  animation->dataFile = (temp / "ok.json").string();
  // This file loads, but it holds only "idle", so the lookup of "intro" is what fails.
  EXPECT_FALSE(animation->SetAnimation(0, "intro", false));
  // One error for each of the three failures: missing file, wrong shape, unknown name. A failure
  // logged twice would break the count.
  EXPECT_EQ(log.Count(kelvo::LogType::Error, "SkeletonAnimation:"), 3) << log.Dump();
}

}  // namespace
}  // namespace core_test
