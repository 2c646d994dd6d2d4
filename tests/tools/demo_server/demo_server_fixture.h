#pragma once
// A test fixture that runs one demo-server per test and talks to it over raw
// sockets. The command ids and error codes are the documented ones
// (tools/demo-server/PROTOCOL.md), written out here on purpose.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "demo_server_process.h"
#include "raw_client.h"

namespace demo_test {

namespace command {
constexpr std::uint16_t kLogin = 1;
constexpr std::uint16_t kHeartbeat = 2;
constexpr std::uint16_t kEcho = 3;
constexpr std::uint16_t kJoinRoom = 10;
constexpr std::uint16_t kLeaveRoom = 11;
constexpr std::uint16_t kDeal = 12;
constexpr std::uint16_t kHand = 13;
constexpr std::uint16_t kChat = 20;
constexpr std::uint16_t kChatRelay = 21;
constexpr std::uint16_t kSlotSpin = 30;
}  // namespace command

namespace error {
constexpr std::int16_t kBadRequest = 1;
constexpr std::int16_t kUnknownCommand = 2;
constexpr std::int16_t kNotLoggedIn = 3;
constexpr std::int16_t kDecryptFailed = 4;
constexpr std::int16_t kNotInRoom = 5;
constexpr std::int16_t kRoomFull = 6;
}  // namespace error

// The body as JSON; a discarded value when it is not JSON.
nlohmann::json JsonBody(const Frame& frame);

// Stops the server and expects it to end with status 0: a crash or a hang
// on the inputs of a test shows up here.
void ExpectCleanExit(DemoServerProcess& server);

class DemoServerFixture : public ::testing::Test {
 protected:
  void TearDown() override;

  // Starts the server with these options (after --port 0); the test fails
  // (and stops) when it cannot start.
  void StartServer(const std::vector<std::string>& arguments = {});
  RawClient Connect(const std::string& host = "127.0.0.1");

  // Sends one request with a fresh index id and returns the next frame.
  std::optional<Frame> Request(RawClient& client, std::uint16_t commandId, const std::string& body,
                               std::int16_t markCode = 0);
  std::int32_t lastIndex() const { return nextIndex_ - 1; }

  // Logs in and returns the session key (empty, with a test failure, if refused).
  std::string Login(RawClient& client, const std::string& user, int keyLength = 16);
  void JoinRoom(RawClient& client, const std::string& room);

  DemoServerProcess server_;

 private:
  std::int32_t nextIndex_ = 10001;
};

}  // namespace demo_test
