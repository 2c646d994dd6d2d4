/*
 * Starts a demo-server for a test, connects raw clients to it and wraps the common exchanges.
 * Request is the base of Login and JoinRoom: it sends one frame and takes the next one as the
 * reply, so no unread push may be waiting on that client. TearDown stops a server that is still
 * running and checks its exit status.
 */
#include "demo_server_fixture.h"

#include <sys/wait.h>

namespace demo_test {

// The false turns parse exceptions off. On the discarded value is_object() and contains() are
// false, but value() throws for anything that is not an object.
nlohmann::json JsonBody(const Frame& frame) { return nlohmann::json::parse(frame.body, nullptr, false); }

void ExpectCleanExit(DemoServerProcess& server) {
  const std::optional<int> status = server.Stop();
  ASSERT_TRUE(status.has_value()) << "demo-server was not running";
  // A server that had to be killed by a signal fails WIFEXITED, so a hang at shutdown counts as a
  // failure too.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << "demo-server ended with wait status " << *status << "; log:\n"
      << server.LogText();
}

void DemoServerFixture::TearDown() {
  if (server_.running()) ExpectCleanExit(server_);
}

void DemoServerFixture::StartServer(const std::vector<std::string>& arguments) {
  const std::string failure = server_.Start(arguments);
  ASSERT_EQ(failure, "");
  ASSERT_NE(server_.port(), 0);
}

RawClient DemoServerFixture::Connect(const std::string& host) {
  RawClient client;
  const std::string failure = client.Connect(host, server_.port());
  // EXPECT, because the ASSERT macros need a function that returns void.
  EXPECT_EQ(failure, "") << "connect to " << host << " port " << server_.port();
  return client;
}

std::optional<Frame> DemoServerFixture::Request(RawClient& client, std::uint16_t commandId, const std::string& body,
                                                std::int16_t markCode) {
  // The counter is shared by all clients of the test and moves on even if Send fails, so
  // lastIndex() names the latest request: 10001 after the first one.
  if (!client.Send(commandId, nextIndex_++, body, markCode)) return std::nullopt;
  return client.Receive();
}

std::string DemoServerFixture::Login(RawClient& client, const std::string& user, int keyLength) {
  const auto reply = Request(client, command::kLogin, nlohmann::json{{"user", user}, {"keyLength", keyLength}}.dump());
  if (!reply || reply->errorCode != 0) {
    ADD_FAILURE() << "login of " << user << " refused";
    return {};
  }
  EXPECT_EQ(reply->indexId, lastIndex());
  const nlohmann::json body = JsonBody(*reply);
  // Checked before the read below, where get would throw on a value of another type.
  if (!body.is_object() || !body.contains("key") || !body["key"].is_string()) {
    ADD_FAILURE() << "login reply without a key: " << reply->body;
    return {};
  }
  return body["key"].get<std::string>();
}

void DemoServerFixture::JoinRoom(RawClient& client, const std::string& room) {
  const auto reply = Request(client, command::kJoinRoom, nlohmann::json{{"room", room}}.dump());
  ASSERT_TRUE(reply.has_value());
  ASSERT_EQ(reply->errorCode, 0) << reply->body;
}

}  // namespace demo_test
