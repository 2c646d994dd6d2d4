/*
 * Runs real connect attempts on the loopback interface and checks which address succeeds, how
 * failures are worded and what ends a wait. ConnectToAny walks a ready-made address chain, which
 * AddressList builds, while Connect takes a host name and port. Both report through a SocketResult
 * and fill the socket passed in, which stays invalid after a failure. The far ends are a listening
 * peer, a port that refuses and a black hole that never answers.
 */
#include "net/tcp/Socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "loopback_peer.h"

namespace Marlo::TCP {
namespace {

using namespace std::chrono_literals;
using tcp_test::BlackHole;
using tcp_test::LoopbackPeer;

// A hand-made resolver answer: the addresses in the order given.
class AddressList {
 public:
  // The new element is zero-initialized, so fields not set here are 0. The pointer is used only
  // until the next emplace_back, which may move the elements.
  void AddV4(int port) {
    auto& address = storage_.emplace_back();
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    v4->sin_family = AF_INET;
    v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    v4->sin_port = htons(static_cast<std::uint16_t>(port));
    families_.push_back(AF_INET);
  }
  void AddV6(int port) {
    auto& address = storage_.emplace_back();
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    v6->sin6_family = AF_INET6;
    // This constant is already in network byte order; only the port has to be converted.
    v6->sin6_addr = in6addr_loopback;
    v6->sin6_port = htons(static_cast<std::uint16_t>(port));
    families_.push_back(AF_INET6);
  }
  // Links the entries only now, because adding addresses can move storage_ and leave earlier
  // pointers dangling. The chain therefore holds until the next Add or Chain call, or the end of
  // this object. Two addresses give entry 0 pointing to entry 1, and entry 1 to nullptr; an empty
  // list gives nullptr.
  const addrinfo* Chain() {
    entries_.assign(storage_.size(), addrinfo{});
    for (std::size_t i = 0; i < storage_.size(); ++i) {
      entries_[i].ai_family = families_[i];
      entries_[i].ai_socktype = SOCK_STREAM;
      entries_[i].ai_protocol = IPPROTO_TCP;
      entries_[i].ai_addr = reinterpret_cast<sockaddr*>(&storage_[i]);
      entries_[i].ai_addrlen = families_[i] == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
      entries_[i].ai_next = i + 1 < storage_.size() ? &entries_[i + 1] : nullptr;
    }
    return entries_.empty() ? nullptr : &entries_[0];
  }

 private:
  std::vector<sockaddr_storage> storage_;
  std::vector<int> families_;
  std::vector<addrinfo> entries_;
};

// The peer is destroyed on return, so nobody listens on its port any more and a connect to it is
// refused.
int ClosedPort() {
  LoopbackPeer gone;
  return gone.port();
}

// Every address is tried in turn, each with its own deadline: an address
// that never answers or refuses does not keep the next one from connecting.
TEST(SocketTest, ConnectTriesEachAddressInTurnWithItsOwnDeadline) {
  BlackHole hole;
  ASSERT_TRUE(hole.ready()) << hole.failure();
  for (const bool firstIsBlackHoled : {true, false}) {
    SCOPED_TRACE(firstIsBlackHoled ? "first address black-holed" : "first address refuses");
    // Created before ClosedPort is called, so the port given up there cannot be the one this peer
    // listens on.
    LoopbackPeer peer;
    AddressList list;
    list.AddV4(firstIsBlackHoled ? hole.port() : ClosedPort());
    list.AddV4(peer.port());
    Socket socket;
    // The 300 ms apply to each address: the black hole uses up its own share and the peer still
    // gets a full one.
    const SocketResult result = Socket::ConnectToAny(list.Chain(), 300ms, nullptr, socket);
    EXPECT_TRUE(result.ok()) << result.text;
    EXPECT_TRUE(socket.valid());
    EXPECT_TRUE(peer.WaitAccepted());
  }
}

TEST(SocketTest, ConnectGoesFromIpv6ToIpv4) {
  // The temporary peer only probes whether IPv6 loopback exists here, since without it the first
  // address would not be refused as intended.
  if (!LoopbackPeer(LoopbackPeer::Family::V6).listening()) GTEST_SKIP() << "this machine has no IPv6 loopback (::1)";
  LoopbackPeer peer;
  AddressList list;
  // A socket belongs to one address family, so the IPv4 attempt cannot reuse the one made for this
  // address.
  list.AddV6(ClosedPort());
  list.AddV4(peer.port());
  Socket socket;
  const SocketResult result = Socket::ConnectToAny(list.Chain(), 1000ms, nullptr, socket);
  EXPECT_TRUE(result.ok()) << result.text;
  EXPECT_TRUE(peer.WaitAccepted());
}

TEST(SocketTest, FailuresNameTheAddressAndTheCause) {
  BlackHole hole;
  ASSERT_TRUE(hole.ready()) << hole.failure();
  const int closed = ClosedPort();
  struct Case {
    const char* name;
    std::vector<int> ports;
    SocketStatus status;
    std::string text;
  };
  // With several failures the result describes the last address tried: in the second case the
  // time-out is reported, not the refusal before it.
  const std::vector<Case> cases = {
      // The cause is the system's own text, in whatever language it speaks.
      {"refused",
       {closed},
       SocketStatus::Failed,
       "127.0.0.1:" + std::to_string(closed) + " connect: " + std::strerror(ECONNREFUSED)},
      {"black hole last",
       {closed, hole.port()},
       SocketStatus::TimedOut,
       "127.0.0.1:" + std::to_string(hole.port()) + " connect: no answer within 200 ms"},
      {"no address", {}, SocketStatus::Failed, "no address to connect to"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddressList list;
    for (const int port : c.ports) list.AddV4(port);
    Socket socket;
    // The 200 ms must match the number in the expected time-out text above.
    const SocketResult result = Socket::ConnectToAny(list.Chain(), 200ms, nullptr, socket);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.text, c.text);
    EXPECT_FALSE(socket.valid());
  }
}

TEST(SocketTest, BadArgumentsAreRefusedBeforeAnyAttempt) {
  Socket socket;
  // The nearest values outside the valid range, whose upper end is 65535.
  for (const int port : {-1, 65536}) {
    const SocketResult result = Socket::Connect("127.0.0.1", port, Socket::Family::Any, 1000ms, nullptr, socket);
    EXPECT_EQ(result.status, SocketStatus::Failed);
    EXPECT_EQ(result.text, "port " + std::to_string(port) + " out of range");
  }
  for (const auto timeout : {0ms, -5ms}) {
    const SocketResult result = Socket::Connect("127.0.0.1", 80, Socket::Family::Any, timeout, nullptr, socket);
    EXPECT_EQ(result.text, "connect time-out must be positive, not " + std::to_string(timeout.count()));
  }
  // The top-level domain .invalid is reserved and never resolves.
  const SocketResult unresolved =
      Socket::Connect("no-such-host.invalid", 80, Socket::Family::Any, 1000ms, nullptr, socket);
  EXPECT_EQ(unresolved.status, SocketStatus::Failed);
  // Only the beginning is compared, because the rest is the cause of the failure and may differ
  // between systems.
  EXPECT_EQ(unresolved.text.rfind("resolve no-such-host.invalid: ", 0), 0u) << unresolved.text;
  EXPECT_FALSE(socket.valid());
}

// A raised wake signal ends a connect that would otherwise wait its whole
// deadline, and the attempt is not reported as a failure of the address.
TEST(SocketTest, WakeSignalCutsAConnectShort) {
  BlackHole hole;
  ASSERT_TRUE(hole.ready()) << hole.failure();
  WakeSignal wake;
  ASSERT_GE(wake.fd(), 0);
  EXPECT_FALSE(wake.raised());
  // Raised before the connect begins, so no second thread is needed: the signal stays raised and
  // the wait finds it.
  wake.Raise();
  EXPECT_TRUE(wake.raised());
  Socket socket;
  // With a deadline of an hour, only the wake signal can end this attempt in reasonable time.
  const SocketResult result =
      Socket::Connect("127.0.0.1", hole.port(), Socket::Family::Any, std::chrono::hours(1), &wake, socket);
  EXPECT_EQ(result.status, SocketStatus::Woken);
  EXPECT_FALSE(socket.valid());
}

}  // namespace
}  // namespace Marlo::TCP
