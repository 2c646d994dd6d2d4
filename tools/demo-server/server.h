#pragma once
// A single-threaded poll() loop serving many clients over TCP. Each
// connection has its own input and output buffer; requests are handled in
// the order they arrive and every reply echoes the request's index id.

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "card_dealer.h"
#include "frame_codec.h"
#include "slot_machine.h"

namespace demo {

struct ServerOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;               // 0: the system picks a free port
  std::optional<std::uint64_t> seed;    // card shuffling; random when unset
  long dropAfter = 0;                   // close after this many frames; 0: never
  bool oversize = false;                // first reply of a connection claims 65537 bytes
  bool shortFrame = false;              // first reply of a connection is preceded by a 4-byte frame
  bool stall = false;                   // read everything, answer nothing
  bool verbose = false;                 // log command ids of every frame
  std::string storeKey = "demo-store";  // the key store receipts are signed with
};

class Server {
 public:
  explicit Server(ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and listens; false (with a log line) when that fails.
  bool Listen();
  std::uint16_t port() const { return port_; }

  // Serves until `stopRequested` becomes non-zero.
  void Run(const volatile std::sig_atomic_t& stopRequested);

 private:
  struct Connection {
    int id = 0;
    int fd = -1;
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> output;
    std::size_t outputSent = 0;
    std::string user;  // empty until login
    std::string key;   // the session key; secret
    std::string room;  // empty when in no room
    long framesReceived = 0;
    long spins = 0;  // slot spins answered on this connection
    bool firstRequestAnswered = false;
    bool closeWhenFlushed = false;
    bool closed = false;
    std::size_t Pending() const { return output.size() - outputSent; }
  };
  struct Room {
    std::vector<int> seats;  // connection ids in joining order
    int round = 0;
  };

  // Network loop (server.cpp).
  void AcceptClients();
  void ReadFrom(Connection& connection);
  void ProcessInput(Connection& connection);
  void CountFrame(Connection& connection);
  void Flush(Connection& connection);
  void Close(Connection& connection, const std::string& reason);
  void RemoveClosed();
  void SendFrame(Connection& connection, const FrameHeader& header, std::span<const std::uint8_t> body);
  void Reply(Connection& connection, const FrameHeader& request, std::int16_t errorCode,
             std::span<const std::uint8_t> body);
  void ReplyJson(Connection& connection, const FrameHeader& request, const nlohmann::json& body);
  void ReplyError(Connection& connection, const FrameHeader& request, std::int16_t errorCode,
                  const std::string& message);

  // The demo protocol (server_commands.cpp).
  void HandleFrame(Connection& connection, const FrameHeader& header, std::span<const std::uint8_t> body);
  bool AnswerWithFault(Connection& connection, const FrameHeader& header);
  void Dispatch(Connection& connection, const FrameHeader& header, std::span<const std::uint8_t> body);
  void HandleLogin(Connection& connection, const FrameHeader& header, const nlohmann::json& request);
  void HandleHeartbeat(Connection& connection, const FrameHeader& header, const nlohmann::json& request);
  void HandleJoinRoom(Connection& connection, const FrameHeader& header, const nlohmann::json& request);
  void HandleLeaveRoom(Connection& connection, const FrameHeader& header);
  void HandleDeal(Connection& connection, const FrameHeader& header, const nlohmann::json& request);
  void HandleChat(Connection& connection, const FrameHeader& header, std::span<const std::uint8_t> body);
  void HandleSlotSpin(Connection& connection, const FrameHeader& header, const nlohmann::json& request);
  void HandleVerifyPurchase(Connection& connection, const FrameHeader& header, const nlohmann::json& request);
  void LeaveRoom(Connection& connection);
  Connection* Find(int id);

  ServerOptions options_;
  CardDealer dealer_;
  SlotMachine slots_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  int nextConnectionId_ = 1;
  std::chrono::steady_clock::time_point acceptPausedUntil_{};
  std::map<int, std::unique_ptr<Connection>> connections_;
  std::map<std::string, Room> rooms_;
};

}  // namespace demo
