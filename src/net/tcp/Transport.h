#pragma once
// The game-server transport: one TCP connection per Client, a receive thread
// that connects and then reads frames, and a send thread that writes queued
// frames in batches. The main thread only touches non-blocking queues.
//
// Threads: the main thread calls Client and GetNextMessage; per connection
// the receive thread connects (one deadline per address tried), starts the
// send thread, reads, and at the end joins the send thread; the Client joins
// the receive thread when it is dropped or connects again, so no thread
// outlives its Client.
//
// Every connection's state is shared-owned by the Client and its two threads,
// so dropping or replacing a Client never frees what a running thread uses.
// Disconnect wakes blocked threads (shutdown() and a wake signal); only the
// receive thread, which owns the socket, closes it, after the send thread has
// ended.
//
// The receive side is bounded: past a high-water mark of queued bytes the
// receive thread stops reading (the peer's writes then wait in the network)
// until the main thread has drained the queue below half of it. Nothing is
// dropped.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/tcp/FrameReader.h"
#include "net/tcp/Packet.h"
#include "net/tcp/Queues.h"

namespace Marlo::TCP {

// The largest frame either side accepts, length field included when sending.
inline constexpr std::int32_t kDefaultMaxMessageSize = kMaxFrameLength;

enum class EventType : std::int32_t { Connected = 0, Data = 1, Disconnected = 2 };

struct Message {
  std::int32_t connectionId = 0;
  EventType eventType = EventType::Connected;
  Bytes data;  // for Data: one frame without its length field; empty otherwise
};

// The events of one connection, written by its receive thread only and read
// by the main thread only. Data arrives in runs of whole frames (a chunk of
// the stream, see FrameRun) that the reader splits into one Message each;
// finished chunks travel back to the receive thread to be filled again.
class ReceiveQueue {
 public:
  static constexpr int kSpareChunks = 4;
  static constexpr std::int64_t kDefaultHighWaterBytes = 64LL * 1024 * 1024;

  explicit ReceiveQueue(std::int64_t highWaterBytes = kDefaultHighWaterBytes) : highWaterBytes_(highWaterBytes) {}

  // Receive thread.
  void Enqueue(Message message);
  void EnqueueRun(FrameRun&& run);
  // A chunk the main thread is done with, if any.
  bool TakeSpareChunk(Bytes& chunk);
  // Returns at once while the queued bytes are at most the high-water mark;
  // past it, waits until the main thread has drained them to half of it.
  // False when Abort ended the wait.
  bool WaitForRoom();
  // Any thread: ends a WaitForRoom, now and for good.
  void Abort();

  // Main thread: the oldest event; reuses the storage of `message.data`
  // when a frame is copied out of a run.
  bool TryDequeue(Message& message);

  // Any thread: queued events (each frame of a run counts), a snapshot.
  int Count() const;
  // Any thread: bytes of the queued frames, length fields included (a run
  // counts until the main thread starts splitting it), a snapshot.
  std::int64_t QueuedBytes() const;
  std::int64_t highWaterBytes() const { return highWaterBytes_; }

 private:
  struct Item {
    Message message;
    FrameRun run;  // when not empty, the item is this run of frames
    std::int64_t bytes = 0;
  };
  void Drained(std::int64_t bytes);

  const std::int64_t highWaterBytes_;
  SpscQueue<Item> items_;
  SpscQueue<Bytes> spareChunks_;
  FrameRun current_;  // main thread: the run being split
  alignas(64) std::atomic<long> eventsIn_{0};
  std::atomic<std::int64_t> bytesIn_{0};
  alignas(64) std::atomic<long> eventsOut_{0};
  std::atomic<std::int64_t> bytesOut_{0};
  // The receive thread's wait for room: it sets the flag, then re-checks the
  // byte count under the mutex; the main thread drains, then reads the flag.
  alignas(64) std::atomic<bool> waitingForRoom_{false};
  std::atomic<bool> aborted_{false};
  std::mutex roomMutex_;
  std::condition_variable roomFreed_;
};

struct Connection;  // per-connection state shared with the threads (Transport.cpp)

// The settings of a game-server connection, their defaults kept here once:
// every transport starts from them, the TCP client hands its copy (filled
// from the build settings) to each new transport and checks queued packets
// against the same MaxMessageSize.
struct TcpSettings {
  bool NoDelay = true;
  std::int32_t MaxMessageSize = kDefaultMaxMessageSize;
  // Milliseconds one batch of frames may take to write, all of it; must be
  // positive (Connect refuses other values).
  std::int32_t SendTimeoutMs = 5000;
  // Milliseconds one connect attempt may take, per address; must be positive.
  std::int32_t ConnectTimeoutMs = 10000;
  // Queued received bytes past which the receive thread stops reading; must
  // be positive.
  std::int64_t ReceiveHighWaterBytes = ReceiveQueue::kDefaultHighWaterBytes;
};

class Common : public TcpSettings {
 public:
  static constexpr int messageQueueSizeWarning = 100000;

  virtual ~Common() = default;

  // Bodies of a connection's threads and their blocking reads and writes.
  static void ReceiveLoop(int connectionId, Connection& connection);
  static void SendLoop(int connectionId, std::shared_ptr<Connection> connection) noexcept;
  // Reads at least one frame (see FrameReader::NextRun); false when the
  // stream ended or a length field was refused, with `error` set when an
  // error ended it.
  static bool ReadMessageBlocking(FrameReader& reader, FrameRun& run, Bytes& large, Bytes&& spare, std::string& error);
  // Writes one batch of frames in one write from this thread's `payload`;
  // the whole batch must be written within `sendTimeout` milliseconds.
  static bool SendMessagesBlocking(Connection& connection, const std::vector<Bytes>& frames, Bytes& payload);

  // Takes the oldest event without blocking (main thread). The storage of
  // `message.data` is reused when it has room.
  bool GetNextMessage(Message& message);
  int ReceiveQueueCount() const;
  // Bytes of the queued frames (see ReceiveQueue::QueuedBytes).
  std::int64_t ReceiveQueueBytes() const;

 protected:
  // Written by the receive thread only; replaced on every connect.
  std::shared_ptr<ReceiveQueue> receiveQueue = std::make_shared<ReceiveQueue>();
};

class Client : public Common {
 public:
  Client() = default;
  // A dropped Client cannot be read any more: its connection is closed and
  // its threads joined.
  ~Client() override;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Starts a connection and returns at once; the outcome arrives as an event.
  // Does nothing while connecting or connected. `ip` may be a numeric
  // address (IPv4 or IPv6) or a host name; every address it resolves to is
  // tried in the resolver's order, each for at most ConnectTimeoutMs. A
  // setting out of range is refused with an error line and a Disconnected
  // event.
  void Connect(bool ipv6, const std::string& ip, std::int32_t port);
  void Connect(const std::string& ip, std::int32_t port) { Connect(false, ip, port); }
  // Closes the connection and returns without waiting for the threads.
  void Disconnect();
  // Queues one whole frame (length field included) for the send thread.
  bool Send(Bytes data);
  // Frames joined one after another, each at most MaxMessageSize bytes (the
  // caller checks), queued as one piece without waking the send thread; a
  // caller that queues a tick's frames this way wakes it once with
  // WakeSender, so they leave in one write and are copied once.
  bool QueueJoined(Bytes frames);
  void WakeSender();

  bool Connected() const;
  bool Connecting() const;
  // Batches the send thread has taken from the queue on the current
  // connection, each written with one write; for diagnostics and tests.
  std::uint64_t BatchesWritten() const;

 private:
  bool SettingsValid();
  void JoinReceiveThread();

  std::shared_ptr<Connection> connection_;
  std::thread receiveThread_;
};

}  // namespace Marlo::TCP
