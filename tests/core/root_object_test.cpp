/*
 * Exercises the root object from creation to destruction: its module registry, its pause and
 * resume handling, the order of its creation steps, and the fatal unpack errors that halt hosted
 * routines. Small module doubles write releases and script calls into vectors owned by the tests,
 * and a captured log shows steps that leave no other trace. Several switches are static and read
 * while the root is created, so tests set them, or choose the native host, before calling
 * CreateRoot().
 */
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/CoroutineManager.h"
#include "base/ScriptCall.h"
#include "core/AppConst.h"
#include "core/Util.h"
#include "core/VarorAdiviz.h"
#include "core/core_world.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/time/time.h"
#include "log/ADLocalLog.h"
#include "log/GameLogUtil.h"
#include "sdk/HostMessages.h"
#include "sdk/NativeHost.h"
#include "sdk/scripted/ScriptedNativeHost.h"
#include "ui/LogManager.h"

namespace {

using core_test::CoreWorld;
using testing_support::LogCapture;

// A game module that notes its releases (and may refuse one).
class NoteModule : public Marlo::IGameModule {
 public:
  // Keeps a reference to the caller's list, so several modules can write into one list and their
  // release order can be read from it.
  NoteModule(std::string name, std::vector<std::string>& released, bool throwOnRelease = false)
      : name_(std::move(name)), released_(released), throwOnRelease_(throwOnRelease) {}
  std::string Name() const override { return name_; }
  bool Initialize(Marlo::IGameModuleManager*) override { return true; }
  void OnRelease() override {
    // Throws before the push, so a module that refuses its release leaves no entry in the list.
    if (throwOnRelease_) throw std::runtime_error(name_ + " cannot release");
    released_.push_back(name_);
  }
  void OnUpdate(float, float) override {}

 private:
  std::string name_;
  std::vector<std::string>& released_;
  bool throwOnRelease_;
};

// Stands in for the script host: a module under "LuaModule" that records the
// script calls it is asked to make.
class ScriptHostDouble : public Marlo::IGameModule, public Marlo::IScriptModule {
 public:
  struct Call {
    std::string function;
    Marlo::ScriptValues args;
  };
  explicit ScriptHostDouble(std::vector<Call>& calls) : calls_(calls) {}
  std::string Name() const override { return "LuaModule"; }
  bool Initialize(Marlo::IGameModuleManager*) override { return true; }
  void OnRelease() override {}
  void OnUpdate(float, float) override {}
  // Records the call and answers with no values.
  Marlo::ScriptValues CallFunction(const std::string& funcName, const Marlo::ScriptValues& args) override {
    calls_.push_back({funcName, args});
    return {};
  }
  // Noted in the same list under a made-up function name without arguments, so one vector shows
  // collections as well as calls.
  void LuaGC() override { calls_.push_back({"LuaGC", {}}); }

 private:
  std::vector<Call>& calls_;
};

class RootObjectTest : public CoreWorld {
 protected:
  void SetUp() override {
    CoreWorld::SetUp();
    root = CreateRoot();
  }
  VarorAdiviz* root = nullptr;
  std::vector<std::string> released;
  LogCapture log;
};

TEST_F(RootObjectTest, DuplicateModuleNameIsRefusedAndTheFirstStays) {
  ASSERT_TRUE(root->AddModule(std::make_unique<NoteModule>("LuaModule", released)));
  Marlo::IGameModule* first = root->FindModule("LuaModule");
  // The second module has the same name and type as the first, so the pointer comparison below is
  // what proves that the first was kept. The refused one gets no OnRelease.
  EXPECT_FALSE(root->AddModule(std::make_unique<NoteModule>("LuaModule", released)));
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "VarorAdiviz.AddModule Failed ,LuaModule always added"));
  EXPECT_EQ(root->FindModule("LuaModule"), first);
  EXPECT_EQ(root->ModuleCount(), 1);
  EXPECT_TRUE(released.empty());
}

TEST_F(RootObjectTest, TypedLookupYieldsOnlyModulesOfThatType) {
  std::vector<ScriptHostDouble::Call> calls;
  root->AddModule(std::make_unique<NoteModule>("NetModule", released));
  root->AddModule(std::make_unique<ScriptHostDouble>(calls));
  // A lookup by type needs the name and the type to fit. NetModule exists, but it is a NoteModule,
  // so asking for it as a script host, by class or by interface, gives null.
  EXPECT_EQ(root->FindModule<ScriptHostDouble>("NetModule"), nullptr);
  EXPECT_EQ(root->FindModule<Marlo::IScriptModule>("NetModule"), nullptr);
  EXPECT_NE(root->FindModule<Marlo::IScriptModule>("LuaModule"), nullptr);
  EXPECT_NE(root->FindModule<NoteModule>("NetModule"), nullptr);
  EXPECT_EQ(root->FindModule<NoteModule>("InputModule"), nullptr);
  EXPECT_FALSE(root->HasModule("InputModule"));
}

TEST_F(RootObjectTest, RemovalsReleaseInRegistryOrder) {
  // The names are added out of alphabetical order on purpose: the later release order Native, Lua,
  // Net can then only be the order of adding.
  for (const char* name : {"NativeModule", "InputModule", "LuaModule", "NetModule"}) {
    root->AddModule(std::make_unique<NoteModule>(name, released));
  }
  // An unknown name is ignored, and the count stays 4.
  root->RemoveModule("NoSuchModule");
  EXPECT_EQ(root->ModuleCount(), 4);
  root->RemoveModule("InputModule");
  EXPECT_EQ(released, (std::vector<std::string>{"InputModule"}));
  EXPECT_FALSE(root->HasModule("InputModule"));
  root->RemoveAllModules();
  EXPECT_EQ(released, (std::vector<std::string>{"InputModule", "NativeModule", "LuaModule", "NetModule"}));
  EXPECT_EQ(root->ModuleCount(), 0);
}

TEST_F(RootObjectTest, ReleaseExceptionAbandonsTheWalkAndKeepsTheRegistry) {
  root->AddModule(std::make_unique<NoteModule>("NativeModule", released));
  root->AddModule(std::make_unique<NoteModule>("InputModule", released, true));
  root->AddModule(std::make_unique<NoteModule>("LuaModule", released));
  // The second of three modules throws, so the walk stops there: NativeModule is already released,
  // LuaModule is not reached. All three stay registered, including the released one.
  EXPECT_THROW(root->RemoveAllModules(), std::runtime_error);
  EXPECT_EQ(released, (std::vector<std::string>{"NativeModule"}));
  EXPECT_EQ(root->ModuleCount(), 3);
}

TEST_F(RootObjectTest, DestructionGoesOnPastAModuleThatFailsToRelease) {
  // Unlike RemoveAllModules above, destruction must not let this exception out. It is logged as an
  // error and the remaining steps still run.
  root->AddModule(std::make_unique<NoteModule>("NativeModule", released, true));
  GameLogUtil::SetRootPath(LuaFramework::Util::DataPath());
  // Opens a log file so that the empty LastFileName() after destruction shows that it was closed.
  GameLogUtil::Write("session.log", "open while the root goes");
  ASSERT_EQ(GameLogUtil::LastFileName(), "session.log");
  kelvo::Object::DestroyImmediate(root->gameObject());
  EXPECT_TRUE(log.Contains("------OnDestroy------"));
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "NativeModule cannot release"));
  EXPECT_GE(log.IndexOf("IMO.OnRelease()"), 0) << log.Dump();
  EXPECT_EQ(GameLogUtil::LastFileName(), "") << "the scripts' log file is closed";
  EXPECT_EQ(VarorAdiviz::Instance(), nullptr);
}

// The social SDK is offered (a scripted host) and initialized, so every
// resume notice reports an activation to it.
class PauseTest : public RootObjectTest {
 protected:
  // The host is chosen after the world's reset (which puts the null host
  // back) and before the root object exists.
  void SetUp() override {
    // Calls the base of the base directly. RootObjectTest::SetUp would create the root at once,
    // before the scripted host is set.
    CoreWorld::SetUp();
    std::string error;
    host = Marlo::NativeHost::ScriptedNativeHost::FromJson("{}", error);
    ASSERT_TRUE(host) << error;
    Marlo::NativeHost::Set(host);
    root = CreateRoot();
    root->AddModule(std::make_unique<ScriptHostDouble>(calls));
    Marlo::HostMessages::Deliver();  // the SDK's initialization completes
  }
  int Activations() const {
    const auto lines = host->CallLines();
    // The rfind with position 0 is a starts-with test, so activations count whatever their
    // arguments are.
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.rfind("sdk.Facebook.ActivateApp(", 0) == 0;
    }));
  }
  std::shared_ptr<Marlo::NativeHost::ScriptedNativeHost> host;
  // std::get throws on another alternative, so these helpers check the type of an argument along
  // with its value.
  static std::string Text(const Marlo::ScriptValue& value) { return std::get<std::string>(value); }
  static long long Number(const Marlo::ScriptValue& value) { return std::get<long long>(value); }
  std::vector<ScriptHostDouble::Call> calls;
};

TEST_F(PauseTest, BackgroundAndForegroundReachTheScriptsWithTheTimes) {
  // Pausing at 2 seconds sends "2" to the scripts. Resuming 12.5 seconds later sends the time
  // spent away, "12.5", while the log line shows the whole clock, 2 + 12.5 = 14.5.
  AdvanceRealTime(2.0);
  kelvo::Player::SendApplicationPause(true);
  AdvanceRealTime(12.5);
  kelvo::Player::SendApplicationPause(false);

  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].function, "LuaAPI.Tcp.OnSocket");
  ASSERT_EQ(calls[0].args.size(), 3u);
  // The first argument tells the notices apart: 60004 for the pause, 60003 for the resume.
  EXPECT_EQ(Number(calls[0].args[0]), 60004);
  EXPECT_EQ(Number(calls[0].args[1]), 0);
  EXPECT_EQ(Text(calls[0].args[2]), "2");
  EXPECT_EQ(calls[1].function, "LuaAPI.Tcp.OnSocket");
  EXPECT_EQ(Number(calls[1].args[0]), 60003);
  EXPECT_EQ(Number(calls[1].args[1]), 0);
  EXPECT_EQ(Text(calls[1].args[2]), "12.5");
  // The first word is the value of the notice. The second is True for a pause that takes effect
  // and False when the notice repeats the current state, as the next two tests show.
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "ApplicationStateChange:TrueTrue"));
  EXPECT_TRUE(log.Contains("暂停2"));
  EXPECT_TRUE(log.Contains("运行14.5"));
  EXPECT_EQ(Activations(), 2);  // the one of the SDK's start, then the resume
}

TEST_F(PauseTest, ResumeWithoutPauseOnlyReportsTheActivation) {
  AdvanceRealTime(3.0);
  kelvo::Player::SendApplicationPause(false);
  kelvo::Player::SendApplicationPause(false);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(log.Count(kelvo::LogType::Warning, "ApplicationStateChange:FalseFalse"), 2);
  // One activation from the SDK's start plus one for each of the two resumes, even though neither
  // resume follows a pause.
  EXPECT_EQ(Activations(), 3);
  EXPECT_FALSE(log.Contains("运行"));
}

TEST_F(PauseTest, SecondPauseInARowOnlyLogsTheWarning) {
  AdvanceRealTime(1.0);
  kelvo::Player::SendApplicationPause(true);
  AdvanceRealTime(1.0);
  kelvo::Player::SendApplicationPause(true);
  ASSERT_EQ(calls.size(), 1u);
  // The single call still carries the time of the first pause; the second one, a second later,
  // sends nothing.
  EXPECT_EQ(Text(calls[0].args[2]), "1");
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "ApplicationStateChange:TrueFalse"));
  EXPECT_EQ(log.Count("暂停"), 1);
  EXPECT_EQ(Activations(), 1);
}

TEST_F(PauseTest, NoScriptHostNoScriptCalls) {
  // Without a script module the notices have nobody to call, but the times are still logged: 1 + 1
  // gives 2.
  root->RemoveAllModules();
  AdvanceRealTime(1.0);
  kelvo::Player::SendApplicationPause(true);
  AdvanceRealTime(1.0);
  kelvo::Player::SendApplicationPause(false);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(log.Contains("运行2"));
}

TEST_F(PauseTest, ClearMemoryAsksTheScriptHostToCollect) {
  // Util gets no module passed in; the request still has to reach the script host registered on
  // the root.
  LuaFramework::Util::ClearMemory();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, "LuaGC");
}

TEST_F(RootObjectTest, ClearChildDestroysEveryChildAndNothingElse) {
  kelvo::GameObject* parent = kelvo::GameObject::Create("Parent");
  for (const char* name : {"a", "b", "c"}) kelvo::GameObject::Create(name, parent->transform());
  LuaFramework::Util::ClearChild(parent->transform());
  // A null parent is accepted and does nothing.
  LuaFramework::Util::ClearChild(nullptr);
  // The frame gives destruction that is put off until the frame's end the chance to complete
  // before the children are counted.
  StepFrames(1);
  EXPECT_EQ(parent->transform()->childCount(), 0);
  EXPECT_NE(kelvo::GameObject::Find("Parent"), nullptr);
}

// Creates no root in SetUp, because these tests have to change settings first and then watch the
// creation itself.
class CreationTest : public CoreWorld {
 protected:
  LogCapture log;
};

TEST_F(CreationTest, CreationStepsRunInOrder) {
  // Set to the opposite first, so that true afterwards proves creation changed it.
  kelvo::Time::setNeverSleep(false);
  VarorAdiviz* root = CreateRoot();
  EXPECT_EQ(VarorAdiviz::Instance(), root);
  EXPECT_FALSE(root->mIsPause);
  EXPECT_EQ(kelvo::Time::targetFrameRate(), 30);
  EXPECT_TRUE(kelvo::Time::neverSleep());
  EXPECT_TRUE(root->logM.alive());
  const std::vector<const char*> order = {"VarorAdiviz creation: 1 Instance set",
                                          "VarorAdiviz creation: 2 mIsPause = False",
                                          "VarorAdiviz creation: 3 engine log output on",
                                          "VarorAdiviz creation: 5.1 local log recorder",
                                          "Facebook.Init: not offered",
                                          "OneSignal.Init: not offered",
                                          "CrashReporter.Init(appId, debug=true)",
                                          "CrashReporter.EnableExceptionCapture()",
                                          "VarorAdiviz creation: 5.5 log window",
                                          "Firebase.CheckDependencies: not offered",
                                          "TalkingData.Init: not offered",
                                          "AppsFlyer.Start: not offered",
                                          "VarorAdiviz creation: 5.9 third analytics service",
                                          "ProductAnalytics.Init: not offered",
                                          "Adjust.Start: not offered",
                                          "VarorAdiviz creation: 6 state machine built with 3 states",
                                          "VarorAdiviz creation: 7 Android 8 crash fix not needed"};
  // Starting at -1 lets the first expected line stand at index 0. Positions must rise strictly,
  // but other log lines may lie between the expected ones.
  int previous = -1;
  for (const char* line : order) {
    const int at = log.IndexOf(line);
    EXPECT_GT(at, previous) << line << "\n" << log.Dump();
    previous = at;
  }
  EXPECT_NE(root->gameObject()->GetComponent<ADLocalLog>(), nullptr);
}

TEST_F(CreationTest, ReleaseBuildSwitchesEngineLoggingOffAndHasNoLogWindow) {
  // Has to be set before CreateRoot(), since creation decides about logging and the log window
  // from it.
  LuaFramework::AppConst::DebugMode = false;
  VarorAdiviz* root = CreateRoot();
  EXPECT_FALSE(kelvo::Log::Enabled());
  // Creation has just switched the engine's logging off for the whole process; it is turned on
  // again once that has been checked.
  kelvo::Log::SetEnabled(true);
  EXPECT_FALSE(root->logM.alive());
  EXPECT_TRUE(log.Contains("VarorAdiviz creation: 3 engine log output off"));
  EXPECT_EQ(kelvo::FindObjectOfType<LogManager>(), nullptr);
}

// The machine holds the three boot states; the first tick enters the
// startup state (or, with the developer option, the run state at once).
TEST_F(CreationTest, FirstTickEntersTheStartState) {
  for (const bool runScripts : {false, true}) {
    SCOPED_TRACE(runScripts ? "--run-scripts" : "boot");
    // A static option read during creation, so it is set before each root and put back after the
    // loop for later tests.
    VarorAdiviz::startInRunState = runScripts;
    VarorAdiviz* root = CreateRoot();
    EXPECT_EQ(root->FSM.StateMap().size(), 3u);
    EXPECT_EQ(root->FSM.CurState()->ID(), runScripts ? Marlo::AppRun : Marlo::AppStartup);
    // No frame has been stepped: the start state is already selected, but the machine is not
    // initialized yet.
    EXPECT_FALSE(root->FSM.IsInit());
    // Each round needs a root of its own, so this one goes before the next is created.
    kelvo::Object::DestroyImmediate(root->gameObject());
  }
  VarorAdiviz::startInRunState = false;
}

TEST_F(CreationTest, FatalErrorsQuitAndHaltTheHostedRoutines) {
  CreateRoot();
  int ticks = 0;
  // The counter is a parameter, not a capture: the lambda object dies at the end of this
  // statement, while the coroutine goes on and would read a dead closure.
  Marlo::CoroutineManager::AddCoroutine([](int& count) -> kelvo::Routine {
    while (true) {
      ++count;
      co_await kelvo::NextFrame();
    }
  }(ticks));
  StepFrames(2);
  const int before = ticks;
  // Makes sure the routine really ran; otherwise an unchanged count at the end would prove
  // nothing.
  EXPECT_GT(before, 0);

  struct Case {
    DecompressReturnCode code;
    const char* warning;
    bool dialog;
  };
  for (const Case& c :
       {Case{DecompressReturnCode::OK, "DecompressErrorHandler::OK>>a.zip", false},
        Case{DecompressReturnCode::SpaceNotEnough, "DecompressErrorHandler::SpaceNotEnough>>a.zip", true},
        Case{DecompressReturnCode::FileError, "DecompressErrorHandler::FileError>>a.zip", true}}) {
    // Cleared for each row, so that a dialog logged by an earlier code is not taken for this
    // one's. OK logs its warning like the others but shows no dialog.
    log.Clear();
    VarorAdiviz::DecompressErrorHandler(c.code, "a.zip");
    EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, c.warning));
    EXPECT_EQ(log.Contains("TipsManager.Push(AError)"), c.dialog) << c.warning;
  }
  StepFrames(3);
  // Three more frames add nothing to the count, so the routine hosted by CoroutineManager was
  // halted and not merely delayed by a frame.
  EXPECT_EQ(ticks, before);
}

}  // namespace
