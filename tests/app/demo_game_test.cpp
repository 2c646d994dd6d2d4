// The demo game as a developer runs it: the real player binary on the game's
// scripts, talking to a real demo server on loopback, in real time.

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "tools/demo_server/demo_server_process.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;

class DemoGameE2E : public ::testing::Test {
 protected:
  // The game's scripts go where the script host reads them, as scripts/demo
  // does until the first-run extraction puts them there.
  void SetUp() override {
    const fs::path luaDir = folder_ / "data" / "luaframework" / "lua";
    fs::create_directories(luaDir);
    fs::copy(fs::path(SHELL_SOURCE_DIR) / "game" / "lua", luaDir, fs::copy_options::recursive);
    fs::create_directories(folder_ / "cache");
  }

  // Runs the player for `frames` real-time frames (30 a second); `extra`
  // adds options. Standard output and error together.
  std::string RunShell(int frames, const std::vector<std::string>& extra, bool fixedStep = false) {
    std::vector<std::string> arguments = {"--package",  std::string(SHELL_SOURCE_DIR) + "/game",
                                          "--data",     (folder_ / "data").string(),
                                          "--cache",    (folder_ / "cache").string(),
                                          "--settings", std::string(SHELL_SOURCE_DIR) + "/game/settings/desktop.json",
                                          "--headless", "--run-scripts",
                                          "--frames",   std::to_string(frames)};
    if (fixedStep) arguments.insert(arguments.end(), {"--fixed-dt", "0.0333333"});
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const auto result = RunProgram(SHELL_PLAYER_PATH, arguments, std::chrono::seconds(60));
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(0, result.exitCode) << result.err;
    return result.out + result.err;
  }

  std::string StartServer(const std::vector<std::string>& arguments) {
    const std::string error = server_.Start(arguments);
    EXPECT_EQ("", error);
    return "127.0.0.1:" + std::to_string(server_.port());
  }

  testing_support::TempDir folder_;
  demo_test::DemoServerProcess server_;
};

bool Has(const std::string& log, const std::string& line) { return log.find(line) != std::string::npos; }

// The cards of the first "dealt N cards in round 1" line.
std::vector<std::string> DealtCards(const std::string& log) {
  const std::string marker = "[demo] Table: dealt ";
  const std::size_t at = log.find(marker);
  if (at == std::string::npos) return {};
  const std::string line = log.substr(at + marker.size(), log.find('\n', at) - at - marker.size());
  std::istringstream in(line);
  std::size_t count = 0;
  std::string cardsWord, inWord, roundWord, round;
  in >> count >> cardsWord >> inWord >> roundWord >> round;
  EXPECT_EQ(cardsWord + " " + inWord + " " + roundWord + " " + round, "cards in round 1:") << line;
  std::vector<std::string> cards;
  for (std::string card; in >> card;) cards.push_back(card);
  EXPECT_EQ(cards.size(), count) << "the count and the list disagree: " << line;
  return cards;
}

bool IsCard(const std::string& card) {
  return card.size() == 2 && std::string("A23456789TJQK").find(card[0]) != std::string::npos &&
         std::string("CDHS").find(card[1]) != std::string::npos;
}

TEST_F(DemoGameE2E, LogsInSitsInARoomIsDealtCardsAndChats) {
  const std::string address = StartServer({"--seed", "7"});
  const std::string log = RunShell(120, {"--game-server", address});

  for (const char* line :
       {"[demo] Table: connecting to 127.0.0.1:", "[demo] Table: connected; logging in as alice",
        "[demo] Table: logged in as alice, session 1; bodies are encrypted from now on (16-byte key)",
        "[demo] Table: sitting in room table-1, seat 0, players: alice", "[demo] Table: round 1 is dealt, 5 cards each",
        "[demo] Table: the chat line was relayed to 0 other player(s)",
        // Sent encrypted, decrypted by the server, echoed plain: the key exchange worked.
        "[demo] Table: chat echo (unchanged): hello, table!", "[demo] Table: heartbeat 1 answered (server time "}) {
    EXPECT_TRUE(Has(log, line)) << "missing: " << line << "\n" << log;
  }
  EXPECT_FALSE(Has(log, " failed with error ")) << log;

  const std::vector<std::string> cards = DealtCards(log);
  ASSERT_EQ(5u, cards.size()) << log;
  for (const std::string& c : cards) EXPECT_TRUE(IsCard(c)) << c;
  EXPECT_EQ(5u, std::set<std::string>(cards.begin(), cards.end()).size()) << "a card dealt twice";
}

// The game's lines about the table and the packets, in order.
std::vector<std::string> TableLines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (Has(line, "[demo] Table: connecting to") || Has(line, "[demo] Table: no game server set")) continue;
    if (Has(line, "[demo] Table: ") || Has(line, "[demo] Tcp.OnSocket: ")) lines.push_back(line);
  }
  return lines;
}

// A session recorded against the server, replayed without one in the same
// frames, gives the game the same events: its log says the same.
TEST_F(DemoGameE2E, AReplayedSessionLogsTheSameAsTheRecordedOne) {
  const std::string recording = (folder_ / "session.jsonl").string();
  const std::string recorded = RunShell(75, {"--game-server", StartServer({"--seed", "3"}), "--record-net", recording});
  server_.Stop();
  const std::vector<std::string> expected = TableLines(recorded);
  ASSERT_TRUE(Has(recorded, "[demo] Table: dealt 5 cards in round 1: ")) << recorded;

  const std::string replayed = RunShell(75, {"--replay-net", recording}, true);
  EXPECT_TRUE(Has(replayed, "NetModule: replaying a recorded network session")) << replayed;
  EXPECT_EQ(TableLines(replayed), expected) << "recorded:\n" << recorded << "\nreplayed:\n" << replayed;
}

TEST_F(DemoGameE2E, ReportsALostConnectionAndGoesOn) {
  // The server closes the connection after the login and the room request.
  const std::string log = RunShell(90, {"--game-server", StartServer({"--drop-after", "2"})});
  EXPECT_TRUE(Has(log, "[demo] Table: logged in as alice")) << log;
  EXPECT_TRUE(Has(log, "[demo] Table: sitting in room table-1")) << log;
  EXPECT_TRUE(Has(log, "[demo] Tcp.OnSocket: connection lost: ")) << log;
  EXPECT_TRUE(Has(log, "[demo] Table: the connection to the game server is lost")) << log;
  EXPECT_FALSE(Has(log, "heartbeat 1 answered")) << "a heartbeat after the loss:\n" << log;
  EXPECT_TRUE(Has(log, "[demo] GameUpdate: frame 90")) << "the game stopped with the connection:\n" << log;
}

TEST_F(DemoGameE2E, SaysWhenTheServerCannotBeReached) {
  StartServer({});
  const std::string address = "127.0.0.1:" + std::to_string(server_.port());
  server_.Stop();  // nothing listens there now
  const std::string log = RunShell(60, {"--game-server", address});
  EXPECT_TRUE(Has(log, "[demo] Table: cannot connect to the game server: ")) << log;
  EXPECT_FALSE(Has(log, "logging in")) << log;
}

TEST_F(DemoGameE2E, PlaysOfflineWithoutAServer) {
  const std::string log = RunShell(31, {}, true);
  EXPECT_TRUE(Has(log, "[demo] Table: no game server set (the player's --game-server ADDRESS:PORT); playing offline"))
      << log;
  EXPECT_TRUE(Has(log, "[demo] GameUpdate: frame 30, 1.0 s of game time")) << log;
}

}  // namespace
