#pragma once
// The game-server transport: one TCP connection per Client, a receive thread
// that connects and then reads frames, and a send thread that writes queued
// frames in batches. The main thread only touches non-blocking queues.
//
// Every connection's state is shared-owned by the Client and its two threads,
// so dropping or replacing a Client never frees what a running thread uses.
// Disconnect wakes blocked threads with shutdown(); only the receive thread,
// which owns the socket, closes it, after the send thread has ended.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/tcp/FrameReader.h"
#include "net/tcp/Packet.h"
#include "net/tcp/Queues.h"

namespace Marlo::TCP {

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

  // Receive thread.
  void Enqueue(Message message);
  void EnqueueRun(FrameRun&& run);
  // A chunk the main thread is done with, if any.
  bool TakeSpareChunk(Bytes& chunk);

  // Main thread: the oldest event; reuses the storage of `message.data`
  // when a frame is copied out of a run.
  bool TryDequeue(Message& message);

  // Any thread: queued events (each frame of a run counts), a snapshot.
  int Count() const;

 private:
  struct Item {
    Message message;
    FrameRun run;  // when not empty, the item is this run of frames
  };
  SpscQueue<Item> items_;
  SpscQueue<Bytes> spareChunks_;
  FrameRun current_;  // main thread: the run being split
  alignas(64) std::atomic<long> eventsIn_{0};
  alignas(64) std::atomic<long> eventsOut_{0};
};

struct Connection;  // per-connection state shared with the threads (Transport.cpp)

class Common {
 public:
  static constexpr int messageQueueSizeWarning = 100000;

  bool NoDelay = true;
  std::int32_t MaxMessageSize = 65536;
  std::int32_t SendTimeout = 5000;  // milliseconds

  virtual ~Common() = default;

  // Bodies of a connection's threads and their blocking reads and writes.
  static void ReceiveLoop(int connectionId, Connection& connection, int fd);
  static void SendLoop(int connectionId, std::shared_ptr<Connection> connection, int fd);
  // Reads at least one frame (see FrameReader::NextRun); false when the
  // stream ended or a length field was refused, with `error` set when an
  // error ended it.
  static bool ReadMessageBlocking(FrameReader& reader, FrameRun& run, Bytes& large, Bytes&& spare,
                                  std::string& error);
  // Writes one batch of frames in one write from this thread's `payload`.
  static bool SendMessagesBlocking(int fd, const std::vector<Bytes>& frames, Bytes& payload,
                                   std::int32_t sendTimeout);

  // Takes the oldest event without blocking (main thread). The storage of
  // `message.data` is reused when it has room.
  bool GetNextMessage(Message& message);
  int ReceiveQueueCount() const;

 protected:
  // Written by the receive thread only; replaced on every connect.
  std::shared_ptr<ReceiveQueue> receiveQueue = std::make_shared<ReceiveQueue>();
};

class Client : public Common {
 public:
  Client() = default;
  // A dropped Client cannot be read any more: its connection is closed.
  ~Client() override;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Starts a connection and returns at once; the outcome arrives as an event.
  // Does nothing while connecting or connected. `ip` may be a numeric
  // address (IPv4 or IPv6) or a host name.
  void Connect(bool ipv6, const std::string& ip, std::int32_t port);
  void Connect(const std::string& ip, std::int32_t port) { Connect(false, ip, port); }
  void Disconnect();
  // Queues one whole frame (length field included) for the send thread.
  bool Send(Bytes data);

  bool Connected() const;
  bool Connecting() const;
  // Batches the send thread has taken from the queue on the current
  // connection, each written with one write; for diagnostics and tests.
  std::uint64_t BatchesWritten() const;

 private:
  std::shared_ptr<Connection> connection_;
};

}  // namespace Marlo::TCP
