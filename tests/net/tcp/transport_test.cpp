#include "net/tcp/Transport.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/log/log.h"
#include "loopback_peer.h"
#include "support/log_capture.h"

namespace Marlo::TCP {
namespace {

using namespace std::chrono_literals;
using tcp_test::LengthField;
using tcp_test::LoopbackPeer;
using tcp_test::MakeFrame;
using tcp_test::PumpUntil;
using testing_support::LogCapture;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

class TransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvo::Log::SetMainThread();
    kelvo::Log::SetConsoleOutput(false);
  }
  void TearDown() override { kelvo::Log::SetConsoleOutput(true); }

  // Waits for the next event; false on time-out.
  bool NextEvent(Client& client, Message& message, std::chrono::milliseconds timeout = 10s) {
    return PumpUntil([&] { return client.GetNextMessage(message); }, nullptr, timeout);
  }

  // Connects `client` to `peer` and consumes the Connected event.
  void ConnectTo(Client& client, LoopbackPeer& peer) {
    ASSERT_TRUE(peer.listening());
    client.Connect(peer.host(), peer.port());
    ASSERT_TRUE(peer.WaitAccepted());
    Message message;
    ASSERT_TRUE(NextEvent(client, message));
    ASSERT_EQ(message.eventType, EventType::Connected);
    ASSERT_TRUE(client.Connected());
  }

  void ExpectDisconnectedNext(Client& client) {
    Message message;
    ASSERT_TRUE(NextEvent(client, message));
    EXPECT_EQ(message.eventType, EventType::Disconnected);
    EXPECT_TRUE(message.data.empty());
  }

  LogCapture log;
};

TEST_F(TransportTest, DeliversFramesUpToTheLimitAndClosesOnALargerLengthField) {
  LoopbackPeer peer;
  Client client;
  ConnectTo(client, peer);
  const Bytes biggest(65536, 0x5A);
  ASSERT_TRUE(peer.Write(Concat({LengthField(65536), biggest, LengthField(0), LengthField(65537), Bytes(16, 0)})));

  Message message;
  ASSERT_TRUE(NextEvent(client, message));
  EXPECT_EQ(message.eventType, EventType::Data);
  EXPECT_EQ(message.connectionId, 0);
  EXPECT_EQ(message.data, biggest);
  ASSERT_TRUE(NextEvent(client, message));
  EXPECT_EQ(message.eventType, EventType::Data);
  EXPECT_TRUE(message.data.empty());
  ExpectDisconnectedNext(client);
  EXPECT_TRUE(peer.WaitForEnd());
  EXPECT_FALSE(client.Connected());
  kelvo::Log::DeliverPending();
  EXPECT_EQ(log.Count(kelvo::LogType::Error,
                      "ReadMessageBlocking: possible allocation attack with a header of: 65537 bytes."),
            1)
      << log.Dump();
  EXPECT_EQ(log.Count("ReceiveLoop: finished receive function"), 0) << log.Dump();
}

TEST_F(TransportTest, NegativeLengthEndsTheLoopWithAReason) {
  LoopbackPeer peer;
  Client client;
  ConnectTo(client, peer);
  ASSERT_TRUE(peer.Write(LengthField(-5)));
  ExpectDisconnectedNext(client);
  kelvo::Log::DeliverPending();
  EXPECT_EQ(log.Count(kelvo::LogType::Log, "ReceiveLoop: finished receive function for connectionId=0 reason: "), 1)
      << log.Dump();
}

TEST_F(TransportTest, SendAcceptsWholeFramesUpToTheLimitAndRefusesLargerOnes) {
  LoopbackPeer peer;
  Client client;
  ConnectTo(client, peer);
  const Bytes largest = Concat({LengthField(65532), Bytes(65532, 0x11)});
  ASSERT_EQ(largest.size(), 65536u);
  EXPECT_TRUE(client.Send(largest));
  EXPECT_FALSE(client.Send(Concat({LengthField(65533), Bytes(65533, 0x22)})));
  const Bytes small = MakeFrame(3, 4, 0, 0, {7});
  EXPECT_TRUE(client.Send(small));

  Bytes received;
  ASSERT_TRUE(peer.ReadExactly(largest.size() + small.size(), received));
  EXPECT_EQ(received, Concat({largest, small}));  // the refused frame was never queued
  kelvo::Log::DeliverPending();
  EXPECT_EQ(log.Count(kelvo::LogType::Error, "Client.Send: message too big: 65537. Limit: 65536"), 1) << log.Dump();
}

TEST_F(TransportTest, FramesQueuedBeforeTheSendThreadWakesGoOutInOneWrite) {
  LoopbackPeer peer;
  Client client;
  ConnectTo(client, peer);
  // Two back-to-back Send calls almost always land before the send thread
  // wakes; a few tries make the join certain without any timing assumption.
  // The batch counter moves before each write, so once the peer holds every
  // byte it is final.
  bool joined = false;
  for (int attempt = 0; attempt < 50 && !joined; ++attempt) {
    const std::uint64_t before = client.BatchesWritten();
    const Bytes first = MakeFrame(1, attempt, 0, 0, Bytes(5, 0xA1));
    const Bytes second = MakeFrame(2, attempt, 0, 0, Bytes(9, 0xB2));
    const Bytes both = Concat({first, second});
    ASSERT_TRUE(client.Send(first));
    ASSERT_TRUE(client.Send(second));
    const Bytes once = peer.ReceiveOnce(4096);
    Bytes rest;
    ASSERT_TRUE(peer.ReadExactly(both.size() - once.size(), rest));
    EXPECT_EQ(Concat({once, rest}), both);  // in the order of the calls, nothing between
    joined = client.BatchesWritten() == before + 1;
    if (joined) {
      EXPECT_EQ(once.size(), both.size()) << "one write, one receive of the total size";
    }
  }
  EXPECT_TRUE(joined) << "no two frames were ever written as one batch";
}

TEST_F(TransportTest, UnresolvableHostGivesOneDisconnectedAndNoConnected) {
  Client client;
  client.Connect("no-such-host.invalid", 4000);
  EXPECT_TRUE(client.Connecting() || !client.Connected());
  ExpectDisconnectedNext(client);
  Message extra;
  EXPECT_FALSE(client.GetNextMessage(extra));
  EXPECT_FALSE(client.Connected());
  EXPECT_TRUE(PumpUntil([&] { return !client.Connecting(); }, nullptr));
  EXPECT_EQ(log.Count(kelvo::LogType::Log, "Client Recv: failed to connect to ip=no-such-host.invalid port=4000 reason="),
            1)
      << log.Dump();
}

TEST_F(TransportTest, RefusedConnectionGivesOneDisconnected) {
  int closedPort = 0;
  {
    LoopbackPeer gone;
    closedPort = gone.port();
  }
  Client client;
  client.Connect("127.0.0.1", closedPort);
  ExpectDisconnectedNext(client);
  EXPECT_EQ(log.Count(kelvo::LogType::Log, "Client Recv: failed to connect to ip=127.0.0.1 port="), 1) << log.Dump();
}

TEST_F(TransportTest, SecondConnectWhileConnectedDoesNothing) {
  LoopbackPeer peer;
  LoopbackPeer other;
  Client client;
  ConnectTo(client, peer);
  client.Connect(other.host(), other.port());
  // A round trip on the first connection outlasts any connect the second call could have made.
  ASSERT_TRUE(client.Send(MakeFrame(1, 1, 0, 0, {})));
  Bytes echoed;
  ASSERT_TRUE(peer.ReadExactly(14, echoed));
  ASSERT_TRUE(peer.Write(MakeFrame(9, 9, 0, 0, {1})));
  Message message;
  ASSERT_TRUE(NextEvent(client, message));
  EXPECT_EQ(message.eventType, EventType::Data);
  EXPECT_FALSE(other.ConnectionPending());
}

TEST_F(TransportTest, DisconnectBeforeAnyConnectDoesNothing) {
  Client client;
  client.Disconnect();
  EXPECT_FALSE(client.Connected());
  EXPECT_FALSE(client.Connecting());
  EXPECT_FALSE(client.Send(MakeFrame(1, 1, 0, 0, {})));
  Message message;
  EXPECT_FALSE(client.GetNextMessage(message));
  EXPECT_EQ(log.Count(kelvo::LogType::Warning, "Client.Send: not connected!"), 1);
}

TEST_F(TransportTest, DisconnectClosesTheConnectionAndANewConnectStartsWithAnEmptyQueue) {
  LoopbackPeer first;
  Client client;
  client.Connect(first.host(), first.port());
  ASSERT_TRUE(first.WaitAccepted());
  ASSERT_TRUE(first.Write(MakeFrame(1, 1, 0, 0, {0xEE})));
  ASSERT_TRUE(PumpUntil([&] { return client.ReceiveQueueCount() >= 2; }, nullptr));  // Connected + Data, unread

  client.Disconnect();
  EXPECT_FALSE(client.Connected());
  EXPECT_TRUE(first.WaitForEnd());

  LoopbackPeer second;
  client.Connect(second.host(), second.port());
  ASSERT_TRUE(second.WaitAccepted());
  ASSERT_TRUE(second.Write(MakeFrame(2, 2, 0, 0, {0xDD})));
  Message message;
  ASSERT_TRUE(NextEvent(client, message));
  EXPECT_EQ(message.eventType, EventType::Connected);
  ASSERT_TRUE(NextEvent(client, message));
  ASSERT_EQ(message.eventType, EventType::Data);
  EXPECT_EQ(message.data.back(), 0xDD);
}

TEST_F(TransportTest, PeerResetInsideAFrameEndsTheConnectionWithoutData) {
  LoopbackPeer peer;
  Client client;
  ConnectTo(client, peer);
  ASSERT_TRUE(peer.Write(Concat({LengthField(100), Bytes(50, 3)})));
  peer.Reset();
  ExpectDisconnectedNext(client);
  Message extra;
  EXPECT_FALSE(client.GetNextMessage(extra));
  EXPECT_FALSE(client.Connected());
}

TEST_F(TransportTest, PeerClosingEndsTheConnectionAndSendIsRefusedAfterwards) {
  LoopbackPeer peer;
  Client client;
  ConnectTo(client, peer);
  peer.Close();
  ExpectDisconnectedNext(client);
  EXPECT_FALSE(client.Send(MakeFrame(1, 1, 0, 0, {})));
  kelvo::Log::DeliverPending();
  EXPECT_EQ(log.Count(kelvo::LogType::Log, "ReceiveLoop: finished receive function"), 0) << log.Dump();
}

TEST_F(TransportTest, ConnectsOverIpv6LoopbackAndByHostName) {
  struct Case {
    LoopbackPeer::Family family;
    const char* host;  // empty: the peer's numeric address
  };
  for (const Case c : {Case{LoopbackPeer::Family::V6, ""}, Case{LoopbackPeer::Family::V4, "localhost"}}) {
    LoopbackPeer peer(c.family);
    if (!peer.listening()) {
      ADD_FAILURE() << "no loopback listener for " << (c.host[0] ? c.host : "::1");
      continue;
    }
    Client client;
    client.Connect(c.host[0] ? c.host : peer.host(), peer.port());
    ASSERT_TRUE(peer.WaitAccepted()) << log.Dump();
    Message message;
    ASSERT_TRUE(NextEvent(client, message));
    EXPECT_EQ(message.eventType, EventType::Connected);
    const Bytes frame = MakeFrame(6, 6, 0, 0, {1, 2, 3});
    ASSERT_TRUE(client.Send(frame));
    Bytes received;
    ASSERT_TRUE(peer.ReadExactly(frame.size(), received));
    EXPECT_EQ(received, frame);
    ASSERT_TRUE(peer.Write(frame));
    ASSERT_TRUE(NextEvent(client, message));
    EXPECT_EQ(message.data, Bytes(frame.begin() + 4, frame.end()));
  }
}

TEST_F(TransportTest, DroppingAClientClosesItsConnection) {
  LoopbackPeer peer;
  auto client = std::make_unique<Client>();
  ConnectTo(*client, peer);
  client.reset();
  EXPECT_TRUE(peer.WaitForEnd());
}

}  // namespace
}  // namespace Marlo::TCP
