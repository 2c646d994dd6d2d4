// The shell's TcpClient against the real demo-server, one case per way the
// server can be started: the normal session (login with the key exchange,
// encrypted echo, round-trip samples, heartbeat, room dealing), and the
// server's faults (drop after N frames, oversize length, short frame, stall),
// plus a server that stops reading because the client stopped reading.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Logger.h"
#include "demo_server_fixture.h"
#include "demo_server_process.h"
#include "engine/log/log.h"
#include "net/tcp/NetRTT.h"
#include "net/tcp/TcpClient.h"
#include "support/log_capture.h"
#include "support/machine.h"

namespace demo_test {
namespace {

using namespace std::chrono_literals;
using Marlo::TCP::Bytes;
using Marlo::TCP::InputPacket;
using Marlo::TCP::NetRTT;
using Marlo::TCP::OutputPacket;
using Marlo::TCP::TcpClient;
using testing_support::LogCapture;

// A received packet, copied out of the listener call.
struct Reply {
  std::uint16_t cmd = 0;
  std::int32_t index = 0;
  std::int16_t mark = 0;
  std::int16_t err = 0;
  std::string body;

  nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
};

class Session;
struct Case {
  const char* name;
  std::vector<std::string> serverOptions;
  std::function<void(Session&)> run;
  std::string host = "127.0.0.1";  // where the client connects
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The facade, its listeners and a running server, for one case.
class Session {
 public:
  Session(DemoServerProcess& server, std::string host) : server_(server), host_(std::move(host)) {}

  // Ticks the pump (and delivers log lines) until `done` or the time-out.
  bool TickUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      tcp->TickClient();
      kelvo::Log::DeliverPending();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
  }

  void Connect() {
    tcp->connectWithIP(host_, server_.port());
    ASSERT_TRUE(TickUntil([&] { return connects == 1 || losses > 0; })) << "no outcome of the connect";
    ASSERT_EQ(connects, 1) << "connect failed; server log:\n" << server_.LogText();
  }

  // Queues a request; its index id comes back from the sent-packet listener
  // once the pump has handed it to the transport.
  std::int32_t Send(std::uint16_t cmd, const std::string& body) {
    const std::size_t before = sent.size();
    TcpClient::sendPbf(cmd, body);
    EXPECT_TRUE(TickUntil([&] { return sent.size() > before; })) << "command " << cmd << " never left the queue";
    return sent.size() > before ? sent.back().index : -1;
  }

  std::optional<Reply> WaitReply(std::int32_t index, std::chrono::milliseconds timeout = 20s) {
    const auto found = [&] {
      return std::find_if(replies.begin(), replies.end(), [&](const Reply& r) { return r.index == index; });
    };
    if (!TickUntil([&] { return found() != replies.end() || losses > 0; }, timeout) || found() == replies.end()) {
      return std::nullopt;
    }
    return *found();
  }

  std::optional<Reply> Call(std::uint16_t cmd, const std::string& body) { return WaitReply(Send(cmd, body)); }

  // Logs in with a key of `keyLength` bytes and switches encryption on.
  void LoginAndEncrypt(const std::string& user, int keyLength) {
    const auto reply = Call(command::kLogin, nlohmann::json{{"user", user}, {"keyLength", keyLength}}.dump());
    ASSERT_TRUE(reply.has_value()) << server_.LogText();
    ASSERT_EQ(reply->err, 0) << reply->body;
    const nlohmann::json body = reply->Json();
    ASSERT_TRUE(body.contains("key") && body["key"].is_string()) << reply->body;
    const std::string key = body["key"].get<std::string>();
    ASSERT_EQ(key.size(), static_cast<std::size_t>(keyLength));
    TcpClient::SetEncrypt(true, key);
  }

  struct Sent {
    std::uint16_t cmd;
    std::int32_t index;
    std::int16_t mark;
    std::int32_t bodyLength;
  };

  TcpClient* tcp = TcpClient::getInstance();
  std::vector<Reply> replies;
  std::vector<Sent> sent;
  int connects = 0;
  int losses = 0;
  LogCapture log;

 private:
  DemoServerProcess& server_;
  std::string host_;
};

class TcpClientDemoServerE2E : public ::testing::TestWithParam<Case> {
 protected:
  static void ResetFacade() {
    NetRTT::Instance()->Disable();
    TcpClient* tcp = TcpClient::getInstance();
    tcp->disConnect();
    tcp->SendTcpHanler.Clear();
    tcp->ReceiveTcpHanler.Clear();
    tcp->TcpErrorHandler.Clear();
    tcp->TcpConnectHandler.Clear();
    TcpClient::SetEncrypt(false, "");
    TcpClient::Settings.ReceiveHighWaterBytes = Marlo::TCP::ReceiveQueue::kDefaultHighWaterBytes;
    TcpClient::Settings.SendTimeoutMs = 5000;
  }

  void SetUp() override {
    kelvo::Log::SetMainThread();
    kelvo::Log::SetConsoleOutput(false);
    ResetFacade();
    if (GetParam().host == "::1" && !testing_support::HasIpv6Loopback()) {
      GTEST_SKIP() << "this machine has no IPv6 loopback (::1)";
    }
    ASSERT_EQ(server_.Start(GetParam().serverOptions), "");
    session_ = std::make_unique<Session>(server_, GetParam().host);
    Session& s = *session_;
    s.tcp->TcpConnectHandler.Add([&s](const std::string&) { ++s.connects; });
    s.tcp->TcpErrorHandler.Add([&s](const std::string& err) {
      EXPECT_EQ(err, "Disconnect");
      ++s.losses;
    });
    s.tcp->ReceiveTcpHanler.Add([&s](const std::shared_ptr<InputPacket>& p) {
      const auto body = p->Body().first(static_cast<std::size_t>(p->BodyLength()));
      s.replies.push_back(
          {p->CommandID(), p->IndexID(), p->MarkCode(), p->ErrorCode(), std::string(body.begin(), body.end())});
    });
    s.tcp->SendTcpHanler.Add([&s](const std::shared_ptr<OutputPacket>& p) {
      s.sent.push_back({p->CommandID(), p->IndexID(), p->MarkCode(), p->BodyLength()});
    });
  }

  void TearDown() override {
    session_.reset();
    ResetFacade();
    if (server_.running()) ExpectCleanExit(server_);
    kelvo::Log::SetConsoleOutput(true);
  }

  DemoServerProcess server_;
  std::unique_ptr<Session> session_;
};

TEST_P(TcpClientDemoServerE2E, Session) {
  Session& s = *session_;
  s.Connect();
  if (HasFatalFailure()) return;
  GetParam().run(s);
}

// Login, then encrypted echo with each key length, round-trip samples,
// heartbeat and a dealt room.
void NormalSession(Session& s) {
  NetRTT* rtt = NetRTT::Instance();
  rtt->Enable();
  rtt->Register(command::kEcho, 100);

  for (const int keyLength : {16, 24, 32}) {
    SCOPED_TRACE("key of " + std::to_string(keyLength) + " bytes");
    s.LoginAndEncrypt("alice", keyLength);
    if (testing::Test::HasFatalFailure()) return;
    for (const std::string& body : {std::string("x"), std::string(16, 'b'), std::string(40000, '\x01')}) {
      const std::int32_t index = s.Send(command::kEcho, body);
      ASSERT_FALSE(s.sent.empty());
      EXPECT_EQ(s.sent.back().mark, 1) << "the body left encrypted";
      EXPECT_EQ(s.sent.back().bodyLength, static_cast<std::int32_t>((body.size() / 16 + 1) * 16));
      const auto reply = s.WaitReply(index);
      ASSERT_TRUE(reply.has_value());
      EXPECT_EQ(reply->err, 0) << reply->body;
      EXPECT_EQ(reply->cmd, command::kEcho);
      EXPECT_EQ(reply->mark, 0);
      EXPECT_EQ(reply->body, body) << "the server decrypted what the client encrypted";
    }
  }
  const std::vector<std::int32_t> samples = rtt->GetRttList();
  ASSERT_EQ(samples.size(), 3u) << rtt->GetRTTListString();
  EXPECT_EQ(samples[0], command::kEcho);
  EXPECT_GE(samples[1], 0);
  EXPECT_LE(samples[1], NetRTT::MaxMilliseconds);
  EXPECT_EQ(samples[2], 9) << "every echo was sampled and paired with its reply";
  EXPECT_EQ(rtt->WaitingCount(), 0);
  EXPECT_EQ(rtt->DiscardCount(), 0u);

  const auto beat = s.Call(command::kHeartbeat, nlohmann::json{{"clientTime", "t-1"}}.dump());
  ASSERT_TRUE(beat.has_value());
  EXPECT_EQ(beat->err, 0) << beat->body;
  EXPECT_EQ(beat->Json().value("clientTime", ""), "t-1");
  EXPECT_TRUE(beat->Json().contains("serverTime") && beat->Json()["serverTime"].is_number()) << beat->body;

  const auto joined = s.Call(command::kJoinRoom, nlohmann::json{{"room", "table-1"}}.dump());
  ASSERT_TRUE(joined.has_value());
  ASSERT_EQ(joined->err, 0) << joined->body;
  EXPECT_EQ(joined->Json().value("seat", -1), 0);
  const auto dealt = s.Call(command::kDeal, nlohmann::json{{"handSize", 13}}.dump());
  ASSERT_TRUE(dealt.has_value());
  ASSERT_EQ(dealt->err, 0) << dealt->body;
  EXPECT_EQ(dealt->Json().value("round", 0), 1);
  const auto isHand = [](const Reply& r) { return r.cmd == command::kHand; };
  ASSERT_TRUE(s.TickUntil([&] { return std::any_of(s.replies.begin(), s.replies.end(), isHand); }));
  const Reply hand = *std::find_if(s.replies.begin(), s.replies.end(), isHand);
  EXPECT_EQ(hand.index, 0) << "a push carries index id 0";
  const nlohmann::json cards = hand.Json().value("hand", nlohmann::json::array());
  ASSERT_EQ(cards.size(), 13u) << hand.body;
  std::set<std::string> distinct;
  for (const auto& card : cards) {
    const std::string text = card.get<std::string>();
    EXPECT_EQ(text.size(), 2u);
    EXPECT_NE(std::string("A23456789TJQK").find(text[0]), std::string::npos) << text;
    EXPECT_NE(std::string("CDHS").find(text[1]), std::string::npos) << text;
    distinct.insert(text);
  }
  EXPECT_EQ(distinct.size(), 13u);
  EXPECT_EQ(s.losses, 0);
}

// The server answers three frames, then closes: the replies come first,
// then one loss event.
void DropAfterThree(Session& s) {
  // All five are queued at once, so they leave in one batch before the
  // server can close: whether a later one would still leave the queue after
  // the close depends on timing, and is not what this case is about.
  for (int i = 0; i < 5; ++i) TcpClient::sendPbf(command::kEcho, "ping " + std::to_string(i));
  ASSERT_TRUE(s.TickUntil([&] { return s.losses > 0; })) << "the closed connection was never reported";
  ASSERT_GE(s.sent.size(), 3u);
  ASSERT_EQ(s.replies.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.replies[i].index, s.sent[i].index);
    EXPECT_EQ(s.replies[i].body, "ping " + std::to_string(i));
  }
  EXPECT_EQ(s.losses, 1);
  EXPECT_FALSE(s.tcp->isConnected());
}

// A length field above the limit closes the connection with an error line.
void OversizeLength(Session& s) {
  s.Send(command::kHeartbeat, "{}");
  ASSERT_TRUE(s.TickUntil([&] { return s.losses > 0; }));
  EXPECT_TRUE(s.replies.empty());
  EXPECT_EQ(s.losses, 1);
  EXPECT_EQ(s.log.Count(kelvo::LogType::Error,
                        "ReadMessageBlocking: possible allocation attack with a header of: 65537 bytes."),
            1)
      << s.log.Dump();
}

// A frame shorter than the command header is dropped with an error line;
// the real reply behind it and later traffic arrive.
void ShortFrame(Session& s) {
  const auto first = s.Call(command::kHeartbeat, "{}");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->cmd, command::kHeartbeat);
  EXPECT_EQ(s.log.Count(kelvo::LogType::Error, "[TCP]drop input frame of 4 bytes, shorter than the command header"), 1)
      << s.log.Dump();
  const auto second = s.Call(command::kEcho, "after");
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->body, "after");
  EXPECT_EQ(s.replies.size(), 2u);
  EXPECT_EQ(s.losses, 0);
}

// A server that reads but never answers: no reply, no loss, and the
// round-trip recorder keeps the request waiting.
void Stall(Session& s) {
  NetRTT* rtt = NetRTT::Instance();
  rtt->Enable();
  rtt->Register(command::kHeartbeat, 100);
  const std::int32_t index = s.Send(command::kHeartbeat, "{}");
  EXPECT_FALSE(s.WaitReply(index, 500ms).has_value());
  EXPECT_TRUE(s.tcp->isConnected());
  EXPECT_EQ(s.losses, 0);
  EXPECT_EQ(rtt->WaitingCount(), 1);
  EXPECT_TRUE(rtt->GetRttList().empty());
  s.tcp->disConnect();
  s.TickUntil([] { return true; });
  EXPECT_EQ(s.losses, 0) << "a disconnect asked for is not reported as a loss";
}

// The largest value of a "min default max" line such as /proc/sys/net/ipv4/tcp_rmem.
std::int64_t BufferLimit(const char* path, std::int64_t fallback) {
  std::ifstream file(path);
  std::int64_t low = 0, normal = 0, high = 0;
  return (file >> low >> normal >> high) ? high : fallback;
}

// Echo requests of `bodySize` bytes that outgrow everything that can hold
// them on the way: both sockets' buffers in both directions (the system may
// grow them to their maximum), the server's 4 MiB of unread replies and the
// client's 1 MiB receive queue; a quarter more for safety.
int RequestsToFillTheWay(std::size_t bodySize) {
  const std::int64_t receive = BufferLimit("/proc/sys/net/ipv4/tcp_rmem", 32 << 20);
  const std::int64_t send = BufferLimit("/proc/sys/net/ipv4/tcp_wmem", 4 << 20);
  const std::int64_t total = 2 * receive + 2 * send + (4 << 20) + (1 << 20);
  return static_cast<int>(std::max<std::int64_t>(1500, total * 5 / 4 / static_cast<std::int64_t>(bodySize)));
}

// The client stops reading (its main thread does not pump) while it floods
// the server with large echo requests: the client's receive side stops at
// its high-water mark, the server's unread replies pile up until it stops
// reading the client, and the client's send time-out (5 s, the default) ends
// the connection. The replies queued before that are all delivered.
void ServerStopsReading(Session& s) {
  TcpClient::Settings.ReceiveHighWaterBytes = 1024 * 1024;
  s.tcp->disConnect();
  s.connects = 0;
  s.Connect();
  if (testing::Test::HasFatalFailure()) return;
  const std::string body(60000, 'e');
  const int requests = RequestsToFillTheWay(body.size());
  for (int i = 0; i < requests; ++i) TcpClient::sendPbf(command::kEcho, body);
  s.tcp->TickClient();  // hands every request to the transport at once
  ASSERT_EQ(s.sent.size(), static_cast<std::size_t>(requests));
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (s.tcp->isConnected() && std::chrono::steady_clock::now() < deadline) {
    kelvo::Log::DeliverPending();  // lines only: no pump, so nothing is read
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_FALSE(s.tcp->isConnected()) << "the send time-out never ended the connection";
  ASSERT_TRUE(s.TickUntil([&] { return s.losses > 0; }));
  EXPECT_EQ(s.losses, 1);
  EXPECT_GT(s.replies.size(), 0u);
  EXPECT_LT(s.replies.size(), static_cast<std::size_t>(requests));
  for (std::size_t i = 0; i < s.replies.size(); ++i) {
    ASSERT_EQ(s.replies[i].index, s.sent[i].index) << "reply " << i << " out of order or lost";
    ASSERT_EQ(s.replies[i].body.size(), body.size());
  }
  EXPECT_EQ(s.log.Count(kelvo::LogType::Log, "Send: stream.Write exception: the write of "), 1) << s.log.Dump();
  EXPECT_EQ(s.log.Count(kelvo::LogType::Log, "did not finish within 5000 ms"), 1) << s.log.Dump();
}

// Login and an encrypted echo over the IPv6 loopback.
void OverIpv6(Session& s) {
  s.LoginAndEncrypt("bob", 32);
  if (testing::Test::HasFatalFailure()) return;
  const auto reply = s.Call(command::kEcho, "over ::1");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->body, "over ::1");
  EXPECT_EQ(s.sent.back().mark, 1);
}

const Case kCases[] = {
    {"Normal", {"--seed", "7"}, NormalSession},
    {"DropAfterThree", {"--drop-after", "3"}, DropAfterThree},
    {"Oversize", {"--oversize"}, OversizeLength},
    {"ShortFrame", {"--short-frame"}, ShortFrame},
    {"Stall", {"--stall"}, Stall},
    {"ServerStopsReading", {}, ServerStopsReading},
    {"Ipv6", {"--host", "::1"}, OverIpv6, "::1"},
};

INSTANTIATE_TEST_SUITE_P(ServerOptions, TcpClientDemoServerE2E, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace demo_test
