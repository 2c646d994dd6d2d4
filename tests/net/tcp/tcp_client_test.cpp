/*
 * Drives the shared TcpClient against a peer on the loopback interface and checks the bytes that
 * peer receives and the events the listeners hear. A test usually connects, queues packets with
 * send or sendPbf, and ticks: a tick passes queued packets to the transport and hands received
 * frames to the listeners, so outcomes are awaited by ticking until a condition holds. Connecting
 * drops the queue and switches encryption off, so queueing and SetEncrypt have to follow it. The
 * client outlives each test, which is why the fixture clears its connection, listeners and
 * encryption on both sides of a test.
 */
#include "net/tcp/TcpClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Logger.h"
#include "engine/log/log.h"
#include "loopback_peer.h"
#include "support/log_capture.h"
#include "support/machine.h"
#include "support/wire_codec.h"

namespace Marlo::TCP {
namespace {

using namespace std::chrono_literals;
using tcp_test::LengthField;
using tcp_test::LoopbackPeer;
using tcp_test::MakeFrame;
using testing_support::LogCapture;

// One frame as the peer received it, read with the tests' own codec.
using ServerFrame = testing_support::WireFrame;

// The length field counts what follows it, not its own four bytes: a one-byte body gives length
// 11, ten of header and one of body. A length below the header size is refused before more is
// read. On failure `frame` keeps its former value.
bool ReadServerFrame(LoopbackPeer& peer, ServerFrame& frame) {
  Bytes field;
  if (!peer.ReadExactly(4, field)) return false;
  const auto length = static_cast<std::size_t>(testing_support::ReadLengthField(field.data()));
  Bytes rest;
  if (length < testing_support::kFrameHeaderLength || !peer.ReadExactly(length, rest)) return false;
  auto parsed = testing_support::ParseFrame(rest);
  if (!parsed) return false;
  frame = std::move(*parsed);
  return true;
}

class TcpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvo::Log::SetConsoleOutput(false);
    ResetFacade();
  }
  // The console comes back on last, so whatever the reset logs stays off it, as in SetUp.
  void TearDown() override {
    ResetFacade();
    kelvo::Log::SetConsoleOutput(true);
  }
  // Listeners hold references to locals of the test that added them. They have to be gone before
  // another test ticks, or an event would write to variables that no longer exist.
  static void ResetFacade() {
    TcpClient* tcp = TcpClient::getInstance();
    tcp->disConnect();
    tcp->SendTcpHanler.Clear();
    tcp->ReceiveTcpHanler.Clear();
    tcp->TcpErrorHandler.Clear();
    tcp->TcpConnectHandler.Clear();
    TcpClient::SetEncrypt(false, "");
  }

  // Ticks the pump until `done` holds; false on time-out.
  bool TickUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    // The second argument is run between checks of `done`. Tests that must let events pile up call
    // PumpUntil directly with nullptr, which waits without ticking.
    return tcp_test::PumpUntil(
        done, [this] { tcp->TickClient(); }, timeout);
  }

  // Connects to the peer and ticks until the connected listener ran.
  void ConnectAndWait(LoopbackPeer& peer) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(peer.listening());
    bool connected = false;
    const auto token = tcp->TcpConnectHandler.Add([&](const std::string&) { connected = true; });
    tcp->connectWithIP(peer.host(), peer.port());
    ASSERT_TRUE(peer.WaitAccepted());
    ASSERT_TRUE(TickUntil([&] { return connected; }));
    // The listener writes to a local of this helper, so it is taken off before the test ticks on;
    // a later connected event would otherwise write to a dead variable.
    tcp->TcpConnectHandler.Remove(token);
    ASSERT_TRUE(tcp->isConnected());
  }

  TcpClient* tcp = TcpClient::getInstance();
  // GoogleTest builds a new fixture for each test, so line counts do not add up across tests.
  LogCapture log;
};

// The count of one relies on SetUp having left the queue empty. A tick without a connection must
// keep the packet, not drop it.
TEST_F(TcpClientTest, NotConnectedBeforeAnyConnectAndTickDoesNothing) {
  EXPECT_FALSE(tcp->isConnected());
  TcpClient::send(5);
  tcp->TickClient();
  EXPECT_EQ(tcp->sendQueue.size(), 1u);  // waits; nothing to hand it to
}

// The connected listener has to run before the first packet is handed over, and the three packets
// keep the order of the calls whichever overload queued them.
TEST_F(TcpClientTest, PacketsQueuedBeforeTheConnectionIsUpLeaveInQueueOrder) {
  LoopbackPeer peer;
  std::vector<std::string> events;
  tcp->TcpConnectHandler.Add([&](const std::string& err) { events.push_back("connected:" + err); });
  tcp->SendTcpHanler.Add(
      [&](const std::shared_ptr<OutputPacket>& p) { events.push_back("sent:" + std::to_string(p->CommandID())); });
  // The connect comes before the sends because it empties the queue; packets queued earlier would
  // be lost.
  tcp->connectWithIP(peer.host(), peer.port());
  TcpClient::sendPbf(101, Bytes{'a'});
  TcpClient::sendPbf(102, std::string_view("bb"));
  TcpClient::send(103);
  ASSERT_TRUE(TickUntil([&] { return tcp->sendQueue.empty(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"connected:", "sent:101", "sent:102", "sent:103"}));

  ASSERT_TRUE(peer.WaitAccepted());
  const std::vector<std::pair<std::uint16_t, Bytes>> expected{{101, {'a'}}, {102, {'b', 'b'}}, {103, {}}};
  std::int32_t previousIndex = 0;
  for (const auto& [cmd, body] : expected) {
    ServerFrame frame;
    ASSERT_TRUE(ReadServerFrame(peer, frame));
    EXPECT_EQ(frame.command, cmd);
    EXPECT_EQ(frame.body, body);
    EXPECT_EQ(frame.mark, 0);
    EXPECT_EQ(frame.error, 0);
    // Only the step between frames is checked, since the first index is not fixed here; 0 stands
    // for no frame read yet.
    if (previousIndex != 0) {
      EXPECT_EQ(frame.index, previousIndex + 1);
    }
    previousIndex = frame.index;
  }
  // msgLen is the whole frame: 4 bytes of length, 10 of header and the body. Packet 101 has one
  // body byte, so 15; packet 103 has none, so 14.
  EXPECT_EQ(log.Count(kelvo::LogType::Log, "[TCP]send packet success\nID101\tmsgLen = 15\tindex = "), 1) << log.Dump();
  EXPECT_EQ(log.Count(kelvo::LogType::Log, "[TCP]send packet success\nID103\tmsgLen = 14\tindex = "), 1) << log.Dump();
}

TEST_F(TcpClientTest, ATicksPacketsLeaveInOneWriteAndThoseOfTheNextTickInAnother) {
  LoopbackPeer peer;
  ConnectAndWait(peer);
  // Each case: the body sizes queued before one tick; a listener's packet
  // queued while the pump runs joins the same write, behind them.
  const std::vector<std::vector<std::size_t>> ticks = {{1}, {0, 3, 700}, {65536 - 14, 5}};
  // Only command 1 triggers the extra packet. Command 9 passes through this same listener, and
  // without the test on the id it would queue another of itself again and again.
  tcp->SendTcpHanler.Add([](const std::shared_ptr<OutputPacket>& p) {
    if (p->CommandID() == 1) TcpClient::sendPbf(9, std::string_view("late"));
  });
  for (const auto& bodies : ticks) {
    SCOPED_TRACE(bodies.size());
    // The size limit holds for a frame, not for a write. In the last case the first frame is
    // exactly 65536 bytes, the second 19 and the late one 18, so a single write carries 65573
    // bytes.
    const std::uint64_t before = TcpClient::client->BatchesWritten();
    TcpClient::sendPbf(1, Bytes(bodies[0], 0x11));
    for (std::size_t i = 1; i < bodies.size(); ++i)
      TcpClient::sendPbf(static_cast<std::int32_t>(100 + i), Bytes(bodies[i], 0x22));
    tcp->TickClient();
    std::vector<std::uint16_t> commands;
    // The bound is inclusive to read one frame more than was queued here, the listener's. For {0,
    // 3, 700} that is four frames: 1, 101, 102 and 9.
    for (std::size_t i = 0; i <= bodies.size(); ++i) {
      ServerFrame frame;
      ASSERT_TRUE(ReadServerFrame(peer, frame));
      commands.push_back(frame.command);
    }
    std::vector<std::uint16_t> expected{1};
    for (std::size_t i = 1; i < bodies.size(); ++i) expected.push_back(static_cast<std::uint16_t>(100 + i));
    expected.push_back(9);  // queued behind them by the listener
    EXPECT_EQ(commands, expected);
    EXPECT_EQ(TcpClient::client->BatchesWritten(), before + 1);
  }
}

TEST_F(TcpClientTest, ConnectedAndAPacketQueuedTogetherReachTheListenersInOrderInOneTick) {
  LoopbackPeer peer;
  std::vector<std::string> events;
  tcp->TcpConnectHandler.Add([&](const std::string&) { events.push_back("connected"); });
  std::shared_ptr<InputPacket> received;
  tcp->ReceiveTcpHanler.Add([&](const std::shared_ptr<InputPacket>& p) {
    events.push_back("packet");
    received = p;
  });
  tcp->connectWithIP(peer.host(), peer.port());
  ASSERT_TRUE(peer.WaitAccepted());
  ASSERT_TRUE(peer.Write(MakeFrame(0x4321, 10007, 1, -3, {9, 8, 7})));
  // Waits without ticking until both the connected event and the frame are in the receive queue,
  // so that the one tick below has to deliver the two together.
  ASSERT_TRUE(tcp_test::PumpUntil([&] { return TcpClient::client->ReceiveQueueCount() >= 2; }, nullptr));
  tcp->TickClient();
  ASSERT_EQ(events, (std::vector<std::string>{"connected", "packet"}));
  EXPECT_EQ(received->CommandID(), 0x4321);
  EXPECT_EQ(received->IndexID(), 10007);
  EXPECT_EQ(received->MarkCode(), 1);  // received bodies are never decrypted
  EXPECT_EQ(received->ErrorCode(), -3);
  EXPECT_EQ(Bytes(received->Body().begin(), received->Body().end()), (Bytes{9, 8, 7}));
  // 17185 is 0x4321 in decimal, the command id the peer wrote.
  EXPECT_EQ(log.Count(kelvo::LogType::Log, "input packet command id : 17185. index:10007"), 1) << log.Dump();
}

// Large frames keep their storage in the packet and hand it back to the
// transport when no listener kept the packet; small frames come out of shared
// chunks. Whatever a buffer held before, each packet must carry its own body,
// and a packet a listener kept must not change afterwards.
TEST_F(TcpClientTest, FramesOfEverySizeArriveIntactWhetherOrNotTheListenerKeepsThem) {
  // 65526 is the largest body that can arrive: with the 10 header bytes it fills the 65536 the
  // transport accepts after a length field. Large and small sizes are mixed so that a buffer given
  // back is followed by a frame of another size.
  const std::size_t sizes[] = {60000, 30, 40000, 65526, 17000, 0, 16384, 65526, 5, 60000, 20000, 61000};
  std::vector<Bytes> bodies;
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    Bytes body(sizes[i]);
    // The fill differs from body to body even at equal sizes, so stale content shows up: the two
    // of 60000 bytes, at positions 0 and 9, start with 0 and with 23 (279 modulo 256).
    for (std::size_t at = 0; at < body.size(); ++at) body[at] = static_cast<std::uint8_t>(i * 31 + at * 7);
    bodies.push_back(std::move(body));
  }
  LoopbackPeer peer;
  std::vector<std::shared_ptr<InputPacket>> kept;
  std::vector<std::string> faults;
  int seen = 0;
  tcp->ReceiveTcpHanler.Add([&](const std::shared_ptr<InputPacket>& p) {
    const Bytes& expected = bodies[p->IndexID() % bodies.size()];
    if (!std::ranges::equal(p->Body(), expected) || p->BodyLength() != static_cast<std::int32_t>(expected.size())) {
      faults.push_back("frame " + std::to_string(p->IndexID()) + " arrived with a wrong body");
    }
    // Odd indexes are kept and even ones released. As there are twelve sizes, a size falls on the
    // same side in all rounds: index 13 is size 1 again, and kept again.
    if (p->IndexID() % 2 == 1) kept.push_back(p);
    ++seen;
  });
  ConnectAndWait(peer);
  // Three rounds, one frame at a time, so storage given back is used again.
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      const auto index = static_cast<std::int32_t>(round * bodies.size() + i);
      ASSERT_TRUE(peer.Write(MakeFrame(static_cast<std::uint16_t>(i + 1), index, 0, 0, bodies[i])));
      // The next frame is written only after this one was delivered, so a released packet's
      // storage can be back before it is needed.
      ASSERT_TRUE(TickUntil([&] { return seen == index + 1; })) << "frame " << index;
    }
  }
  EXPECT_EQ(faults, std::vector<std::string>{});
  // Half of the 36 frames have an odd index, so 18 are kept. They are compared again only now,
  // after later frames had their chance to overwrite them.
  ASSERT_EQ(kept.size(), 3 * bodies.size() / 2);
  for (const std::shared_ptr<InputPacket>& packet : kept) {
    const Bytes& expected = bodies[packet->IndexID() % bodies.size()];
    EXPECT_TRUE(std::ranges::equal(packet->Body(), expected)) << "kept frame " << packet->IndexID();
    EXPECT_EQ(packet->CommandID(), packet->IndexID() % bodies.size() + 1);
  }
}

TEST_F(TcpClientTest, EncryptedBodiesArePaddedAesEcbWithMarkOne) {
  LoopbackPeer peer;
  ConnectAndWait(peer);
  // `plain` and `sent` are body sizes before and after encryption. Padding adds at least one byte,
  // so 5 becomes 16 and 31 becomes 32, but a full block of 16 grows to 32 and an empty body still
  // takes 16. The keys are 16, 24 and 32 bytes long.
  struct Case {
    std::string key;
    std::size_t plain;
    std::size_t sent;
  };
  const Case cases[] = {
      {"0123456789abcdef", 5, 16},
      {"0123456789abcdef", 16, 32},
      {"0123456789abcdef", 0, 16},
      {"0123456789abcdefghijklmn", 17, 32},
      {"0123456789abcdefghijklmnopqrstuv", 31, 32},
  };
  for (const Case& c : cases) {
    // Set after connecting, since a connect would switch it off again. Changing the key between
    // packets needs no new connection.
    TcpClient::SetEncrypt(true, c.key);
    Bytes plain(c.plain);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 31 + 1);
    TcpClient::sendPbf(77, plain);
    ASSERT_TRUE(TickUntil([&] { return tcp->sendQueue.empty(); }));
    ServerFrame frame;
    ASSERT_TRUE(ReadServerFrame(peer, frame));
    EXPECT_EQ(frame.mark, 1);
    EXPECT_EQ(frame.body.size(), c.sent) << c.plain << " bytes, key of " << c.key.size();
    EXPECT_EQ(testing_support::DecryptAesEcb(c.key, frame.body).value_or(Bytes{}), plain);  // the server side
  }
  // The three keys all begin with these sixteen characters, so one search covers them.
  EXPECT_EQ(log.Count("0123456789abcdef"), 0) << "the key must never be logged";
}

// SetEncrypt takes a key of any length without complaint; the length is checked when a body is
// encrypted. The lengths 17 and 33 are one past valid ones. The throw has to come before the
// packet is queued, so the queue stays empty.
TEST_F(TcpClientTest, KeyOfAnotherLengthFailsAndQueuesNothing) {
  for (const std::string key : {"", "short", "0123456789abcdef0", "0123456789abcdef0123456789abcdef0"}) {
    TcpClient::SetEncrypt(true, key);
    EXPECT_THROW(TcpClient::sendPbf(5, Bytes{1, 2, 3}), std::invalid_argument) << key.size();
    EXPECT_THROW(TcpClient::Encrypt(Bytes{1}, key), std::invalid_argument);
    EXPECT_TRUE(tcp->sendQueue.empty());
  }
}

TEST_F(TcpClientTest, ConnectSwitchesEncryptionOffEvenIfItWasSetBefore) {
  LoopbackPeer peer;
  TcpClient::SetEncrypt(true, "0123456789abcdef");
  ConnectAndWait(peer);
  EXPECT_FALSE(TcpClient::IsEncrypt);
  // Mark 0 and an unchanged body on the wire show that the cleared flag really governs sending.
  TcpClient::sendPbf(8, Bytes{1, 2, 3, 4, 5});
  ASSERT_TRUE(TickUntil([&] { return tcp->sendQueue.empty(); }));
  ServerFrame frame;
  ASSERT_TRUE(ReadServerFrame(peer, frame));
  EXPECT_EQ(frame.mark, 0);
  EXPECT_EQ(frame.body, (Bytes{1, 2, 3, 4, 5}));
}

TEST_F(TcpClientTest, LostConnectionReportsDisconnectOnceButDisConnectReportsNothing) {
  int disconnects = 0;
  // This listener stays on for both halves of the test, so the total of 1 from the first half must
  // still stand at the end of the second.
  tcp->TcpErrorHandler.Add([&](const std::string& err) {
    EXPECT_EQ(err, "Disconnect");
    ++disconnects;
  });
  {
    LoopbackPeer peer;
    ConnectAndWait(peer);
    peer.Close();
    ASSERT_TRUE(TickUntil([&] { return disconnects > 0; }));
    for (int i = 0; i < 5; ++i) tcp->TickClient();
    EXPECT_EQ(disconnects, 1);
    EXPECT_FALSE(tcp->isConnected());
  }
  {
    LoopbackPeer peer;
    ConnectAndWait(peer);
    tcp->disConnect();
    EXPECT_FALSE(tcp->isConnected());
    EXPECT_TRUE(peer.WaitForEnd());  // the transport has ended on its side too
    // The pauses give a late event from the ending transport time to arrive; a single tick could
    // miss it.
    for (int i = 0; i < 20; ++i) {
      tcp->TickClient();
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(disconnects, 1);
  }
}

// The scripts hear of a server that never answers the connect through the
// error listener, after the connect deadline the facade hands the transport.
TEST_F(TcpClientTest, BlackHoledServerReachesTheErrorListenerAfterTheConnectDeadline) {
  tcp_test::BlackHole hole;
  ASSERT_TRUE(hole.ready()) << hole.failure();
  int disconnects = 0;
  tcp->TcpErrorHandler.Add([&](const std::string&) { ++disconnects; });
  const std::int32_t saved = TcpClient::Settings.ConnectTimeoutMs;
  TcpClient::Settings.ConnectTimeoutMs = 300;
  tcp->connectWithIP("127.0.0.1", hole.port());
  // The setting is static, so it is put back at once, before an assertion below can leave the
  // test. The attempt still ends after 300 ms, so connectWithIP has passed the value on by the
  // time it returns.
  TcpClient::Settings.ConnectTimeoutMs = saved;
  ASSERT_TRUE(TickUntil([&] { return disconnects > 0; }));
  EXPECT_EQ(disconnects, 1);
  EXPECT_FALSE(tcp->isConnected());
  EXPECT_EQ(log.Count(kelvo::LogType::Log, "no answer within 300 ms"), 1) << log.Dump();
}

TEST_F(TcpClientTest, OversizePacketIsRefusedWhenQueuedAndDoesNotBlockThoseBehindIt) {
  LoopbackPeer peer;
  ConnectAndWait(peer);
  // A body of 65523 bytes makes a frame of 65537. Both ways to queue are tried, from raw bytes and
  // with a ready-made packet, and both must refuse at the call, not at the next tick.
  TcpClient::sendPbf(1, Bytes(65536 - 14 + 1, 0));  // one byte over the limit
  TcpClient::send(std::make_shared<OutputPacket>(4, static_cast<std::int16_t>(0), Bytes(65536 - 14 + 1, 0), 65536));
  EXPECT_TRUE(tcp->sendQueue.empty());
  TcpClient::sendPbf(2, Bytes{1});
  int sent = 0;
  tcp->SendTcpHanler.Add([&](const std::shared_ptr<OutputPacket>&) { ++sent; });
  ASSERT_TRUE(TickUntil([&] { return sent == 1; }));
  ServerFrame frame;
  ASSERT_TRUE(ReadServerFrame(peer, frame));
  EXPECT_EQ(frame.command, 2);
  EXPECT_EQ(frame.body, Bytes{1});
  kelvo::Log::DeliverPending();
  EXPECT_EQ(log.Count(kelvo::LogType::Error, "TcpClient.send: message too big: 65537. Limit: 65536"), 2) << log.Dump();
  // This is the transport's own wording for the same refusal. None of it may appear, as the facade
  // has to stop such a packet before the transport sees it.
  EXPECT_EQ(log.Count("Client.Send: message too big"), 0) << log.Dump();
}

TEST_F(TcpClientTest, LargestFrameTheTransportTakesIsSent) {
  LoopbackPeer peer;
  ConnectAndWait(peer);
  // 65522 bytes of body plus 14 give exactly 65536, so the limit itself is still allowed.
  TcpClient::sendPbf(1, Bytes(65536 - 14, 0x3C));
  ASSERT_TRUE(TickUntil([&] { return tcp->sendQueue.empty(); }));
  ServerFrame frame;
  ASSERT_TRUE(ReadServerFrame(peer, frame));
  EXPECT_EQ(frame.body.size(), 65536u - 14);
}

TEST_F(TcpClientTest, PacketWithoutCommandIdIsDroppedAndThePumpGoesOn) {
  LoopbackPeer peer;
  ConnectAndWait(peer);
  // Command id 0 counts as none. The peer's first frame is command 7, so nothing of the dropped
  // packet reached the wire.
  TcpClient::send(0);
  TcpClient::sendPbf(7, Bytes{4});
  ASSERT_TRUE(TickUntil([&] { return tcp->sendQueue.empty(); }));
  ServerFrame frame;
  ASSERT_TRUE(ReadServerFrame(peer, frame));
  EXPECT_EQ(frame.command, 7);
  EXPECT_EQ(log.Count(kelvo::LogType::Error, "[TCP]drop packet without command id"), 1) << log.Dump();
}

TEST_F(TcpClientTest, FramesShorterThanTheHeaderAreDroppedWithAnError) {
  LoopbackPeer peer;
  std::vector<std::uint16_t> commands;
  tcp->ReceiveTcpHanler.Add([&](const std::shared_ptr<InputPacket>& p) { commands.push_back(p->CommandID()); });
  ConnectAndWait(peer);
  // One write carries a 4-byte frame, an empty one and a good one. The transport takes the short
  // frames as complete by their length fields, so dropping them leaves the stream in step and the
  // connection up.
  Bytes stream = LengthField(4);
  for (std::uint8_t b : {1, 2, 3, 4}) stream.push_back(b);
  const Bytes empty = LengthField(0);
  const Bytes good = MakeFrame(55, 1, 0, 0, {1});
  stream.insert(stream.end(), empty.begin(), empty.end());
  stream.insert(stream.end(), good.begin(), good.end());
  ASSERT_TRUE(peer.Write(stream));
  // Frames are handled in order, so once command 55 is here the two before it have been dealt with
  // and their log lines can be counted.
  ASSERT_TRUE(TickUntil([&] { return !commands.empty(); }));
  EXPECT_EQ(commands, (std::vector<std::uint16_t>{55}));
  EXPECT_EQ(log.Count(kelvo::LogType::Error, "[TCP]drop input frame of 4 bytes, shorter than the command header"), 1)
      << log.Dump();
  EXPECT_EQ(log.Count(kelvo::LogType::Error, "[TCP]drop input frame of 0 bytes"), 1) << log.Dump();
  EXPECT_TRUE(tcp->isConnected());
}

TEST_F(TcpClientTest, FrameWithoutReceiveListenerIsDroppedSilently) {
  tcp->ParseMessage(Bytes{1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 9});
  // With a listener present a frame this short would log an error. Silence here means that the
  // missing listener is decided on before the length.
  tcp->ParseMessage(Bytes{1});
  EXPECT_TRUE(log.lines().empty()) << log.Dump();
}

TEST_F(TcpClientTest, ReconnectReplacesTheTransportAndDropsTheQueue) {
  if (!testing_support::LocalhostResolves()) GTEST_SKIP() << "\"localhost\" does not resolve on this machine";
  LoopbackPeer first;
  ConnectAndWait(first);
  // Queued but never ticked, so it is still waiting when the second connect clears the queue. The
  // first frame at the new peer must therefore be command 2.
  TcpClient::sendPbf(1, Bytes{1});
  LoopbackPeer second;
  tcp->connectWithName("localhost", second.port());
  EXPECT_TRUE(tcp->sendQueue.empty());
  EXPECT_EQ(tcp->ip, "localhost");
  EXPECT_EQ(tcp->port, second.port());
  EXPECT_TRUE(first.WaitForEnd());  // the replaced transport does not linger
  ASSERT_TRUE(second.WaitAccepted());
  TcpClient::sendPbf(2, Bytes{2});
  ASSERT_TRUE(TickUntil([&] { return tcp->sendQueue.empty(); }));
  ServerFrame frame;
  ASSERT_TRUE(ReadServerFrame(second, frame));
  EXPECT_EQ(frame.command, 2);
}

}  // namespace
}  // namespace Marlo::TCP
