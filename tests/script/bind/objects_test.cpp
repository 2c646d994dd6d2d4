// Objects crossing the boundary: engine objects as weak handles, plain
// objects by shared ownership, listener lists, and packets built in Lua.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/Logger.h"
#include "engine/core/game_object.h"
#include "lua_vm.h"
#include "net/tcp/Packet.h"
#include "net/tcp/TcpClient.h"
#include "script/bind/LuaBind.h"
#include "support/engine_world.h"
#include "support/log_capture.h"

namespace {

using bind_test::LuaVm;
using Marlo::TCP::InputPacket;
using Marlo::TCP::TcpClient;

// Checks how C++ values cross into Lua and back by running short scripts in a LuaVm and comparing
// the text that Run returns with the state seen from C++. PushObject places a value on the Lua
// stack and lua_setglobal names it, after which the scripts use it like one of their own. The
// engine tests need the EngineTest world because destruction and callbacks are driven by
// StepFrames. The listener tests share the one TcpClient that getInstance returns, so their
// fixture must take off what it added before the next test counts list entries.
class BindEngineObjects : public testing_support::EngineTest {};

TEST_F(BindEngineObjects, DestroyedObjectGivesAnErrorNamingTheMember) {
  LuaVm vm;
  ASSERT_EQ(vm.Run("go = GameObject.New('hero'); return go.name"), "hero");
  // Going from the object to its transform and back must yield a value that compares equal to the
  // first, so scripts can use == for identity.
  EXPECT_EQ(vm.Run("return go.transform.gameObject == go"), "true");
  EXPECT_NE(vm.Run("return tostring(go.transform)").find("(Transform)"), std::string::npos)
      << "a Component handed over is seen as its most derived class";

  ASSERT_EQ(vm.Run("GameObject.Destroy(go)"), "nil");
  // The destruction is given a frame to complete before the handle is used again.
  StepFrames(1);

  // Run returns a script error as text with an "error: test:1:" prefix, so the message is searched
  // for instead of compared whole.
  EXPECT_NE(vm.Run("return go.name").find("GameObject.name: the GameObject has been destroyed"), std::string::npos)
      << vm.Run("return go.name");
  EXPECT_NE(vm.Run("go:SetActive(false)").find("GameObject.SetActive: the GameObject has been destroyed"),
            std::string::npos);
  // tostring is the exception among these accesses: it describes a destroyed object without
  // raising an error, so logging a stale handle cannot break a script.
  EXPECT_EQ(vm.Run("return tostring(go)"), "GameObject (destroyed)");
  EXPECT_EQ(vm.Run("return go.transform"), "error: test:1: GameObject.transform: the GameObject has been destroyed");
}

TEST_F(BindEngineObjects, ObjectsMadeInCppReachTheScriptsAsHandles) {
  LuaVm vm;
  kelvo::GameObject* parent = kelvo::GameObject::Create("parent");
  kelvo::GameObject* child = kelvo::GameObject::Create("child", parent->transform());
  lua_State* L = vm.L();
  // PushObject accepts an engine object both as a weak handle, here, and as a raw pointer, as for
  // the parent below. lua_setglobal then pops the value, which keeps the stack balanced.
  ASSERT_TRUE(LuaFramework::bind::PushObject(L, std::any(child->handle<kelvo::GameObject>())));
  lua_setglobal(L, "child");
  ASSERT_TRUE(LuaFramework::bind::PushObject(L, std::any(parent)));
  lua_setglobal(L, "parent");

  EXPECT_EQ(vm.Run("return child.transform.parent.gameObject.name"), "parent");
  // GetChild counts from 0, unlike Lua tables. One child followed by its name gives "1child".
  EXPECT_EQ(vm.Run("return parent.transform.childCount .. parent.transform:GetChild(0).gameObject.name"), "1child");
  EXPECT_EQ(vm.Run("child.transform.localPosition = Vector3.New(1, 2, 3); return child.transform.localPosition.y"),
            "2");
  // Reading z from C++ shows that the script's assignment changed the engine object itself and not
  // a copy held by Lua.
  EXPECT_FLOAT_EQ(child->transform()->localPosition().z, 3.0f);
  EXPECT_EQ(vm.Run("return parent.transform:Find('child') == child.transform"), "true");
  EXPECT_EQ(vm.Run("return parent.transform:Find('nobody')"), "nil");
}

TEST_F(BindEngineObjects, ScriptFunctionAsCallbackParameterIsCalledOnce) {
  LuaVm vm;
  ASSERT_EQ(vm.Run("pings = {}; NetWorkUtils.PingCheck('127.0.0.1', function(ms, err)"
                   "  pings[#pings + 1] = type(ms) .. '/' .. type(err) end)"),
            "nil");
  // Waits for the answer for at most 400 frames of 0.05, which is 20 seconds of engine time, and
  // stops as soon as one call is recorded.
  for (int frame = 0; frame < 400 && vm.Run("return #pings") == "0"; ++frame) StepFrames(1, 0.05);
  // The extra frames give a second call the chance to show up; without them the count of 1 would
  // prove little.
  StepFrames(5, 0.05);
  // Only the argument types are compared, so the measured time and the error text may vary.
  EXPECT_EQ(vm.Run("return #pings .. ' ' .. tostring(pings[1])"), "1 number/string");
}

TEST(BindPlainObjects, SharedOwnershipKeepsAPacketTheScriptsHold) {
  LuaVm vm;
  auto packet = std::make_shared<InputPacket>(42, Marlo::TCP::Bytes{1, 2, 3});
  // The weak pointer observes the packet without keeping it alive. Once packet is reset, the
  // script's global is the one owner left.
  std::weak_ptr<InputPacket> watch = packet;
  ASSERT_TRUE(LuaFramework::bind::PushObject(vm.L(), std::any(packet)));
  lua_setglobal(vm.L(), "kept");
  packet.reset();

  EXPECT_EQ(vm.Run("return kept.CommandID"), "42");
  EXPECT_FALSE(watch.expired());
  // Clearing the global only makes the object unreachable. The collector has to run before the
  // shared reference is released and the weak pointer expires.
  EXPECT_EQ(vm.Run("kept = nil; collectgarbage('collect'); collectgarbage('collect')"), "nil");
  EXPECT_TRUE(watch.expired()) << "the script's reference was its last owner";
}

// Tries an int, an empty any and a shared pointer to an unregistered type. Each must return false
// with the stack top unchanged, so a caller has nothing to pop after a refusal.
TEST(BindPlainObjects, UnknownTypesAreRefusedWithoutPushing) {
  LuaVm vm;
  const int top = lua_gettop(vm.L());
  EXPECT_FALSE(LuaFramework::bind::PushObject(vm.L(), std::any(12)));
  EXPECT_FALSE(LuaFramework::bind::PushObject(vm.L(), std::any()));
  EXPECT_FALSE(LuaFramework::bind::PushObject(vm.L(), std::any(std::make_shared<std::string>("x"))));
  EXPECT_EQ(lua_gettop(vm.L()), top);
}

TEST(BindPlainObjects, OutputPacketBuiltInLuaReadsBackAsInputPacket) {
  LuaVm vm;
  // Bodies are written big-endian and read little-endian (the game server's
  // convention), so integers come back byte-swapped.
  const std::string result = vm.Run(R"(
    local out = Marlo.TCP.OutputPacket.New(1201, 3, 64)
    out:WriteInt(1)
    out:WriteShort(2)
    out:WriteByte(255)
    out:WriteByteBuffer('k\0y', 3)
    local frame = out:BufferData()
    local whole = Marlo.TCP.InputPacket.New(frame, false)
    local bare = Marlo.TCP.InputPacket.New(frame:sub(5), #frame - 4, false)
    return table.concat({#frame, whole.PacketLength, whole.BodyLength, whole.CommandID, whole.MarkCode,
      whole.IndexID == out.IndexID and 'same' or 'other', whole:ReadInt(), whole:ReadShort(), whole:ReadByte(),
      whole:ReadByteBuffer(3) == 'k\0y' and 'bytes' or 'lost', bare.CommandID, bare:ReadInt()}, ',')
  )");
  // The body is 4 + 2 + 1 + 3 = 10 bytes in a frame of 24. The int 1 is written as 00 00 00 01 and
  // reads back as 16777216, the short 2 as 00 02 reads back as 512, and the single byte 255 is
  // unaffected. The text with a zero in the middle survives because its length is passed along.
  // The bare packet starts at the fifth byte and still yields the command and the first int.
  EXPECT_EQ(result, "24,24,10,1201,3,same,16777216,512,255,bytes,1201,16777216");
}

TEST(BindLogger, LevelSetFromLuaFiltersTheShellsLog) {
  LuaVm vm;
  testing_support::LogCapture log;
  EXPECT_EQ(vm.Run("Logger.Level = LogLevel.ErrorLevel; Logger.Warning('quiet one'); Logger.Error('loud one')"), "nil");
  // The script's assignment must reach the C++ static, which is what makes the filter apply to
  // both sides.
  EXPECT_EQ(Logger::Level, LogLevel::ErrorLevel);
  EXPECT_FALSE(log.Contains("quiet one"));
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "loud one"));
  Logger::Level = LogLevel::WarningLevel;
  EXPECT_EQ(vm.Run("return Logger.Level"), "2");
  // The level is static and outlives this test, so it is put at DebugLevel for the tests that
  // follow.
  Logger::Level = LogLevel::DebugLevel;
}

// The TCP client's listener lists with one shell listener beside the scripts'.
class BindListeners : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda captures this while the client outlives the fixture, so the token must be kept
    // for the removal in TearDown.
    shellToken_ = client().TcpConnectHandler.Add([this](const std::string&) { ++shellCalls_; });
    ASSERT_EQ(vm_.Run("calls = {}; function f(e) calls.f = (calls.f or 0) + 1 end;"
                      "function g(e) calls.g = (calls.g or 0) + 1 end; client = Marlo.TCP.TcpClient.getInstance()"),
              "nil");
  }
  void TearDown() override {
    client().TcpConnectHandler.Remove(shellToken_);
    // Closing takes the scripts' functions off the client's lists. One test closes the VM itself,
    // so Close also runs a second time on a closed VM.
    vm_.Close();
  }
  static TcpClient& client() { return *TcpClient::getInstance(); }
  // Calls the connect list directly, with no connection involved, and returns the counters as
  // "f,g". They add up over the whole test, so each expected text includes the earlier calls.
  std::string Fire() {
    client().TcpConnectHandler("");
    return vm_.Run("return (calls.f or 0) .. ',' .. (calls.g or 0)");
  }

  LuaVm vm_;
  int shellCalls_ = 0;
  std::uint64_t shellToken_ = 0;
};

TEST_F(BindListeners, AssignmentAddsOnceAndNilRemovesOnlyTheScripts) {
  EXPECT_EQ(vm_.Run("client.TcpConnectHandler = f"), "nil");
  EXPECT_EQ(Fire(), "1,0");
  EXPECT_EQ(vm_.Run("client.TcpConnectHandler = f"), "nil");
  EXPECT_EQ(Fire(), "2,0") << "assigning the same function again adds nothing";
  EXPECT_EQ(vm_.Run("client.TcpConnectHandler = g"), "nil");
  EXPECT_EQ(Fire(), "3,1");
  // Reading the field tells whether the scripts listen; it does not give the function back.
  EXPECT_EQ(vm_.Run("return client.TcpConnectHandler"), "true");
  // g is put on a second list before the first is cleared, so the later call on the error list can
  // raise its count from 1 to 2.
  EXPECT_EQ(vm_.Run("client.TcpErrorHandler = g"), "nil");
  EXPECT_EQ(vm_.Run("client.TcpConnectHandler = nil"), "nil");
  EXPECT_EQ(Fire(), "3,1");
  EXPECT_EQ(shellCalls_, 4) << "the shell's own listener stays through all of it";
  EXPECT_EQ(client().TcpConnectHandler.size(), 1u);
  client().TcpErrorHandler("");
  EXPECT_EQ(vm_.Run("return calls.g"), "2") << "nil on one list leaves the scripts' functions on another";
}

TEST_F(BindListeners, AnythingButAFunctionOrNilIsRefused) {
  EXPECT_NE(vm_.Run("client.TcpConnectHandler = 3")
                .find("Marlo.TCP.TcpClient.TcpConnectHandler: a function or nil is needed, got number"),
            std::string::npos);
  // Only the shell's listener is on the list, so the refused assignment added nothing and removed
  // nothing.
  EXPECT_EQ(client().TcpConnectHandler.size(), 1u);
}

TEST_F(BindListeners, AScriptErrorIsLoggedAndTheOtherListenersStillRun) {
  testing_support::LogCapture log;
  // The failing function is assigned before g, so g's call shows that the error did not end the
  // round.
  ASSERT_EQ(vm_.Run("client.TcpConnectHandler = function(e) error('listener broke') end;"
                    "client.TcpConnectHandler = g"),
            "nil");
  EXPECT_EQ(Fire(), "0,1");
  EXPECT_EQ(shellCalls_, 1);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "listener broke")) << log.Dump();
  EXPECT_TRUE(log.Contains("stack traceback")) << log.Dump();
}

TEST_F(BindListeners, ClosingTheVmTakesItsListenersOff) {
  ASSERT_EQ(vm_.Run("client.TcpConnectHandler = f; client.TcpErrorHandler = g"), "nil");
  ASSERT_EQ(client().TcpConnectHandler.size(), 2u);
  vm_.Close();
  EXPECT_EQ(client().TcpConnectHandler.size(), 1u);
  EXPECT_TRUE(client().TcpErrorHandler.empty());
  client().TcpConnectHandler("");  // only the shell's listener is left to run
  EXPECT_EQ(shellCalls_, 1);
}

TEST_F(BindListeners, TwoVmsKeepTheirOwnListeners) {
  LuaVm other;
  ASSERT_EQ(other.Run("hits = 0; Marlo.TCP.TcpClient.getInstance().TcpConnectHandler = function() hits = hits + 1 end"),
            "nil");
  ASSERT_EQ(vm_.Run("client.TcpConnectHandler = f"), "nil");
  EXPECT_EQ(Fire(), "1,0");
  // Each VM counts in its own globals, so one event is seen as 1 in both.
  EXPECT_EQ(other.Run("return hits"), "1");
  EXPECT_EQ(other.Run("Marlo.TCP.TcpClient.getInstance().TcpConnectHandler = nil"), "nil");
  EXPECT_EQ(Fire(), "2,0") << "nil in one VM leaves the other VM's functions";
  EXPECT_EQ(other.Run("return hits"), "1");
  // Listens again so that closing this VM, and not an assignment of nil, is what removes the
  // function this time.
  ASSERT_EQ(other.Run("Marlo.TCP.TcpClient.getInstance().TcpConnectHandler = function() hits = hits + 1 end"), "nil");
  other.Close();
  EXPECT_EQ(Fire(), "3,0");
  EXPECT_EQ(client().TcpConnectHandler.size(), 2u) << "the shell's listener and the first VM's";
}

TEST_F(BindListeners, PacketListenersGetThePacketObject) {
  ASSERT_EQ(vm_.Run("client.ReceiveTcpHanler = function(p) got = p.CommandID .. ':' .. p:ReadByteBuffer(2) end"),
            "nil");
  client().ReceiveTcpHanler(std::make_shared<InputPacket>(77, Marlo::TCP::Bytes{'o', 'k'}));
  EXPECT_EQ(vm_.Run("return got"), "77:ok");
  EXPECT_EQ(vm_.Run("client.ReceiveTcpHanler = nil"), "nil");
}

}  // namespace
