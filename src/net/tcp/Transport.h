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

#include "net/tcp/Packet.h"
#include "net/tcp/Queues.h"

namespace Marlo::TCP {

enum class EventType : std::int32_t { Connected = 0, Data = 1, Disconnected = 2 };

struct Message {
  std::int32_t connectionId = 0;
  EventType eventType = EventType::Connected;
  Bytes data;  // for Data: one frame without its length field; empty otherwise
};

using ReceiveQueue = SpscQueue<Message>;

struct Connection;  // per-connection state shared with the threads (Transport.cpp)

class Common {
 public:
  static constexpr int messageQueueSizeWarning = 100000;

  bool NoDelay = true;
  std::int32_t MaxMessageSize = 65536;
  std::int32_t SendTimeout = 5000;  // milliseconds

  virtual ~Common() = default;

  // Takes the oldest event without blocking (main thread).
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
