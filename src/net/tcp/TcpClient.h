#pragma once
// The one object through which scripts and modules talk to the game server.
// Main thread only: it queues outgoing packets, optionally encrypts bodies,
// owns the current transport and, once per frame (TickClient), turns the
// transport's events into calls of its four listener lists.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "engine/delegate/multicast.h"
#include "net/tcp/Packet.h"
#include "net/tcp/Transport.h"

namespace Marlo::TCP {

using TcpEventDelegate = kelvo::Multicast<const std::string&>;
using TcpInputDelegate = kelvo::Multicast<const std::shared_ptr<InputPacket>&>;
using TcpOutputDelegate = kelvo::Multicast<const std::shared_ptr<OutputPacket>&>;

class TcpClient {
 public:
  static TcpClient* getInstance();

  // Encryption of sendPbf bodies; switched off again by every connect.
  static void SetEncrypt(bool encrypt, const std::string& key);

  void connectWithIP(const std::string& serverIP, std::int32_t serverPort);
  void connectWithName(const std::string& serverName, std::int32_t serverPort);
  void disConnect();
  bool isConnected() const;

  // A packet whose frame would exceed Settings.MaxMessageSize is refused
  // with an error line and not queued, so it cannot block those behind it.
  static void send(std::int32_t id);
  static void send(std::shared_ptr<OutputPacket> pack);
  // Throws std::invalid_argument (and queues nothing) when encryption is on
  // and the key is not 16, 24 or 32 bytes long.
  static void sendPbf(std::int32_t id, const Bytes& mes);
  static void sendPbf(std::int32_t id, std::string_view mes);
  // AES-128/192/256 (by key length) in ECB mode with PKCS#7 padding.
  static Bytes Encrypt(const Bytes& bytes, const std::string& key);

  // The per-frame pump.
  void TickClient();
  // Turns one received frame (without length field) into an InputPacket.
  void ParseMessage(Bytes bytes);

  TcpOutputDelegate SendTcpHanler;
  TcpInputDelegate ReceiveTcpHanler;
  TcpEventDelegate TcpErrorHandler;
  TcpEventDelegate TcpConnectHandler;

  std::string ip;
  std::int32_t port = -1;
  std::deque<std::shared_ptr<OutputPacket>> sendQueue;

  static std::shared_ptr<Client> client;  // the current transport, or none
  // Settings handed to every new transport; MaxMessageSize is also the
  // limit `send` and `sendPbf` check.
  static TcpSettings Settings;
  static bool IsEncrypt;
  static std::string EncryptKey;  // a secret: never logged

 private:
  // The last delivered packet and its storage when no listener kept them:
  // reused for the next frame.
  std::shared_ptr<InputPacket> spare_;
  Bytes spareBody_;

 private:
  TcpClient() = default;
  std::shared_ptr<InputPacket> NextInputPacket(Bytes&& frame);
  void RecycleIfUnused(std::shared_ptr<InputPacket>&& packet);
  void PumpEvents();
  void PumpSendQueue();
};

}  // namespace Marlo::TCP
