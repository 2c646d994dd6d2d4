// The slot spin command end to end: seeded boards, the pay of the lines
// computed here independently, and the refusals.

#include <map>

#include "demo_server_fixture.h"

namespace demo_test {
namespace {

using nlohmann::json;

// Adds the spin call to the shared fixture: a test starts a server, connects, and gets each reply
// back as one json value, whether it was a board or a refusal.
class DemoServerSlotsE2E : public DemoServerFixture {
 protected:
  // The reply body, or {"errorCode": n} for an error reply.
  json Spin(RawClient& client, const json& request) {
    const auto reply = Request(client, command::kSlotSpin, request.dump());
    // No reply becomes a null json, which the is_object() check in the seeded test catches before
    // any field is read.
    if (!reply) return json();
    if (reply->errorCode != 0) return json{{"errorCode", reply->errorCode}};
    return JsonBody(*reply);
  }
};

// The pays from PROTOCOL.md, written out on purpose.
long long ExpectedWin(const json& reels, long long bet) {
  const std::map<std::string, long long> pays = {{"J", 2}, {"Q", 3}, {"K", 4}, {"A", 5}, {"BAR", 10}, {"7", 25}};
  long long win = 0;
  for (std::size_t row = 0; row < reels[0].size(); ++row) {
    const std::string first = reels[0][row];
    // A line counts only as an unbroken run from the first reel, so K K J K K has a count of 2 and
    // pays nothing.
    std::size_t count = 1;
    while (count < reels.size() && reels[count][row] == first) ++count;
    // Three of a kind pays once and each further reel adds one more pay: at bet 10, three K give
    // 10 * 4 * 1 = 40 and five 7 give 10 * 25 * 3 = 750.
    if (count >= 3) win += bet * pays.at(first) * static_cast<long long>(count - 2);
  }
  return win;
}

TEST_F(DemoServerSlotsE2E, TheSameSeedSpinsTheSameBoardsAndPaysWhatTheLinesShow) {
  std::vector<json> firstRun;
  for (int run = 0; run < 2; ++run) {
    // Each run starts the server anew with the same seed, so the boards and the spin counter begin
    // again from the start.
    StartServer({"--seed", "11"});
    RawClient client = Connect();
    Login(client, "player");
    for (int i = 0; i < 100; ++i) {
      const json spin = Spin(client, json{{"reels", 5}, {"rows", 3}, {"bet", 10}});
      ASSERT_TRUE(spin.is_object());
      ASSERT_EQ(spin["reels"].size(), 5u);
      for (const json& reel : spin["reels"]) ASSERT_EQ(reel.size(), 3u);
      EXPECT_EQ(spin["spin"], i + 1);
      EXPECT_EQ(spin["win"].get<long long>(), ExpectedWin(spin["reels"], 10)) << spin.dump();
      if (run == 0) {
        firstRun.push_back(spin);
      } else {
        EXPECT_EQ(spin, firstRun[static_cast<std::size_t>(i)]);
      }
    }
    ExpectCleanExit(server_);
  }
  // Without a paying spin the win checks above would only have compared zero with zero.
  int paying = 0;
  for (const json& spin : firstRun) paying += spin["lines"].empty() ? 0 : 1;
  EXPECT_GT(paying, 0) << "100 seeded spins include a paying line";
}

TEST_F(DemoServerSlotsE2E, RefusesBadShapesAndSpinsBeforeLogin) {
  StartServer({"--seed", "3"});
  RawClient client = Connect();
  // This must come before Login, since the same connection is used for the rest of the test.
  EXPECT_EQ(Spin(client, json::object())["errorCode"], error::kNotLoggedIn);
  Login(client, "player");
  // Each request spoils one field and leaves the others to their defaults, so the refusal can only
  // come from that field.
  for (const json& bad : {json{{"reels", 2}}, json{{"reels", 9}}, json{{"rows", 0}}, json{{"rows", 7}},
                          json{{"bet", 0}}, json{{"bet", "ten"}}}) {
    EXPECT_EQ(Spin(client, bad)["errorCode"], error::kBadRequest) << bad.dump();
  }
  const json spin = Spin(client, json::object());
  EXPECT_EQ(spin["reels"].size(), 5u) << "defaults: 5 reels of 3 rows, bet 1";
  EXPECT_EQ(spin["bet"], 1);
}

}  // namespace
}  // namespace demo_test
