// The demo protocol on top of the network loop: login with a session key,
// heartbeat, echo, card rooms and the chat relay. PROTOCOL.md documents it.

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "demo_protocol.h"
#include "server.h"
#include "server_log.h"
#include "session_crypto.h"

namespace demo {
namespace {

using nlohmann::json;

std::string Prefix(int connectionId) { return "connection " + std::to_string(connectionId) + ": "; }

// A new command needs an entry here as well as a case in Dispatch. One listed only here would fall
// into the default case and get no reply. The push ids 13 and 21 are absent, so a client that
// sends them is told the command is unknown.
bool IsKnownCommand(std::uint16_t id) {
  switch (id) {
    case command::kLogin:
    case command::kHeartbeat:
    case command::kEcho:
    case command::kJoinRoom:
    case command::kLeaveRoom:
    case command::kDeal:
    case command::kChat:
    case command::kSlotSpin:
    case command::kVerifyPurchase:
      return true;
    default:
      return false;
  }
}

// An empty body counts as the empty object.
std::optional<json> ParseObject(std::span<const std::uint8_t> body) {
  // Lets a client leave the body out and take the defaults: an empty kDeal body deals 5 cards to
  // each player.
  if (body.empty()) return json::object();
  // The last argument turns exceptions off; malformed text gives a discarded value, which the next
  // line refuses together with arrays, numbers and other non-objects.
  json parsed = json::parse(body.begin(), body.end(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

// A member that must be a non-empty string of at most kMaxNameLength bytes.
std::optional<std::string> NameMember(const json& request, const char* name) {
  const auto it = request.find(name);
  if (it == request.end() || !it->is_string()) return std::nullopt;
  const auto& text = it->get_ref<const std::string&>();
  // Refusing the empty string matters beyond the input check: an empty user means not logged in
  // and an empty room means not in a room. The limit counts bytes, so 33 letters of two bytes each
  // make 66 and are refused.
  if (text.empty() || text.size() > kMaxNameLength) return std::nullopt;
  return text;
}

// An optional integer member; nullopt when present but not an integer.
std::optional<long long> IntegerMember(const json& request, const char* name, long long fallback) {
  const auto it = request.find(name);
  if (it == request.end()) return fallback;
  // A number written as 5.0 is parsed as floating point and refused, and so is an explicit null.
  // Only a missing member gets the fallback.
  if (!it->is_number_integer()) return std::nullopt;
  return it->get<long long>();
}

// Wall-clock time since the Unix epoch. It can jump when the system clock is set, so it suits
// reports to clients rather than measuring intervals.
long long NowMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The span points into text and copies nothing, so the string must outlive its use.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

void Server::HandleFrame(Connection& connection, const FrameHeader& header, std::span<const std::uint8_t> body) {
  if (options_.verbose) {
    LogLine(Prefix(connection.id) + "received command " + std::to_string(header.commandId) + " index " +
            std::to_string(header.indexId) + " mark " + std::to_string(header.markCode) + " body " +
            std::to_string(body.size()) + " bytes");
  }
  // The stall test comes first, so a stalled server does not write the deliberately odd frames of
  // AnswerWithFault either.
  if (options_.stall || AnswerWithFault(connection, header)) return;
  if (header.markCode != kMarkEncrypted) {
    Dispatch(connection, header, body);
    return;
  }
  // The key is the one HandleLogin stored for this connection, so after a second login bodies must
  // be encrypted with the newer key.
  DecryptResult decrypted = DecryptBody(connection.key, body);
  if (!decrypted.ok) {
    ReplyError(connection, header, error::kDecryptFailed, decrypted.failure);
    return;
  }
  Dispatch(connection, header, decrypted.plain);
  // Has to follow Dispatch, because the handlers read the plain bytes through a span into this
  // buffer.
  OPENSSL_cleanse(decrypted.plain.data(), decrypted.plain.size());
}

// --oversize and --short-frame act on the first request of each connection.
// True when that request is answered and needs nothing more.
bool Server::AnswerWithFault(Connection& connection, const FrameHeader& header) {
  // Marked on the first request whether or not an option is set, so later requests pass straight
  // through.
  if (connection.firstRequestAnswered) return false;
  connection.firstRequestAnswered = true;
  const FrameHeader reply{header.commandId, header.indexId, 0, 0};
  if (options_.oversize) {
    constexpr std::int32_t kOversizeLength = kMaxFrameLength + 1;
    LogLine(Prefix(connection.id) + "answering with a frame of length " + std::to_string(kOversizeLength) +
            " (--oversize)");
    // Written straight to output, since SendFrame would drop a body this large. The length field
    // says 65537 and is followed by the 10-byte header and 65527 zero bytes, so the stream holds
    // exactly as many bytes as announced.
    AppendInt32(connection.output, kOversizeLength);
    AppendHeader(connection.output, reply);
    connection.output.resize(connection.output.size() + (kOversizeLength - kHeaderLength), 0);
    return true;
  }
  if (options_.shortFrame) {
    constexpr std::int32_t kShortLength = 4;
    LogLine(Prefix(connection.id) + "sending a frame of length " + std::to_string(kShortLength) +
            " before the reply (--short-frame)");
    std::vector<std::uint8_t> head;
    AppendHeader(head, reply);
    AppendInt32(connection.output, kShortLength);
    // The four bytes are the command id and the first half of the index id. The function then
    // returns false, so the normal reply follows as a whole frame.
    connection.output.insert(connection.output.end(), head.begin(), head.begin() + kShortLength);
  }
  return false;
}

// Echo and chat bodies are raw bytes and are handled before any JSON parsing. Unknown ids are
// refused before it too, so they get kUnknownCommand even when the body is malformed. The
// remaining commands receive a parsed object.
void Server::Dispatch(Connection& connection, const FrameHeader& header, std::span<const std::uint8_t> body) {
  if (header.commandId == command::kEcho) {
    Reply(connection, header, error::kNone, body);
    return;
  }
  if (header.commandId == command::kChat) {
    HandleChat(connection, header, body);
    return;
  }
  if (!IsKnownCommand(header.commandId)) {
    ReplyError(connection, header, error::kUnknownCommand, "unknown command " + std::to_string(header.commandId));
    return;
  }
  const std::optional<json> request = ParseObject(body);
  if (!request) {
    ReplyError(connection, header, error::kBadRequest, "the body is not a JSON object");
    return;
  }
  try {
    switch (header.commandId) {
      case command::kLogin:
        HandleLogin(connection, header, *request);
        break;
      case command::kHeartbeat:
        HandleHeartbeat(connection, header, *request);
        break;
      case command::kJoinRoom:
        HandleJoinRoom(connection, header, *request);
        break;
      case command::kLeaveRoom:
        HandleLeaveRoom(connection, header);
        break;
      case command::kDeal:
        HandleDeal(connection, header, *request);
        break;
      case command::kSlotSpin:
        HandleSlotSpin(connection, header, *request);
        break;
      case command::kVerifyPurchase:
        HandleVerifyPurchase(connection, header, *request);
        break;
      default:
        break;
    }
  } catch (const json::exception& failure) {
    // The exception text goes to the log and the client gets a general message. Left uncaught, the
    // exception would leave Run and end the server for all clients.
    LogLine(Prefix(connection.id) + "command " + std::to_string(header.commandId) + " failed: " + failure.what());
    ReplyError(connection, header, error::kServerError, "internal error");
  }
}

void Server::HandleLogin(Connection& connection, const FrameHeader& header, const json& request) {
  const std::optional<std::string> user = NameMember(request, "user");
  if (!user) {
    ReplyError(connection, header, error::kBadRequest, "\"user\" must be a string of 1 to 64 bytes");
    return;
  }
  const std::optional<long long> keyLength = IntegerMember(request, "keyLength", kDefaultKeyLength);
  // The sign is tested before the cast, as -1 would turn into a huge unsigned length.
  if (!keyLength || *keyLength < 0 || !IsAesKeyLength(static_cast<std::size_t>(*keyLength))) {
    ReplyError(connection, header, error::kBadRequest, "\"keyLength\" must be 16, 24 or 32");
    return;
  }
  std::string key = MakeSessionKey(static_cast<std::size_t>(*keyLength));
  if (key.empty()) {
    ReplyError(connection, header, error::kServerError, "no random bytes for a session key");
    return;
  }
  // A connection may log in more than once. The old key is wiped first, because assigning the new
  // one need not overwrite every old byte. The room is left alone, so the other players see the
  // new name from the next deal on.
  WipeKey(connection.key);
  connection.key = key;
  connection.user = *user;
  std::string text = json{{"user", *user}, {"session", connection.id}, {"key", key}, {"keyLength", *keyLength}}.dump();
  Reply(connection, header, error::kNone, Bytes(text));
  // Reply has queued its own copy by now, so the local reply text and key can be wiped.
  WipeKey(text);
  WipeKey(key);
  LogLine(Prefix(connection.id) + "logged in with a " + std::to_string(*keyLength) + "-byte session key");
}

void Server::HandleHeartbeat(Connection& connection, const FrameHeader& header, const json& request) {
  json reply{{"serverTime", NowMilliseconds()}};
  // Only a number or a string is echoed: the reply stays small and flat.
  if (const auto it = request.find("clientTime"); it != request.end() && (it->is_number() || it->is_string())) {
    reply["clientTime"] = *it;
  }
  ReplyJson(connection, header, reply);
}

void Server::HandleJoinRoom(Connection& connection, const FrameHeader& header, const json& request) {
  if (connection.user.empty()) {
    ReplyError(connection, header, error::kNotLoggedIn, "log in first");
    return;
  }
  const std::optional<std::string> name = NameMember(request, "room");
  if (!name) {
    ReplyError(connection, header, error::kBadRequest, "\"room\" must be a string of 1 to 64 bytes");
    return;
  }
  // Joining the current room again changes nothing: the client keeps its seat and just gets the
  // room's state.
  if (connection.room != *name) {
    const auto existing = rooms_.find(*name);
    // Checked before LeaveRoom, so a client refused by a full room stays where it was.
    if (existing != rooms_.end() && existing->second.seats.size() >= kMaxPlayersPerRoom) {
      ReplyError(connection, header, error::kRoomFull, "the room is full");
      return;
    }
    // Must come before connection.room is changed, because LeaveRoom uses that name to find the
    // seat to give up.
    LeaveRoom(connection);
    rooms_[*name].seats.push_back(connection.id);
    connection.room = *name;
  }
  const Room& room = rooms_[*name];
  // The seat is the position in joining order: with seats 4, 7, 9, connection 7 has seat 1. The
  // search succeeds because the id is either already seated or was just added.
  const auto seat = std::find(room.seats.begin(), room.seats.end(), connection.id) - room.seats.begin();
  json players = json::array();
  for (int id : room.seats) players.push_back(Find(id) ? Find(id)->user : std::string());
  ReplyJson(connection, header, json{{"room", *name}, {"seat", seat}, {"players", players}});
}

void Server::HandleLeaveRoom(Connection& connection, const FrameHeader& header) {
  if (connection.room.empty()) {
    ReplyError(connection, header, error::kNotInRoom, "not in a room");
    return;
  }
  // Copied because LeaveRoom clears connection.room and the reply still needs the name.
  const std::string name = connection.room;
  LeaveRoom(connection);
  ReplyJson(connection, header, json{{"room", name}});
}

void Server::HandleDeal(Connection& connection, const FrameHeader& header, const json& request) {
  if (connection.room.empty()) {
    ReplyError(connection, header, error::kNotInRoom, "join a room first");
    return;
  }
  Room& room = rooms_[connection.room];
  // At least 1, since the requester itself is seated; the division in the message below relies on
  // it. For a full room that message gives 52 / 8 = 6.
  const std::size_t players = room.seats.size();
  const std::optional<long long> handSize = IntegerMember(request, "handSize", kDefaultHandSize);
  if (!handSize || *handSize < 1 || static_cast<std::size_t>(*handSize) * players > kDeckSize) {
    ReplyError(connection, header, error::kBadRequest,
               "\"handSize\" must be 1 to " + std::to_string(kDeckSize / players) + " for " + std::to_string(players) +
                   " players");
    return;
  }
  // Raised only after the checks, so a refused request uses up no round number. The count lasts as
  // long as the room: once everyone has left, a room of the same name starts again at round 1.
  ++room.round;
  const auto hands = dealer_.Deal(players, static_cast<std::size_t>(*handSize));
  json names = json::array();
  for (int id : room.seats) names.push_back(Find(id) ? Find(id)->user : std::string());
  // Queued before the pushes, so the requester receives this reply ahead of its own hand.
  ReplyJson(connection, header,
            json{{"room", connection.room}, {"round", room.round}, {"handSize", *handSize}, {"players", names}});

  // Seat n gets hands[n] and no other hand. The seat number in the push tells the client which
  // entry of players is its own.
  for (std::size_t seat = 0; seat < players; ++seat) {
    Connection* player = Find(room.seats[seat]);
    if (player == nullptr) continue;
    const std::string push = json{
        {"room", connection.room},
        {"round", room.round},
        {"seat", seat},
        {"players", names},
        {"hand", hands[seat]}}.dump();
    SendFrame(*player, FrameHeader{command::kHand, kPushIndexId, 0, 0}, Bytes(push));
  }
}

// Chat bodies are opaque (text or voice packets): relayed byte for byte.
void Server::HandleChat(Connection& connection, const FrameHeader& header, std::span<const std::uint8_t> body) {
  if (connection.room.empty()) {
    ReplyError(connection, header, error::kNotInRoom, "join a room first");
    return;
  }
  int delivered = 0;
  for (int id : rooms_[connection.room].seats) {
    Connection* other = Find(id);
    // SendFrame would ignore a closed connection anyway, but the test keeps it out of the count.
    // In a room of four with one connection just closed, the sender is told 2.
    if (id == connection.id || other == nullptr || other->closed) continue;
    SendFrame(*other, FrameHeader{command::kChatRelay, kPushIndexId, 0, 0}, body);
    ++delivered;
  }
  ReplyJson(connection, header, json{{"delivered", delivered}});
}

void Server::HandleSlotSpin(Connection& connection, const FrameHeader& header, const json& request) {
  if (connection.user.empty()) {
    ReplyError(connection, header, error::kNotLoggedIn, "log in first");
    return;
  }
  const std::optional<long long> reels = IntegerMember(request, "reels", 5);
  const std::optional<long long> rows = IntegerMember(request, "rows", 3);
  const std::optional<long long> bet = IntegerMember(request, "bet", 1);
  // The upper bounds of 8 reels and 6 rows also make the casts to int below lossless.
  if (!reels || *reels < 3 || *reels > kMaxSlotReels || !rows || *rows < 1 || *rows > kMaxSlotRows || !bet ||
      *bet < 1 || *bet > 1000000) {
    ReplyError(connection, header, error::kBadRequest,
               "\"reels\" must be 3 to " + std::to_string(kMaxSlotReels) + ", \"rows\" 1 to " +
                   std::to_string(kMaxSlotRows) + " and \"bet\" 1 to 1000000");
    return;
  }
  // Counted after the checks, so the spin numbers a client sees have no gaps from refused
  // requests.
  ++connection.spins;
  const SpinResult spin = slots_.Spin(static_cast<int>(*reels), static_cast<int>(*rows), *bet);
  // Starts as an array so that a spin without a winning line reports [] and not null.
  json lines = json::array();
  for (const LineWin& line : spin.lines) {
    lines.push_back(json{{"row", line.row}, {"symbol", line.symbol}, {"count", line.count}, {"win", line.win}});
  }
  ReplyJson(connection, header,
            json{{"spin", connection.spins},
                 {"bet", *bet},
                 {"reels", spin.reels},
                 {"lines", lines},
                 {"win", spin.win},
                 {"symbols", SlotMachine::Symbols()}});
}

// Used for a leave request, a move to another room and the removal of a closed connection. Later
// seats move up: when 4 leaves seats 4, 7, 9, connection 7 goes from seat 1 to seat 0.
void Server::LeaveRoom(Connection& connection) {
  if (connection.room.empty()) return;
  const auto it = rooms_.find(connection.room);
  if (it != rooms_.end()) {
    std::erase(it->second.seats, connection.id);
    // Dropping empty rooms keeps rooms_ from growing with each name ever used. The iterator is
    // invalid afterwards.
    if (it->second.seats.empty()) rooms_.erase(it);
  }
  connection.room.clear();
}

}  // namespace demo

namespace demo {

namespace {

// Hex SHA-256 of key + "|" + order id + "|" + product id: the store's receipt signature.
std::string ReceiptSignature(const std::string& key, const std::string& orderId, const std::string& productId) {
  const std::string text = key + "|" + orderId + "|" + productId;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  static const char* digits = "0123456789abcdef";
  std::string hex;
  // Each byte becomes two lowercase digits, high half first: 0xA7 gives 10 and 7, so "a7". The 32
  // bytes of SHA-256 make 64 characters.
  for (unsigned i = 0; i < length; ++i) {
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 15];
  }
  return hex;
}

}  // namespace

// A purchase's receipt is valid when its signature is the store's. Asking
// again for the same order answers the same (a game killed between the check
// and the consume asks again at its next start).
void Server::HandleVerifyPurchase(Connection& connection, const FrameHeader& header, const json& request) {
  if (connection.user.empty()) {
    ReplyError(connection, header, error::kNotLoggedIn, "log in first");
    return;
  }
  const auto purchase = request.find("purchase");
  // The receipt is JSON text inside a JSON string, so it is parsed a second time. A missing or
  // non-string member becomes null and malformed text a discarded value; both fail the object test
  // below.
  const json receipt = purchase != request.end() && purchase->is_string()
                           ? json::parse(purchase->get<std::string>(), nullptr, false)
                           : json();
  // The object test must stay first, because value() throws on anything else. A missing member
  // comes back as null and fails is_string.
  if (!receipt.is_object() || !receipt.value("orderId", json()).is_string() ||
      !receipt.value("productId", json()).is_string() || !receipt.value("signature", json()).is_string()) {
    ReplyError(connection, header, error::kBadRequest, "\"purchase\" must be a receipt text");
    return;
  }
  // Indexing a const object with a missing key is undefined behaviour, so these reads depend on
  // the checks above.
  const std::string orderId = receipt["orderId"].get<std::string>();
  const std::string productId = receipt["productId"].get<std::string>();
  const std::string expected = ReceiptSignature(options_.storeKey, orderId, productId);
  const std::string given = receipt["signature"].get<std::string>();
  // CRYPTO_memcmp needs two buffers of equal length, hence the size test first. Its running time
  // does not depend on where the contents differ. The comparison is exact, so a signature in
  // uppercase hex is refused.
  if (given.size() != expected.size() || CRYPTO_memcmp(given.data(), expected.data(), expected.size()) != 0) {
    LogLine(Prefix(connection.id) + "refused a receipt with a wrong signature");
    ReplyError(connection, header, error::kBadReceipt, "the receipt's signature does not match");
    return;
  }
  const std::string text = json{{"orderId", orderId}, {"productId", productId}, {"valid", true}}.dump();
  Reply(connection, header, error::kNone, Bytes(text));
  // The product id comes from the client and has no length check above, so the log line takes at
  // most 64 bytes of it.
  LogLine(Prefix(connection.id) + "verified a purchase of " + productId.substr(0, kMaxNameLength));
}

}  // namespace demo
