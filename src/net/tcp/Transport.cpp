#include "net/tcp/Transport.h"

#include <pthread.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/Logger.h"
#include "net/tcp/FrameReader.h"
#include "net/tcp/Socket.h"

namespace Marlo::TCP {

// The socket of one connection. The receive thread adopts and closes it; any
// thread may shut it down, which wakes every blocked call on it. The mutex
// keeps a shutdown from reaching a descriptor number that was closed already.
class SocketHandle {
 public:
  // False when a shutdown was asked for first; the socket is then closed.
  bool Adopt(Socket&& socket) {
    std::lock_guard lock(mutex_);
    if (shutdownRequested_) return false;
    socket_ = std::move(socket);
    return true;
  }
  void Shutdown() {
    std::lock_guard lock(mutex_);
    shutdownRequested_ = true;
    if (socket_.valid()) ::shutdown(socket_.fd(), SHUT_RDWR);
  }
  // Closes the adopted socket, if any (owner thread only).
  void Close() {
    std::lock_guard lock(mutex_);
    socket_.Close();
  }
  Socket& socket() { return socket_; }  // owner thread only

 private:
  std::mutex mutex_;
  Socket socket_;
  bool shutdownRequested_ = false;
};

struct Connection {
  std::string host;
  std::int32_t port = 0;
  bool ipv6 = false;
  bool noDelay = true;
  std::int32_t maxMessageSize = 65536;
  std::int32_t sendTimeout = 5000;
  std::int32_t connectTimeout = 10000;

  std::shared_ptr<ReceiveQueue> receiveQueue;
  SafeQueue<Bytes> sendQueue;
  ManualResetEvent sendPending;
  std::atomic<bool> connecting{true};
  std::atomic<bool> connected{false};
  std::atomic<bool> sendInterrupted{false};
  std::atomic<std::uint64_t> batchesWritten{0};
  SocketHandle socket;
  WakeSignal wake;  // cuts the connect and write waits short

  void InterruptSendThread() {
    sendInterrupted.store(true);
    sendPending.Set();
  }
  // Any thread: wakes every wait of both threads; they then end.
  void Stop() {
    wake.Raise();
    socket.Shutdown();
    InterruptSendThread();
    receiveQueue->Abort();
  }
};

namespace {

using Clock = std::chrono::steady_clock;

// For debuggers and the process's task list; a refused name changes nothing else.
void NameThisThread(const char* name) { ::pthread_setname_np(::pthread_self(), name); }

// Reads from a connected socket; 0 at the end of the stream or on an error,
// whose text is kept.
class SocketStream : public ByteSource {
 public:
  explicit SocketStream(Socket& socket) : socket_(socket) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
    std::size_t got = 0;
    const SocketResult result = socket_.ReceiveSome(buffer, size, got);
    if (!result.ok()) error_ = result.text;
    return got;
  }
  const std::string& error() const { return error_; }

 private:
  Socket& socket_;
  std::string error_;
};

// Connects and applies the socket options; on success the socket is adopted
// by connection.socket. Returns why it failed otherwise.
SocketResult ConnectSocket(Connection& connection) {
  Socket socket;
  SocketResult result =
      Socket::Connect(connection.host, connection.port, connection.ipv6 ? Socket::Family::V6 : Socket::Family::Any,
                      std::chrono::milliseconds(connection.connectTimeout), &connection.wake, socket);
  if (!result.ok()) return result;
  result = socket.SetNoDelay(connection.noDelay);
  if (!result.ok()) return result;
  if (!connection.socket.Adopt(std::move(socket))) return SocketResult::Wake("connect");
  return SocketResult::Success();
}

void QueueEvent(ReceiveQueue& queue, int connectionId, EventType type) {
  queue.Enqueue(Message{connectionId, type, {}});
}

// Queues data events until the stream ends; returns why it stopped when an
// error ended it, an empty text when the stream simply ended or the
// connection was closed from this side.
std::string ReadFrames(int connectionId, Connection& connection) {
  ReceiveQueue& queue = *connection.receiveQueue;
  SocketStream stream(connection.socket.socket());
  FrameReader reader(stream, connection.maxMessageSize);
  auto lastWarning = Clock::now();
  for (;;) {
    FrameRun run;
    Bytes large;
    Bytes spare;
    queue.TakeSpareChunk(spare);
    std::string error;
    if (!Common::ReadMessageBlocking(reader, run, large, std::move(spare), error)) {
      if (error.empty() && !connection.sendInterrupted.load()) error = stream.error();
      return error;
    }
    if (run.empty()) {
      queue.Enqueue(Message{connectionId, EventType::Data, std::move(large)});
    } else {
      queue.EnqueueRun(std::move(run));
    }
    const int count = queue.Count();
    if (count > Common::messageQueueSizeWarning && Clock::now() - lastWarning > std::chrono::seconds(10)) {
      Logger::Warning("ReceiveLoop: messageQueue is getting big(" + std::to_string(count) +
                      "), try calling GetNextMessage more often. You can call it more than once per frame!");
      lastWarning = Clock::now();
    }
    if (!queue.WaitForRoom()) return {};  // closed from this side while waiting
  }
}

}  // namespace

// Joins a batch in this thread's payload buffer and writes it in one go,
// within one deadline for the whole batch.
bool Common::SendMessagesBlocking(Connection& connection, const std::vector<Bytes>& frames, Bytes& payload) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(connection.sendTimeout);
  Socket& socket = connection.socket.socket();
  const std::uint8_t* data = nullptr;
  std::size_t total = 0;
  if (frames.size() == 1) {
    data = frames.front().data();
    total = frames.front().size();
  } else {
    for (const Bytes& frame : frames) total += frame.size();
    if (payload.size() < total) payload = Bytes(total);  // grows only
    std::size_t offset = 0;
    for (const Bytes& frame : frames) {
      if (!frame.empty()) std::memcpy(payload.data() + offset, frame.data(), frame.size());
      offset += frame.size();
    }
    data = payload.data();
  }
  const SocketResult result = socket.WriteAll(data, total, deadline, &connection.wake);
  if (result.ok()) return true;
  if (result.status == SocketStatus::Woken) return false;  // closed from this side: nothing to report
  const std::string reason = result.status == SocketStatus::TimedOut
                                 ? "the write of " + std::to_string(total) + " bytes did not finish within " +
                                       std::to_string(connection.sendTimeout) + " ms"
                                 : result.text;
  Logger::Log("Send: stream.Write exception: " + reason);
  return false;
}

void Common::SendLoop(int connectionId, std::shared_ptr<Connection> connection) noexcept {
  NameThisThread("tcp-send");
  try {
    Bytes payload;
    std::vector<Bytes> batch;
    while (connection->connected.load() && !connection->sendInterrupted.load()) {
      connection->sendPending.Reset();
      if (connection->sendQueue.TryDequeueAll(batch)) {
        connection->batchesWritten.fetch_add(1);
        if (!SendMessagesBlocking(*connection, batch, payload)) break;
      }
      // An interrupt that came before the reset above left the event unset.
      if (connection->sendInterrupted.load()) break;
      connection->sendPending.Wait();
    }
  } catch (const std::exception& error) {
    Logger::Log("SendLoop Exception: connectionId=" + std::to_string(connectionId) + " reason: " + error.what());
  } catch (...) {
    Logger::Log("SendLoop Exception: connectionId=" + std::to_string(connectionId) + " reason: unknown error");
  }
  // Ends the receive loop too, also when it waits for the main thread to
  // drain its queue.
  connection->socket.Shutdown();
  connection->receiveQueue->Abort();
}

bool Common::ReadMessageBlocking(FrameReader& reader, FrameRun& run, Bytes& large, Bytes&& spare, std::string& error) {
  switch (reader.NextRun(run, large, std::move(spare))) {
    case FrameStatus::Frame:
      return true;
    case FrameStatus::End:
      return false;
    case FrameStatus::TooBig:
      Logger::Error("ReadMessageBlocking: possible allocation attack with a header of: " +
                    std::to_string(reader.lastLength()) + " bytes.");
      return false;
    case FrameStatus::NegativeLength:
      error = "negative frame length " + std::to_string(reader.lastLength());
      return false;
  }
  return false;
}

void Common::ReceiveLoop(int connectionId, Connection& connection) {
  std::string reason;
  try {
    reason = ReadFrames(connectionId, connection);
  } catch (const std::exception& error) {
    reason = error.what();
  } catch (...) {
    reason = "unknown error";
  }
  if (!reason.empty()) {
    Logger::Log("ReceiveLoop: finished receive function for connectionId=" + std::to_string(connectionId) +
                " reason: " + reason);
  }
  connection.connected.store(false);
  connection.socket.Shutdown();
  QueueEvent(*connection.receiveQueue, connectionId, EventType::Disconnected);
}

namespace {

void ConnectAndReceive(const std::shared_ptr<Connection>& connection, std::thread& sendThread) {
  const SocketResult connected = ConnectSocket(*connection);
  if (!connected.ok()) {
    // A connect cut short by Disconnect is no failure to report: nobody reads
    // this connection's events any more.
    if (connected.status != SocketStatus::Woken) {
      Logger::Log("Client Recv: failed to connect to ip=" + connection->host +
                  " port=" + std::to_string(connection->port) + " reason=" + connected.text);
    }
    connection->connecting.store(false);
    QueueEvent(*connection->receiveQueue, 0, EventType::Disconnected);
    return;
  }
  // The event comes first, so the main thread hears of the connection before
  // it can hand over frames; connected is set before connecting drops, so
  // the two are never both false meanwhile.
  QueueEvent(*connection->receiveQueue, 0, EventType::Connected);
  connection->connected.store(true);
  connection->connecting.store(false);
  try {
    sendThread = std::thread(Common::SendLoop, 0, connection);
  } catch (...) {
    connection->connected.store(false);
    QueueEvent(*connection->receiveQueue, 0, EventType::Disconnected);
    throw;
  }
  Common::ReceiveLoop(0, *connection);
}

void ReceiveThread(std::shared_ptr<Connection> connection) noexcept {
  NameThisThread("tcp-recv");
  std::thread sendThread;
  try {
    ConnectAndReceive(connection, sendThread);
  } catch (const std::exception& error) {
    Logger::Error(std::string("Client Recv Exception: ") + error.what());
  } catch (...) {
    Logger::Error("Client Recv Exception: unknown error");
  }
  connection->connected.store(false);
  connection->InterruptSendThread();
  connection->wake.Raise();
  if (sendThread.joinable()) sendThread.join();
  connection->connecting.store(false);
  connection->socket.Close();
}

}  // namespace

void ReceiveQueue::Enqueue(Message message) {
  const auto bytes = static_cast<std::int64_t>(message.data.size() + 4);
  items_.Enqueue(Item{std::move(message), {}, bytes});
  eventsIn_.store(eventsIn_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  bytesIn_.fetch_add(bytes);
}

void ReceiveQueue::EnqueueRun(FrameRun&& run) {
  const std::uint32_t frames = run.frames;
  const auto bytes = static_cast<std::int64_t>(run.end - run.begin);
  items_.Enqueue(Item{{}, std::move(run), bytes});
  eventsIn_.store(eventsIn_.load(std::memory_order_relaxed) + frames, std::memory_order_relaxed);
  bytesIn_.fetch_add(bytes);
}

bool ReceiveQueue::TakeSpareChunk(Bytes& chunk) { return spareChunks_.TryDequeue(chunk); }

std::int64_t ReceiveQueue::QueuedBytes() const {
  const std::int64_t out = bytesOut_.load();
  const std::int64_t in = bytesIn_.load();
  return in > out ? in - out : 0;
}

bool ReceiveQueue::WaitForRoom() {
  if (QueuedBytes() <= highWaterBytes_) return !aborted_.load();
  std::unique_lock lock(roomMutex_);
  waitingForRoom_.store(true);
  roomFreed_.wait(lock, [this] { return aborted_.load() || QueuedBytes() <= highWaterBytes_ / 2; });
  waitingForRoom_.store(false);
  return !aborted_.load();
}

void ReceiveQueue::Abort() {
  aborted_.store(true);
  std::lock_guard lock(roomMutex_);
  roomFreed_.notify_all();
}

void ReceiveQueue::Drained(std::int64_t bytes) {
  bytesOut_.fetch_add(bytes);
  if (waitingForRoom_.load() && QueuedBytes() <= highWaterBytes_ / 2) {
    std::lock_guard lock(roomMutex_);
    roomFreed_.notify_one();
  }
}

bool ReceiveQueue::TryDequeue(Message& message) {
  if (current_.empty()) {
    Item item;
    if (!items_.TryDequeue(item)) return false;
    eventsOut_.store(eventsOut_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    Drained(item.bytes);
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

std::int64_t Common::ReceiveQueueBytes() const { return receiveQueue->QueuedBytes(); }

Client::~Client() {
  Disconnect();
  JoinReceiveThread();
}

void Client::JoinReceiveThread() {
  // Only an ended or a stopped connection's thread is left here: it returns
  // once its connect attempt or read is cut short (a name lookup in progress
  // cannot be cut short and is waited for).
  if (receiveThread_.joinable()) receiveThread_.join();
}

bool Client::SettingsValid() {
  std::string refused;
  if (SendTimeoutMs <= 0)
    refused = "SendTimeoutMs must be a positive number of milliseconds, not " + std::to_string(SendTimeoutMs);
  if (ConnectTimeoutMs <= 0) {
    refused = "ConnectTimeoutMs must be a positive number of milliseconds, not " + std::to_string(ConnectTimeoutMs);
  }
  if (MaxMessageSize <= 0) refused = "MaxMessageSize must be positive, not " + std::to_string(MaxMessageSize);
  if (ReceiveHighWaterBytes <= 0) {
    refused = "ReceiveHighWaterBytes must be positive, not " + std::to_string(ReceiveHighWaterBytes);
  }
  if (refused.empty()) return true;
  Logger::Error("Client.Connect: " + refused);
  return false;
}

void Client::Connect(bool ipv6, const std::string& ip, std::int32_t port) {
  if (Connecting() || Connected()) return;
  JoinReceiveThread();  // the previous connection's, ended or stopped
  // Events of an earlier connection go with the old queue.
  receiveQueue = std::make_shared<ReceiveQueue>(ReceiveHighWaterBytes);
  if (!SettingsValid()) {
    QueueEvent(*receiveQueue, 0, EventType::Disconnected);
    connection_.reset();
    return;
  }
  auto connection = std::make_shared<Connection>();
  connection->host = ip;
  connection->port = port;
  connection->ipv6 = ipv6;
  connection->noDelay = NoDelay;
  connection->maxMessageSize = MaxMessageSize;
  connection->sendTimeout = SendTimeoutMs;
  connection->connectTimeout = ConnectTimeoutMs;
  connection->receiveQueue = receiveQueue;
  connection_ = connection;
  try {
    receiveThread_ = std::thread(ReceiveThread, connection);
  } catch (const std::exception& error) {
    Logger::Error(std::string("Client Recv Exception: ") + error.what());
    connection->connecting.store(false);
    QueueEvent(*receiveQueue, 0, EventType::Disconnected);
  }
}

void Client::Disconnect() {
  if (!Connecting() && !Connected()) return;
  connection_->Stop();
  connection_->connecting.store(false);
  connection_->sendQueue.Clear();
  connection_.reset();
}

bool Client::Send(Bytes data) {
  if (data.size() > static_cast<std::size_t>(MaxMessageSize) && Connected()) {
    Logger::Error("Client.Send: message too big: " + std::to_string(data.size()) +
                  ". Limit: " + std::to_string(MaxMessageSize));
    return false;
  }
  if (!QueueJoined(std::move(data))) return false;
  WakeSender();
  return true;
}

bool Client::QueueJoined(Bytes frames) {
  if (!Connected()) {
    Logger::Warning("Client.Send: not connected!");
    return false;
  }
  connection_->sendQueue.Enqueue(std::move(frames));
  return true;
}

void Client::WakeSender() {
  if (connection_) connection_->sendPending.Set();
}

bool Client::Connected() const { return connection_ && connection_->connected.load(); }

bool Client::Connecting() const { return connection_ && connection_->connecting.load(); }

std::uint64_t Client::BatchesWritten() const { return connection_ ? connection_->batchesWritten.load() : 0; }

}  // namespace Marlo::TCP
