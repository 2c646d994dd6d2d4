// The demo protocol end to end: login and session keys, encrypted requests,
// echo, heartbeat, card rooms and the chat relay.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <random>
#include <set>

#include "demo_server_fixture.h"
#include "support/machine.h"
#include "test_crypto.h"

namespace demo_test {
namespace {

using nlohmann::json;

// Starts each test's server with seed 7, so what the server draws at random can be repeated.
// TheSameSeedDealsTheSameCards relies on that number.
class DemoServerE2E : public DemoServerFixture {
 protected:
  void SetUp() override { StartServer({"--seed", "7"}); }
};

std::string AllByteValues() {
  std::string bytes;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

bool IsCardName(const std::string& card) {
  // A rank followed by a suit: "TH" passes, while "10H" fails on its size. The size test comes
  // first, so that both characters exist when they are looked up.
  return card.size() == 2 && std::string_view("A23456789TJQK").find(card[0]) != std::string_view::npos &&
         std::string_view("CDHS").find(card[1]) != std::string_view::npos;
}

// --- login -----------------------------------------------------------------

struct KeyLengthCase {
  const char* name;
  json request;
  // Counted in characters, which are also the bytes of the AES key: 16, 24 or 32.
  std::size_t expectedLength;
};
void PrintTo(const KeyLengthCase& c, std::ostream* out) { *out << c.name; }

// Each case gets a fresh server and sends its request exactly as the table gives it.
class DemoServerLoginE2E : public DemoServerE2E, public ::testing::WithParamInterface<KeyLengthCase> {};

TEST_P(DemoServerLoginE2E, GivesAPrintableKeyOfAnAesLength) {
  RawClient client = Connect();
  const auto reply = Request(client, command::kLogin, GetParam().request.dump());
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->commandId, command::kLogin);
  EXPECT_EQ(reply->indexId, lastIndex());
  EXPECT_EQ(reply->errorCode, 0);
  EXPECT_EQ(reply->markCode, 0);
  const json body = JsonBody(*reply);
  ASSERT_TRUE(body.is_object()) << reply->body;
  const std::string key = body.value("key", "");
  // A reply without a key reads as an empty string and fails here; the character check below would
  // accept it, since all_of is true for an empty range.
  EXPECT_EQ(key.size(), GetParam().expectedLength);
  // The cast matters because isalnum is undefined for negative char values.
  EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
      << key;
  EXPECT_EQ(body.value("user", ""), "alice");

  // A new login gives a new key.
  const std::string second = Login(client, "alice", static_cast<int>(GetParam().expectedLength));
  EXPECT_NE(second, key);
}

// The Default case leaves keyLength out and expects 16. The other three name each AES key size.
INSTANTIATE_TEST_SUITE_P(KeyLengths, DemoServerLoginE2E,
                         ::testing::Values(KeyLengthCase{"Default", json{{"user", "alice"}}, 16},
                                           KeyLengthCase{"Aes128", json{{"user", "alice"}, {"keyLength", 16}}, 16},
                                           KeyLengthCase{"Aes192", json{{"user", "alice"}, {"keyLength", 24}}, 24},
                                           KeyLengthCase{"Aes256", json{{"user", "alice"}, {"keyLength", 32}}, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DemoServerE2E, LoginRefusesMalformedRequests) {
  // The bodies fail at different depths: no JSON, JSON that is not an object, a missing, empty,
  // mistyped or overlong user, then key lengths that are no AES size or not a number.
  const std::vector<std::string> badBodies = {
      "not json",
      "[1, 2]",
      "{}",
      R"({"user": ""})",
      R"({"user": 5})",
      json{{"user", std::string(65, 'u')}}.dump(),
      R"({"user": "bob", "keyLength": 20})",
      R"({"user": "bob", "keyLength": "16"})",
      R"({"user": "bob", "keyLength": -16})",
  };
  // One connection serves all the bodies, so each refusal must also leave it usable for the next.
  RawClient client = Connect();
  for (const std::string& body : badBodies) {
    const auto reply = Request(client, command::kLogin, body);
    ASSERT_TRUE(reply.has_value()) << body;
    EXPECT_EQ(reply->errorCode, error::kBadRequest) << body;
    EXPECT_EQ(reply->indexId, lastIndex()) << body;
    EXPECT_TRUE(JsonBody(*reply).contains("error")) << body;
  }
}

// --- encrypted requests ----------------------------------------------------

struct EncryptedEchoCase {
  int keyLength;
  // The size before encryption; the padding makes the body on the wire longer.
  std::size_t bodyLength;
};
void PrintTo(const EncryptedEchoCase& c, std::ostream* out) {
  *out << "key " << c.keyLength << ", body " << c.bodyLength;
}

class DemoServerEncryptedEchoE2E : public DemoServerE2E, public ::testing::WithParamInterface<EncryptedEchoCase> {};

TEST_P(DemoServerEncryptedEchoE2E, IsAnsweredWithThePlainBodyAndTheSameIndex) {
  RawClient client = Connect();
  const std::string key = Login(client, "carol", GetParam().keyLength);
  // Stops here if the login failed, because the key is about to be used for encryption.
  ASSERT_EQ(key.size(), static_cast<std::size_t>(GetParam().keyLength));
  std::string plain(GetParam().bodyLength, '\0');
  // The step of 7 is odd, so the pattern repeats only after 256 bytes and neighbouring 16-byte
  // blocks differ. A swapped or repeated block would therefore change the result. Byte 36 is 255
  // and byte 37 wraps to 6.
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 7 + 3);

  // The final 1 is the mark code that announces an encrypted body. The reply comes back with mark
  // code 0 and the plain bytes.
  const auto reply = Request(client, command::kEcho, EncryptEcb(key, plain), 1);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->commandId, command::kEcho);
  EXPECT_EQ(reply->indexId, lastIndex());
  EXPECT_EQ(reply->errorCode, 0) << reply->body;
  EXPECT_EQ(reply->markCode, 0);
  EXPECT_EQ(reply->body, plain);
}

// The sizes sit around the 16-byte block. PKCS#7 adds 1 to 16 bytes, so 0 and 5 become 16, 16
// becomes 32 because a full block of padding is added, and 31 becomes 32. The largest, 65000,
// becomes 65008 and with the 10-byte header stays below the 65536 limit.
INSTANTIATE_TEST_SUITE_P(KeysAndSizes, DemoServerEncryptedEchoE2E,
                         ::testing::Values(EncryptedEchoCase{16, 0}, EncryptedEchoCase{16, 5},
                                           EncryptedEchoCase{16, 16}, EncryptedEchoCase{24, 1000},
                                           EncryptedEchoCase{32, 31}, EncryptedEchoCase{32, 65000}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, hence a
                           // form such as Key32Body65000.
                           return "Key" + std::to_string(info.param.keyLength) + "Body" +
                                  std::to_string(info.param.bodyLength);
                         });

TEST_F(DemoServerE2E, EncryptedBodiesThatCannotBeDecryptedGetAnErrorReply) {
  RawClient client = Connect();
  // Before login there is no key.
  auto reply = Request(client, command::kEcho, std::string(16, 'x'), 1);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->errorCode, error::kDecryptFailed);
  EXPECT_EQ(reply->indexId, lastIndex());

  // The login uses the connection that has just been refused, and its key is the one the cases
  // below encrypt with.
  const std::string key = Login(client, "dave");
  ASSERT_FALSE(key.empty());
  // The first three fail on size alone: padded text is never empty, and 15 and 17 bytes are not
  // whole blocks. The last two are whole blocks that decrypt but end in a padding count outside 1
  // to 16, namely 0 and 0x11, which is 17.
  const std::vector<std::pair<const char*, std::string>> badBodies = {
      {"empty", ""},
      {"not whole blocks", std::string(15, 'x')},
      {"one block and a byte", EncryptEcb(key, "hello") + "x"},
      // A last plain byte of 0 is never valid PKCS#7 padding.
      {"bad padding", EncryptEcbUnpadded(key, std::string(16, '\0'))},
      {"padding longer than a block", EncryptEcbUnpadded(key, std::string(15, 'a') + '\x11')},
  };
  for (const auto& [name, body] : badBodies) {
    reply = Request(client, command::kEcho, body, 1);
    ASSERT_TRUE(reply.has_value()) << name;
    EXPECT_EQ(reply->errorCode, error::kDecryptFailed) << name;
    EXPECT_EQ(reply->indexId, lastIndex()) << name;
    // The error text must not give the session key away.
    EXPECT_EQ(reply->body.find(key), std::string::npos) << name;
  }
  // The connection goes on: a good request is still answered.
  reply = Request(client, command::kEcho, EncryptEcb(key, "still here"), 1);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->errorCode, 0);
  EXPECT_EQ(reply->body, "still here");
}

TEST_F(DemoServerE2E, EncryptedJsonRequestsAreDecryptedBeforeTheyAreRead) {
  RawClient client = Connect();
  const std::string key = Login(client, "erin", 24);
  ASSERT_FALSE(key.empty());
  // The body is unreadable as JSON until it is decrypted, so getting 42 back proves the order of
  // the two steps. It also covers encryption for a command other than echo.
  const auto reply = Request(client, command::kHeartbeat, EncryptEcb(key, R"({"clientTime": 42})"), 1);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->errorCode, 0) << reply->body;
  EXPECT_EQ(JsonBody(*reply).value("clientTime", 0), 42);
}

// --- echo, heartbeat, framing ----------------------------------------------

TEST_F(DemoServerE2E, PlainEchoReturnsTheBodyUnchanged) {
  // The largest body leaves room for the 10-byte header: 65526 + 10 is exactly 65536, the highest
  // length the server accepts.
  const std::vector<std::pair<const char*, std::string>> bodies = {
      {"empty", ""},
      {"every byte value", AllByteValues()},
      {"largest body", std::string(65536 - 10, 'z')},
  };
  RawClient client = Connect();
  for (const auto& [name, body] : bodies) {
    const auto reply = Request(client, command::kEcho, body);
    ASSERT_TRUE(reply.has_value()) << name;
    EXPECT_EQ(reply->commandId, command::kEcho) << name;
    EXPECT_EQ(reply->indexId, lastIndex()) << name;
    // The length field counts the header and the body but not its own four bytes, so an empty body
    // gives 10.
    EXPECT_EQ(reply->length, static_cast<std::int32_t>(10 + body.size())) << name;
    EXPECT_EQ(reply->body, body) << name;
  }
}

TEST_F(DemoServerE2E, FramesAreCutFromTheStreamWhateverTheWrites) {
  RawClient client = Connect();
  // One frame written a byte at a time.
  const std::string frame = EncodeFrame(command::kEcho, 20001, "split");
  // The frame is 4 + 10 + 5 = 19 bytes, so the server may see its length field and header in
  // pieces and must keep what it has until the rest arrives.
  for (char byte : frame) ASSERT_TRUE(client.SendBytes(std::string(1, byte)));
  auto reply = client.Receive();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->indexId, 20001);
  EXPECT_EQ(reply->body, "split");

  // Three frames in one write: three replies in order.
  ASSERT_TRUE(client.SendBytes(EncodeFrame(command::kEcho, 20002, "a") + EncodeFrame(command::kEcho, 20003, "") +
                               EncodeFrame(command::kEcho, 20004, "ccc")));
  // The middle frame has no body. It checks that a frame ending right after its header does not
  // shift the start of the next one.
  for (const auto& [index, body] :
       std::vector<std::pair<int, std::string>>{{20002, "a"}, {20003, ""}, {20004, "ccc"}}) {
    reply = client.Receive();
    ASSERT_TRUE(reply.has_value()) << index;
    EXPECT_EQ(reply->indexId, index);
    EXPECT_EQ(reply->body, body);
  }
}

TEST_F(DemoServerE2E, HeartbeatAnswersWithTheServerTime) {
  RawClient client = Connect();
  // Taken before the request and in the same unit as serverTime, so the two can be compared
  // directly.
  const auto before =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  const auto reply = Request(client, command::kHeartbeat, R"({"clientTime": 123456})");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->indexId, lastIndex());
  EXPECT_EQ(reply->errorCode, 0);
  const json body = JsonBody(*reply);
  ASSERT_TRUE(body.is_object()) << reply->body;
  EXPECT_EQ(body.value("clientTime", 0), 123456);
  // Milliseconds since the epoch on the same machine's clock (an hour of slack).
  EXPECT_GE(body.value("serverTime", 0LL), before - 3600 * 1000);
  // The 0LL default makes value() read a 64-bit number; milliseconds since the epoch do not fit in
  // an int. A missing field reads as 0 and fails the lower bound above.
  EXPECT_LE(body.value("serverTime", 0LL), before + 3600 * 1000);

  // An empty body is not JSON, yet a heartbeat accepts it: clientTime is optional.
  const auto bare = Request(client, command::kHeartbeat, "");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->errorCode, 0);
  EXPECT_TRUE(JsonBody(*bare).contains("serverTime"));
}

TEST_F(DemoServerE2E, UnknownCommandGetsAnErrorReply) {
  RawClient client = Connect();
  const auto reply = Request(client, 999, "anything");
  ASSERT_TRUE(reply.has_value());
  // The reply repeats the command id even though the server does not know it, so a client can
  // still match it to its request.
  EXPECT_EQ(reply->commandId, 999);
  EXPECT_EQ(reply->indexId, lastIndex());
  EXPECT_EQ(reply->errorCode, error::kUnknownCommand);
}

TEST_F(DemoServerE2E, ServesManyClientsAtOnce) {
  constexpr int kClients = 64;
  constexpr int kRequestsEach = 10;
  std::vector<RawClient> clients;
  for (int i = 0; i < kClients; ++i) clients.push_back(Connect());
  for (int round = 0; round < kRequestsEach; ++round) {
    // All 64 requests of a round are sent before a reply is read, so the server has many clients
    // waiting at the same time.
    for (int i = 0; i < kClients; ++i) {
      ASSERT_TRUE(clients[i].Send(command::kEcho, 1000 * i + round, "client " + std::to_string(i)));
    }
    for (int i = 0; i < kClients; ++i) {
      const auto reply = clients[i].Receive();
      ASSERT_TRUE(reply.has_value()) << "client " << i << " round " << round;
      // The index combines client and round, for example 5003 for client 5 in round 3. A reply
      // sent to the wrong client or out of order would not match.
      EXPECT_EQ(reply->indexId, 1000 * i + round);
      EXPECT_EQ(reply->body, "client " + std::to_string(i));
    }
  }
}

TEST(DemoServerIpv6E2E, ListensOnTheIpv6Loopback) {
  // Some sandboxes have no IPv6 loopback; the server cannot help that.
  if (!testing_support::HasIpv6Loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback (::1)";

  // This test runs its own process because the fixture would already have started a server with
  // the default host.
  DemoServerProcess server;
  ASSERT_EQ(server.Start({"--host", "::1"}), "");
  RawClient client;
  ASSERT_EQ(client.Connect("::1", server.port()), "");
  ASSERT_TRUE(client.Send(command::kEcho, 30001, "six"));
  const auto reply = client.Receive();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->indexId, 30001);
  EXPECT_EQ(reply->body, "six");
  // There is no TearDown here, and the destructor stops the server without looking at its exit
  // status.
  ExpectCleanExit(server);
}

// --- rooms and dealing -----------------------------------------------------

// Reads the hand pushed to a player: command kHand, index id 0.
std::vector<std::string> ReceiveHand(RawClient& client, int expectedSeat) {
  // Takes whatever frame comes next, so the player who asked for the deal must have read the reply
  // first.
  const auto push = client.Receive();
  if (!push) {
    ADD_FAILURE() << "no hand pushed to seat " << expectedSeat;
    return {};
  }
  EXPECT_EQ(push->commandId, command::kHand);
  EXPECT_EQ(push->indexId, 0);
  const json body = JsonBody(*push);
  EXPECT_EQ(body.value("seat", -1), expectedSeat) << push->body;
  // Also covers a body that is not JSON at all in the contains test, and guards the conversion
  // below, which throws if hand is not an array.
  if (!body.contains("hand") || !body["hand"].is_array()) {
    ADD_FAILURE() << "a hand push without a hand: " << push->body;
    return {};
  }
  return body["hand"].get<std::vector<std::string>>();
}

TEST_F(DemoServerE2E, TwoPlayersAreDealtDisjointHandsFromOneDeck) {
  RawClient alice = Connect();
  RawClient bob = Connect();
  Login(alice, "alice");
  Login(bob, "bob");
  // The order of joining sets the seats: alice gets 0 and bob gets 1, and the players list in the
  // reply follows the same order.
  JoinRoom(alice, "table-1");
  JoinRoom(bob, "table-1");

  const auto reply = Request(alice, command::kDeal, R"({"handSize": 13})");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->commandId, command::kDeal);
  EXPECT_EQ(reply->indexId, lastIndex());
  EXPECT_EQ(reply->errorCode, 0) << reply->body;
  EXPECT_EQ(JsonBody(*reply).value("players", json::array()), (json{"alice", "bob"}));

  // Each hand arrives on its player's own connection, so the two could be read in either order.
  // Request has already taken alice's reply off her stream.
  const std::vector<std::string> aliceHand = ReceiveHand(alice, 0);
  const std::vector<std::string> bobHand = ReceiveHand(bob, 1);
  ASSERT_EQ(aliceHand.size(), 13u);
  ASSERT_EQ(bobHand.size(), 13u);
  std::set<std::string> cards;
  for (const auto& card : aliceHand) {
    EXPECT_TRUE(IsCardName(card)) << card;
    cards.insert(card);
  }
  for (const auto& card : bobHand) {
    EXPECT_TRUE(IsCardName(card)) << card;
    cards.insert(card);
  }
  // The set drops duplicates, so 13 + 13 cards give 26 entries only if no card occurs twice,
  // within a hand or across both.
  EXPECT_EQ(cards.size(), 26u) << "the two hands share a card or repeat one";
}

TEST_F(DemoServerE2E, TheSameSeedDealsTheSameCards) {
  // Every server gets the same requests from one new client, which leaves the seed as the only
  // intended difference. Each server must be fresh, because an earlier deal would have used up
  // part of its random sequence.
  auto dealOnce = [](DemoServerProcess& server) {
    RawClient client;
    EXPECT_EQ(client.Connect("127.0.0.1", server.port()), "");
    client.Send(command::kLogin, 1, R"({"user": "solo"})");
    client.Receive();
    client.Send(command::kJoinRoom, 2, R"({"room": "r"})");
    client.Receive();
    // One player takes all 52 cards, so the comparison covers the order of the whole deck.
    client.Send(command::kDeal, 3, R"({"handSize": 52})");
    // Reads the reply to the deal, so that the hand push is the next frame for ReceiveHand.
    client.Receive();
    return ReceiveHand(client, 0);
  };
  DemoServerProcess sameSeed;
  ASSERT_EQ(sameSeed.Start({"--seed", "7"}), "");
  DemoServerProcess otherSeed;
  ASSERT_EQ(otherSeed.Start({"--seed", "8"}), "");

  const std::vector<std::string> first = dealOnce(server_);
  ASSERT_EQ(first.size(), 52u);
  // 52 distinct entries mean that the hand is a full deck without a repeat.
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 52u);
  // Comparing vectors takes the order into account. As sets, any two full decks would be equal,
  // even with different seeds.
  EXPECT_EQ(dealOnce(sameSeed), first);
  EXPECT_NE(dealOnce(otherSeed), first);
  ExpectCleanExit(sameSeed);
  ExpectCleanExit(otherSeed);
}

TEST_F(DemoServerE2E, RoomRequestsNeedALoginAndARoom) {
  struct Case {
    const char* name;
    bool loggedIn;
    // Needs loggedIn as well, since joining a room before login is refused.
    bool inRoom;
    std::uint16_t commandId;
    std::string body;
    std::int16_t expectedError;
  };
  const std::vector<Case> cases = {
      {"join before login", false, false, command::kJoinRoom, R"({"room": "r"})", error::kNotLoggedIn},
      {"join without a name", true, false, command::kJoinRoom, R"({"room": ""})", error::kBadRequest},
      {"deal outside a room", true, false, command::kDeal, "{}", error::kNotInRoom},
      {"chat outside a room", true, false, command::kChat, "hi", error::kNotInRoom},
      {"leave outside a room", true, false, command::kLeaveRoom, "", error::kNotInRoom},
      {"hand of 0", true, true, command::kDeal, R"({"handSize": 0})", error::kBadRequest},
      {"hand larger than the deck", true, true, command::kDeal, R"({"handSize": 53})", error::kBadRequest},
      {"hand size not a number", true, true, command::kDeal, R"({"handSize": "five"})", error::kBadRequest},
  };
  for (const Case& c : cases) {
    // A new connection for each case, so no login or room membership carries over from the case
    // before.
    RawClient client = Connect();
    if (c.loggedIn) Login(client, "frank");
    if (c.inRoom) JoinRoom(client, "rules");
    const auto reply = Request(client, c.commandId, c.body);
    ASSERT_TRUE(reply.has_value()) << c.name;
    EXPECT_EQ(reply->errorCode, c.expectedError) << c.name << ": " << reply->body;
    EXPECT_EQ(reply->indexId, lastIndex()) << c.name;
  }
}

TEST_F(DemoServerE2E, AFullRoomRefusesTheNinthPlayer) {
  std::vector<RawClient> players;
  for (int i = 0; i < 8; ++i) {
    players.push_back(Connect());
    Login(players.back(), "p" + std::to_string(i));
    JoinRoom(players.back(), "crowded");
  }
  RawClient late = Connect();
  Login(late, "late");
  // Sent with Request because JoinRoom would fail the test on the very error that is expected
  // here.
  const auto reply = Request(late, command::kJoinRoom, R"({"room": "crowded"})");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->errorCode, error::kRoomFull);
  // Eight players of 6 cards fit in one deck; of 7 they do not.
  const auto tooMany = Request(players[0], command::kDeal, R"({"handSize": 7})");
  ASSERT_TRUE(tooMany.has_value());
  EXPECT_EQ(tooMany->errorCode, error::kBadRequest);
  // The hand of 7 needs 8 * 7 = 56 cards and was refused, and 8 * 6 = 48 is within 52. The refused
  // deal pushes no hand, so the next frame on this connection is the reply to this one.
  const auto fits = Request(players[0], command::kDeal, R"({"handSize": 6})");
  ASSERT_TRUE(fits.has_value());
  EXPECT_EQ(fits->errorCode, 0) << fits->body;
}

TEST_F(DemoServerE2E, PlayersWhoLeaveOrDisconnectAreNoLongerDealt) {
  RawClient alice = Connect();
  Login(alice, "alice");
  JoinRoom(alice, "t");
  {
    // The inner scope ends bob's connection without a leave request, while carol leaves by command
    // first. The deal below must count neither of them.
    RawClient bob = Connect();
    Login(bob, "bob");
    JoinRoom(bob, "t");
    RawClient carol = Connect();
    Login(carol, "carol");
    JoinRoom(carol, "t");
    const auto left = Request(carol, command::kLeaveRoom, "");
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->errorCode, 0);
  }  // bob disconnects here
  // A round trip on a connection opened after bob's close lets the server see
  // that close before alice's next request.
  RawClient probe = Connect();
  ASSERT_TRUE(Request(probe, command::kHeartbeat, "").has_value());

  const auto reply = Request(alice, command::kDeal, "{}");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->errorCode, 0) << reply->body;
  EXPECT_EQ(JsonBody(*reply).value("players", json::array()), (json{"alice"}));
  // The request names no hand size, so this also pins the default of 5 cards.
  EXPECT_EQ(ReceiveHand(alice, 0).size(), 5u);
}

// --- chat relay -------------------------------------------------------------

TEST_F(DemoServerE2E, ChatRelayDeliversTheExactBytesToTheOtherPlayersOfTheRoom) {
  RawClient alice = Connect();
  RawClient bob = Connect();
  RawClient stranger = Connect();
  Login(alice, "alice");
  Login(bob, "bob");
  Login(stranger, "stranger");
  JoinRoom(alice, "voice");
  JoinRoom(bob, "voice");
  // A logged-in player in another room, who shows that the relay goes by room and not to everyone
  // who is logged in.
  JoinRoom(stranger, "elsewhere");

  // Voice packets are binary: every byte value, NUL included.
  const std::string voice = AllByteValues() + AllByteValues();
  const auto ack = Request(alice, command::kChat, voice);
  ASSERT_TRUE(ack.has_value());
  EXPECT_EQ(ack->commandId, command::kChat);
  EXPECT_EQ(ack->indexId, lastIndex());
  EXPECT_EQ(ack->errorCode, 0);
  // Counts the receivers without the sender, so it is 1 for bob alone. The default of -1 keeps a
  // missing field from passing as a count.
  EXPECT_EQ(JsonBody(*ack).value("delivered", -1), 1);

  const auto relayed = bob.Receive();
  ASSERT_TRUE(relayed.has_value());
  EXPECT_EQ(relayed->commandId, command::kChatRelay);
  // Pushed frames carry index id 0, like the dealt hands, since they answer no request of the
  // receiver.
  EXPECT_EQ(relayed->indexId, 0);
  EXPECT_EQ(relayed->markCode, 0);
  EXPECT_EQ(relayed->body, voice);

  // Checked after bob has his copy, so the server has already handled the chat and a wrong copy
  // would be due by now.
  EXPECT_TRUE(alice.StaysSilent()) << "the sender got its own chat back";
  EXPECT_TRUE(stranger.StaysSilent()) << "a player of another room got the chat";
}

TEST_F(DemoServerE2E, EncryptedChatIsRelayedAsPlainBytes) {
  RawClient alice = Connect();
  RawClient bob = Connect();
  // Alice and bob have separate session keys, and the message is encrypted with alice's. Bob can
  // get the plain bytes only if the server decrypts before it relays.
  const std::string key = Login(alice, "alice", 32);
  Login(bob, "bob");
  JoinRoom(alice, "secret");
  JoinRoom(bob, "secret");
  // The explicit length of 9 keeps the NUL and the 0xff behind it; without it the string would end
  // after 7 bytes.
  const std::string message = std::string("\x01\x02voice\x00\xff", 9);
  const auto ack = Request(alice, command::kChat, EncryptEcb(key, message), 1);
  ASSERT_TRUE(ack.has_value());
  EXPECT_EQ(ack->errorCode, 0);
  const auto relayed = bob.Receive();
  ASSERT_TRUE(relayed.has_value());
  EXPECT_EQ(relayed->body, message);
}

// --- robustness -------------------------------------------------------------

// Random headers and bodies, plain and "encrypted": each request gets exactly
// one reply with its index id, and the server ends cleanly (TearDown).
TEST_F(DemoServerE2E, RandomRequestsAreAnsweredOneByOne) {
  // A fixed seed gives the same sequence on every run, because the standard defines the output of
  // mt19937. The number in a failure message therefore points to a request that can be reproduced.
  // Taking remainders also avoids the distribution classes, whose results differ between
  // libraries.
  std::mt19937 random(20261222);
  const std::vector<std::uint16_t> commands = {command::kLogin,
                                               command::kHeartbeat,
                                               command::kEcho,
                                               command::kJoinRoom,
                                               command::kLeaveRoom,
                                               command::kDeal,
                                               command::kChat,
                                               0,
                                               4,
                                               65535};
  // Some bodies are valid for one command and wrong for the others. The rest strain the parser or
  // its callers: a number far beyond the deck, characters outside ASCII, a byte that is not UTF-8,
  // arrays nested 3000 deep, and JSON that is not an object.
  const std::vector<std::string> jsonBodies = {
      R"({"user": "r", "keyLength": 32})",
      R"({"room": "chaos"})",
      R"({"handSize": 52})",
      R"({"handSize": 1e9})",
      R"({"user": "é中"})",
      R"({"clientTime": [[[[1]]]]})",
      R"({"user": null})",
      "{\"user\": \"\xff\"}",
      std::string(3000, '[') + std::string(3000, ']'),
      "{}",
      "null",
      "\"text\"",
  };
  RawClient client = Connect();
  std::string key = Login(client, "r", 32);
  for (int i = 0; i < 400; ++i) {
    const std::uint16_t commandId = commands[random() % commands.size()];
    std::string body;
    if (random() % 2 == 0) {
      body = jsonBodies[random() % jsonBodies.size()];
    } else {
      // Sizes run from 0 to 199, so empty bodies occur as well.
      body.resize(random() % 200);
      for (char& byte : body) byte = static_cast<char>(random());
    }
    const bool encrypt = random() % 3 == 0;
    // About half of the requests marked as encrypted really are. The others carry plain or random
    // bytes under the mark, which sends the server down its decryption error path.
    if (encrypt && random() % 2 == 0) body = EncryptEcb(key, body);
    // Starts at 50000 and is never 0, so the loop below can skip pushes by their index without
    // skipping a reply.
    const std::int32_t index = 50000 + i;
    ASSERT_TRUE(client.Send(commandId, index, body, encrypt ? 1 : 0));
    std::optional<Frame> reply;
    // Once this client has logged in and joined a room, its own deals push hands to it. A timeout
    // or a close gives an empty reply and ends the loop.
    do {
      reply = client.Receive();  // skips the hand pushes of deals
    } while (reply && reply->indexId == 0);
    ASSERT_TRUE(reply.has_value()) << "request " << i << " got no reply";
    EXPECT_EQ(reply->indexId, index);
    EXPECT_EQ(reply->commandId, commandId);
    // A successful login replaces the session key, so later bodies must be encrypted with the new
    // one. Without this they would all fail to decrypt and the good path would go untested.
    if (commandId == command::kLogin && reply->errorCode == 0) key = JsonBody(*reply).value("key", key);
  }
}

// --- logging ------------------------------------------------------------------

TEST(DemoServerLogE2E, VerboseLogsCommandIdsButNeverTheKeyOrBodies) {
  DemoServerProcess server;
  ASSERT_EQ(server.Start({"--verbose"}), "");
  RawClient client;
  ASSERT_EQ(client.Connect("127.0.0.1", server.port()), "");
  ASSERT_TRUE(client.Send(command::kLogin, 40001, R"({"user": "gina"})"));
  const auto login = client.Receive();
  ASSERT_TRUE(login.has_value());
  const std::string key = JsonBody(*login).value("key", "");
  // Also makes the search for the key below meaningful, because find reports an empty string as
  // present in any text.
  ASSERT_EQ(key.size(), 16u);
  const std::string secret = "top-secret-payload";
  ASSERT_TRUE(client.Send(command::kEcho, 40002, EncryptEcb(key, secret), 1));
  const auto echo = client.Receive();
  ASSERT_TRUE(echo.has_value());
  // Proves that the server had the decrypted text in hand, so its absence from the log says
  // something.
  EXPECT_EQ(echo->body, secret);
  client.Close();
  // The server is stopped before the log is read, so the text is complete. The file stays readable
  // after that because it belongs to the process object's folder.
  ExpectCleanExit(server);

  const std::string log = server.LogText();
  // Commands 1 and 3 are the login and the echo. Finding both shows that verbose logging was on,
  // without which the two checks for absent text would prove little.
  EXPECT_NE(log.find("received command 1 index 40001"), std::string::npos) << log;
  EXPECT_NE(log.find("received command 3 index 40002"), std::string::npos) << log;
  EXPECT_EQ(log.find(key), std::string::npos) << "the session key was logged";
  EXPECT_EQ(log.find(secret), std::string::npos) << "a decrypted body was logged";
}

}  // namespace
}  // namespace demo_test
