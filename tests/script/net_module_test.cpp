// The network bridge: packets and HTTP results reach the scripts at once,
// losses, HTTP errors and detection results through one slot each on the next
// per-frame call; the timing against the real demo server.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/time/time.h"
#include "net/http/VantorHttpClient.h"
#include "net/tcp/TcpClient.h"
#include "script/LuaModule.h"
#include "script/NetModule.h"
#include "script/NetSession.h"
#include "script_world.h"

extern "C" {
#include <lua.h>
}

#ifdef DEMO_SERVER_PATH
#include "tools/demo_server/demo_server_process.h"
#endif

namespace script_testing {
namespace {

using LuaFramework::LuaModule;
using LuaFramework::NetModule;

// Each callback appends one comma-joined entry to calls, and Calls() joins the entries with
// semicolons, so a test compares a whole delivery history as one string. Apart from Main, the
// entries carry the GameUpdate count as their second item, which shows the frame of a delivery.
// record walks select('#', ...) so that nil arguments still appear, as "nil". OnSocket clears
// failNext before it raises, so exactly one delivery fails and the next goes through.
constexpr const char* kScripts = R"(
calls = {}
frame = 0
LuaAPI = {Tcp = {}, Http = {}}
function record(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  calls[#calls + 1] = table.concat(parts, ",")
end
function LuaAPI.GameUpdate() frame = frame + 1 end
function LuaAPI.Tcp.OnStart() record("OnStart", frame) end
function LuaAPI.Tcp.OnSocket(a, b, c)
  if failNext then failNext = false; error("delivery fault") end
  record("OnSocket", frame, a, b, c)
end
function LuaAPI.Http.OnNotify(id, text) record("Http", frame, id, text) end
function LuaAPI.Tcp.Sum(a, b) return a + b end
function Main() record("Main") end
function Calls() return table.concat(calls, ";") end
)";

// Runs a LuaModule and a NetModule over the script above. The TCP and HTTP clients are singletons
// and the recording settings are static members of NetModule, so both outlive a test, while the
// Lua log lives only as long as the modules.
class NetModuleTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // The script has to be on disk before StartModules, because initialising the modules already
    // runs Main and OnStart: the log reads "Main;OnStart,0" before any frame.
    WriteScript("Main.lua", kScripts);
    StartModules();
  }
  // Kept apart from SetUp because some tests remove the modules and start them again, which gives
  // a new Lua state with an empty log. LuaModule is added before NetModule. A test that records or
  // replays sets NetModule's static members before it calls this.
  void StartModules() {
    LuaFramework::LuaModuleSettings settings;
    settings.debugMode = true;
    settings.luaDirectory = scripts.string() + "/";
    modules.AddModule(std::make_unique<LuaModule>(settings));
    modules.AddModule(std::make_unique<NetModule>());
    modules.InitializeAll();
    // Looked up again at each start, since the pointer from an earlier start dies with
    // RemoveAllModules.
    net = dynamic_cast<NetModule*>(modules.FindModule(NetModule::kName));
  }
  void TearDown() override {
    // The modules go first, because removing them is what finishes a recording. Only then are the
    // static path and replay cleared, so that the next test starts without them.
    modules.RemoveAllModules();
    NetModule::recordPath.clear();
    NetModule::replay.reset();
    ScriptTest::TearDown();
  }
  std::string Calls() {
    auto* lua = dynamic_cast<LuaModule*>(modules.FindModule(LuaModule::kName));
    return std::get<std::string>(lua->CallFunction("Calls", {}).at(0));
  }
  // One frame as the run state runs it: modules, then the two pumps.
  void Frame() {
    // The order gives the one-frame delay of losses: the TCP pump runs after the modules, so a
    // loss it sees waits in its slot until the next frame's UpdateAll. With the pumps first, the
    // loss would reach the scripts in the same frame and the frame arithmetic of the server test
    // would no longer hold.
    modules.UpdateAll();
    Marlo::TCP::TcpClient::getInstance()->TickClient();
    Marlo::Net::VantorHttpClient::getInstance()->releaseMessage();
  }

  ModuleList modules;
  // Not owned: the module belongs to the list above.
  NetModule* net = nullptr;
};

TEST_F(NetModuleTest, OnStartFollowsMainAndCallMethodsUseThePrefixes) {
  EXPECT_EQ(Calls(), "Main;OnStart,0");
  // The name is looked up under LuaAPI.Tcp, so "Sum" runs LuaAPI.Tcp.Sum, and the integers come
  // back as a long long, not a double. The Http call below names a function the script lacks and
  // gives an empty result instead of an exception.
  EXPECT_EQ(std::get<long long>(net->TcpCallMethod("Sum", {2LL, 3LL}).at(0)), 5);
  EXPECT_TRUE(net->HttpCallMethod("Missing", {}).empty());
}

// The slots are emptied in a fixed order, not in the order of arrival: the detection result is set
// before the HTTP error here, yet 60005 is delivered ahead of 60006. Two detection results before
// one frame leave only the second.
TEST_F(NetModuleTest, SlotsDeliverOnceOnTheNextFrameAndKeepTheLatest) {
  net->TcpErrorHandler("Disconnect");
  net->NetDetectionHandler(R"({"first":1})");
  net->NetDetectionHandler(R"({"second":2})");
  net->OnHttpError("http://h/a", "timeout");
  EXPECT_EQ(Calls(), "Main;OnStart,0");  // nothing until the module's frame call
  // The first call delivers all three slots, and the second must add nothing. The entries show
  // frame 1 and not 0 because GameUpdate has already counted the frame when the slots are
  // delivered.
  modules.UpdateAll();
  modules.UpdateAll();
  EXPECT_EQ(Calls(),
            "Main;OnStart,0;OnSocket,1,60002,0,Disconnect;OnSocket,1,60005,http://h/a,timeout;"
            "OnSocket,1,60006,0,{\"second\":2}");
  EXPECT_EQ(net->HttpErrorUrl, "http://h/a");  // the URL is kept
}

TEST_F(NetModuleTest, AFailingDeliveryIsRepeatedNextFrame) {
  net->TcpErrorHandler("Disconnect");
  Run("failNext = true");
  // GameUpdate runs before the delivery that throws, so this call still counts as frame 1 and the
  // repeated delivery below is logged with frame 2. The slot is emptied only after a delivery that
  // succeeded, which is why the text is still there.
  EXPECT_THROW(modules.UpdateAll(), LuaFramework::LuaException);
  EXPECT_EQ(net->TcpNetworkErorr, "Disconnect");
  modules.UpdateAll();
  EXPECT_EQ(Calls(), "Main;OnStart,0;OnSocket,2,60002,0,Disconnect");
  EXPECT_TRUE(net->TcpNetworkErorr.empty());
}

// A received frame as the transport hands it over: command id, index id,
// mark, error code, body.
void Receive(int command, int error, const std::string& body) {
  // Ten header bytes, low byte first: command 7 becomes 07 00, and an error code of 3 becomes 03
  // 00 at offset 8. The body follows directly. Handing the frame to ParseMessage needs no socket
  // and delivers during the call, so packets received this way are logged with the current frame,
  // 0 if none has run.
  Marlo::TCP::Bytes frame = {
      static_cast<std::uint8_t>(command), static_cast<std::uint8_t>(command >> 8), 0x11, 0x27, 0, 0, 0, 0,
      static_cast<std::uint8_t>(error),   static_cast<std::uint8_t>(error >> 8)};
  frame.insert(frame.end(), body.begin(), body.end());
  Marlo::TCP::TcpClient::getInstance()->ParseMessage(std::move(frame));
}

TEST_F(NetModuleTest, APacketReachesTheOnSocketInPlaceWhenItArrives) {
  // Each case: what the scripts do before the second packet, and the log
  // both packets leave. A replacement made by the handler itself counts from
  // the very next packet of the same pump.
  const struct {
    const char* name;
    const char* change;
    const char* calls;
  } cases[] = {
      {"unchanged", "", "OnSocket,0,7,3,first;OnSocket,0,8,0,"},
      {"function replaced", "function LuaAPI.Tcp.OnSocket(a, b, c) record('New', a, b, c) end",
       "OnSocket,0,7,3,first;New,8,0,"},
      {"Tcp table replaced", "LuaAPI.Tcp = {OnSocket = function(a) record('NewTcp', a) end}",
       "OnSocket,0,7,3,first;NewTcp,8"},
      {"LuaAPI replaced", "local old = LuaAPI; LuaAPI = {Tcp = {OnSocket = function(a) record('NewApi', a) end}}",
       "OnSocket,0,7,3,first;NewApi,8"},
      {"replaced by the handler", "function LuaAPI.Tcp.OnSocket(a) record('Mine', a) end",
       "OnSocket,0,7,3,first;Mine,8"},
  };
  // The modules are started anew for each case, since a case replaces global functions or tables
  // that would otherwise carry over into the next one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    modules.RemoveAllModules();
    StartModules();
    // Here the change is pasted into the body of a wrapper. The first packet is passed to the old
    // handler and logged, then the wrapper redefines LuaAPI.Tcp.OnSocket while it is still
    // running, and the second packet has to find the new function. In the other cases the change
    // runs between the two packets.
    if (std::string(c.name) == "replaced by the handler") {
      Run(std::string("local deliver = LuaAPI.Tcp.OnSocket\n"
                      "function LuaAPI.Tcp.OnSocket(...) deliver(...); ") +
          c.change + " end");
      Receive(7, 3, "first");
    } else {
      Receive(7, 3, "first");
      Run(c.change);
    }
    // The empty body leaves a trailing empty item, as in "OnSocket,0,8,0,".
    Receive(8, 0, "");
    EXPECT_EQ(Calls(), std::string("Main;OnStart,0;") + c.calls);
  }
}

TEST_F(NetModuleTest, AMissingOnSocketSkipsThePacketWithALogLine) {
  for (const char* removal :
       {"LuaAPI.Tcp.OnSocket = nil", "LuaAPI.Tcp.OnSocket = 5", "LuaAPI.Tcp = nil", "LuaAPI = nil"}) {
    SCOPED_TRACE(removal);
    // All three levels are saved first, because each removal cuts at a different depth. The
    // restore below goes from the outside in, since every assignment indexes through the one
    // before it.
    Run(std::string("saved = LuaAPI; savedTcp = LuaAPI.Tcp; savedOnSocket = LuaAPI.Tcp.OnSocket; ") + removal);
    // Cleared for each case, so the count of 1 means one warning for this one packet.
    log.Clear();
    Receive(7, 0, "lost");
    EXPECT_EQ(log.Count(kelvo::LogType::Warning, "LuaAPI.Tcp.OnSocket does not exist"), 1) << log.Dump();
    Run("LuaAPI = saved; LuaAPI.Tcp = savedTcp; LuaAPI.Tcp.OnSocket = savedOnSocket");
  }
  // Delivery works again after the restore, and the log holds only this packet: the skipped ones
  // were dropped and not queued.
  Receive(9, 0, "back");
  EXPECT_EQ(Calls(), "Main;OnStart,0;OnSocket,0,9,0,back");
}

TEST_F(NetModuleTest, AFailingPacketHandlerRaisesItsTracebackAndTheNextPacketIsDelivered) {
  const struct {
    const char* raise;
    const char* message;
  } cases[] = {
      {"error('packet fault')", "packet fault"},
      {"error({code = 1})", "(error object is a table value)"},
  };
  lua_State* L = dynamic_cast<LuaModule*>(modules.FindModule(LuaModule::kName))->lua;
  // The stack height is compared after a failed packet and after a good one. A value left behind
  // by either path would pile up with every packet.
  const int top = lua_gettop(L);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raise);
    Run(std::string("local deliver = LuaAPI.Tcp.OnSocket\n"
                    "local function decode(body) if body == 'bad' then ") +
        c.raise +
        " end end\n"
        "function LuaAPI.Tcp.OnSocket(a, b, c) decode(c); deliver(a, b, c) end");
    try {
      Receive(7, 0, "bad");
      // Reached only when Receive returns normally, that is, when the script error was swallowed.
      ADD_FAILURE() << "no error raised";
    } catch (const LuaFramework::LuaException& error) {
      EXPECT_NE(error.message().find(c.message), std::string::npos) << error.message();
      // The traceback names the script function that failed and its caller.
      EXPECT_NE(error.traceback().find("stack traceback:"), std::string::npos) << error.traceback();
      EXPECT_NE(error.traceback().find("test:2: in function 'decode'"), std::string::npos) << error.traceback();
      EXPECT_NE(error.traceback().find("test:3:"), std::string::npos) << error.traceback();
    }
    EXPECT_EQ(lua_gettop(L), top);
    Receive(8, 0, "good");
    EXPECT_EQ(lua_gettop(L), top);
  }
  EXPECT_EQ(Calls(), "Main;OnStart,0;OnSocket,0,8,0,good;OnSocket,0,8,0,good");
}

TEST_F(NetModuleTest, HttpResultsGoStraightToTheScripts) {
  auto* http = Marlo::Net::VantorHttpClient::getInstance();
  http->ReceiveHttpHandler("id1", R"({"ok":true})");
  // The length is given because the bytes start with a zero, at which a plain C string would end.
  // The expected text below is put together in two parts for the same reason.
  http->ReceiveHttpBytesHandler("id2", std::string("\x00\x01", 2));
  EXPECT_EQ(Calls(), std::string("Main;OnStart,0;Http,0,id1,{\"ok\":true};Http,0,id2,") + std::string("\x00\x01", 2));
}

TEST_F(NetModuleTest, AfterReleaseNoEventReachesTheScripts) {
  net->OnRelease();
  auto* tcp = Marlo::TCP::TcpClient::getInstance();
  auto* http = Marlo::Net::VantorHttpClient::getInstance();
  // The events are raised on the clients themselves, past the released module, so an entry in the
  // log would mean a subscription was left behind. UpdateAll then shows that no slot was filled
  // either.
  tcp->TcpErrorHandler("Disconnect");
  http->ReceiveHttpHandler("id1", "{}");
  http->HttpErrorHandler("u", "e");
  http->ReceiveNetDetectionHandler("{}");
  modules.UpdateAll();
  EXPECT_EQ(Calls(), "Main;OnStart,0");
}

#ifdef DEMO_SERVER_PATH

// Adds a real server process to the fixture. Which frame a reply arrives in depends on timing, so
// these tests wait for log entries and compare frame numbers only relative to each other.
class NetBridgeE2E : public NetModuleTest {
 protected:
  // Runs frames until the scripts' log has `count` entries or 10 s passed.
  void FramesUntil(int count) {
    // Running out of time is no failure here. The loop just ends, and the checks of the caller
    // report what is missing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Entries() < count && std::chrono::steady_clock::now() < deadline) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  int Entries() {
    const std::string text = Calls();
    // Entries are separated and not ended by semicolons, so "Main;OnStart,0" has one semicolon and
    // counts as 2. A body that contains a semicolon would count as more than one entry.
    return static_cast<int>(std::count(text.begin(), text.end(), ';')) + 1;
  }
  demo_test::DemoServerProcess server;
};

TEST_F(NetBridgeE2E, EveryPacketOnceInOrderThenTheLossOnceAFrameLater) {
  ASSERT_EQ(server.Start({"--drop-after", "3"}), "");
  auto* tcp = Marlo::TCP::TcpClient::getInstance();
  // The script frame (GameUpdate count) in which the TCP pump saw the loss.
  std::string lossPumpedIn;
  // A second subscriber next to the module's own. It copies the script's frame counter at the
  // moment the pump reports the loss. The lambda holds references to locals of this test, so it is
  // removed again before the test ends.
  const auto lossToken = tcp->TcpErrorHandler.Add([&](const std::string&) {
    Run("lossFrame = frame");
    lossPumpedIn = Global("lossFrame");
  });
  tcp->connectWithIP("127.0.0.1", server.port());
  for (const char* body : {"one", "two", ""}) {
    tcp->send(std::make_shared<Marlo::TCP::OutputPacket>(3, 0, Marlo::TCP::Bytes(body, body + std::strlen(body)),
                                                         static_cast<std::int32_t>(std::strlen(body))));
  }
  // Main and OnStart, three echoes and the loss make 6 entries, hence the 5 semicolons checked
  // below.
  FramesUntil(2 + 3 + 1);
  const std::string calls = Calls();
  // Echo replies in the frame of their pump; the loss seen by a pump reaches
  // the scripts through the next frame's module call.
  const auto first = calls.find("OnSocket");
  ASSERT_NE(first, std::string::npos) << calls;
  // The search text starts after the frame number, which varies from run to run. The third echo
  // has an empty body and shows as ",3,0,;".
  EXPECT_NE(calls.find(",3,0,one;"), std::string::npos) << calls;
  EXPECT_LT(calls.find(",3,0,one;"), calls.find(",3,0,two;")) << calls;
  EXPECT_LT(calls.find(",3,0,two;"), calls.find(",3,0,;")) << calls;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), ';'), 5) << calls;
  const auto loss = calls.find("60002,0,Disconnect");
  ASSERT_NE(loss, std::string::npos) << calls;
  EXPECT_EQ(calls.find("60002", loss + 1), std::string::npos) << calls;
  ASSERT_FALSE(lossPumpedIn.empty());
  // If the pump saw the loss in frame 4, the entry must begin with "OnSocket,5,60002".
  const std::string expected = "OnSocket," + std::to_string(std::stoi(lossPumpedIn) + 1) + ",60002,0,Disconnect";
  EXPECT_NE(calls.find(expected), std::string::npos) << calls << "\nexpected " << expected;
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(Calls(), calls);  // nothing repeats
  tcp->TcpErrorHandler.Remove(lossToken);
  tcp->disConnect();
}

// The run state's frame as a behaviour, so frames carry their numbers.
struct RunStateFrame : kelvo::Behaviour {
  std::function<void()> frame;
  void Update() override {
    // AddComponent comes before the assignment of frame, so the function can still be empty.
    if (frame) frame();
  }
};

TEST_F(NetBridgeE2E, ARecordedSessionReplaysToTheSameScriptLog) {
  const std::filesystem::path recording = temp / "session.jsonl";
  // A live session, recorded: three echoes, then the server drops us.
  modules.RemoveAllModules();
  // Set between removing and starting the modules, because SetUp has already started a set that
  // does not record.
  NetModule::recordPath = recording.string();
  StartModules();
  ASSERT_EQ(server.Start({"--drop-after", "3"}), "");
  auto* tcp = Marlo::TCP::TcpClient::getInstance();
  tcp->connectWithIP("127.0.0.1", server.port());
  // The second body is not printable, so the recording has to carry raw bytes. None may contain a
  // zero byte, as the length comes from strlen.
  for (const char* body : {"alpha", "\x01\x02", "omega"}) {
    tcp->send(std::make_shared<Marlo::TCP::OutputPacket>(3, 0, Marlo::TCP::Bytes(body, body + std::strlen(body)),
                                                         static_cast<std::int32_t>(std::strlen(body))));
  }
  kelvo::GameObject::Create("frame")->AddComponent<RunStateFrame>()->frame = [this] { Frame(); };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Calls().find("60002") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    StepFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  StepFrames(3);
  // Taken after the three extra frames, so that the replay steps through the same number of
  // frames, including the quiet ones at the end.
  const int frames = kelvo::Time::frameCount();
  const std::string live = Calls();
  ASSERT_NE(live.find("60002,0,Disconnect"), std::string::npos) << live;
  tcp->disConnect();
  modules.RemoveAllModules();  // finishes the recording
  NetModule::recordPath.clear();
  ASSERT_TRUE(std::filesystem::exists(recording));
  EXPECT_FALSE(std::filesystem::exists(recording.string() + ".part"));
  std::ifstream lines(recording);
  std::map<std::string, int> kinds;
  // Counts the events by their kind. Each line has to be a JSON object of its own, since parse
  // throws on anything else.
  for (std::string line; std::getline(lines, line);) ++kinds[nlohmann::json::parse(line)["kind"].get<std::string>()];
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"connect", 1}, {"packet", 3}, {"loss", 1}}));
  server.Stop();

  // The same frames again with no server.
  kelvo::Player::Reset();
  std::string error;
  NetModule::replay = LuaFramework::NetReplay::Load(recording.string(), error);
  ASSERT_NE(NetModule::replay, nullptr) << error;
  StartModules();
  kelvo::GameObject::Create("frame")->AddComponent<RunStateFrame>()->frame = [this] { Frame(); };
  StepFrames(frames);
  // The entries contain frame numbers, so equal logs mean that each event came back in the same
  // script frame and not only in the same order. That nothing remains shows the replay was used
  // up.
  EXPECT_EQ(Calls(), live);
  EXPECT_EQ(NetModule::replay->remaining(), 0u);
}

#endif

TEST_F(NetModuleTest, BadRecordingsAreRefusedWithTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"{\"frame\": 1, \"kind\": \"loss\", \"text\": \"x\"}\nnot json\n", ":2: not an event"},
      {"{\"kind\": \"loss\"}\n", ":1: not an event"},
      {"{\"frame\": 5, \"kind\": \"loss\"}\n{\"frame\": 2, \"kind\": \"loss\"}\n", "frame 2 comes after frame 5"},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(text);
    // The temporary stream closes the file at the end of this statement, so Load sees the whole
    // text.
    std::ofstream(temp / "bad.jsonl") << text;
    std::string error;
    EXPECT_EQ(LuaFramework::NetReplay::Load((temp / "bad.jsonl").string(), error), nullptr);
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
  std::string error;
  EXPECT_EQ(LuaFramework::NetReplay::Load((temp / "none.jsonl").string(), error), nullptr);
  EXPECT_NE(error.find("cannot open"), std::string::npos);
  EXPECT_EQ(LuaFramework::FromHex("0g"), std::nullopt);
  // Four bytes, with the length given because of the leading zero. The space also ends the \xff
  // escape, which would otherwise take in the "a" as another hex digit.
  EXPECT_EQ(LuaFramework::FromHex(LuaFramework::ToHex(std::string("\0\xff a", 4))), std::string("\0\xff a", 4));
}

}  // namespace
}  // namespace script_testing
