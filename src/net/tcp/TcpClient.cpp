/*
 * Ties the game's packet queue and listeners to a transport with threads of its own. Senders put
 * packets into a queue, and a tick first delivers the transport's events to the listeners, then
 * joins the queued frames and hands them over in one buffer. Listeners may connect or disconnect
 * from inside a callback, so both halves of the tick hold on to the transport they began with and
 * stop once the shared pointer no longer matches it. Received packets and their storage are used
 * again for later frames unless a listener keeps the packet.
 */
#include "net/tcp/TcpClient.h"

#include <openssl/evp.h>

#include <stdexcept>
#include <utility>

#include "base/Logger.h"
#include "engine/log/log.h"

namespace Marlo::TCP {
namespace {

// Building a log text per packet costs more than the packet itself when the
// log is switched off; skip the text then.
bool InforWritten() {
  return kelvo::Log::Enabled() && static_cast<int>(Logger::Level.load(std::memory_order_relaxed)) <=
                                      static_cast<int>(LogLevel::InformationLevel);
}

// The key length in bytes picks the AES variant: 16 gives AES-128, 24 AES-192 and 32 AES-256.
// Other lengths throw, and through sendPbf the exception reaches the caller before anything is
// queued.
const EVP_CIPHER* CipherForKey(std::size_t keyLength) {
  switch (keyLength) {
    case 16:
      return EVP_aes_128_ecb();
    case 24:
      return EVP_aes_192_ecb();
    case 32:
      return EVP_aes_256_ecb();
    default:
      throw std::invalid_argument("TcpClient.Encrypt: the key must be 16, 24 or 32 bytes long, not " +
                                  std::to_string(keyLength));
  }
}

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

}  // namespace

std::shared_ptr<Client> TcpClient::client;
bool TcpClient::IsEncrypt = false;
std::string TcpClient::EncryptKey;
TcpSettings TcpClient::Settings;

TcpClient* TcpClient::getInstance() {
  static TcpClient* instance = new TcpClient();  // lives until the process ends
  return instance;
}

void TcpClient::SetEncrypt(bool encrypt, const std::string& key) {
  IsEncrypt = encrypt;
  EncryptKey = key;
}

// Connecting switches encryption off and empties the send queue, so SetEncrypt and sends meant for
// the new connection must come after this call. The key itself is left as it was.
void TcpClient::connectWithIP(const std::string& serverIP, std::int32_t serverPort) {
  IsEncrypt = false;
  sendQueue.clear();
  ip = serverIP;
  port = serverPort;
  // The previous transport, if any, is dropped; its events are not read again.
  auto transport = std::make_shared<Client>();
  // The settings are copied before Connect; later changes to Settings don't reach this transport.
  static_cast<TcpSettings&>(*transport) = Settings;
  client = transport;  // the old one, if any, closes and joins its threads
  transport->Connect(false, serverIP, serverPort);
}

void TcpClient::connectWithName(const std::string& serverName, std::int32_t serverPort) {
  connectWithIP(serverName, serverPort);
}

void TcpClient::disConnect() {
  sendQueue.clear();
  if (client) {
    client->Disconnect();
    client.reset();
  }
}

bool TcpClient::isConnected() const { return client && client->Connected(); }

void TcpClient::send(std::int32_t id) {
  send(std::make_shared<OutputPacket>(id, static_cast<std::int16_t>(0), OutputPacket::DefaultPacketSize));
}

// Queues on the shared instance and writes nothing to the network; the packet leaves in a later
// pass of PumpSendQueue. PacketLength counts 14 bytes besides the body, so a 100-byte body is
// checked as 114.
void TcpClient::send(std::shared_ptr<OutputPacket> pack) {
  if (!pack) return;  // nothing to send
  if (pack->PacketLength() > Settings.MaxMessageSize) {
    Logger::Error("TcpClient.send: message too big: " + std::to_string(pack->PacketLength()) +
                  ". Limit: " + std::to_string(Settings.MaxMessageSize) + "; command " +
                  std::to_string(pack->CommandID()) + " not queued");
    return;
  }
  getInstance()->sendQueue.push_back(std::move(pack));
}

// Encryption happens now, with the current key, so a later SetEncrypt doesn't alter packets
// already queued. Mark code 1 in the header flags an encrypted body, 0 a plain one.
void TcpClient::sendPbf(std::int32_t id, const Bytes& mes) {
  const bool encrypt = IsEncrypt;
  const Bytes body = encrypt ? Encrypt(mes, EncryptKey) : Bytes{};
  const Bytes& chosen = encrypt ? body : mes;
  const auto capacity = static_cast<std::int32_t>(chosen.size()) + 28;
  send(std::make_shared<OutputPacket>(id, static_cast<std::int16_t>(encrypt ? 1 : 0), chosen, capacity));
}

void TcpClient::sendPbf(std::int32_t id, std::string_view mes) { sendPbf(id, Bytes(mes.begin(), mes.end())); }

Bytes TcpClient::Encrypt(const Bytes& bytes, const std::string& key) {
  const EVP_CIPHER* cipher = CipherForKey(key.size());
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
  // ECB mode takes no initialisation vector, hence the null last argument.
  if (!context || EVP_EncryptInit_ex(context.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                     nullptr) != 1) {
    throw std::runtime_error("TcpClient.Encrypt: cipher set-up failed");
  }
  // OpenSSL pads by default, adding 1 to 16 bytes, so 16 spare bytes are enough. For 20 bytes of
  // input the buffer has 36, the update writes 16 and the final call 16, and the result is cut to
  // 32; an input of 16 also gives 32.
  Bytes out(bytes.size() + 16);
  int written = 0;
  int tail = 0;
  if (EVP_EncryptUpdate(context.get(), out.data(), &written, bytes.data(), static_cast<int>(bytes.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), out.data() + written, &tail) != 1) {
    throw std::runtime_error("TcpClient.Encrypt: encryption failed");
  }
  out.resize(static_cast<std::size_t>(written + tail));
  return out;
}

void TcpClient::TickClient() {
  if (!client) return;
  PumpEvents();
  PumpSendQueue();
}

// The local shared pointer keeps the transport alive while a listener replaces or drops the
// client, so its destruction can't happen in the middle of this loop.
void TcpClient::PumpEvents() {
  // Listeners may connect or disconnect; a replaced transport is not read again.
  const std::shared_ptr<Client> transport = client;
  Message message;
  for (;;) {
    // The capacity is 0 after a data event has moved the buffer away; RecycleIfUnused may have put
    // a used one back in the meantime.
    if (message.data.capacity() == 0) message.data = std::move(spareBody_);  // room for the next frame
    if (client != transport || !transport->GetNextMessage(message)) break;
    switch (message.eventType) {
      case EventType::Disconnected:
        TcpErrorHandler("Disconnect");
        break;
      case EventType::Data:
        ParseMessage(std::move(message.data));
        break;
      case EventType::Connected:
        TcpConnectHandler(std::string());
        break;
    }
  }
}

void TcpClient::PumpSendQueue() {
  const std::shared_ptr<Client> transport = client;
  if (!transport || sendQueue.empty() || !transport->Connected()) return;
  // The tick's frames are joined here, in one buffer, and handed over
  // together with one wake-up of the send thread, which writes them as they
  // are: one allocation and one copy per tick instead of per frame.
  struct HandOverAtEnd {
    // A reference is enough, because `transport` is declared before `tick` and so outlives it. The
    // destructor also covers the early return for an oversized packet, so frames joined before it
    // are still handed over.
    const std::shared_ptr<Client>& transport;
    Bytes frames;
    ~HandOverAtEnd() {
      if (frames.empty() || client != transport) return;  // a listener replaced the transport
      transport->QueueJoined(std::move(frames));
      transport->WakeSender();
    }
  } tick{transport, {}};
  while (!sendQueue.empty() && client == transport) {
    const std::shared_ptr<OutputPacket> pack = sendQueue.front();
    // Checked again although send did so: send uses Settings, while this transport has the copy
    // made when it was connected.
    if (pack->PacketLength() > transport->MaxMessageSize) {
      // Refused as the transport refuses it: it stays first, tried again next frame.
      Logger::Error("Client.Send: message too big: " + std::to_string(pack->PacketLength()) +
                    ". Limit: " + std::to_string(transport->MaxMessageSize));
      return;
    }
    // On false nothing was appended, so the frames joined so far stay intact and the loop goes on
    // with the next packet.
    if (!pack->AppendFrame(tick.frames)) {
      Logger::Error("[TCP]drop packet without command id, index = " + std::to_string(pack->IndexID()));
      sendQueue.pop_front();
      continue;
    }
    // Popped before the listeners run, as they may clear or extend the queue; `pack` keeps the
    // packet alive for them.
    sendQueue.pop_front();
    if (InforWritten()) {
      Logger::Infor("[TCP]send packet success\nID" + std::to_string(pack->CommandID()) + "\tmsgLen = " +
                    std::to_string(pack->BodyLength() + 14) + "\tindex = " + std::to_string(pack->IndexID()));
    }
    // Listeners are told before the joined buffer reaches the transport. If one of them replaces
    // the client here, the frames of this tick are discarded.
    SendTcpHanler(pack);
  }
}

// Without listeners the frame is dropped unparsed. The bytes exclude the length field, so a frame
// of exactly 10 is valid and has an empty body.
void TcpClient::ParseMessage(Bytes bytes) {
  if (ReceiveTcpHanler.empty()) return;
  if (bytes.size() < static_cast<std::size_t>(Packet::HEAD_LENGTH)) {
    Logger::Error("[TCP]drop input frame of " + std::to_string(bytes.size()) +
                  " bytes, shorter than the command header");
    return;
  }
  std::shared_ptr<InputPacket> packet = NextInputPacket(std::move(bytes));
  if (InforWritten()) {
    Logger::Infor("input packet command id : " + std::to_string(packet->CommandID()) +
                  ". index:" + std::to_string(packet->IndexID()));
  }
  // A listener that needs the packet or a view of its body after returning must keep a copy of the
  // shared pointer; otherwise the storage goes to a later frame.
  ReceiveTcpHanler(packet);
  RecycleIfUnused(std::move(packet));
}

std::shared_ptr<InputPacket> TcpClient::NextInputPacket(Bytes&& frame) {
  // The size is read before the move, which would leave the vector empty.
  const auto length = static_cast<std::int32_t>(frame.size());
  if (!spare_) return std::make_shared<InputPacket>(std::move(frame), length, false);
  std::shared_ptr<InputPacket> packet = std::move(spare_);
  packet->Refill(std::move(frame), length);
  return packet;
}

// Taking the pointer by rvalue reference adds no owner, so a count of 1 means that just
// ParseMessage still holds the packet. The byte storage goes back to PumpEvents, the object to
// NextInputPacket.
void TcpClient::RecycleIfUnused(std::shared_ptr<InputPacket>&& packet) {
  if (packet.use_count() != 1) return;  // a listener keeps it
  spareBody_ = packet->ReleaseStorage();
  spare_ = std::move(packet);
}

}  // namespace Marlo::TCP
