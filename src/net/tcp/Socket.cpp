/*
 * Opens TCP connections and moves bytes over them, turning system-call outcomes into results that
 * carry a status, an error number and a text. Connecting goes from name resolution through the
 * resolved list to a non-blocking attempt on one address at a time, and the first that succeeds is
 * moved to the caller. Connecting and writing share one polling wait, which ends on readiness, at
 * a deadline or on a raised wake signal. Receiving has neither deadline nor wake signal and blocks
 * in the kernel, so a connected descriptor is put back into blocking mode and writes ask for
 * non-blocking behaviour per call.
 */
#include "net/tcp/Socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

namespace Marlo::TCP {

namespace {

// "127.0.0.1:7000" or "[::1]:7000", for error texts.
std::string AddressText(const addrinfo& address) {
  char host[NI_MAXHOST] = "?";
  char service[NI_MAXSERV] = "?";
  ::getnameinfo(address.ai_addr, address.ai_addrlen, host, sizeof host, service, sizeof service,
                NI_NUMERICHOST | NI_NUMERICSERV);
  // Brackets keep the colons of an IPv6 address apart from the one before the port.
  return address.ai_family == AF_INET6 ? "[" + std::string(host) + "]:" + service : std::string(host) + ":" + service;
}

}  // namespace

SocketResult SocketResult::FromErrno(std::string_view what, int error) {
  return {SocketStatus::Failed, error, std::string(what) + ": " + std::system_category().message(error)};
}

SocketResult SocketResult::Timeout(std::string_view what) {
  return {SocketStatus::TimedOut, ETIMEDOUT, std::string(what) + ": timed out"};
}

SocketResult SocketResult::Wake(std::string_view what) {
  return {SocketStatus::Woken, 0, std::string(what) + ": interrupted by disconnect"};
}

WakeSignal::WakeSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal() {
  if (fd_ >= 0) ::close(fd_);
}

// Nothing here reads the counter back, so the descriptor stays readable and later waits on the
// same signal end at once too.
void WakeSignal::Raise() {
  if (fd_ < 0) return;
  const std::uint64_t one = 1;
  // A full counter is still readable, so a failed write loses no wake-up.
  [[maybe_unused]] const ssize_t wrote = ::write(fd_, &one, sizeof one);
}

bool WakeSignal::raised() const {
  if (fd_ < 0) return false;
  pollfd watched{fd_, POLLIN, 0};
  return ::poll(&watched, 1, 0) == 1;
}

// The deadline is an absolute time, so interrupted or repeated polls don't extend it. It is
// checked before polling: once it has passed the result is a time-out, even if the descriptor is
// ready.
SocketResult WaitFor(int fd, short events, Socket::Clock::time_point deadline, const WakeSignal* wake,
                     std::string_view what) {
  // Without a wake signal, or with one whose eventfd could not be made, the second entry is -1,
  // which poll skips and reports with revents 0.
  pollfd watched[2] = {{fd, events, 0}, {wake != nullptr ? wake->fd() : -1, POLLIN, 0}};
  for (;;) {
    // Rounding up keeps a remainder such as 0.4 ms at 1; rounded down it would be 0 and report a
    // time-out too early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Socket::Clock::now());
    if (left.count() <= 0) return SocketResult::Timeout(what);
    // The cap keeps the value within poll's int. A longer wait takes several rounds: 150 s polls
    // for 60 s, 60 s and then 30 s.
    const int timeout = static_cast<int>(std::min<std::int64_t>(left.count(), 60'000));
    const int ready = ::poll(watched, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return SocketResult::FromErrno(what, errno);
    }
    // The wake signal is looked at first, so it wins when both descriptors are ready in the same
    // poll.
    if (watched[1].revents != 0) return SocketResult::Wake(what);
    if (watched[0].revents != 0) return SocketResult::Success();  // ready, or an error the next call reports
  }
}

// Closes the descriptor held so far before taking the other's; the self-check keeps a socket
// assigned to itself from closing its own.
Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

int Socket::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void Socket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Until the last step the descriptor belongs to the local socket, so a failing return closes it
// and leaves `out` as it was.
SocketResult Socket::ConnectOne(const void* address, unsigned addressLength, int family,
                                std::chrono::milliseconds timeout, const WakeSignal* wake, Socket& out) {
  Socket attempt(::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP));
  if (!attempt.valid()) return SocketResult::FromErrno("socket", errno);
  const auto deadline = Clock::now() + timeout;
  if (::connect(attempt.fd(), static_cast<const sockaddr*>(address), addressLength) != 0) {
    if (errno != EINPROGRESS) return SocketResult::FromErrno("connect", errno);
    // A non-blocking connect normally reports EINPROGRESS, and the socket turns writable once the
    // handshake has succeeded or failed.
    SocketResult waited = WaitFor(attempt.fd(), POLLOUT, deadline, wake, "connect");
    if (!waited.ok()) {
      if (waited.status == SocketStatus::TimedOut)
        waited.text = "connect: no answer within " + std::to_string(timeout.count()) + " ms";
      return waited;
    }
    // Writable doesn't mean connected: SO_ERROR holds the outcome, 0 for success or an errno such
    // as ECONNREFUSED.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(attempt.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
      return SocketResult::FromErrno("getsockopt(SO_ERROR)", errno);
    }
    if (error != 0) return SocketResult::FromErrno("connect", error);
  }
  // Reads block from here on; writes pass MSG_DONTWAIT and wait with a deadline.
  const int flags = ::fcntl(attempt.fd(), F_GETFL);
  if (flags < 0 || ::fcntl(attempt.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return SocketResult::FromErrno("fcntl(O_NONBLOCK)", errno);
  }
  // Move assignment closes whatever socket `out` held before.
  out = std::move(attempt);
  return SocketResult::Success();
}

SocketResult Socket::Connect(const std::string& host, int port, Family family, std::chrono::milliseconds attemptTimeout,
                             const WakeSignal* wake, Socket& out) {
  if (port < 0 || port > 65535) return {SocketStatus::Failed, EINVAL, "port " + std::to_string(port) + " out of range"};
  if (attemptTimeout.count() <= 0) {
    return {SocketStatus::Failed, EINVAL,
            "connect time-out must be positive, not " + std::to_string(attemptTimeout.count())};
  }
  // AF_UNSPEC lets the resolver list IPv4 and IPv6 addresses alike. AI_NUMERICSERV fits because
  // the service is the port in digits, so no service name is looked up.
  addrinfo hints{};
  hints.ai_family = family == Family::V6 ? AF_INET6 : AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (status != 0) {
    // Resolver codes are not errno values, so `error` stays 0 for them; just EAI_SYSTEM means that
    // errno has the cause.
    if (status == EAI_SYSTEM) return SocketResult::FromErrno("resolve " + host, errno);
    return {SocketStatus::Failed, 0, "resolve " + host + ": " + ::gai_strerror(status)};
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
  return ConnectToAny(found, attemptTimeout, wake, out);
}

// The time-out starts afresh for each address, so three silent addresses at 5000 ms can take about
// 15 s. An empty list returns the initial "no address" failure.
SocketResult Socket::ConnectToAny(const addrinfo* addresses, std::chrono::milliseconds attemptTimeout,
                                  const WakeSignal* wake, Socket& out) {
  if (attemptTimeout.count() <= 0) {
    return {SocketStatus::Failed, EINVAL,
            "connect time-out must be positive, not " + std::to_string(attemptTimeout.count())};
  }
  SocketResult last{SocketStatus::Failed, 0, "no address to connect to"};
  for (const addrinfo* at = addresses; at != nullptr; at = at->ai_next) {
    last = ConnectOne(at->ai_addr, at->ai_addrlen, at->ai_family, attemptTimeout, wake, out);
    // A wake-up ends the whole search, since the caller wants to stop, while a failure or time-out
    // moves on to the next address.
    if (last.ok() || last.status == SocketStatus::Woken) return last;
    last.text = AddressText(*at) + " " + last.text;
  }
  return last;
}

SocketResult Socket::SetIntOption(int level, int name, int value, std::string_view what) {
  if (::setsockopt(fd_, level, name, &value, sizeof value) != 0) return SocketResult::FromErrno(what, errno);
  return SocketResult::Success();
}

SocketResult Socket::SetNoDelay(bool on) {
  return SetIntOption(IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0, "setsockopt(TCP_NODELAY)");
}

// The deadline matters just when the send buffer is full; data the kernel takes at once is sent
// without looking at the clock. After a failure part of the data may already be out, and the
// result doesn't say how much.
SocketResult Socket::WriteAll(const std::uint8_t* data, std::size_t size, Clock::time_point deadline,
                              const WakeSignal* wake) {
  std::size_t sent = 0;
  while (sent < size) {
    const ssize_t wrote = ::send(fd_, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (wrote > 0) {
      sent += static_cast<std::size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    // After a successful wait the loop sends again, and that call reports a socket error if this
    // is what ended the poll.
    if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      SocketResult waited = WaitFor(fd_, POLLOUT, deadline, wake, "write");
      if (!waited.ok()) return waited;
      continue;
    }
    return SocketResult::FromErrno("write", wrote < 0 ? errno : EPIPE);
  }
  return SocketResult::Success();
}

SocketResult Socket::ReceiveSome(std::uint8_t* buffer, std::size_t size, std::size_t& got) {
  for (;;) {
    const ssize_t read = ::recv(fd_, buffer, size, 0);
    if (read >= 0) {
      got = static_cast<std::size_t>(read);
      return SocketResult::Success();
    }
    if (errno != EINTR) {
      got = 0;
      return SocketResult::FromErrno("read", errno);
    }
  }
}

}  // namespace Marlo::TCP
