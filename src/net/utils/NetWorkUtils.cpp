#include "net/utils/NetWorkUtils.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/Logger.h"
#include "engine/app/application.h"
#include "net/tcp/Socket.h"

const std::string NetWorkUtils::NET_WORK_PERMISSION = "android.permission.INTERNET";

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kPingCheckInterval = 0.1;
constexpr int kPingGiveUpCount = 50;
// The worker's own bounds stay inside the routine's ~5.2 s.
constexpr auto kIcmpWait = std::chrono::milliseconds(5000);
constexpr auto kTcpConnectWait = std::chrono::milliseconds(2500);
constexpr auto kPollSlice = std::chrono::milliseconds(50);
constexpr int kIcmpNotAllowed = -2;

// Shared by a probe and its worker. resolveError is written before
// `resolved` is set and read only after it is seen set.
struct PingState {
  std::atomic<bool> done{false};
  std::atomic<bool> resolved{false};
  std::atomic<bool> finished{false};  // the worker body has returned
  std::atomic<int> timeMs{-1};
  std::atomic<bool> cancelled{false};
  Marlo::TCP::WakeSignal wake;  // raised with `cancelled`: cuts a connect short
  std::string resolveError;
  void Cancel() {
    cancelled = true;
    wake.Raise();
  }
};

int ElapsedMs(Clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Waits for `events` on fd in short slices so a cancelled ping ends soon.
// Returns the revents, or 0 when the deadline passed or the ping was cancelled.
short WaitFor(int fd, short events, Clock::time_point deadline, const PingState& state) {
  while (!state.cancelled && Clock::now() < deadline) {
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(kPollSlice.count()));
    if (ready > 0) return entry.revents;
    if (ready < 0 && errno != EINTR) return 0;
  }
  return 0;
}

struct Target {
  sockaddr_storage address{};
  socklen_t length = 0;
  int family = AF_UNSPEC;
};

bool ParseAddress(const std::string& text, Target& target) {
  auto* v4 = reinterpret_cast<sockaddr_in*>(&target.address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&target.address);
  if (::inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    target.family = AF_INET;
    target.length = sizeof(sockaddr_in);
    return true;
  }
  if (::inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    target.family = AF_INET6;
    target.length = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

// One echo over an unprivileged ICMP socket; kIcmpNotAllowed when the system
// does not offer such sockets to this process.
int IcmpEchoTime(const Target& target, const PingState& state) {
  const bool v4 = target.family == AF_INET;
  const int fd = ::socket(target.family, SOCK_DGRAM | SOCK_CLOEXEC, v4 ? int{IPPROTO_ICMP} : int{IPPROTO_ICMPV6});
  if (fd < 0) return kIcmpNotAllowed;
  unsigned char packet[24] = {};
  packet[0] = v4 ? 8 : 128;  // echo request; the kernel sets id and checksum
  packet[7] = 1;             // sequence 1
  std::memcpy(packet + 8, "kelvo-ping-probe", 16);
  const auto start = Clock::now();
  int result = -1;
  if (::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&target.address), target.length) ==
      static_cast<ssize_t>(sizeof packet)) {
    const auto deadline = start + kIcmpWait;
    unsigned char reply[1500];
    while (result < 0 && (WaitFor(fd, POLLIN, deadline, state) & POLLIN)) {
      const ssize_t got = ::recv(fd, reply, sizeof reply, 0);
      if (got >= 8 && reply[0] == (v4 ? 0 : 129) && reply[7] == 1) result = ElapsedMs(start);
    }
  }
  ::close(fd);
  return result;
}

// The time until the host answers a TCP connect (accepted or refused: either
// is a reply from the host), or -1.
int TcpConnectTime(Target target, std::uint16_t port, const PingState& state) {
  if (target.family == AF_INET) {
    reinterpret_cast<sockaddr_in*>(&target.address)->sin_port = htons(port);
  } else {
    reinterpret_cast<sockaddr_in6*>(&target.address)->sin6_port = htons(port);
  }
  addrinfo entry{};
  entry.ai_family = target.family;
  entry.ai_socktype = SOCK_STREAM;
  entry.ai_protocol = IPPROTO_TCP;
  entry.ai_addr = reinterpret_cast<sockaddr*>(&target.address);
  entry.ai_addrlen = target.length;
  const auto start = Clock::now();
  Marlo::TCP::Socket socket;
  const Marlo::TCP::SocketResult result =
      Marlo::TCP::Socket::ConnectToAny(&entry, kTcpConnectWait, &state.wake, socket);
  const bool refused = result.status == Marlo::TCP::SocketStatus::Failed && result.error == ECONNREFUSED;
  return result.ok() || refused ? ElapsedMs(start) : -1;
}

int MeasurePing(const std::string& address, const PingState& state) {
  Target target;
  if (!ParseAddress(address, target)) return -1;
  const int icmp = IcmpEchoTime(target, state);
  if (icmp != kIcmpNotAllowed) return icmp;
  for (const std::uint16_t port : {443, 80}) {
    const int time = TcpConnectTime(target, port, state);
    if (time >= 0 || state.cancelled) return time;
  }
  return -1;
}

// The ping workers' owner. A probe dropped before its worker finished (the
// routine gave up or was stopped) leaves the thread here; finished ones are
// joined whenever a new probe starts and every one at process exit, so no
// worker outlives its owner unjoined.
class PingWorkers {
 public:
  static PingWorkers& Instance() {
    static PingWorkers workers;
    return workers;
  }
  ~PingWorkers() {
    std::lock_guard lock(mutex_);
    for (auto& [state, thread] : parked_) {
      state->Cancel();
      thread.join();
    }
  }
  void Park(std::shared_ptr<PingState> state, std::thread thread) {
    std::lock_guard lock(mutex_);
    parked_.emplace_back(std::move(state), std::move(thread));
  }
  void JoinFinished() {
    std::lock_guard lock(mutex_);
    for (auto it = parked_.begin(); it != parked_.end();) {
      if (it->first->finished) {
        it->second.join();
        it = parked_.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::size_t Parked() {
    std::lock_guard lock(mutex_);
    return parked_.size();
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::shared_ptr<PingState>, std::thread>> parked_;
};

// Trivially destructible, so a worker joined at exit may still count down.
constinit std::atomic<int> g_runningWorkers{0};

// A ping measured on a worker thread that first resolves the host name, so
// the main thread never waits for the resolver or the ping.
class PingProbe {
 public:
  PingProbe(std::string hostName, NetWorkUtils::Resolver resolve) : state_(std::make_shared<PingState>()) {
    PingWorkers::Instance().JoinFinished();
    ++g_runningWorkers;
    thread_ = std::thread([state = state_, hostName = std::move(hostName), resolve = std::move(resolve)] {
      try {
        std::string error;
        const std::string address = resolve(hostName, error);
        state->resolveError = std::move(error);
        state->resolved = true;
        // Nothing to ping without an address: no reply.
        if (!address.empty() && !state->cancelled) state->timeMs = MeasurePing(address, *state);
      } catch (...) {
        // A failure inside the worker means no reply; nothing may escape the thread.
      }
      state->done = true;
      state->finished = true;
      --g_runningWorkers;
    });
  }
  ~PingProbe() {
    state_->Cancel();
    if (state_->finished) {
      thread_.join();
    } else {
      PingWorkers::Instance().Park(state_, std::move(thread_));
    }
  }
  PingProbe(const PingProbe&) = delete;
  PingProbe& operator=(const PingProbe&) = delete;

  bool isDone() const { return state_->done; }
  int time() const { return state_->timeMs; }
  // The resolver's error text, once it answered.
  bool resolved() const { return state_->resolved; }
  const std::string& resolveError() const { return state_->resolveError; }

 private:
  std::shared_ptr<PingState> state_;
  std::thread thread_;
};

std::string FormatAddress(const addrinfo& entry) {
  if (entry.ai_family == AF_INET) {
    const auto* bytes =
        reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(entry.ai_addr)->sin_addr);
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]);
  }
  const auto* bytes = reinterpret_cast<const sockaddr_in6*>(entry.ai_addr)->sin6_addr.s6_addr;
  std::string text;
  for (int i = 0; i < 16; ++i) {
    if (i > 0 && i % 2 == 0) text += ':';
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
    text += digits;
  }
  return text;
}

}  // namespace

bool NetWorkUtils::IsConnectedNetwork() {
  if (kelvo::Application::internetReachability() != kelvo::NetworkReachability::NotReachable) return true;
  Logger::Log("Kelvo自带判断，没有联网");
  return false;
}

// Desktop systems have no per-app network permission: the app may always
// use the network.
bool NetWorkUtils::HasNetWorkPermission() { return true; }

// Nothing to ask for on desktop.
void NetWorkUtils::RequestNetWorkPermission() {}

std::string NetWorkUtils::ResolveHostNameToIP(const std::string& host, std::string& error) {
  error.clear();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;  // one entry per address
  addrinfo* list = nullptr;
  const int code = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (code != 0) {
    error = std::to_string(code) + ">>" + (code == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(code));
    return {};
  }
  std::string address;
  for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
    if (entry->ai_family == AF_INET || entry->ai_family == AF_INET6) {
      address = FormatAddress(*entry);
      break;
    }
  }
  ::freeaddrinfo(list);
  return address;
}

kelvo::Routine NetWorkUtils::PingCheck(std::string hostName, PingCallback callback) {
  return PingCheck(std::move(hostName), std::move(callback), &NetWorkUtils::ResolveHostNameToIP);
}

kelvo::Routine NetWorkUtils::PingCheck(std::string hostName, PingCallback callback, Resolver resolver) {
  auto ping = std::make_unique<PingProbe>(std::move(hostName), std::move(resolver));
  int counter = 0;
  while (!ping->isDone()) {
    co_await kelvo::WaitForSeconds(kPingCheckInterval);
    if (counter++ > kPingGiveUpCount) break;
  }
  const int time = ping->isDone() ? ping->time() : -1;
  // A resolver that has not answered by the time the ping gives up counts
  // as a temporary lookup failure.
  const std::string error =
      ping->resolved() ? ping->resolveError() : std::to_string(EAI_AGAIN) + ">>" + ::gai_strerror(EAI_AGAIN);
  ping.reset();
  if (callback) callback(time, error);
}

int NetWorkUtils::RunningPingWorkers() { return g_runningWorkers.load(); }

void NetWorkUtils::OpenNetworkDetection(bool canSkip) {
  if (detectionScreen) {
    detectionScreen(canSkip);
    return;
  }
  Logger::Error(std::string("NetWorkUtils.OpenNetworkDetection(canSkip = ") + (canSkip ? "true" : "false") +
                "): no network detection screen is installed");
}
