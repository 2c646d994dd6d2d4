#include "net/tcp/NetRTT.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "net/tcp/TcpClient.h"
#include "support/log_capture.h"
#include "support/wire_codec.h"

namespace Marlo::TCP {
namespace {

constexpr std::int64_t kMs = NetRTT::TicksPerMillisecond;

class NetRTTTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvo::Log::SetConsoleOutput(false);
    rtt.SetClock([this] { return now; });
    rtt.SetRandom([this] { return draw; });
    rtt.Enable();
  }
  void TearDown() override {
    rtt.Disable();
    kelvo::Log::SetConsoleOutput(true);
  }

  // A sent packet with the given index id.
  std::shared_ptr<OutputPacket> Sent(std::int32_t cmd, std::int32_t indexId) {
    OutputPacket::s_indexid = indexId - 1;
    auto packet = std::make_shared<OutputPacket>(cmd, static_cast<std::int16_t>(0), 0);
    rtt.OnTcpSend(packet);
    return packet;
  }
  void Reply(std::int32_t cmd, std::int32_t indexId) {
    const Bytes frame = testing_support::MakeUnprefixedFrame(static_cast<std::uint16_t>(cmd), indexId, 0, 0, {});
    rtt.OnTcpReceived(std::make_shared<InputPacket>(frame, 10, false));
  }

  NetRTT rtt;
  std::int64_t now = 1'000'000'000;
  std::int32_t draw = 0;
};

TEST_F(NetRTTTest, SamplesByRate) {
  rtt.Register(1001, 100);
  rtt.Register(1002, 0);
  rtt.Register(1003, 50);
  for (std::int32_t d : {0, 49, 50, 99}) {
    draw = d;
    Sent(1001, 20000 + d);
    Sent(1002, 30000 + d);
    Sent(1003, 40000 + d);
  }
  Sent(1004, 50000);  // not watched
  EXPECT_EQ(rtt.WaitingCount(), 4 + 0 + 2);
}

TEST_F(NetRTTTest, ReplyPassesOverOlderRequestsWhichCanStillBeMatchedLate) {
  rtt.Register(1001, 100);
  Sent(1001, 10001);
  now += 10 * kMs;
  Sent(1001, 10002);
  Sent(1001, 10003);
  now += 40 * kMs;
  Reply(1001, 10002);
  EXPECT_EQ(rtt.WaitingCount(), 1);   // 10003
  EXPECT_EQ(rtt.DiscardCount(), 1u);  // 10001
  EXPECT_EQ(rtt.GetRttList(), (std::vector<std::int32_t>{1001, 40, 1}));

  now += 10 * kMs;
  Reply(1001, 10001);  // 60 ms after it was sent
  EXPECT_EQ(rtt.DiscardCount(), 0u);
  EXPECT_EQ(rtt.GetRttList(), (std::vector<std::int32_t>{1001, 50, 2}));
  Reply(1001, 10001);  // matches nothing now
  Reply(1001, 9000);   // older than every waiting request
  EXPECT_EQ(rtt.GetRttList(), (std::vector<std::int32_t>{1001, 50, 2}));
  EXPECT_EQ(rtt.WaitingCount(), 1);

  Reply(1001, 10003);
  EXPECT_EQ(rtt.WaitingCount(), 0);
}

TEST_F(NetRTTTest, AveragesPerCommandInTheOrderFirstRecorded) {
  EXPECT_EQ(rtt.GetRTTListString(), "");
  rtt.Register(1002, 100);
  rtt.Register(1001, 100);
  Sent(1002, 10001);
  Sent(1001, 10002);
  now += 100 * kMs;
  Reply(1002, 10001);
  now += 101 * kMs;
  Reply(1001, 10002);  // 201 ms
  Sent(1002, 10003);
  now += 201 * kMs;
  Reply(1002, 10003);
  EXPECT_EQ(rtt.GetRttList(), (std::vector<std::int32_t>{1002, 150, 2, 1001, 201, 1}));
  EXPECT_EQ(rtt.GetRTTListString(), "1002:150,1001:201,");
  rtt.ClearRTTList();
  EXPECT_EQ(rtt.GetRTTListString(), "");
}

TEST_F(NetRTTTest, LateRepliesAndAgedDiscardsCountAsFiveSeconds) {
  rtt.Register(7, 100);
  Sent(7, 10001);
  now += 7000 * kMs;
  Reply(7, 10001);
  EXPECT_EQ(rtt.GetRttList(), (std::vector<std::int32_t>{7, 5000, 1}));

  rtt.ClearRTTList();
  Sent(7, 10010);  // passed over below, then aged
  now += 1000 * kMs;
  Sent(7, 10011);  // passed over below, still young at the check
  Sent(7, 10012);
  Reply(7, 10012);
  ASSERT_EQ(rtt.DiscardCount(), 2u);
  rtt.ClearRTTList();
  now += 4000 * kMs;  // 10010 is exactly 5 s old, 10011 is 4 s old
  rtt.CheckDiscardList();
  EXPECT_EQ(rtt.DiscardCount(), 1u);
  EXPECT_EQ(rtt.GetRttList(), (std::vector<std::int32_t>{7, 5000, 1}));
  now += 500 * kMs;
  Reply(7, 10011);  // found among the discarded: 4.5 s
  EXPECT_EQ(rtt.GetRttList(), (std::vector<std::int32_t>{7, 4750, 2}));
}

TEST_F(NetRTTTest, RegisteringTwiceFailsAndKeepsTheEarlierRate) {
  rtt.Register(3, 0);
  EXPECT_THROW(rtt.Register(3, 100), std::invalid_argument);
  Sent(3, 10001);
  EXPECT_EQ(rtt.WaitingCount(), 0);
  rtt.Unregister(3);
  rtt.Register(3, 100);
  Sent(3, 10002);
  EXPECT_EQ(rtt.WaitingCount(), 1);
}

TEST_F(NetRTTTest, FullRingStopsSamplingUntilRepliesFreeSlotsAndWrapsAround) {
  testing_support::LogCapture log;
  rtt.Register(9, 100);
  for (std::int32_t i = 0; i < NetRTT::List_Size; ++i) Sent(9, 100000 + i);
  EXPECT_EQ(rtt.WaitingCount(), NetRTT::List_Size);
  Sent(9, 200000);
  EXPECT_EQ(log.Count(kelvo::LogType::Error, "NetRTT循环队列满了"), 1);
  EXPECT_EQ(rtt.WaitingCount(), NetRTT::List_Size);

  Reply(9, 100009);  // frees the ten oldest slots: one measured, nine discarded
  EXPECT_EQ(rtt.WaitingCount(), NetRTT::List_Size - 10);
  EXPECT_EQ(rtt.DiscardCount(), 9u);
  for (std::int32_t i = 0; i < 10; ++i) Sent(9, 300000 + i);  // these reuse slots 0..9
  EXPECT_EQ(rtt.WaitingCount(), NetRTT::List_Size);
  now += 30 * kMs;
  Reply(9, 300004);  // walks past the end of the ring into its reused beginning
  EXPECT_EQ(rtt.WaitingCount(), 5);
  EXPECT_EQ(rtt.DiscardCount(), 9u + (NetRTT::List_Size - 10) + 4);
  EXPECT_EQ(rtt.GetRttList(), (std::vector<std::int32_t>{9, 15, 2}));
}

TEST_F(NetRTTTest, ConnectedEventStartsOver) {
  rtt.Register(5, 100);
  Sent(5, 10001);
  rtt.OnTcpConnect("");
  Reply(5, 10001);
  EXPECT_TRUE(rtt.GetRttList().empty());
  Sent(5, 10002);  // registrations are gone too
  EXPECT_EQ(rtt.WaitingCount(), 0);
}

TEST_F(NetRTTTest, ListensToTheFacadeOnlyWhileEnabled) {
  TcpClient* tcp = TcpClient::getInstance();
  const std::size_t connect = tcp->TcpConnectHandler.size();
  rtt.Enable();  // already enabled: nothing added
  EXPECT_EQ(tcp->TcpConnectHandler.size(), connect);
  rtt.Register(4, 100);
  tcp->SendTcpHanler(std::make_shared<OutputPacket>(4, static_cast<std::int16_t>(0), 0));
  EXPECT_EQ(rtt.WaitingCount(), 1);
  rtt.Disable();
  EXPECT_EQ(tcp->TcpConnectHandler.size(), connect - 1);
  EXPECT_EQ(rtt.WaitingCount(), 0);
  rtt.Register(4, 100);
  Sent(4, 10005);
  EXPECT_EQ(rtt.WaitingCount(), 0);  // disabled
  rtt.Enable();
}

// The index counter wraps from 2147483647 to 10000: requests on both sides
// of the wrap keep their order, so a reply after the wrap passes over the
// ones before it and a reply before the wrap leaves the later ones waiting.
TEST_F(NetRTTTest, RepliesPairAcrossTheIndexWrap) {
  rtt.Register(6, 100);
  Sent(6, 2147483646);
  Sent(6, 2147483647);
  Sent(6, 10000);
  Sent(6, 10001);
  now += 20 * kMs;
  Reply(6, 10000);  // after the wrap: both requests before it are passed over
  EXPECT_EQ(rtt.WaitingCount(), 1);
  EXPECT_EQ(rtt.DiscardCount(), 2u);
  Reply(6, 2147483647);  // late: the waiting 10001 is newer, so it is looked up among the passed-over
  EXPECT_EQ(rtt.WaitingCount(), 1);
  EXPECT_EQ(rtt.DiscardCount(), 1u);
  Reply(6, 2147483646);
  EXPECT_EQ(rtt.DiscardCount(), 0u);
  Reply(6, 10001);
  EXPECT_EQ(rtt.WaitingCount(), 0);
  EXPECT_EQ(rtt.GetRttList(), (std::vector<std::int32_t>{6, 20, 4}));
}

TEST(NetRTTIndexOrderTest, FollowsTheCounterAcrossItsWrap) {
  struct Case {
    std::int32_t a, b;
    bool after;
  };
  for (const Case c :
       {Case{10001, 10000, true}, Case{10000, 10001, false}, Case{10000, 2147483647, true},
        Case{2147483647, 10000, false}, Case{12000, 2147480000, true}, Case{5, 4, true}, Case{10000, 10000, false}}) {
    EXPECT_EQ(NetRTT::IndexAfter(c.a, c.b), c.after) << c.a << " after " << c.b;
  }
}

TEST(NetRTTLifetimeTest, ADestroyedRecorderLeavesTheFacadesListeners) {
  TcpClient* tcp = TcpClient::getInstance();
  const std::size_t sendListeners = tcp->SendTcpHanler.size();
  const std::size_t receiveListeners = tcp->ReceiveTcpHanler.size();
  const std::size_t connectListeners = tcp->TcpConnectHandler.size();
  {
    NetRTT recorder;
    recorder.Enable();
    EXPECT_EQ(tcp->SendTcpHanler.size(), sendListeners + 1);
  }
  EXPECT_EQ(tcp->SendTcpHanler.size(), sendListeners);
  EXPECT_EQ(tcp->ReceiveTcpHanler.size(), receiveListeners);
  EXPECT_EQ(tcp->TcpConnectHandler.size(), connectListeners);
  // Would reach the destroyed recorder if it were still listed.
  tcp->SendTcpHanler(std::make_shared<OutputPacket>(1, static_cast<std::int16_t>(0), 0));
  tcp->TcpConnectHandler(std::string());
}

}  // namespace
}  // namespace Marlo::TCP
