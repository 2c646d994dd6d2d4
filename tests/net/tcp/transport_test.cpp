/*
 * Tests the Client below the facade: length-prefixed frames go in through Send, and connected,
 * data and disconnected events come out of GetNextMessage. The Client works on its own receive and
 * send threads, so tests poll for outcomes and need no tick. ConnectTo consumes the connected
 * event, which leaves the next event for the test to judge. LoopbackPeer writes raw bytes, so it
 * can also send broken frames, cut them short or stay silent. Destroying a Client ends its
 * connection and joins its threads, and several tests check this by thread name.
 */
#include "net/tcp/Transport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/log/log.h"
#include "loopback_peer.h"
#include "support/log_capture.h"
#include "support/machine.h"

namespace Marlo::TCP {
namespace {

using namespace std::chrono_literals;
using tcp_test::LengthField;
using tcp_test::LoopbackPeer;
using tcp_test::MakeFrame;
using tcp_test::PumpUntil;
using testing_support::LogCapture;

// Joins frames or fragments into one buffer, so that a single write can hold several of them,
// broken ones included.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

class TransportTest : public ::testing::Test {
 protected:
  // The thread that runs the test is named the log's main thread before a client starts threads of
  // its own. Tests that count lines from those threads call DeliverPending first.
  void SetUp() override {
    kelvo::Log::SetMainThread();
    kelvo::Log::SetConsoleOutput(false);
  }
  void TearDown() override { kelvo::Log::SetConsoleOutput(true); }

  // Waits for the next event; false on time-out.
  bool NextEvent(Client& client, Message& message, std::chrono::milliseconds timeout = 10s) {
    // GetNextMessage returns false while the queue is empty, which makes it usable as the
    // condition itself. It takes the event out, so a test sees each one once.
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

  // Strict about order: any other event still queued ahead of the disconnect fails the test, so
  // unexpected data cannot slip by.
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
  // The limit of 65536 applies to the value of the length field and is inclusive. The 16 bytes
  // behind the 65537 are there to show that nothing after a refused length is delivered.
  ASSERT_TRUE(peer.Write(Concat({LengthField(65536), biggest, LengthField(0), LengthField(65537), Bytes(16, 0)})));

  Message message;
  ASSERT_TRUE(NextEvent(client, message));
  EXPECT_EQ(message.eventType, EventType::Data);
  EXPECT_EQ(message.connectionId, 0);
  EXPECT_EQ(message.data, biggest);
  // A length of 0 is a valid frame and gives a data event without bytes; it is not taken for the
  // end of the stream.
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
  // The oversize length is reported by its own error line, so the line for a loop that ended with
  // an exception must not appear as well.
  EXPECT_EQ(log.Count("ReceiveLoop: finished receive function"), 0) << log.Dump();
}

TEST_F(TransportTest, NegativeLengthEndsTheLoopWithAReason) {
  LoopbackPeer peer;
  Client client;
  ConnectTo(client, peer);
  // A negative length takes another way out than one that is too large: it ends the receive loop
  // with a logged reason, but the caller gets the same single disconnected event.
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
  // When sending, the limit includes the four bytes of the length field: 65532 + 4 is exactly
  // 65536 and passes, 65533 + 4 is 65537 and is refused. Receiving allows 65536 after the field.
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
    // A single receive may return only part of the 42 bytes, for instance the first frame of 19.
    // The remaining 23 are then read below, so the order is checked on tries that did not join
    // too.
    const Bytes once = peer.ReceiveOnce(4096);
    Bytes rest;
    ASSERT_TRUE(peer.ReadExactly(both.size() - once.size(), rest));
    EXPECT_EQ(Concat({once, rest}), both);  // in the order of the calls, nothing between
    // One step of the counter means both frames shared a write; two separate writes would move it
    // by two and lead to another try.
    joined = client.BatchesWritten() == before + 1;
    if (joined) {
      EXPECT_EQ(once.size(), both.size()) << "one write, one receive of the total size";
    }
  }
  EXPECT_TRUE(joined) << "no two frames were ever written as one batch";
}

TEST_F(TransportTest, UnresolvableHostGivesOneDisconnectedAndNoConnected) {
  Client client;
  // The top-level domain .invalid is reserved and never resolves. Connect itself reports nothing;
  // the failure arrives as an event, like the loss of a connection.
  client.Connect("no-such-host.invalid", 4000);
  EXPECT_FALSE(client.Connected());
  ExpectDisconnectedNext(client);
  Message extra;
  EXPECT_FALSE(client.GetNextMessage(extra));
  EXPECT_FALSE(client.Connected());
  EXPECT_TRUE(PumpUntil([&] { return !client.Connecting(); }, nullptr));
  EXPECT_EQ(
      log.Count(kelvo::LogType::Log, "Client Recv: failed to connect to ip=no-such-host.invalid port=4000 reason="), 1)
      << log.Dump();
}

TEST_F(TransportTest, RefusedConnectionGivesOneDisconnected) {
  int closedPort = 0;
  {
    // Taking a port from a peer and closing that peer again gives a port on which nothing listens,
    // without a fixed number that might be in use.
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
  // An empty body makes a frame of 14 bytes, 4 of length and 10 of header.
  ASSERT_TRUE(peer.ReadExactly(14, echoed));
  ASSERT_TRUE(peer.Write(MakeFrame(9, 9, 0, 0, {1})));
  Message message;
  ASSERT_TRUE(NextEvent(client, message));
  EXPECT_EQ(message.eventType, EventType::Data);
  EXPECT_FALSE(other.ConnectionPending());
}

// On a client that was never connected these calls must neither block nor create events. Only the
// refused Send leaves a trace, one warning.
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
  // If the old queue had survived, the stale pair would come first. A connected event alone could
  // be the old one, so the body byte decides: 0xDD is from the second peer, 0xEE from the first.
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
  // The length promises 100 bytes and only 50 follow before the reset. The half frame must be
  // discarded, not handed over as shorter data.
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
  // A close between two frames is a normal end, so no reason is logged, unlike the negative length
  // above.
  EXPECT_EQ(log.Count(kelvo::LogType::Log, "ReceiveLoop: finished receive function"), 0) << log.Dump();
}

// A frame each way over a fresh connection to `host`.
// Failures print the log as it is when they happen.
void ExchangeAFrame(Client& client, LoopbackPeer& peer, const std::string& host, const LogCapture& log) {
  client.Connect(host, peer.port());
  ASSERT_TRUE(peer.WaitAccepted()) << log.Dump();
  Message message;
  ASSERT_TRUE(PumpUntil([&] { return client.GetNextMessage(message); }, nullptr)) << log.Dump();
  EXPECT_EQ(message.eventType, EventType::Connected) << log.Dump();
  const Bytes frame = MakeFrame(6, 6, 0, 0, {1, 2, 3});
  ASSERT_TRUE(client.Send(frame));
  Bytes received;
  ASSERT_TRUE(peer.ReadExactly(frame.size(), received)) << log.Dump();
  EXPECT_EQ(received, frame);
  ASSERT_TRUE(peer.Write(frame));
  ASSERT_TRUE(PumpUntil([&] { return client.GetNextMessage(message); }, nullptr)) << log.Dump();
  // The event holds the frame without its length field: of the 17 bytes sent, the 13 of header and
  // body remain.
  EXPECT_EQ(message.data, Bytes(frame.begin() + 4, frame.end()));
}

TEST_F(TransportTest, ConnectsOverIpv6Loopback) {
  LoopbackPeer peer(LoopbackPeer::Family::V6);
  // A missing IPv6 loopback is a property of the machine, so the test is skipped there instead of
  // failing.
  if (!peer.listening()) GTEST_SKIP() << "this machine has no IPv6 loopback (::1)";
  Client client;
  ExchangeAFrame(client, peer, peer.host(), log);
}

TEST_F(TransportTest, ConnectsByHostName) {
  LoopbackPeer peer;
  ASSERT_TRUE(peer.listening());
  if (!testing_support::LocalhostResolves()) GTEST_SKIP() << "\"localhost\" does not resolve on this machine";
  Client client;
  // "localhost" may resolve to ::1 first; the next address is tried in turn.
  ExchangeAFrame(client, peer, "localhost", log);
}

// Looks at thread names, so it sees the threads of any Client, not of one in particular. It tells
// something about a single client only while no other one is connected.
bool TransportThreadsRunning() {
  for (const std::string& name : tcp_test::ThreadNames()) {
    if (name == "tcp-recv" || name == "tcp-send") return true;
  }
  return false;
}

TEST_F(TransportTest, DroppingAClientClosesItsConnectionAndJoinsItsThreads) {
  // Without this check a thread left by another client would make the last expectation fail for
  // the wrong reason.
  ASSERT_FALSE(TransportThreadsRunning());
  LoopbackPeer peer;
  auto client = std::make_unique<Client>();
  ConnectTo(*client, peer);
  // The threads are seen running first; otherwise their absence after the reset would prove
  // nothing.
  ASSERT_TRUE(PumpUntil([] { return TransportThreadsRunning(); }, nullptr));
  client.reset();
  EXPECT_FALSE(TransportThreadsRunning()) << "a thread outlived its Client";
  EXPECT_TRUE(peer.WaitForEnd());
}

TEST_F(TransportTest, BlackHoledServerGivesTheLossEventWithinTheConnectDeadline) {
  tcp_test::BlackHole hole;
  ASSERT_TRUE(hole.ready()) << hole.failure();
  Client client;
  // Set before Connect, which is where the settings are checked.
  client.ConnectTimeoutMs = 300;
  client.Connect("127.0.0.1", hole.port());
  EXPECT_TRUE(client.Connecting());
  // Without a deadline the system gives up after about two minutes of SYN
  // retries; this wait is far shorter than that and far longer than 300 ms.
  ExpectDisconnectedNext(client);
  EXPECT_FALSE(client.Connecting());
  EXPECT_FALSE(client.Connected());
  kelvo::Log::DeliverPending();
  EXPECT_EQ(log.Count(kelvo::LogType::Log,
                      "Client Recv: failed to connect to ip=127.0.0.1 port=" + std::to_string(hole.port()) +
                          " reason=127.0.0.1:" + std::to_string(hole.port()) + " connect: no answer within 300 ms"),
            1)
      << log.Dump();
}

TEST_F(TransportTest, DisconnectOrDropDuringAConnectAttemptEndsItAtOnce) {
  tcp_test::BlackHole hole;
  ASSERT_TRUE(hole.ready()) << hole.failure();
  for (const bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "dropped" : "disconnected");
    auto client = std::make_unique<Client>();
    client->ConnectTimeoutMs = 600'000;  // only the wake-up can end it within the test's time
    client->Connect("127.0.0.1", hole.port());
    // Waits until a thread is really at work on the attempt, so that the disconnect or drop
    // interrupts it instead of coming too early.
    ASSERT_TRUE(PumpUntil([] { return TransportThreadsRunning(); }, nullptr));
    if (!drop) {
      client->Disconnect();
      EXPECT_FALSE(client->Connecting());
      // Disconnect does not promise that the thread is gone when it returns, so its end is awaited
      // here. After the drop below it is checked at once, because the destructor joins.
      EXPECT_TRUE(PumpUntil([] { return !TransportThreadsRunning(); }, nullptr));
    }
    client.reset();
    EXPECT_FALSE(TransportThreadsRunning());
  }
  kelvo::Log::DeliverPending();
  EXPECT_EQ(log.Count("Client Recv: failed to connect"), 0) << "a connect ended from this side is no failure\n"
                                                            << log.Dump();
}

TEST_F(TransportTest, SettingsOutOfRangeAreRefusedWithALossEventAndNoConnection) {
  // `name` labels the case in failures, `set` spoils one setting of a fresh client, and `line` is
  // the error expected for it.
  struct Case {
    const char* name;
    std::function<void(Client&)> set;
    const char* line;
  };
  const Case cases[] = {
      {"send time-out 0", [](Client& c) { c.SendTimeoutMs = 0; },
       "Client.Connect: SendTimeoutMs must be a positive number of milliseconds, not 0"},
      {"send time-out -1", [](Client& c) { c.SendTimeoutMs = -1; },
       "Client.Connect: SendTimeoutMs must be a positive number of milliseconds, not -1"},
      {"connect time-out 0", [](Client& c) { c.ConnectTimeoutMs = 0; },
       "Client.Connect: ConnectTimeoutMs must be a positive number of milliseconds, not 0"},
      {"high-water mark 0", [](Client& c) { c.ReceiveHighWaterBytes = 0; },
       "Client.Connect: ReceiveHighWaterBytes must be positive, not 0"},
  };
  LoopbackPeer peer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A log of its own for each case keeps the count of 1 independent of the cases before.
    LogCapture caseLog;
    Client client;
    c.set(client);
    client.Connect(peer.host(), peer.port());
    // The refusal starts no attempt and no thread, yet a disconnected event still follows, so a
    // caller that waits for the outcome of Connect is not left hanging.
    EXPECT_FALSE(client.Connecting());
    ExpectDisconnectedNext(client);
    EXPECT_EQ(caseLog.Count(kelvo::LogType::Error, c.line), 1) << caseLog.Dump();
    EXPECT_FALSE(TransportThreadsRunning());
  }
  EXPECT_FALSE(peer.ConnectionPending());
}

// The peer writes far more than the high-water mark (and the system's
// buffers) hold while the main thread reads nothing: the receive thread must
// stop reading instead of queueing it all, and hand over every frame, in
// order, once the main thread drains.
TEST_F(TransportTest, ReceiveStopsAtTheHighWaterMarkAndLosesNothing) {
  // Small against the roughly 40 MB to come: 40,000 frames of 1014 bytes are 40,560,000 bytes,
  // over 150 times the mark.
  constexpr std::int64_t kHighWater = 256 * 1024;
  constexpr int kFrames = 40'000;  // 40 MB of 1000-byte bodies
  LoopbackPeer peer;
  Client client;
  client.ReceiveHighWaterBytes = kHighWater;
  ConnectTo(client, peer);
  std::atomic<int> written{0};
  // The peer writes on a thread of its own because its writes block once the receive side stops
  // and the buffers between are full.
  std::thread writer([&] {
    for (int i = 0; i < kFrames; ++i) {
      // The index and the fill byte both identify the frame. The fill is the low byte of the
      // index, so frame 257 is filled with 1.
      if (!peer.Write(MakeFrame(7, i, 0, 0, Bytes(1000, static_cast<std::uint8_t>(i))))) return;
      written.store(i + 1);
    }
  });
  ASSERT_TRUE(PumpUntil([&] { return client.ReceiveQueueBytes() > kHighWater; }, nullptr));
  // Give the receive thread every chance to read on past the mark.
  std::this_thread::sleep_for(300ms);
  const std::int64_t queued = client.ReceiveQueueBytes();
  // The queue may pass the mark, but only by what was already under way: one chunk and one whole
  // frame of 1014 bytes, 4 + 10 + 1000.
  EXPECT_LE(queued, kHighWater + static_cast<std::int64_t>(FrameReader::kChunkSize) + 1014);
  EXPECT_LT(written.load(), kFrames) << "the peer could write everything: nothing held the receive side back";

  int next = 0;
  bool inOrder = true;
  const bool drained = PumpUntil(
      [&] {
        Message message;
        while (client.GetNextMessage(message)) {
          if (message.eventType != EventType::Data) continue;
          const auto parsed = testing_support::ParseFrame(message.data);
          // `inOrder` never returns to true once a frame is wrong. 1010 is the header plus the
          // body, since the length field is not part of the data.
          inOrder = inOrder && parsed && parsed->index == next && message.data.size() == 1010 &&
                    message.data.back() == static_cast<std::uint8_t>(next);
          ++next;
        }
        return next == kFrames;
      },
      nullptr, 60s);
  writer.join();
  EXPECT_TRUE(drained) << next << " of " << kFrames << " frames arrived";
  EXPECT_TRUE(inOrder);
  EXPECT_TRUE(client.Connected());
}

TEST_F(TransportTest, DroppingAClientWhoseReceiveThreadWaitsForRoomEndsIt) {
  LoopbackPeer peer;
  auto client = std::make_unique<Client>();
  client->ReceiveHighWaterBytes = 64 * 1024;
  ConnectTo(*client, peer);
  std::atomic<bool> stop{false};
  // Writes without end until told to stop or until a write fails, so the receive queue is sure to
  // fill.
  std::thread writer([&] {
    const Bytes frame = MakeFrame(7, 1, 0, 0, Bytes(4000, 7));
    while (!stop.load() && peer.Write(frame)) {
    }
  });
  // Past the mark the receive thread no longer reads but waits for room. Nothing drains the queue
  // here, so only the destructor can release it.
  ASSERT_TRUE(PumpUntil([&] { return client->ReceiveQueueBytes() > 64 * 1024; }, nullptr));
  client.reset();  // returns only once both threads have ended
  EXPECT_FALSE(TransportThreadsRunning());
  stop.store(true);
  writer.join();  // closed with unread data, the client's side resets the connection: the write fails
}

// Many large frames for a peer that does not keep up. On a slow machine the
// send time-out may end the connection while frames are still being queued;
// queueing stops there (the first frame must be taken).
void QueueMegabytes(Client& client, int megabytes) {
  ASSERT_TRUE(client.Send(MakeFrame(3, 0, 0, 0, Bytes(65536 - 14, 0x42))));
  // Sixteen frames of 65536 bytes make one megabyte; 64 megabytes are 1024 frames, counting the
  // one sent above.
  for (int i = 1; i < megabytes * 16; ++i) {
    if (!client.Send(MakeFrame(3, i, 0, 0, Bytes(65536 - 14, 0x42)))) break;
  }
}

// The send time-out bounds the write of a whole batch: a peer that reads
// nothing and a peer that reads a little now and then both end the
// connection once a batch has taken longer than the time-out.
TEST_F(TransportTest, SendTimeOutBoundsTheWholeBatchAgainstStalledAndTricklingPeers) {
  for (const bool trickle : {false, true}) {
    SCOPED_TRACE(trickle ? "peer reads 4 KB every 50 ms" : "peer reads nothing");
    LogCapture caseLog;
    LoopbackPeer peer;
    Client client;
    client.SendTimeoutMs = 500;
    ConnectTo(client, peer);
    std::atomic<bool> stop{false};
    // The thread is started in both cases but returns at once when the peer is not to read, so the
    // join below needs no distinction.
    std::thread reader([&] {
      while (trickle && !stop.load()) {
        // At most 4096 bytes in 50 ms, so around 40 KB within the time-out of 500 ms. A time-out
        // that began anew with each bit of progress would never fire against such a peer.
        peer.ReceiveOnce(4096, 50ms);
        std::this_thread::sleep_for(50ms);
      }
    });
    QueueMegabytes(client, 64);
    Message message;
    const bool ended = NextEvent(client, message, 60s);
    // The reader is stopped and joined before the assertion. A failed ASSERT returns from the
    // test, and destroying a thread that is still joinable would end the whole program.
    stop.store(true);
    reader.join();
    ASSERT_TRUE(ended) << "the send time-out never ended the connection";
    EXPECT_EQ(message.eventType, EventType::Disconnected);
    kelvo::Log::DeliverPending();
    EXPECT_EQ(caseLog.Count(kelvo::LogType::Log, "Send: stream.Write exception: the write of "), 1) << caseLog.Dump();
    EXPECT_EQ(caseLog.Count(kelvo::LogType::Log, "did not finish within 500 ms"), 1) << caseLog.Dump();
  }
}

}  // namespace
}  // namespace Marlo::TCP
