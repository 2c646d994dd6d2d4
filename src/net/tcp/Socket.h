#pragma once
// A small checked wrapper over a POSIX TCP socket: every call returns a
// result with the system's error text, connecting has a deadline per address,
// and writes have one deadline for the whole buffer. Waits can be cut short
// by a WakeSignal raised from another thread.
//
// Threads: a Socket belongs to one thread at a time (it is move-only and
// closes its descriptor when dropped). A WakeSignal may be raised from any
// thread while its owner waits.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct addrinfo;

namespace Marlo::TCP {

enum class SocketStatus {
  Ok,
  Failed,    // the system refused; `error` holds errno
  TimedOut,  // the deadline passed first
  Woken,     // the WakeSignal was raised first
};

struct SocketResult {
  SocketStatus status = SocketStatus::Ok;
  int error = 0;     // errno when status is Failed
  std::string text;  // what failed and why, in the system's words; empty when Ok

  bool ok() const { return status == SocketStatus::Ok; }
  static SocketResult Success() { return {}; }
  static SocketResult FromErrno(std::string_view what, int error);
  static SocketResult Timeout(std::string_view what);
  static SocketResult Wake(std::string_view what);
};

// A level-triggered wake-up (an eventfd): once raised it stays raised.
class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  void Raise();
  bool raised() const;
  int fd() const { return fd_; }  // readable once raised; -1 if it could not be made

 private:
  int fd_ = -1;
};

class Socket {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Family { Any, V6 };

  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() { Close(); }
  Socket(Socket&& other) noexcept : fd_(other.Release()) {}
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int Release();
  void Close();

  // Resolves `host` (a numeric address or a name) and tries every address
  // the resolver lists, in its order, each with its own `attemptTimeout`.
  // The result of the last attempt is returned when none connects.
  static SocketResult Connect(const std::string& host, int port, Family family,
                              std::chrono::milliseconds attemptTimeout, const WakeSignal* wake, Socket& out);
  // The same over a resolved list (the resolver's addrinfo chain).
  static SocketResult ConnectToAny(const addrinfo* addresses, std::chrono::milliseconds attemptTimeout,
                                   const WakeSignal* wake, Socket& out);

  SocketResult SetIntOption(int level, int name, int value, std::string_view what);
  SocketResult SetNoDelay(bool on);

  // Writes every byte before `deadline` (one deadline for the whole buffer,
  // however slowly the peer drains it).
  SocketResult WriteAll(const std::uint8_t* data, std::size_t size, Clock::time_point deadline, const WakeSignal* wake);
  // One blocking receive; `got` is 0 at the end of the stream.
  SocketResult ReceiveSome(std::uint8_t* buffer, std::size_t size, std::size_t& got);

 private:
  static SocketResult ConnectOne(const void* address, unsigned addressLength, int family,
                                 std::chrono::milliseconds timeout, const WakeSignal* wake, Socket& out);

  int fd_ = -1;
};

// Waits until `fd` reports one of `events` or the deadline passes.
SocketResult WaitFor(int fd, short events, Socket::Clock::time_point deadline, const WakeSignal* wake,
                     std::string_view what);

}  // namespace Marlo::TCP
