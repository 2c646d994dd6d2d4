// A script talking to a game server on loopback through the bound TCP
// client: its connect listener, a packet built in Lua on the wire, and the
// server's reply reaching the script's receive listener.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "lua_vm.h"
#include "net/tcp/TcpClient.h"
#include "net/tcp/loopback_peer.h"

namespace {

using namespace std::chrono_literals;

class BindTcpE2E : public ::testing::Test {
 protected:
  void TearDown() override {
    // The client is a singleton that outlives the test, so the Lua functions come off it here,
    // while vm_ is still open. Otherwise it would keep listeners into a closed Lua state.
    vm_.Run("client.TcpConnectHandler = nil; client.ReceiveTcpHanler = nil");
    Marlo::TCP::TcpClient::getInstance()->disConnect();
  }
  // Pumps the client from the script until `condition` (Lua) holds; false
  // after the deadline.
  bool PumpUntil(const std::string& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      // The tick and the test share one chunk, so the condition already sees what this tick
      // delivered. Run gives results as text, hence the comparison with "true".
      if (vm_.Run("client:TickClient(); return " + condition) == "true") return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  tcp_test::LoopbackPeer server_;
  bind_test::LuaVm vm_;
};

TEST_F(BindTcpE2E, ScriptConnectsSendsAndReceives) {
  ASSERT_TRUE(server_.listening());
  ASSERT_EQ(vm_.Run("client = Marlo.TCP.TcpClient.getInstance();"
                    "client.TcpConnectHandler = function(err) connected = err end;"
                    "client.ReceiveTcpHanler = function(p) got = p.CommandID .. '/' .. p.IndexID .. '/' .."
                    "  p:ReadByteBuffer(p.BodyLength) end;"
                    "client:connectWithIP('127.0.0.1', " +
                    std::to_string(server_.port()) + ")"),
            "nil");
  ASSERT_TRUE(server_.WaitAccepted());
  // Success hands the listener an empty string, which is not nil in Lua, so this wait ends on
  // success and on failure alike.
  ASSERT_TRUE(PumpUntil("connected ~= nil"));
  EXPECT_EQ(vm_.Run("return connected"), "");

  // The count 5 takes in the zero byte after "ping", which shows that the body goes out by length
  // and is not cut at a terminator.
  ASSERT_EQ(vm_.Run("local p = Marlo.TCP.OutputPacket.New(300, 2, 64); p:WriteByteBuffer('ping\\0', 5);"
                    "sentIndex = p.IndexID; Marlo.TCP.TcpClient.send(p); client:TickClient()"),
            "nil");
  tcp_test::Bytes frame;
  // 4 bytes of length field, 10 of header, 5 of body. The length field leaves itself out, so it
  // reads 10 + 5 = 15.
  ASSERT_TRUE(server_.ReadExactly(4 + 10 + 5, frame));
  EXPECT_EQ(testing_support::ReadLengthField(frame.data()), 15) << "length field: the header and the body";
  const auto sent = testing_support::ParseFrame(frame.data() + 4, frame.size() - 4);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->command, 300);
  EXPECT_EQ(sent->mark, 2);
  EXPECT_EQ(std::string(sent->body.begin(), sent->body.end()), std::string("ping\0", 5));

  const int sentIndex = std::stoi(vm_.Run("return sentIndex"));
  EXPECT_EQ(sent->index, sentIndex);
  ASSERT_TRUE(server_.Write(tcp_test::MakeFrame(301, sentIndex, 0, 0, {'p', 'o', 'n', 'g'})));
  ASSERT_TRUE(PumpUntil("got ~= nil"));
  EXPECT_EQ(vm_.Run("return got"), "301/" + std::to_string(sentIndex) + "/pong");
}

}  // namespace
