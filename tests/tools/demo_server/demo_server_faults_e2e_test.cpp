// The fault options the transport tests use, and how the server treats
// frames whose length field is out of range.

#include "demo_server_fixture.h"

namespace demo_test {
namespace {

class DemoServerFaultsE2E : public DemoServerFixture {};

TEST_F(DemoServerFaultsE2E, DropAfterClosesTheConnectionAfterThatManyFrames) {
  StartServer({"--drop-after", "3"});
  RawClient client = Connect();
  // Four frames in one write: three are answered, then the connection closes.
  std::string frames;
  // Indexes 1 to 4 tell the replies apart, so the loop below can check that the first three frames
  // were answered in the order they were sent.
  for (int index = 1; index <= 4; ++index)
    frames += EncodeFrame(command::kEcho, index, "frame " + std::to_string(index));
  ASSERT_TRUE(client.SendBytes(frames));
  for (int index = 1; index <= 3; ++index) {
    const auto reply = client.Receive();
    ASSERT_TRUE(reply.has_value()) << index;
    EXPECT_EQ(reply->indexId, index);
  }
  // WaitForClose reports through extraBytes what still arrived before the close, so a reply to
  // frame 4 would show up here as a count above 0.
  std::size_t extraBytes = 0;
  EXPECT_TRUE(client.WaitForClose(kReplyTimeout, &extraBytes));
  EXPECT_EQ(extraBytes, 0u) << "the fourth frame was answered";
  EXPECT_NE(server_.LogText().find("closing after 3 frames"), std::string::npos);

  // Every connection gets its own count, and frames without a reply count too.
  RawClient next = Connect();
  ASSERT_TRUE(next.Send(command::kEcho, 5, "again"));
  const auto reply = next.Receive();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->body, "again");
  // These are two frames, one of length 0 and one of length 2 with the bytes "xy". Both are
  // shorter than the 10-byte header and get no reply, but together with the echo they make three,
  // which is what closes the connection.
  ASSERT_TRUE(next.SendBytes(LittleEndian32(0) + LittleEndian32(2) + "xy"));
  EXPECT_TRUE(next.WaitForClose());
}

TEST_F(DemoServerFaultsE2E, OversizeAnswersTheFirstRequestWithALengthAboveTheLimit) {
  StartServer({"--oversize"});
  RawClient client = Connect();
  ASSERT_TRUE(client.Send(command::kEcho, 777, "hi"));
  // The four length bytes are read by hand because this frame breaks the length limit on purpose.
  const auto lengthField = client.ReceiveBytes(4);
  ASSERT_TRUE(lengthField.has_value());
  const std::int32_t length = ReadLittleEndian32(*lengthField);
  EXPECT_GE(length, 65537);
  // The claimed bytes do follow, starting with the request's header.
  const auto rest = client.ReceiveBytes(static_cast<std::size_t>(length));
  ASSERT_TRUE(rest.has_value());
  // The length field has already been consumed, so rest starts with the 2-byte command id and the
  // index id sits at offsets 2 to 5.
  EXPECT_EQ(ReadLittleEndian32(rest->substr(2, 4)), 777);
}

TEST_F(DemoServerFaultsE2E, ShortFrameSendsALengthBelowTheHeaderBeforeTheReply) {
  StartServer({"--short-frame"});
  RawClient client = Connect();
  ASSERT_TRUE(client.Send(command::kEcho, 888, "payload"));
  const auto shortFrame = client.ReceiveBytes(8);
  ASSERT_TRUE(shortFrame.has_value());
  // A length of 4 followed by 4 bytes makes the 8 bytes read above. Taking all of them leaves the
  // stream at the length field of the real reply, which Receive needs.
  EXPECT_EQ(ReadLittleEndian32(shortFrame->substr(0, 4)), 4);
  const auto reply = client.Receive();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->indexId, 888);
  EXPECT_EQ(reply->body, "payload");
  // Only the first request of a connection gets one.
  ASSERT_TRUE(client.Send(command::kEcho, 889, "second"));
  const auto second = client.Receive();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->indexId, 889);
}

TEST_F(DemoServerFaultsE2E, StallReadsButNeverAnswers) {
  StartServer({"--stall"});
  RawClient client = Connect();
  ASSERT_TRUE(client.Send(command::kLogin, 1, R"({"user": "x"})"));
  ASSERT_TRUE(client.Send(command::kEcho, 2, std::string(1000, 'e')));
  EXPECT_TRUE(client.StaysSilent());  // neither a reply nor a close
}

struct BadLengthCase {
  const char* name;
  // Signed, like the length field on the wire, so that a negative length can be a case too.
  std::int32_t length;
};
// GoogleTest finds this by argument-dependent lookup and prints it in failure messages in place of
// the raw bytes of the struct.
void PrintTo(const BadLengthCase& c, std::ostream* out) { *out << c.name << " (" << c.length << ")"; }

class DemoServerBadLengthE2E : public DemoServerFixture, public ::testing::WithParamInterface<BadLengthCase> {};

TEST_P(DemoServerBadLengthE2E, ClosesTheConnectionWithALogLine) {
  StartServer();
  RawClient client = Connect();
  // Just 64 bytes follow the length, far fewer than 65537 or 0x7fffffff announce. The server must
  // therefore judge the length field itself, since waiting for the whole frame would never end in
  // a close.
  ASSERT_TRUE(client.SendBytes(LittleEndian32(GetParam().length) + std::string(64, '\0')));
  EXPECT_TRUE(client.WaitForClose());
  EXPECT_NE(server_.LogText().find("frame length " + std::to_string(GetParam().length) + " is outside 0..65536"),
            std::string::npos)
      << server_.LogText();
  // Other connections are served as before.
  RawClient other = Connect();
  ASSERT_TRUE(other.Send(command::kEcho, 3, "fine"));
  const auto reply = other.Receive();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->body, "fine");
}

INSTANTIATE_TEST_SUITE_P(Lengths, DemoServerBadLengthE2E,
                         ::testing::Values(BadLengthCase{"OneAboveTheLimit", 65537}, BadLengthCase{"Huge", 0x7fffffff},
                                           BadLengthCase{"MinusOne", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

class DemoServerShortRequestE2E : public DemoServerFixture, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(DemoServerShortRequestE2E, IsDroppedAndTheNextFrameIsAnswered) {
  StartServer();
  RawClient client = Connect();
  const std::int32_t length = GetParam();
  // The short frame is complete, so the echo starts right behind it: with length 9 that is at
  // offset 4 + 9 = 13. Dropping too few or too many bytes would misplace the echo's length field
  // and lose the reply.
  ASSERT_TRUE(client.SendBytes(LittleEndian32(length) + std::string(static_cast<std::size_t>(length), '\x01') +
                               EncodeFrame(command::kEcho, 4242, "after")));
  const auto reply = client.Receive();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->indexId, 4242);
  EXPECT_EQ(reply->body, "after");
  EXPECT_NE(server_.LogText().find("dropped a frame of length " + std::to_string(length)), std::string::npos)
      << server_.LogText();
}

// 0 is the smallest length in range and 9 is one byte short of the 10-byte header.
INSTANTIATE_TEST_SUITE_P(Lengths, DemoServerShortRequestE2E, ::testing::Values(0, 4, 9));

}  // namespace
}  // namespace demo_test
