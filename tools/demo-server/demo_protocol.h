#pragma once
// Command ids and error codes of the demo protocol (PROTOCOL.md describes the
// bodies). Replies carry the request's command id and index id; frames the
// server pushes on its own carry index id 0.

#include <cstddef>
#include <cstdint>

namespace demo {

namespace command {
constexpr std::uint16_t kLogin = 1;
constexpr std::uint16_t kHeartbeat = 2;
constexpr std::uint16_t kEcho = 3;
constexpr std::uint16_t kJoinRoom = 10;
constexpr std::uint16_t kLeaveRoom = 11;
constexpr std::uint16_t kDeal = 12;
constexpr std::uint16_t kHand = 13;  // push
constexpr std::uint16_t kChat = 20;
constexpr std::uint16_t kChatRelay = 21;  // push
constexpr std::uint16_t kSlotSpin = 30;
constexpr std::uint16_t kVerifyPurchase = 31;
}  // namespace command

namespace error {
constexpr std::int16_t kNone = 0;
constexpr std::int16_t kBadRequest = 1;
constexpr std::int16_t kUnknownCommand = 2;
constexpr std::int16_t kNotLoggedIn = 3;
constexpr std::int16_t kDecryptFailed = 4;
constexpr std::int16_t kNotInRoom = 5;
constexpr std::int16_t kRoomFull = 6;
constexpr std::int16_t kServerError = 7;
constexpr std::int16_t kBadReceipt = 8;
}  // namespace error

constexpr std::int16_t kMarkEncrypted = 1;
constexpr std::int32_t kPushIndexId = 0;
constexpr std::size_t kMaxNameLength = 64;  // user and room names, in bytes
constexpr std::size_t kMaxPlayersPerRoom = 8;
constexpr std::size_t kDefaultKeyLength = 16;
constexpr std::size_t kDefaultHandSize = 5;
constexpr int kMaxSlotReels = 8;
constexpr int kMaxSlotRows = 6;

}  // namespace demo
