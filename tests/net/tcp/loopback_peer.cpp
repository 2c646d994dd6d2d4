/*
 * Implements the socket side of the transport tests with plain POSIX calls. LoopbackPeer listens
 * on a port the system picks and accepts one client on a helper thread; WaitAccepted must succeed
 * before data can be read or written. BlackHole fills a listener's queue until a connect goes
 * unanswered. Two helpers list the process's thread names and repeat a step until a condition
 * holds.
 */
#include "loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/log/log.h"

namespace tcp_test {

// Failure is not thrown: listenFd_ stays or becomes -1, listening() then gives false, and no
// helper thread is started.
LoopbackPeer::LoopbackPeer(Family family) : family_(family) {
  const int domain = family == Family::V4 ? AF_INET : AF_INET6;
  listenFd_ = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return;
  const int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // Large enough for either family. It starts zeroed, so the port is 0 and bind picks a free one,
  // which getsockname then reads back.
  sockaddr_storage address{};
  socklen_t length = 0;
  if (family == Family::V4) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    v4->sin_family = AF_INET;
    v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof(sockaddr_in);
  } else {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    v6->sin6_family = AF_INET6;
    v6->sin6_addr = in6addr_loopback;
    length = sizeof(sockaddr_in6);
  }
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listenFd_, 4) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    return;
  }
  port_ = ntohs(family == Family::V4 ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                     : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  // The thread works on a copy of the descriptor and never touches the object.
  const int listenFd = listenFd_;
  accepted_ = std::async(std::launch::async, [listenFd] {
    pollfd waiting{listenFd, POLLIN, 0};
    // Bounded, so the thread ends by itself when no client comes; -1 then stands for no
    // connection.
    if (::poll(&waiting, 1, 15000) != 1) return -1;
    return ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  });
}

// A valid future means its result was never collected, so a connection accepted late would leak
// unless it is closed here. The listening socket is closed last, once the thread has finished with
// it.
LoopbackPeer::~LoopbackPeer() {
  if (accepted_.valid() && fd_ < 0) {
    // The helper thread may still wait in poll(); wake it, then collect it.
    if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
    const int late = accepted_.get();
    if (late >= 0) ::close(late);
  }
  Close();
  if (listenFd_ >= 0) ::close(listenFd_);
}

const char* LoopbackPeer::host() const { return family_ == Family::V4 ? "127.0.0.1" : "::1"; }

bool LoopbackPeer::WaitAccepted(std::chrono::milliseconds timeout) {
  if (fd_ >= 0) return true;
  if (!accepted_.valid() || accepted_.wait_for(timeout) != std::future_status::ready) return false;
  // get() may be called once and leaves the future invalid. If accept failed, later calls
  // therefore return false at once.
  fd_ = accepted_.get();
  return fd_ >= 0;
}

// A listening socket polls readable when a connection waits. Call this after WaitAccepted, or the
// first client may be the one reported.
bool LoopbackPeer::ConnectionPending() const { return WaitReadable(listenFd_, 0ms); }

bool LoopbackPeer::WaitReadable(int fd, std::chrono::milliseconds timeout) const {
  pollfd waiting{fd, POLLIN, 0};
  // End of stream and socket errors also make poll return 1, so the recv that follows has to tell
  // them apart. A descriptor of -1 is ignored by poll and gives false after the time-out.
  return ::poll(&waiting, 1, static_cast<int>(timeout.count())) == 1;
}

bool LoopbackPeer::Write(const Bytes& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take part of the data, hence the loop. MSG_NOSIGNAL turns a closed connection into
    // an error return instead of a SIGPIPE that would end the test process.
    const ssize_t wrote = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (wrote <= 0) return false;
    sent += static_cast<std::size_t>(wrote);
  }
  return true;
}

bool LoopbackPeer::ReadExactly(std::size_t count, Bytes& out, std::chrono::milliseconds timeout) {
  // On failure out still has count bytes, with zeros after those that arrived.
  out.assign(count, 0);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::size_t have = 0;
  while (have < count) {
    // Recomputed each round, so the time-out covers the whole read rather than each piece.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms || !WaitReadable(fd_, left)) return false;
    const ssize_t got = ::recv(fd_, out.data() + have, count - have, 0);
    if (got <= 0) return false;
    have += static_cast<std::size_t>(got);
  }
  return true;
}

Bytes LoopbackPeer::ReceiveOnce(std::size_t max, std::chrono::milliseconds timeout) {
  Bytes out(max);
  if (!WaitReadable(fd_, timeout)) return {};
  const ssize_t got = ::recv(fd_, out.data(), max, 0);
  out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return out;
}

// Also true at end of stream, since a closed connection polls readable.
bool LoopbackPeer::DataPending() const { return WaitReadable(fd_, 0ms); }

bool LoopbackPeer::WaitForEnd(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::uint8_t sink[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms || !WaitReadable(fd_, left)) return false;
    const ssize_t got = ::recv(fd_, sink, sizeof sink, 0);
    if (got <= 0) return true;  // end of stream, or reset
  }
}

void LoopbackPeer::Reset() {
  if (fd_ < 0) return;
  // Lingering switched on with a time of 0 makes close drop unsent data and send a reset.
  linger abort{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  Close();
}

void LoopbackPeer::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second Close harmless; the old number might by then belong to another descriptor.
  fd_ = -1;
}

BlackHole::BlackHole() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listenFd_, 0) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    failure_ = std::string("listener: ") + std::strerror(errno);
    return;
  }
  port_ = ntohs(address.sin_port);
  // Connect until one goes unanswered; the ones before it fill the queue.
  for (int attempt = 0; attempt < 16; ++attempt) {
    // Non-blocking, so connect returns at once with EINPROGRESS and the wait is limited by the
    // poll below.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) break;
    // Stored before connecting and kept open until the destructor, because these connections are
    // what keeps the queue full.
    fillers_.push_back(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
    if (errno != EINPROGRESS) break;
    pollfd waiting{fd, POLLOUT, 0};
    // Returning here leaves failure_ empty, which is what ready() tests. An answered connect goes
    // on to the next attempt.
    if (::poll(&waiting, 1, 500) == 0) return;  // no answer: the queue is full
  }
  failure_ = "every connect was answered; the accept queue never filled";
}

BlackHole::~BlackHole() {
  for (const int fd : fillers_) ::close(fd);
  if (listenFd_ >= 0) ::close(listenFd_);
}

std::vector<std::string> ThreadNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    // A thread can end between the listing and the open; its name is then skipped. Linux keeps at
    // most 15 characters, so longer names appear cut.
    if (std::getline(comm, name)) names.push_back(name);
  }
  return names;
}

bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& step,
               std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Step, log delivery and check run in this order, so done can depend on lines logged by this
    // very step. The check comes before the deadline test, so even a zero time-out gets one full
    // try.
    if (step) step();
    kelvo::Log::DeliverPending();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
}

}  // namespace tcp_test
