// The demo game's sign-in and shop as a developer runs them: the real player
// on the game's scripts with the game's host scenario (game/host-scenario.json),
// a real demo server on loopback checking the store's receipt. A purchase the
// server did not accept stays pending and is finished at the next start.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "tools/demo_server/demo_server_process.h"

namespace {

namespace fs = std::filesystem;

class DemoShopE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path luaDir = folder_ / "data" / "luaframework" / "lua";
    fs::create_directories(luaDir);
    fs::copy(fs::path(SHELL_SOURCE_DIR) / "game" / "lua", luaDir, fs::copy_options::recursive);
    fs::create_directories(folder_ / "cache");
  }

  // One run of the player against a fresh server started with `serverArguments`.
  std::string Run(const std::vector<std::string>& serverArguments) {
    demo_test::DemoServerProcess server;
    EXPECT_EQ("", server.Start(serverArguments));
    const std::vector<std::string> arguments = {
        "--package",       std::string(SHELL_SOURCE_DIR) + "/game",
        "--data",          (folder_ / "data").string(),
        "--cache",         (folder_ / "cache").string(),
        "--settings",      std::string(SHELL_SOURCE_DIR) + "/game/settings/desktop.json",
        "--headless",      "--run-scripts",
        "--frames",        "150",
        "--game-server",   "127.0.0.1:" + std::to_string(server.port()),
        "--host-scenario", std::string(SHELL_SOURCE_DIR) + "/game/host-scenario.json",
        "--record-host",   (folder_ / "record.json").string()};
    const auto result = testing_support::RunProgram(SHELL_PLAYER_PATH, arguments, std::chrono::seconds(60));
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(0, result.exitCode) << result.err;
    return result.out + result.err;
  }

  std::size_t Count(const std::string& log, const std::string& line) {
    std::size_t count = 0;
    for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
    return count;
  }

  testing_support::TempDir folder_;
};

TEST_F(DemoShopE2E, SignsInBuysOneItemHasTheReceiptCheckedAndConsumesIt) {
  const std::string log = Run({});
  EXPECT_EQ(Count(log, "Shop: signed in through the channel SDK as demo-player-1"), 1u) << log;
  EXPECT_EQ(Count(log, "Shop: product gold_100 at $0.99"), 1u) << log;
  EXPECT_EQ(Count(log, "Shop: paid for gold_100; the game server checks the receipt"), 1u) << log;
  EXPECT_EQ(Count(log, "Shop: the game server accepted the receipt of gold_100"), 1u) << log;
  EXPECT_EQ(Count(log, "Shop: the purchase of "), 1u) << log;
  EXPECT_EQ(log.find("\"signature\""), std::string::npos);  // no receipt in the log
  // The run's host calls as a skeleton scenario.
  const nlohmann::json record = nlohmann::json::parse(std::ifstream(folder_ / "record.json"), nullptr, false);
  ASSERT_TRUE(record.is_object());
  std::vector<std::string> methods;
  for (const auto& answer : record["answers"]) methods.push_back(answer["method"]);
  for (const char* method : {"Login", "initIAP", "queryPurchases", "initiatePurchaseFlow", "consumeProduct"}) {
    EXPECT_NE(std::find(methods.begin(), methods.end(), method), methods.end()) << method;
  }
}

TEST_F(DemoShopE2E, APurchaseTheServerDidNotAcceptIsFinishedAtTheNextStart) {
  const std::string first = Run({"--store-key", "not-the-store's"});
  EXPECT_EQ(Count(first, "Shop: paid for gold_100"), 1u) << first;
  EXPECT_EQ(Count(first, "Shop: the game server refused the receipt: the receipt's signature does not match"), 1u)
      << first;
  EXPECT_EQ(Count(first, "is consumed"), 0u);

  const std::string second = Run({});
  // Found pending and finished; nothing bought twice.
  EXPECT_EQ(Count(second, "Shop: paid for gold_100"), 1u) << second;
  EXPECT_EQ(Count(second, "Shop: the game server accepted the receipt of gold_100"), 1u) << second;
  EXPECT_EQ(Count(second, "is consumed"), 1u) << second;
  const nlohmann::json pending =
      nlohmann::json::parse(std::ifstream(folder_ / "data" / "store-purchases.json"), nullptr, false);
  EXPECT_EQ(pending, nlohmann::json::array());
}

}  // namespace
