#include <gtest/gtest.h>

#include <functional>

extern "C" {
#include <lua.h>
}

#include "boot/LocalHotfix.h"
#include "engine/core/game_object.h"
#include "engine/routine/scheduler.h"
#include "net/tcp/Packet.h"
#include "res/ResourceManager.h"
#include "res/WWWFileUtil.h"
#include "script/Enigma.h"
#include "script/LuaFileUtils.h"
#include "script/LuaModule.h"
#include "script/NativeModule.h"
#include "script/SocketEntry.h"
#include "script_world.h"
#include "ui/GuestureCheck.h"
#include "ui/UIEventHandle.h"

namespace script_testing {
namespace {

using LuaFramework::LuaException;
using LuaFramework::LuaModule;
using Marlo::ScriptValue;
using Marlo::ScriptValues;

// Scripts that record every entry point call into the global `calls`.
constexpr const char* kRecorder = R"(
calls = {}
local function record(name, ...)
  local parts = {name}
  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  calls[#calls + 1] = table.concat(parts, ",")
end
LuaAPI = {Tcp = {}, UI = {}, Native = {}, Http = {}}
function LuaAPI.GameUpdate(dt, udt) record("GameUpdate", dt, udt) end
function LuaAPI.Tcp.OnSocket(...) record("OnSocket", ...) end
function LuaAPI.Http.OnNotify(...) record("Http", ...) end
function LuaAPI.UI.OnNotify(...) record("UINotify", ...) end
function LuaAPI.UI.OnEvent(...) record("UIEvent", ...) end
function LuaAPI.OnTextDownload(...) record("Text", ...) end
function LuaAPI.Native.OnNotify(id, args) record("Native", id, #args, args[1]) end
function Main() record("Main") end
function Echo(...) return ... end
function Fail(text) error(text) end
function Deep() local function inner() error("deep fault") end inner() end
)";

// StartHost writes the script before making the host, because Initialize already runs it. Calls
// joins the records inside Lua and fetches them through a global: arguments are separated by
// commas and records by semicolons, as in "Main;Text,u,2,during".
class LuaModuleTest : public ScriptTest {
 protected:
  void StartHost(const std::string& main = kRecorder) {
    WriteScript("Main.lua", main);
    host = MakeHost();
    ASSERT_TRUE(host->Initialize(nullptr));
  }
  std::string Calls() {
    Run("callText = table.concat(calls, ';')");
    return Global("callText");
  }
};

TEST_F(LuaModuleTest, InitializeRunsMainLuaThenMain) {
  StartHost();
  EXPECT_EQ(Calls(), "Main");
  EXPECT_EQ(LuaModule::Instance(), host.get());
}

TEST_F(LuaModuleTest, CallFunctionPassesArgumentsAndReturnsResults) {
  StartHost();
  const ScriptValues results = host->CallFunction("Echo", {ScriptValue{}, true, 42LL, 2.5, std::string("a\0b", 3),
                                                           std::any(std::vector<std::any>{std::string("x"), 7})});
  ASSERT_EQ(results.size(), 6u);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(results[0]));
  EXPECT_EQ(std::get<bool>(results[1]), true);
  EXPECT_EQ(std::get<long long>(results[2]), 42);
  EXPECT_EQ(std::get<double>(results[3]), 2.5);
  EXPECT_EQ(std::get<std::string>(results[4]), std::string("a\0b", 3));
  EXPECT_TRUE(std::holds_alternative<std::any>(results[5]));  // the table comes back as a reference
  EXPECT_EQ(lua_gettop(host->lua), 0);
}

// The lookups fail at different depths: the last name is missing, a table in the middle is
// missing, the first name is missing, or the value found is not a function. That makes the four
// warnings counted below, and none of the cases may raise an error.
TEST_F(LuaModuleTest, EveryCallFormSkipsAMissingFunction) {
  StartHost("LuaAPI = {}");
  log.Clear();  // "Main" is missing too
  Marlo::TCP::InputPacket packet(7, Marlo::TCP::Bytes{});
  EXPECT_TRUE(host->CallFunction("LuaAPI.Nothing", {1LL}).empty());
  host->CallFunction("LuaAPI.Tcp.OnSocket", "id", "bytes");
  host->CallFunction("Nope.Deeper.Still", packet);
  EXPECT_EQ(host->GetFunction("LuaAPI"), nullptr);  // a table is not a function
  EXPECT_EQ(log.Count(kelvo::LogType::Warning, "does not exist"), 4) << log.Dump();
  EXPECT_EQ(lua_gettop(host->lua), 0);
}

TEST_F(LuaModuleTest, AMissingGameUpdateLogsEachFrameAndNothingElse) {
  StartHost("function Main() end");
  log.Clear();
  host->OnUpdate(0.02f, 0.02f);
  host->OnUpdate(0.02f, 0.02f);
  EXPECT_EQ(log.Count("LuaAPI.GameUpdate does not exist"), 2) << log.Dump();
  // The total is checked as well as the count, so two frames leave these two lines and no further
  // ones.
  EXPECT_EQ(log.lines().size(), 2u) << log.Dump();
}

TEST_F(LuaModuleTest, ScriptErrorsReachTheCallerWithMessageAndTraceback) {
  StartHost();
  try {
    // The error is raised in a nested function, so the traceback has script frames to name.
    host->CallFunction("Deep", {});
    FAIL() << "no error raised";
  } catch (const LuaException& error) {
    EXPECT_NE(error.message().find("deep fault"), std::string::npos) << error.message();
    EXPECT_NE(error.traceback().find("stack traceback:"), std::string::npos) << error.traceback();
    EXPECT_NE(error.traceback().find("Main.lua"), std::string::npos) << error.traceback();
  }
  // The other forms raise too, and the stack is left clean.
  EXPECT_THROW(host->CallFunction("Fail", "id", "bytes"), LuaException);
  // The error value is a table without text, and it must still arrive as a LuaException.
  EXPECT_THROW(Run("error({})"), LuaException);
  EXPECT_EQ(lua_gettop(host->lua), 0);
  // The VM goes on working.
  EXPECT_EQ(std::get<long long>(host->CallFunction("Echo", {5LL}).at(0)), 5);
}

TEST_F(LuaModuleTest, AScriptErrorAtTheFrameEdgeIsLoggedAndTheAppGoesOn) {
  // The added definition runs after the recorder's own GameUpdate and replaces it.
  StartHost(std::string(kRecorder) + "function LuaAPI.GameUpdate() error('frame fault') end");
  struct Ticker : kelvo::Behaviour {
    LuaModule* module = nullptr;
    void Update() override { module->OnUpdate(0.02f, 0.02f); }
  };
  kelvo::GameObject::Create("ticker")->AddComponent<Ticker>()->module = host.get();
  StepFrames(3);
  // Three frames give three lines, so a failure does not stop the component from being updated in
  // the next frame.
  EXPECT_EQ(log.Count("frame fault"), 3) << log.Dump();
}

// A script that destroys the root object from a call of its own (not from
// inside the root's update) releases the host while it is still running: the
// VM closes only once that outermost call has returned.
TEST_F(LuaModuleTest, ReleasingTheHostFromItsOwnCallClosesTheVMAfterTheCall) {
  struct ReleaseModulesOnDestroy : kelvo::Behaviour {
    ModuleList* modules = nullptr;
    void OnDestroy() override { modules->RemoveAllModules(); }
  };
  const std::string main = std::string(kRecorder) + R"(
    function Quit()
      Object.DestroyImmediate(GameObject.Find("VarorAdiviz"))
      local parts = {}
      for i = 1, 2000 do parts[i] = tostring(i) end  -- the VM is still in use
      collectgarbage()
      return table.concat(parts, ",", 1, 3)
    end
    LuaAPI.Tcp.OnSocket = function() Quit() end
  )";
  struct Case {
    const char* form;
    std::function<void(LuaModule&)> call;
  };
  const Case cases[] = {
      {"named call", [](LuaModule& m) { EXPECT_EQ(std::get<std::string>(m.CallFunction("Quit", {}).at(0)), "1,2,3"); }},
      {"byte form", [](LuaModule& m) { m.CallFunction("Quit", "id", "bytes"); }},
      {"packet form",
       [](LuaModule& m) {
         m.CallFunction("Quit",
                        Marlo::TCP::InputPacket(Marlo::TCP::Bytes{10, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 3, 0}, false));
       }},
      {"function reference", [](LuaModule& m) { m.GetFunction("Quit")->Call(); }},
      {"packet delivery", [](LuaModule& m) { LuaFramework::CallOnSocket(m.lua, 5, 0, "", 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    WriteScript("Main.lua", main);
    ModuleList modules;
    auto owned = MakeHost();
    LuaModule* module = owned.get();
    modules.AddModule(std::move(owned));
    modules.InitializeAll();
    kelvo::GameObject::Create("VarorAdiviz")->AddComponent<ReleaseModulesOnDestroy>()->modules = &modules;
    c.call(*module);
    EXPECT_EQ(LuaModule::Instance(), nullptr);
    EXPECT_EQ(modules.ModuleCount(), 0);
    EXPECT_EQ(kelvo::GameObject::Find("VarorAdiviz"), nullptr);
  }
}

TEST_F(LuaModuleTest, ByteAndPacketFormsPassByteStrings) {
  StartHost();
  host->CallFunction("LuaAPI.Http.OnNotify", "id1", std::string("\x01\x00\x02", 3));
  // calls[1] is "Main", so the first forwarded call is calls[2]. Lua reads \1\0\2 as decimal byte
  // escapes, and the comparison covers the zero byte.
  Run("assert(calls[2] == 'Http,id1,\\1\\0\\2', calls[2])");
  // length 10, command 5, index 0, mark 0, error 3, no body
  Marlo::TCP::InputPacket empty(Marlo::TCP::Bytes{10, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 3, 0}, false);
  // The packet has 14 bytes: the length field takes four and counts the 10 after it. The script
  // gets the command, the error and the body, so an empty body leaves "OnSocket,5,3," with a
  // closing comma.
  host->CallFunction("LuaAPI.Tcp.OnSocket", empty);
  EXPECT_EQ(Calls(), "Main;Http,id1,\x01" + std::string(1, '\0') + "\x02;OnSocket,5,3,");
}

// The static forwarders find the module through Instance(), which is null before a host is made
// and after its release. The same call is therefore made before, during and after, and just the
// middle one may be recorded.
TEST_F(LuaModuleTest, ForwardersDoNothingOutsideTheModulesLife) {
  LuaModule::HandleTextDownload("u", 2, "before");  // no module yet: nothing, no crash
  StartHost();
  LuaModule::HandleTextDownload("u", 2, "during");
  LuaModule::HandleNativeEvent("cb1", {std::string("{}")});
  EXPECT_EQ(Calls(), "Main;Text,u,2,during;Native,cb1,1,{}");
  host->OnRelease();
  EXPECT_EQ(LuaModule::Instance(), nullptr);
  EXPECT_EQ(host->lua, nullptr);
  LuaModule::HandleTextDownload("u", 2, "after");
  LuaModule::HandleGuestureDragEvent("GuestureEvent.OnDragStart", {});
  // A call on the released host gives an empty result instead of raising an error.
  EXPECT_TRUE(host->CallFunction("Echo", {1LL}).empty());
}

TEST_F(LuaModuleTest, FinishedAssetLoadsReachTheScripts) {
  StartHost();
  Marlo::ResourceManager::InitCallBack("UI/Panel", std::any(std::string("loaded")));
  EXPECT_EQ(Calls(), "Main;UINotify,UI/Panel,loaded");
  host->OnRelease();
  Marlo::ResourceManager::InitCallBack("UI/Panel", std::any(std::string("late")));
  EXPECT_TRUE(Marlo::ResourceManager::InitCallBack.empty()) << "the host's forwarder goes with it";
}

TEST_F(LuaModuleTest, UrlDownloadResultsReachTheScriptsWhileTheModuleLives) {
  StartHost();
  WWWFileUtil::textDownloaded("http://h/a.txt", 3, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(Calls(), "Main;Text,http://h/a.txt,3,HTTP/1.1 404 Not Found");
  host->OnRelease();
  EXPECT_TRUE(WWWFileUtil::textDownloaded.empty());
  EXPECT_TRUE(WWWFileUtil::textureDownloaded.empty());
}

TEST_F(LuaModuleTest, UIEventHooksReachTheScriptsWhileTheModuleLives) {
  StartHost();
  UIEventHandle::objectHandle(41, std::any(7));
  UIEventHandle::object2Handle(42, {}, std::any(true));
  UIEventHandle::objectVector2Handle(43, {}, 1.5f, -2.0f);
  UIEventHandle::onCollisionEnter("OnCollisionEnter", {}, {});
  GuestureCheck::pressNotify("GuestureEvent.OnPress", false, {});
  GuestureCheck::dragNotify("GuestureEvent.OnDragEnd", {});
  EXPECT_EQ(Calls(),
            "Main;UIEvent,41,7;UIEvent,42,nil,true;UIEvent,43,nil,1.5,-2;UINotify,OnCollisionEnter,nil,nil;"
            "UINotify,GuestureEvent.OnPress,false,nil;UINotify,GuestureEvent.OnDragEnd,nil");
  host->OnRelease();
  EXPECT_TRUE(UIEventHandle::objectHandle.empty());
  EXPECT_TRUE(GuestureCheck::pressNotify.empty());
}

TEST_F(LuaModuleTest, NativeReportsReachTheScriptsThroughTheirIds) {
  Marlo::NativeModule native;
  StartHost();
  // Ties the method name to a script callback id. The report's "Method" field then selects "cb7",
  // and the whole JSON text is passed on as the single argument.
  native.RegisterOperationType("OnFBLogin", "cb7");
  native.NotifyHandle(R"({"Method":"OnFBLogin","ok":true})");
  EXPECT_EQ(Calls(), "Main;Native,cb7,1,{\"Method\":\"OnFBLogin\",\"ok\":true}");
  host->OnRelease();  // unhooked: a later report reaches no script
  native.NotifyHandle(R"({"Method":"OnFBLogin"})");
  // The hook is static and outlives the host, so the release has to empty it; a hook left behind
  // would call into a closed VM.
  EXPECT_TRUE(Marlo::NativeModule::CallBackNotify.empty());
}

// A reference may be held longer than the VM it points into. After the release it must report
// itself invalid and return nothing rather than touch the closed state.
TEST_F(LuaModuleTest, FunctionReferencesOutliveTheVMSafely) {
  StartHost();
  const auto echo = host->GetFunction("Echo");
  ASSERT_NE(echo, nullptr);
  EXPECT_EQ(std::get<std::string>(echo->Call({std::string("hi")}).at(0)), "hi");
  host->OnRelease();
  EXPECT_FALSE(echo->valid());
  EXPECT_TRUE(echo->Call({1LL}).empty());
}

TEST_F(LuaModuleTest, NativeModulesAreThereWithoutFiles) {
  StartHost("function Main() end");
  Run(R"(
    local cjson = require "cjson"
    assert(cjson.encode({a = 1}) == '{"a":1}')
    assert(cjson.decode('[1,2]')[2] == 2)
    local safe = require "cjson.safe"
    local value, err = safe.decode("{bad")
    assert(value == nil and err, "cjson.safe returns an error instead of raising")
    local lpeg = require "lpeg"
    assert(lpeg.match(lpeg.C(lpeg.R("09")^1), "123abc") == "123")
    assert(require("bit").bxor(5, 3) == 6)
    local socket = require "socket.core"
    assert(type(socket.gettime()) == "number")
    assert(type(require("pb").encode) == "function")
    -- The Lua halves of LuaSocket and LPeg come with the shell.
    local re = require "re"
    assert(re.match("key = value", "{%w+} ' = ' {%w+}") == "key")
    local url = require "socket.url"
    local parsed = url.parse("http://user@example.org:8080/a/b?q=1#top")
    assert(parsed.host == "example.org" and parsed.port == "8080" and parsed.query == "q=1")
    assert(url.escape("a b&c") == "a%20b%26c")
    assert(require("socket").gettime() > 0 and require("socket")._VERSION:match("LuaSocket"))
    local mime = require "mime"
    assert(mime.b64("hello") == "aGVsbG8=" and mime.unb64("aGVsbG8=") == "hello")
    local ltn12 = require "ltn12"
    local out = {}
    ltn12.pump.all(ltn12.source.string("abc"), (ltn12.sink.table(out)))
    assert(table.concat(out) == "abc")
    assert(type(require("socket.http").request) == "function")
  )");
  // Nothing is read from the default search paths.
  EXPECT_THROW(Run("require 'lpeg.re'"), LuaException);
  EXPECT_EQ(log.Count(kelvo::LogType::Error, "Lua Miss!>>lpeg/re"), 1) << log.Dump();
}

TEST_F(LuaModuleTest, RequireReadsModulesFromTheScriptFolder) {
  WriteScript("Game/Logic/Foo.lua", "return {answer = 42}");
  // The require stands at the top level of Main.lua, so the script folder must already be
  // searchable when that file runs, before Main is called.
  StartHost("local foo = require 'Game.Logic.Foo'; answer = foo.answer; function Main() end");
  EXPECT_EQ(Global("answer"), "42");
}

TEST_F(LuaModuleTest, PrintWritesAnInformationLine) {
  StartHost("function Main() print('hello', 1, nil, true) end");
  EXPECT_TRUE(log.Contains(kelvo::LogType::Log, "hello\t1\tnil\ttrue")) << log.Dump();
}

TEST_F(LuaModuleTest, LuaGCCollectsGarbage) {
  StartHost("function Main() end");
  Run("junk = {} for i = 1, 200000 do junk[i] = {i} end");
  // Measured while `junk` still refers to the 200000 small tables. Once that reference is gone,
  // LuaGC must free enough to bring the heap below half of this figure.
  const int full = host->HeapKilobytes();
  Run("junk = nil");
  host->LuaGC();
  EXPECT_LT(host->HeapKilobytes(), full / 2);
}

TEST_F(LuaModuleTest, TheDescrambleSwitchFollowsTheBuildAndTheLocalHotfixMode) {
  struct Case {
    bool debugMode;
    bool localHotfix;
    bool beEncrypt;
  };
  for (const Case c :
       {Case{true, false, false}, Case{false, false, true}, Case{true, true, true}, Case{false, true, true}}) {
    SCOPED_TRACE(std::to_string(c.debugMode) + std::to_string(c.localHotfix));
    LocalHotfix::isLocalHotfix = c.localHotfix;
    auto module = MakeHost(c.debugMode);
    EXPECT_EQ(LuaFramework::LuaFileUtils::Instance().BeEncrypt, c.beEncrypt);
    module->OnRelease();
  }
}

TEST_F(LuaModuleTest, ReleaseBuildsDescrambleMainLua) {
  std::string main = "function Main() started = 'yes' end";
  ASSERT_TRUE(Marlo::Enigma::Instance().EncodeFile("Main.lua", main));
  WriteScript("Main.lua", main);
  host = MakeHost(false);
  // The switch has to be on before Initialize, which reads the scrambled Main.lua.
  EXPECT_TRUE(LuaFramework::LuaFileUtils::Instance().BeEncrypt);
  host->Initialize(nullptr);
  EXPECT_EQ(Global("started"), "yes");
}

// ---- routines --------------------------------------------------------------------

TEST_F(LuaModuleTest, RoutinesWaitSecondsAndFrames) {
  StartHost(R"(
    steps = {}
    function Main()
      coroutine.start(function(tag)
        steps[#steps + 1] = tag .. ":start"
        coroutine.wait(0.09)
        steps[#steps + 1] = "waited"
        coroutine.step(2)
        steps[#steps + 1] = "stepped"
      end, "r")
    end
    function Steps() return table.concat(steps, ",") end
  )");
  // A routine runs at once up to its first wait, so its first entry is there before any frame has
  // passed.
  EXPECT_EQ(std::get<std::string>(host->CallFunction("Steps", {}).at(0)), "r:start");
  StepFrames(4, 0.02);  // 0.08 s
  EXPECT_EQ(std::get<std::string>(host->CallFunction("Steps", {}).at(0)), "r:start");
  // Four frames make 0.08 s, short of the 0.09 s wait; the fifth brings 0.10 s and resumes the
  // routine. The step(2) that follows then needs two more frames, so one frame later nothing has
  // changed.
  StepFrames(1, 0.02);
  EXPECT_EQ(std::get<std::string>(host->CallFunction("Steps", {}).at(0)), "r:start,waited");
  StepFrames(1, 0.02);
  EXPECT_EQ(std::get<std::string>(host->CallFunction("Steps", {}).at(0)), "r:start,waited");
  StepFrames(1, 0.02);
  EXPECT_EQ(std::get<std::string>(host->CallFunction("Steps", {}).at(0)), "r:start,waited,stepped");
}

TEST_F(LuaModuleTest, StoppedAndFailingRoutinesNeverResume) {
  StartHost(R"(
    count = 0
    function Main()
      ticker = coroutine.start(function() while true do count = count + 1; coroutine.step() end end)
      coroutine.start(function() coroutine.step(); error("routine fault") end)
      local selfStopping
      selfStopping = coroutine.start(function()
        coroutine.step()
        count = count + 100
        coroutine.stop(selfStopping)
        coroutine.step()
        count = count + 1000
      end)
    end
  )");
  StepFrames(3);
  EXPECT_EQ(log.Count(kelvo::LogType::Error, "routine fault"), 1) << log.Dump();
  EXPECT_TRUE(log.Contains("stack traceback")) << log.Dump();
  Run("coroutine.stop(ticker); stoppedAt = count");
  StepFrames(3);
  EXPECT_EQ(Global("count"), Global("stoppedAt"));
  EXPECT_GT(std::stoi(Global("count")), 100);                                 // the self-stopping routine ran once
  EXPECT_LT(std::stoi(Global("count")), 1000);                                // and never after stopping itself
  EXPECT_THROW(Run("coroutine.wait(1)"), LuaException);                       // not inside a routine
  Run("coroutine.start(function() while true do coroutine.step() end end)");  // still running at release
  const std::size_t running = kelvo::RoutineScheduler::count();
  host->OnRelease();  // stops what is left; later frames touch nothing
  EXPECT_EQ(kelvo::RoutineScheduler::count(), running - 1);
  StepFrames(2);
  EXPECT_EQ(kelvo::RoutineScheduler::count(), running - 1);
}

// A script's routines registered under one URL: the second replaces the
// first with the warning and both run on; stopping the entry stops the
// stored one only, and releasing the host ends the other.
TEST_F(LuaModuleTest, ScriptRoutinesUnderAUrlWarnWhenReplacedAndStopWithTheirEntry) {
  StartHost(R"(
    counts = {0, 0}
    local function ticker(i)
      return function() while true do counts[i] = counts[i] + 1; coroutine.step() end end
    end
    function Main()
      first = coroutine.start(ticker(1))
      second = Marlo.CoroutineManager.AddCoroutine(ticker(2))
      WWWFileUtil.Instance:AddDownloadCoroutine("http://h/x.png", first)
      WWWFileUtil.Instance:AddDownloadCoroutine("http://h/x.png", second)
    end
  )");
  EXPECT_EQ(log.Count(kelvo::LogType::Warning, "当前已有当前urlhttp://h/x.png, 将会覆盖掉!"), 1) << log.Dump();
  EXPECT_TRUE(WWWFileUtil::Instance()->IsDownloading("http://h/x.png"));
  StepFrames(2);
  Run("WWWFileUtil.Instance:RemoveDownloadCoroutine('http://h/x.png', true)");
  EXPECT_FALSE(WWWFileUtil::Instance()->IsDownloading("http://h/x.png"));
  StepFrames(3);
  Run("c1, c2, secondRuns = counts[1], counts[2], second.running");
  EXPECT_EQ(Global("c2"), "3");  // its first frame and two more, none after the stop
  EXPECT_EQ(Global("c1"), "6");
  EXPECT_EQ(Global("secondRuns"), "false");
  Run("firstRuns = Marlo.CoroutineManager.AddCoroutine(first).running");
  EXPECT_EQ(Global("firstRuns"), "true");
  const std::size_t running = kelvo::RoutineScheduler::count();
  host->OnRelease();
  EXPECT_EQ(kelvo::RoutineScheduler::count(), running - 1);
}

// Waits a routine could never come back from (NaN seconds, a frame count
// with no integer) are refused with a script error; in-range ones work.
TEST_F(LuaModuleTest, RoutineWaitsOutsideTheirRangeAreScriptErrors) {
  StartHost("function Main() end");
  struct Case {
    const char* call;
    bool refused;
  };
  for (const Case& c :
       {Case{"coroutine.wait(0/0)", true}, Case{"coroutine.wait(1/0)", true}, Case{"coroutine.wait(1e300)", true},
        Case{"coroutine.step(2^31)", true}, Case{"coroutine.step(-2^40)", true}, Case{"coroutine.step(0/0)", true},
        Case{"coroutine.step(2^31 - 1)", false}, Case{"coroutine.wait(0)", false}, Case{"coroutine.step(0)", false}}) {
    SCOPED_TRACE(c.call);
    Run(std::string("outcome = 'waiting'; routine = coroutine.start(function() ") +
        "local ok, message = pcall(function() " + c.call + " end); outcome = ok and 'resumed' or message end)");
    StepFrames(2);
    const std::string outcome = Global("outcome");
    if (c.refused) {
      EXPECT_NE(outcome.find("expected"), std::string::npos) << outcome;
    } else {
      EXPECT_TRUE(outcome == "resumed" || outcome == "waiting") << outcome;
    }
    Run("coroutine.stop(routine)");
  }
}

}  // namespace
}  // namespace script_testing

namespace script_testing {
namespace {

// A file holding a precompiled chunk (what string.dump makes) is refused with
// an error naming the file, whether it arrives by require or by DoFile.
TEST_F(LuaModuleTest, PrecompiledScriptFilesAreRefused) {
  StartHost();
  Run("dumped = string.dump(function() loadedBinary = true end)");
  const std::string bytecode = Global("dumped");
  ASSERT_EQ(bytecode.substr(0, 3), "\x1bLJ");
  WriteScript("Game/Binary.lua", bytecode);
  EXPECT_THROW(host->DoFile("Game/Binary"), LuaFramework::LuaException);
  Run("ok, message = pcall(require, 'Game.Binary'); requireText = tostring(message)");
  EXPECT_NE(Global("requireText").find("Binary.lua"), std::string::npos) << Global("requireText");
  Run("seen = tostring(loadedBinary)");
  EXPECT_EQ(Global("seen"), "nil");

  // Every way a script can load a chunk refuses bytecode; source still loads.
  const std::string binaryFile = WriteScript("Binary.bin", bytecode).string();
  for (const std::string& call : {std::string("load(dumped)"), std::string("loadstring(dumped)"),
                                  std::string("load(function() local d = dumped; dumped = nil; return d end)"),
                                  "loadfile('" + binaryFile + "')", "dofile('" + binaryFile + "')"}) {
    SCOPED_TRACE(call);
    Run("local ok, f, message = pcall(function() return " + call +
        " end)\n"
        "refusal = tostring(ok and (f == nil and message) or (not ok and f) or 'loaded')");
    EXPECT_NE(Global("refusal").find("wrong mode"), std::string::npos) << Global("refusal");
    Run("dumped = string.dump(function() loadedBinary = true end)");
  }
  Run("seen = tostring(loadedBinary) .. ',' .. load('return 1 + 1')() .. ',' .. loadstring('return 3')()");
  EXPECT_EQ(Global("seen"), "nil,2,3");
}

// Texts with a NUL byte: log lines are written whole, and a module name with
// one is refused (the file system would load the name before the NUL).
TEST_F(LuaModuleTest, NulBytesAreKeptInTextsAndRefusedInModuleNames) {
  StartHost();
  WriteScript("Game/Cut.lua", "cutLoaded = true; return {}");
  Run("ok, message = pcall(require, 'Game.Cut\\0x'); refusal = tostring(message)");
  EXPECT_EQ(Global("ok"), "false");
  EXPECT_NE(Global("refusal").find("NUL"), std::string::npos) << Global("refusal");
  EXPECT_EQ(Global("cutLoaded"), "nil");

  for (const char* call : {"Logger.Log('a\\0b')", "print('a\\0b')"}) {
    SCOPED_TRACE(call);
    testing::internal::CaptureStderr();
    Run(call);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find(std::string("a\0b\n", 4)), std::string::npos) << printed;
  }
  EXPECT_EQ(log.Count(std::string("a\0b", 3)), 2);
}

}  // namespace
}  // namespace script_testing
