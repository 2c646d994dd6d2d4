#pragma once
// The game server's side of a loopback connection for the transport tests: a
// listening socket on 127.0.0.1 or ::1 (port 0) accepted on a helper thread.
// Every wait has a time-out.

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "support/wire_codec.h"

namespace tcp_test {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

class LoopbackPeer {
 public:
  enum class Family { V4, V6 };
  explicit LoopbackPeer(Family family = Family::V4);
  ~LoopbackPeer();
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  bool listening() const { return listenFd_ >= 0; }
  int port() const { return port_; }
  const char* host() const;

  // Waits for the client's connection; false on time-out.
  bool WaitAccepted(std::chrono::milliseconds timeout = 10s);
  // Whether a second connection is waiting to be accepted (no wait).
  bool ConnectionPending() const;

  bool Write(const Bytes& bytes);
  // Reads exactly `count` bytes; false on time-out or end of stream.
  bool ReadExactly(std::size_t count, Bytes& out, std::chrono::milliseconds timeout = 10s);
  // One recv() of at most `max` bytes after waiting for data; empty on time-out or end.
  Bytes ReceiveOnce(std::size_t max, std::chrono::milliseconds timeout = 10s);
  // Whether bytes are readable right now (no wait).
  bool DataPending() const;
  // True when the client closed its side (recv gives 0) within the time-out;
  // data that arrives meanwhile is discarded.
  bool WaitForEnd(std::chrono::milliseconds timeout = 10s);
  // Closes with a reset instead of an orderly end.
  void Reset();
  void Close();

 private:
  bool WaitReadable(int fd, std::chrono::milliseconds timeout) const;

  Family family_;
  int listenFd_ = -1;
  int port_ = 0;
  int fd_ = -1;
  std::future<int> accepted_;
};

// A listener on 127.0.0.1 whose accept queue is full and never drained: the
// system drops further SYNs (with or without syncookies), so a connect to it
// gets no answer at all, as from a black-holed server.
class BlackHole {
 public:
  BlackHole();
  ~BlackHole();
  BlackHole(const BlackHole&) = delete;
  BlackHole& operator=(const BlackHole&) = delete;

  // True once a connect was seen to go unanswered; else why not.
  bool ready() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }
  int port() const { return port_; }

 private:
  int listenFd_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
  std::string failure_;
};

// Names of this process's threads (/proc/self/task/*/comm).
std::vector<std::string> ThreadNames();

// Frames as the server sends them (the tests' own codec).
using testing_support::LengthField;
using testing_support::MakeFrame;

// Repeats `step` until `done` holds or the time-out passes (sleeping 1 ms
// between tries); delivers pending log lines on each try.
bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& step,
               std::chrono::milliseconds timeout = 10s);

}  // namespace tcp_test
