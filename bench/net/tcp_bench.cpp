// Throughput and reply latency of the game-server TCP stack over loopback,
// each next to the limit of this machine measured in the same run.
//
//   receive  frames from a loopback sender thread through the transport and
//            TickClient to a ReceiveTcpHanler listener, against a plain reader
//            that reads large chunks into one buffer and splits frames with
//            one allocation per body (for big bodies also: each body read
//            straight into its own buffer; the better one counts)
//   send     sendPbf + TickClient to a loopback sink, against plain writes of
//            the same frames (one write per frame, and one write per tick)
//   reply    64-byte echo requests answered by the demo game server (or an
//            in-bench echo server when it is not given): how many pump calls
//            pass between a reply's arrival and its delivery, and the round
//            trip next to a plain blocking client
//
// The engine log is switched off, as in release builds: the per-packet
// information lines would otherwise dominate every figure.
//
// Usage: net_tcp_bench [--demo-server PATH] [--quick] [--only receive|send|reply]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/log.h"
#include "net/tcp/Packet.h"
#include "net/tcp/TcpClient.h"

namespace {

using Marlo::TCP::Bytes;
using Marlo::TCP::InputPacket;
using Marlo::TCP::OutputPacket;
using Marlo::TCP::TcpClient;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Ends the whole process, also when called on a server thread. std::exit does not unwind the
// stack, so the destructors that join threads are not run and cannot hold up the exit. Callers
// count on it not returning and use their results without a further check.
void Fail(const std::string& what) {
  std::fprintf(stderr, "net_tcp_bench: %s\n", what.c_str());
  std::exit(1);
}

// ---------------------------------------------------------------- sockets

int Listen(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  // The port stays 0, which lets the system pick a free one; getsockname below reads back which
  // one it was. Once listen has succeeded a client can connect even before the server thread calls
  // accept.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    Fail("cannot listen on loopback");
  }
  port = ntohs(address.sin_port);
  return fd;
}

// Waits with a limit, so that a client that never connects ends the run with a message instead of
// leaving a thread in accept for good.
int AcceptWithin(int listenFd, int milliseconds) {
  pollfd waiting{listenFd, POLLIN, 0};
  if (::poll(&waiting, 1, milliseconds) != 1) Fail("no connection to accept");
  return ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
}

// The blocking client of the plain measurements; the caller closes the socket.
int ConnectPlain(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Fail("plain connect failed");
  // Turns off the joining of small writes, which could hold a 78-byte frame back until earlier
  // data is acknowledged and spoil the latency figures.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// A send may take only part of the data, so it repeats until all is written. MSG_NOSIGNAL turns a
// closed connection into a false result instead of a SIGPIPE.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::send(fd, data, size, MSG_NOSIGNAL);
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// Returns false on an error and also when the peer closes before `size` bytes have come.
// EchoServer uses that as its normal end of a connection.
bool ReadAll(int fd, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::recv(fd, data, size, 0);
    if (got <= 0) return false;
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// Builds a frame as the server sends it: a 4-byte length, lowest byte first, then 10 more header
// bytes and the body. The length does not count itself, so a 64-byte body gives 74 in the field
// and 78 bytes in all. The 14 and 10 in the calculations further down come from this layout.
Bytes ServerFrame(std::size_t body, std::uint16_t cmd) {
  Bytes frame(14 + body, 0x5A);
  const auto length = static_cast<std::uint32_t>(10 + body);
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<std::uint8_t>(length >> (8 * i));
  frame[4] = static_cast<std::uint8_t>(cmd);
  frame[5] = static_cast<std::uint8_t>(cmd >> 8);
  std::memset(frame.data() + 6, 0, 8);
  return frame;
}

// A thread that accepts one connection and writes `frames` copies of one frame,
// in large writes, as fast as the socket takes them.
class FrameSender {
 public:
  // Everything Run reads is set before the thread starts, and the port is known as soon as the
  // constructor returns.
  FrameSender(std::size_t body, std::size_t frames) : frames_(frames) {
    listenFd_ = Listen(port_);
    const Bytes frame = ServerFrame(body, 42);
    // As many whole frames as fit into 1 MiB, at least one: 13443 for a 64-byte body (78 bytes
    // each) and 17 for a 61440-byte body (61454 bytes each).
    const std::size_t perWrite = std::max<std::size_t>(1, (1 << 20) / frame.size());
    for (std::size_t i = 0; i < perWrite; ++i) block_.insert(block_.end(), frame.begin(), frame.end());
    framesPerBlock_ = perWrite;
    frameSize_ = frame.size();
    thread_ = std::thread([this] { Run(); });
  }
  // The thread ends only after the client has closed its connection, so the client must disconnect
  // before this object goes out of scope; otherwise the join waits.
  ~FrameSender() {
    thread_.join();
    ::close(listenFd_);
  }
  int port() const { return port_; }
  Clock::time_point started() const { return started_.load(); }

 private:
  void Run() {
    const int fd = AcceptWithin(listenFd_, 10000);
    // The clock starts at the accept, which leaves thread start and connecting out of the figure.
    started_.store(Clock::now());
    std::size_t left = frames_;
    while (left > 0) {
      // The last write may be a shorter one: 3000000 frames at 13443 per block make 223 full
      // blocks and one of 2211 frames. It still ends on a frame boundary, because the block holds
      // whole frames.
      const std::size_t now = std::min(left, framesPerBlock_);
      if (!WriteAll(fd, block_.data(), now * frameSize_)) break;
      left -= now;
    }
    // Keep the connection until the reader has everything, then close.
    std::uint8_t sink[64];
    while (::recv(fd, sink, sizeof sink, 0) > 0) {
    }
    ::close(fd);
  }

  std::size_t frames_;
  int listenFd_ = -1;
  int port_ = 0;
  Bytes block_;
  std::size_t framesPerBlock_ = 1;
  std::size_t frameSize_ = 0;
  // Written by the sender thread and read by the measuring thread. It has a useful value only
  // after the accept, which is certain once frames have arrived.
  std::atomic<Clock::time_point> started_{};
  std::thread thread_;
};

// ---------------------------------------------------------------- receive

struct Rate {
  // The zeros let the first real run win in BestOf.
  double framesPerSecond = 0;
  double megabytesPerSecond = 0;
};

// Megabytes are millions of bytes and include the frame headers, since callers pass body + 14.
Rate MakeRate(std::size_t frames, std::size_t frameSize, double seconds) {
  return {frames / seconds, frames * static_cast<double>(frameSize) / seconds / 1e6};
}

// Pumps TickClient without pause until the listener has counted all frames. The two receive
// functions take their time from the sender's accept to the last frame delivered, so their rates
// can be compared.
Rate ShellReceive(std::size_t body, std::size_t frames) {
  FrameSender sender(body, frames);
  TcpClient* tcp = TcpClient::getInstance();
  std::size_t seen = 0;
  std::size_t bytes = 0;
  // Added before connecting, so that the first frames already find a listener. It refers to local
  // variables and must be removed before the function returns, because the client is a shared
  // instance.
  const auto token = tcp->ReceiveTcpHanler.Add([&](const std::shared_ptr<InputPacket>& packet) {
    ++seen;
    bytes += static_cast<std::size_t>(packet->BodyLength());
  });
  tcp->connectWithIP("127.0.0.1", sender.port());
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  while (seen < frames && Clock::now() < deadline) tcp->TickClient();
  // Taken before the disconnect, so that closing is not part of the time.
  const Clock::time_point end = Clock::now();
  tcp->ReceiveTcpHanler.Remove(token);
  tcp->disConnect();
  // Comparing the body bytes as well as the count also catches frames that came with a wrong
  // length.
  if (seen < frames || bytes != frames * body) Fail("shell receive lost frames");
  return MakeRate(frames, body + 14, Seconds(end - sender.started()));
}

// The limit: large reads into one buffer, frames split out of it with one
// allocation per body; with `direct`, a body not yet in the buffer is read
// straight into its own allocation.
Rate PlainReceive(std::size_t body, std::size_t frames, bool direct) {
  FrameSender sender(body, frames);
  const int fd = ConnectPlain(sender.port());
  std::vector<std::uint8_t> buffer(256 * 1024);
  // The bytes from `begin` up to `end` have been received but not yet consumed.
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t seen = 0;
  std::size_t bytes = 0;
  const auto consume = [&](Bytes&& frame) {
    ++seen;
    // The frame handed in has no length field but still carries the other 10 header bytes.
    bytes += frame.size() - 10;
  };
  while (seen < frames) {
    if (end - begin >= 4) {
      std::uint32_t size = 0;
      // Copied rather than read through a pointer, because a frame may start at an address that is
      // not aligned for a 32-bit number.
      std::memcpy(&size, buffer.data() + begin, 4);
      if (end - begin >= 4 + size) {
        consume(Bytes(buffer.data() + begin + 4, buffer.data() + begin + 4 + size));
        begin += 4 + size;
        continue;
      }
      // Reached only when the frame at `begin` is incomplete. With 20000 bytes of a 61454-byte
      // frame in the buffer, 19996 are copied after the length field and the remaining 41454 are
      // read straight into the frame.
      if (direct) {
        Bytes frame(size);
        const std::size_t have = end - begin - 4;
        std::memcpy(frame.data(), buffer.data() + begin + 4, have);
        if (!ReadAll(fd, frame.data() + have, size - have)) Fail("plain reader lost the stream");
        consume(std::move(frame));
        // An incomplete frame is the last thing in the buffer, so nothing is left in it now.
        begin = end = 0;
        continue;
      }
    }
    // Moves the unfinished rest to the front so that the space behind it is free for the next
    // read; the two ranges may overlap, hence memmove. Without `direct` a whole frame has to fit
    // into the 256 KiB buffer: once it is full, recv is asked for 0 bytes and the next line takes
    // that for a lost stream.
    std::memmove(buffer.data(), buffer.data() + begin, end - begin);
    end -= begin;
    begin = 0;
    const ssize_t got = ::recv(fd, buffer.data() + end, buffer.size() - end, 0);
    if (got <= 0) Fail("plain reader lost the stream");
    end += static_cast<std::size_t>(got);
  }
  const Clock::time_point finish = Clock::now();
  ::close(fd);
  if (bytes != frames * body) Fail("plain reader lost bytes");
  return MakeRate(frames, body + 14, Seconds(finish - sender.started()));
}

// Runs the measurement `rounds` times and keeps the fastest result as a whole, so both figures
// come from the same run.
template <class Run>
Rate BestOf(int rounds, Run run) {
  Rate best;
  for (int i = 0; i < rounds; ++i) {
    const Rate r = run();
    if (r.framesPerSecond > best.framesPerSecond) best = r;
  }
  return best;
}

// ---------------------------------------------------------------- send

// Accepts one connection and reads until `total` bytes have come.
class Sink {
 public:
  // `total` must be the exact number of bytes the sender will write. With fewer the thread keeps
  // waiting for data, and with a different count Finish reports a loss.
  explicit Sink(std::size_t total) : total_(total) {
    listenFd_ = Listen(port_);
    thread_ = std::thread([this] {
      const int fd = AcceptWithin(listenFd_, 10000);
      std::vector<std::uint8_t> buffer(1 << 20);
      std::size_t got = 0;
      while (got < total_) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      received_.store(got);
      // Taken on the reading side after the last byte, so data still under way in socket buffers
      // counts as time of the sender.
      finished_.store(Clock::now());
      ::close(fd);
    });
  }
  // Does not join: Finish must have been called once before, because destroying a thread that is
  // still joinable ends the program.
  ~Sink() { ::close(listenFd_); }
  int port() const { return port_; }
  // Waits for the sink; the time the last byte arrived.
  Clock::time_point Finish() {
    thread_.join();
    // The join before this makes the thread's results final.
    if (received_.load() != total_) Fail("sink lost bytes");
    return finished_.load();
  }

 private:
  std::size_t total_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<std::size_t> received_{0};
  std::atomic<Clock::time_point> finished_{};
  std::thread thread_;
};

constexpr std::size_t kSendBody = 64;

// With `oneWritePerTick` the next tick begins only once the send thread has
// taken the previous tick's frames for its write, so no write carries frames
// of two ticks (a frame loop's ticks are far apart); otherwise ticks run back
// to back and the send thread may join several in one write.
double ShellSend(std::size_t packets, std::size_t perTick, bool oneWritePerTick) {
  Sink sink(packets * (kSendBody + 14));
  TcpClient* tcp = TcpClient::getInstance();
  bool connected = false;
  const auto token = tcp->TcpConnectHandler.Add([&](const std::string&) { connected = true; });
  tcp->connectWithIP("127.0.0.1", sink.port());
  while (!connected) tcp->TickClient();
  tcp->TcpConnectHandler.Remove(token);
  const Bytes body(kSendBody, 0x33);
  const Clock::time_point start = Clock::now();
  for (std::size_t sent = 0; sent < packets;) {
    for (std::size_t i = 0; i < perTick && sent < packets; ++i, ++sent) TcpClient::sendPbf(7, body);
    const std::uint64_t written = TcpClient::client->BatchesWritten();
    tcp->TickClient();
    while (oneWritePerTick && TcpClient::client->BatchesWritten() == written) std::this_thread::yield();
  }
  const Clock::time_point end = sink.Finish();
  tcp->disConnect();
  return packets / Seconds(end - start);
}

// The same packets without the client. With `joinPerTick` the frames of one tick go out in a
// single write, 7800 bytes for 100 frames of 78; otherwise each frame gets its own write.
double PlainSend(std::size_t packets, std::size_t perTick, bool joinPerTick) {
  Sink sink(packets * (kSendBody + 14));
  const int fd = ConnectPlain(sink.port());
  const Bytes body(kSendBody, 0x33);
  Bytes joined;
  const Clock::time_point start = Clock::now();
  for (std::size_t sent = 0; sent < packets;) {
    // Clearing keeps the memory, so later ticks add their frames without allocating again.
    joined.clear();
    for (std::size_t i = 0; i < perTick && sent < packets; ++i, ++sent) {
      // Built anew for each packet inside the timed loop, so the limit also pays for making its
      // frames and not just for the writes.
      OutputPacket packet(7, 0, body, static_cast<std::int32_t>(body.size()) + 28);
      const Bytes frame = *packet.BufferData();
      if (joinPerTick) {
        joined.insert(joined.end(), frame.begin(), frame.end());
      } else if (!WriteAll(fd, frame.data(), frame.size())) {
        Fail("plain write failed");
      }
    }
    if (joinPerTick && !WriteAll(fd, joined.data(), joined.size())) Fail("plain write failed");
  }
  const Clock::time_point end = sink.Finish();
  ::close(fd);
  return packets / Seconds(end - start);
}

// ---------------------------------------------------------------- reply latency

// Answers every frame with the same bytes (the demo server's echo, command 3).
class EchoServer {
 public:
  // Serves exactly `connections` clients, one after another. A second client is not answered until
  // the first has closed, and a client that never comes ends the bench through AcceptWithin after
  // ten seconds.
  explicit EchoServer(int connections) {
    listenFd_ = Listen(port_);
    thread_ = std::thread([this, connections] {
      for (int connection = 0; connection < connections; ++connection) {
        const int fd = AcceptWithin(listenFd_, 10000);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::uint8_t field[4];
        // Reads the length field, then as many bytes as it names, and sends both back unchanged.
        // The loop ends when the client closes.
        while (ReadAll(fd, field, 4)) {
          std::uint32_t size = 0;
          std::memcpy(&size, field, 4);
          Bytes frame(4 + size);
          std::memcpy(frame.data(), field, 4);
          if (!ReadAll(fd, frame.data() + 4, size) || !WriteAll(fd, frame.data(), frame.size())) break;
        }
        ::close(fd);
      }
    });
  }
  // Waits for the thread, so the last client must have disconnected by now.
  ~EchoServer() {
    thread_.join();
    ::close(listenFd_);
  }
  int port() const { return port_; }

 private:
  int listenFd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Starts tools/demo-server on a free port; reads its "listening on <port>" line.
class DemoServer {
 public:
  // Port 0 asks the server to choose, and its first output line, read through a pipe, tells which
  // port it took.
  explicit DemoServer(const std::string& path) {
    int out[2];
    if (::pipe(out) != 0) Fail("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::execl(path.c_str(), path.c_str(), "--port", "0", static_cast<char*>(nullptr));
      // Reached only if execl failed. _Exit skips the exit handlers and the output buffers the
      // child has copied from the bench, so nothing is printed twice.
      std::_Exit(127);
    }
    ::close(out[1]);
    // The bench has closed its own writing end just above, so a child that dies ends the stream
    // and the read below returns 0. The buffer starts zeroed and its last byte is never filled,
    // which keeps the line terminated for sscanf.
    char line[128] = {};
    std::size_t have = 0;
    pollfd waiting{out[0], POLLIN, 0};
    // Reads byte by byte so as to stop right at the line's end; the ten seconds apply to each byte
    // anew.
    while (have < sizeof line - 1 && ::poll(&waiting, 1, 10000) == 1) {
      const ssize_t got = ::read(out[0], line + have, 1);
      if (got <= 0 || line[have] == '\n') break;
      ++have;
    }
    ::close(out[0]);
    if (std::sscanf(line, "listening on %d", &port_) != 1) Fail("demo-server did not start: " + path);
  }
  // Asks the child to end and then waits for it, so that no finished process is left behind.
  ~DemoServer() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

struct Latency {
  double medianMicros = 0;
  double p99Micros = 0;
};

// Needs at least one sample. Takes its own copy to sort and picks by position: of 20000 samples
// the median is number 10000 and the 99th percentile number 19800, counted from 0.
Latency Summarize(std::vector<double> micros) {
  std::sort(micros.begin(), micros.end());
  return {micros[micros.size() / 2], micros[micros.size() * 99 / 100]};
}

constexpr std::uint16_t kEcho = 3;

// Round trips through the facade with TickClient called back to back.
Latency ShellRoundTrip(int port, int requests) {
  TcpClient* tcp = TcpClient::getInstance();
  bool connected = false;
  bool replied = false;
  const auto onConnect = tcp->TcpConnectHandler.Add([&](const std::string&) { connected = true; });
  const auto onReply = tcp->ReceiveTcpHanler.Add([&](const std::shared_ptr<InputPacket>&) { replied = true; });
  tcp->connectWithIP("127.0.0.1", port);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!connected && Clock::now() < deadline) tcp->TickClient();
  if (!connected) Fail("no connection for the round trips");
  const Bytes body(64, 0x61);
  std::vector<double> micros;
  for (int i = 0; i < requests; ++i) {
    replied = false;
    const Clock::time_point start = Clock::now();
    TcpClient::sendPbf(kEcho, body);
    // Between pumps the main thread gives its core away, as a frame loop
    // that waits for its next frame does: on few cores a pump that spins
    // would keep the transport's threads and the server from running.
    for (tcp->TickClient(); !replied; tcp->TickClient()) std::this_thread::yield();
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  tcp->ReceiveTcpHanler.Remove(onReply);
  tcp->TcpConnectHandler.Remove(onConnect);
  tcp->disConnect();
  return Summarize(micros);
}

Latency PlainRoundTrip(int port, int requests) {
  const int fd = ConnectPlain(port);
  // Built once outside the timed part, so the plain figure holds only the write and the read of a
  // round trip, while the client's figure includes making the packet.
  OutputPacket packet(kEcho, 0, Bytes(64, 0x61), 92);
  const Bytes frame = *packet.BufferData();
  // An echo has the same length as its request, so the reply can be read by size without looking
  // at its length field.
  Bytes reply(frame.size());
  std::vector<double> micros;
  for (int i = 0; i < requests; ++i) {
    const Clock::time_point start = Clock::now();
    if (!WriteAll(fd, frame.data(), frame.size()) || !ReadAll(fd, reply.data(), reply.size())) {
      Fail("plain round trip failed");
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  ::close(fd);
  return Summarize(micros);
}

// Frames of a fixed length: how many pump calls pass between the moment the
// transport has read a reply off the socket and the listener seeing it, and
// how many frames after the request the reply is seen.
struct FrameCounts {
  // 1 means that the first pump call that found a reply waiting also delivered it.
  int maxTicksAfterArrival = 0;
  int nextFrame = 0;   // replies seen in the first frame after the request
  int laterFrame = 0;  // replies seen later (the reply took longer than a frame)
  int requests = 0;
};

// Sends one request at a time and calls TickClient once per frame of length `frame`, as a game
// loop would, to see in which frame the reply comes out.
FrameCounts FramedRoundTrips(int port, int requests, std::chrono::microseconds frame) {
  TcpClient* tcp = TcpClient::getInstance();
  bool connected = false;
  bool replied = false;
  const auto onConnect = tcp->TcpConnectHandler.Add([&](const std::string&) { connected = true; });
  const auto onReply = tcp->ReceiveTcpHanler.Add([&](const std::shared_ptr<InputPacket>&) { replied = true; });
  tcp->connectWithIP("127.0.0.1", port);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!connected && Clock::now() < deadline) tcp->TickClient();
  if (!connected) Fail("no connection for the framed round trips");
  FrameCounts counts;
  const Bytes body(64, 0x61);
  Clock::time_point next = Clock::now();
  for (int i = 0; i < requests; ++i) {
    replied = false;
    TcpClient::sendPbf(kEcho, body);
    int frames = 0;
    int ticksSinceArrival = 0;
    while (!replied) {
      // Looked at before the pump call, so the call that delivers a waiting reply is counted too.
      // A reply that arrives between this check and the call is delivered without being counted.
      const bool arrived = TcpClient::client->ReceiveQueueCount() > 0;
      if (arrived) ++ticksSinceArrival;
      tcp->TickClient();  // the first frame hands the request to the transport
      ++frames;
      // At frames of 2 ms this gives up after about 20 seconds.
      if (frames > 10000) Fail("no reply");
      next = std::max(next + frame, Clock::now());  // a late frame is not made up by hurried ones
      std::this_thread::sleep_until(next);
    }
    counts.maxTicksAfterArrival = std::max(counts.maxTicksAfterArrival, ticksSinceArrival);
    // The frame that sent the request does not count: a reply seen in the second pump call gives 2
    // - 1 = 1 and goes to `nextFrame`, one seen in the third goes to `laterFrame`.
    ++(frames - 1 <= 1 ? counts.nextFrame : counts.laterFrame);
  }
  counts.requests = requests;
  tcp->ReceiveTcpHanler.Remove(onReply);
  tcp->TcpConnectHandler.Remove(onConnect);
  tcp->disConnect();
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  std::string demoServer;
  bool quick = false;
  std::string only;  // receive, send or reply: run just that part
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--demo-server" && i + 1 < argc) {
      demoServer = argv[++i];
    } else if (arg == "--quick") {
      quick = true;
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::fprintf(stderr, "usage: net_tcp_bench [--demo-server PATH] [--quick] [--only receive|send|reply]\n");
      return 2;
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  kelvo::Log::SetMainThread();
  kelvo::Log::SetEnabled(false);
  const int rounds = quick ? 1 : 3;
  const std::size_t scale = quick ? 10 : 1;

  std::printf("| measurement | shell | limit | ratio |\n|---|---|---|---|\n");
  struct ReceiveCase {
    const char* name;
    std::size_t body;
    std::size_t frames;
  };
  const auto runs = [&only](const char* part) { return only.empty() || only == part; };
  for (const ReceiveCase c : {ReceiveCase{"64 B", 64, 3000000 / scale}, ReceiveCase{"60 KB", 61440, 40000 / scale}}) {
    if (!runs("receive")) break;
    const Rate shell = BestOf(rounds, [&] { return ShellReceive(c.body, c.frames); });
    Rate limit = BestOf(rounds, [&] { return PlainReceive(c.body, c.frames, false); });
    if (c.body > 16 * 1024) {
      const Rate direct = BestOf(rounds, [&] { return PlainReceive(c.body, c.frames, true); });
      if (direct.framesPerSecond > limit.framesPerSecond) limit = direct;
    }
    std::printf("| receive %s bodies | %.0f frames/s, %.0f MB/s | %.0f frames/s, %.0f MB/s | %.2f |\n", c.name,
                shell.framesPerSecond, shell.megabytesPerSecond, limit.framesPerSecond, limit.megabytesPerSecond,
                shell.framesPerSecond / limit.framesPerSecond);
    std::fflush(stdout);
  }

  const std::size_t packets = 1000000 / scale;
  if (runs("send")) {
    // One packet per tick, one write per tick on both sides.
    double shell = 0, plain = 0;
    for (int i = 0; i < rounds; ++i) {
      shell = std::max(shell, ShellSend(packets / 4, 1, true));
      plain = std::max(plain, PlainSend(packets / 4, 1, false));
    }
    std::printf(
        "| send 64 B, 1 per tick, one write per tick | %.0f packets/s | %.0f packets/s (a write per tick) | %.2f |\n",
        shell, plain, shell / plain);
    // A hundred per tick, ticks back to back.
    double hundred = 0, perFrame = 0, joined = 0;
    for (int i = 0; i < rounds; ++i) {
      hundred = std::max(hundred, ShellSend(packets, 100, false));
      perFrame = std::max(perFrame, PlainSend(packets, 100, false));
      joined = std::max(joined, PlainSend(packets, 100, true));
    }
    std::printf("| send 64 B, 100 per tick | %.0f packets/s | %.0f packets/s (a write per frame) | %.2f |\n", hundred,
                perFrame, hundred / perFrame);
    std::printf("| send 64 B, 100 per tick | %.0f packets/s | %.0f packets/s (one joined write per tick) | %.2f |\n",
                hundred, joined, hundred / joined);
    std::fflush(stdout);
  }

  if (!runs("reply")) return 0;
  const int requests = quick ? 2000 : 20000;
  std::unique_ptr<DemoServer> demo;
  std::unique_ptr<EchoServer> echo;
  int port = 0;
  const char* server = "in-bench echo server";
  if (!demoServer.empty()) {
    demo = std::make_unique<DemoServer>(demoServer);
    port = demo->port();
    server = "demo-server";
  } else {
    echo = std::make_unique<EchoServer>(2);
    port = echo->port();
  }
  const Latency shell = ShellRoundTrip(port, requests);
  Latency plain = PlainRoundTrip(port, requests);
  std::printf("| reply to 64 B (%s), median | %.1f us | %.1f us | %.2f |\n", server, shell.medianMicros,
              plain.medianMicros, plain.medianMicros / shell.medianMicros);
  std::printf("| reply to 64 B (%s), p99 | %.1f us | %.1f us | %.2f |\n", server, shell.p99Micros, plain.p99Micros,
              plain.p99Micros / shell.p99Micros);
  if (echo) {
    echo.reset();  // it served the two connections above
    echo = std::make_unique<EchoServer>(1);
    port = echo->port();
  }
  const FrameCounts framed = FramedRoundTrips(port, quick ? 100 : 500, std::chrono::microseconds(2000));
  std::printf(
      "| reply seen, 2 ms frames (%s), %d requests | delivered by pump call no. %d after its arrival; "
      "%d in the frame after the request, %d later | | |\n",
      server, framed.requests, framed.maxTicksAfterArrival, framed.nextFrame, framed.laterFrame);
  return 0;
}
