#include "net/tcp/Transport.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/log/log.h"
#include "net/tcp/FrameReader.h"

namespace Marlo::TCP {

// The socket of one connection. The receive thread adopts and closes it; any
// thread may shut it down, which wakes every blocked call on it. The mutex
// keeps a shutdown from reaching a descriptor number that was closed already.
class SocketHandle {
 public:
  // False when a shutdown was asked for first; the caller keeps `fd`.
  bool Adopt(int fd) {
    std::lock_guard lock(mutex_);
    if (shutdownRequested_) return false;
    fd_ = fd;
    return true;
  }
  void Shutdown() {
    std::lock_guard lock(mutex_);
    shutdownRequested_ = true;
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  }
  // Closes the adopted socket, if any (owner thread only).
  void Close() {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  std::mutex mutex_;
  int fd_ = -1;
  bool shutdownRequested_ = false;
};

struct Connection {
  std::string host;
  std::int32_t port = 0;
  bool ipv6 = false;
  bool noDelay = true;
  std::int32_t maxMessageSize = 65536;
  std::int32_t sendTimeout = 5000;

  std::shared_ptr<ReceiveQueue> receiveQueue;
  SafeQueue<Bytes> sendQueue;
  ManualResetEvent sendPending;
  std::atomic<bool> connecting{true};
  std::atomic<bool> connected{false};
  std::atomic<bool> sendInterrupted{false};
  std::atomic<std::uint64_t> batchesWritten{0};
  SocketHandle socket;

  void InterruptSendThread() {
    sendInterrupted.store(true);
    sendPending.Set();
  }
};

namespace {

using Clock = std::chrono::steady_clock;

std::string ErrnoText(int error) { return std::system_category().message(error); }

// Reads from a connected socket; 0 at the end of the stream or on an error.
class SocketStream : public ByteSource {
 public:
  explicit SocketStream(int fd) : fd_(fd) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t got = ::recv(fd_, buffer, size, 0);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return 0;
    }
  }

 private:
  int fd_;
};

// Resolves the host and connects to the first address that answers. Returns
// the descriptor (adopted by connection.socket) or -1 with `reason` set.
int ConnectSocket(Connection& connection, std::string& reason) {
  if (connection.port < 0 || connection.port > 65535) {
    reason = "port out of range";
    return -1;
  }
  addrinfo hints{};
  hints.ai_family = connection.ipv6 ? AF_INET6 : AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(connection.port);
  const int status = ::getaddrinfo(connection.host.c_str(), service.c_str(), &hints, &found);
  if (status != 0) {
    reason = status == EAI_SYSTEM ? ErrnoText(errno) : ::gai_strerror(status);
    return -1;
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
  reason = "no address";
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) {
      reason = ErrnoText(errno);
      continue;
    }
    if (!connection.socket.Adopt(fd)) {
      ::close(fd);
      reason = "connection closed";
      return -1;
    }
    if (::connect(fd, at->ai_addr, at->ai_addrlen) == 0) return fd;
    reason = ErrnoText(errno);
    connection.socket.Close();
  }
  return -1;
}

void ApplySocketOptions(int fd, const Connection& connection) {
  const int noDelay = connection.noDelay ? 1 : 0;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  timeval timeout{};
  timeout.tv_sec = connection.sendTimeout / 1000;
  timeout.tv_usec = (connection.sendTimeout % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// Writes all bytes; several send() calls only when one writes part of them.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size, std::int32_t sendTimeout) {
  std::size_t sent = 0;
  while (sent < size) {
    const ssize_t wrote = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (wrote > 0) {
      sent += static_cast<std::size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    const int error = errno;
    const std::string reason = (error == EAGAIN || error == EWOULDBLOCK)
                                   ? "the write timed out after " + std::to_string(sendTimeout) + " ms"
                                   : ErrnoText(error);
    kelvo::Log::Info("Send: stream.Write exception: " + reason);
    return false;
  }
  return true;
}

void QueueEvent(ReceiveQueue& queue, int connectionId, EventType type) {
  queue.Enqueue(Message{connectionId, type, {}});
}

// Queues data events until the stream ends; returns why it stopped when an
// error ended it, an empty text when the stream simply ended.
std::string ReadFrames(int connectionId, Connection& connection, int fd) {
  ReceiveQueue& queue = *connection.receiveQueue;
  SocketStream stream(fd);
  FrameReader reader(stream, connection.maxMessageSize);
  auto lastWarning = Clock::now();
  for (;;) {
    FrameRun run;
    Bytes large;
    Bytes spare;
    queue.TakeSpareChunk(spare);
    std::string error;
    if (!Common::ReadMessageBlocking(reader, run, large, std::move(spare), error)) return error;
    if (run.empty()) {
      queue.Enqueue(Message{connectionId, EventType::Data, std::move(large)});
    } else {
      queue.EnqueueRun(std::move(run));
    }
    const int count = queue.Count();
    if (count > Common::messageQueueSizeWarning && Clock::now() - lastWarning > std::chrono::seconds(10)) {
      kelvo::Log::Warning("ReceiveLoop: messageQueue is getting big(" + std::to_string(count) +
                          "), try calling GetNextMessage more often. You can call it more than once per frame!");
      lastWarning = Clock::now();
    }
  }
}

}  // namespace

// Joins a batch in this thread's payload buffer and writes it in one go.
bool Common::SendMessagesBlocking(int fd, const std::vector<Bytes>& frames, Bytes& payload, std::int32_t sendTimeout) {
  if (frames.size() == 1) return WriteAll(fd, frames.front().data(), frames.front().size(), sendTimeout);
  std::size_t total = 0;
  for (const Bytes& frame : frames) total += frame.size();
  if (payload.size() < total) payload = Bytes(total);  // grows only
  std::size_t offset = 0;
  for (const Bytes& frame : frames) {
    if (!frame.empty()) std::memcpy(payload.data() + offset, frame.data(), frame.size());
    offset += frame.size();
  }
  return WriteAll(fd, payload.data(), total, sendTimeout);
}

void Common::SendLoop(int connectionId, std::shared_ptr<Connection> connection, int fd) {
  Bytes payload;
  std::vector<Bytes> batch;
  try {
    while (connection->connected.load() && !connection->sendInterrupted.load()) {
      connection->sendPending.Reset();
      if (connection->sendQueue.TryDequeueAll(batch)) {
        connection->batchesWritten.fetch_add(1);
        if (!SendMessagesBlocking(fd, batch, payload, connection->sendTimeout)) break;
      }
      // An interrupt that came before the reset above left the event unset.
      if (connection->sendInterrupted.load()) break;
      connection->sendPending.Wait();
    }
  } catch (const std::exception& error) {
    kelvo::Log::Info("SendLoop Exception: connectionId=" + std::to_string(connectionId) +
                     " reason: " + error.what());
  }
  connection->socket.Shutdown();  // ends the receive loop too
}

bool Common::ReadMessageBlocking(FrameReader& reader, FrameRun& run, Bytes& large, Bytes&& spare,
                                 std::string& error) {
  switch (reader.NextRun(run, large, std::move(spare))) {
    case FrameStatus::Frame:
      return true;
    case FrameStatus::End:
      return false;
    case FrameStatus::TooBig:
      kelvo::Log::Error("ReadMessageBlocking: possible allocation attack with a header of: " +
                        std::to_string(reader.lastLength()) + " bytes.");
      return false;
    case FrameStatus::NegativeLength:
      error = "negative frame length " + std::to_string(reader.lastLength());
      return false;
  }
  return false;
}

void Common::ReceiveLoop(int connectionId, Connection& connection, int fd) {
  std::string reason;
  try {
    reason = ReadFrames(connectionId, connection, fd);
  } catch (const std::exception& error) {
    reason = error.what();
  }
  if (!reason.empty()) {
    kelvo::Log::Info("ReceiveLoop: finished receive function for connectionId=" + std::to_string(connectionId) +
                     " reason: " + reason);
  }
  connection.connected.store(false);
  connection.socket.Shutdown();
  QueueEvent(*connection.receiveQueue, connectionId, EventType::Disconnected);
}

namespace {

void ReceiveThread(std::shared_ptr<Connection> connection) {
  std::thread sendThread;
  try {
    std::string reason;
    const int fd = ConnectSocket(*connection, reason);
    if (fd < 0) {
      kelvo::Log::Info("Client Recv: failed to connect to ip=" + connection->host +
                       " port=" + std::to_string(connection->port) + " reason=" + reason);
      connection->connecting.store(false);
      QueueEvent(*connection->receiveQueue, 0, EventType::Disconnected);
    } else {
      ApplySocketOptions(fd, *connection);
      // The event comes first, so the main thread hears of the connection
      // before it can hand over frames; connected is set before connecting
      // drops, so the two are never both false meanwhile.
      QueueEvent(*connection->receiveQueue, 0, EventType::Connected);
      connection->connected.store(true);
      connection->connecting.store(false);
      try {
        sendThread = std::thread(Common::SendLoop, 0, connection, fd);
      } catch (...) {
        connection->connected.store(false);
        QueueEvent(*connection->receiveQueue, 0, EventType::Disconnected);
        throw;
      }
      Common::ReceiveLoop(0, *connection, fd);
    }
  } catch (const std::exception& error) {
    kelvo::Log::Error(std::string("Client Recv Exception: ") + error.what());
  }
  connection->connected.store(false);
  connection->InterruptSendThread();
  if (sendThread.joinable()) sendThread.join();
  connection->connecting.store(false);
  connection->socket.Close();
}

}  // namespace

void ReceiveQueue::Enqueue(Message message) {
  items_.Enqueue(Item{std::move(message), {}});
  eventsIn_.store(eventsIn_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void ReceiveQueue::EnqueueRun(FrameRun&& run) {
  const std::uint32_t frames = run.frames;
  items_.Enqueue(Item{{}, std::move(run)});
  eventsIn_.store(eventsIn_.load(std::memory_order_relaxed) + frames, std::memory_order_relaxed);
}

bool ReceiveQueue::TakeSpareChunk(Bytes& chunk) { return spareChunks_.TryDequeue(chunk); }

bool ReceiveQueue::TryDequeue(Message& message) {
  if (current_.empty()) {
    Item item;
    if (!items_.TryDequeue(item)) return false;
    eventsOut_.store(eventsOut_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (item.run.empty()) {
      message = std::move(item.message);
      return true;
    }
    current_ = std::move(item.run);
  } else {
    eventsOut_.store(eventsOut_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  message.connectionId = 0;
  message.eventType = EventType::Data;
  current_.TakeFrame(message.data);
  if (current_.empty() && spareChunks_.Count() < kSpareChunks) spareChunks_.Enqueue(std::move(current_.buffer));
  return true;
}

int ReceiveQueue::Count() const {
  const long out = eventsOut_.load(std::memory_order_relaxed);
  const long in = eventsIn_.load(std::memory_order_relaxed);
  return in > out ? static_cast<int>(in - out) : 0;
}

bool Common::GetNextMessage(Message& message) { return receiveQueue->TryDequeue(message); }

int Common::ReceiveQueueCount() const { return receiveQueue->Count(); }

Client::~Client() { Disconnect(); }

void Client::Connect(bool ipv6, const std::string& ip, std::int32_t port) {
  if (Connecting() || Connected()) return;
  auto connection = std::make_shared<Connection>();
  connection->host = ip;
  connection->port = port;
  connection->ipv6 = ipv6;
  connection->noDelay = NoDelay;
  connection->maxMessageSize = MaxMessageSize;
  connection->sendTimeout = SendTimeout;
  receiveQueue = std::make_shared<ReceiveQueue>();  // events of an earlier connection go with the old queue
  connection->receiveQueue = receiveQueue;
  connection_ = connection;
  try {
    std::thread(ReceiveThread, connection).detach();
  } catch (const std::exception& error) {
    kelvo::Log::Error(std::string("Client Recv Exception: ") + error.what());
    connection->connecting.store(false);
  }
}

void Client::Disconnect() {
  if (!Connecting() && !Connected()) return;
  connection_->socket.Shutdown();
  connection_->InterruptSendThread();
  connection_->connecting.store(false);
  connection_->sendQueue.Clear();
  connection_.reset();
}

bool Client::Send(Bytes data) {
  if (!Connected()) {
    kelvo::Log::Warning("Client.Send: not connected!");
    return false;
  }
  if (data.size() > static_cast<std::size_t>(MaxMessageSize)) {
    kelvo::Log::Error("Client.Send: message too big: " + std::to_string(data.size()) +
                      ". Limit: " + std::to_string(MaxMessageSize));
    return false;
  }
  connection_->sendQueue.Enqueue(std::move(data));
  connection_->sendPending.Set();
  return true;
}

bool Client::Connected() const { return connection_ && connection_->connected.load(); }

bool Client::Connecting() const { return connection_ && connection_->connecting.load(); }

std::uint64_t Client::BatchesWritten() const { return connection_ ? connection_->batchesWritten.load() : 0; }

}  // namespace Marlo::TCP
