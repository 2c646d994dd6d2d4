/*
 * Tests how a voice frame becomes a packet and back: a length byte, eight index bytes, a rate
 * code, then the data. Serialising borrows a scratch header, which the matching release call gives
 * back, and the tests follow that pairing through copies, moves and repeated releases.
 */
#include "voice/VoicePacketWrapper.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/log_capture.h"
#include "voice_rig.h"

namespace {

TEST(VoicePacketTest, SerialisesLengthIndexLittleEndianRateCodeAndData) {
  for (std::size_t m : {0u, 1u, 38u, 245u}) {
    std::vector<std::uint8_t> data(m);
    // The pattern wraps past 255 from i = 37 on, so the larger sizes also cover high byte values.
    for (std::size_t i = 0; i < m; ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    VoicePacketWrapper frame(0x0102030405060708ULL, std::int32_t{16000}, data);
    std::vector<std::uint8_t> packet = frame.GetSampleData();
    EXPECT_EQ(voice_rig::Packet(0x0102030405060708ULL, 16, data), packet) << m;
    // The length byte counts the whole packet, itself included. 245 data bytes give 255, the most
    // it can hold.
    EXPECT_EQ(m + 10, packet[0]);
    frame.ReleaseSampleData();
  }
}

TEST(VoicePacketTest, ConstructorsAgreeOnTheValue) {
  std::vector<std::uint8_t> data = {9, 8, 7};
  // The argument's type selects the constructor: an int32 is a rate in Hz and is divided down to
  // 32, while a uint8 is already the code.
  VoicePacketWrapper fromHz(5, std::int32_t{32000}, data);
  VoicePacketWrapper fromCode(5, std::uint8_t{32}, data);
  std::vector<std::uint8_t> packet = voice_rig::Packet(5, 32, data);
  // Skips the length byte, since a header begins with the index.
  VoicePacketWrapper fromHeader(packet.data() + 1, data);
  EXPECT_EQ(32, fromHz.Frequency);
  EXPECT_EQ(fromHz, fromCode);
  EXPECT_EQ(fromHz, fromHeader);
  VoicePacketWrapper big(packet.data() + 1, data);
  big.Index = ~0ULL;
  std::vector<std::uint8_t> header = big.ObtainHeaders();
  EXPECT_EQ(~0ULL, VoicePacketWrapper(header.data(), {}).Index);
  big.ReleaseHeaders();
  VoicePacketWrapper copy = big;  // the value only, no scratch header
  testing_support::LogCapture log;
  copy.ReleaseHeaders();
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "[VoicePacketWrapper.ReleaseHeaders]tempHeaderData is null!"));
}

TEST(VoicePacketTest, HeadersReleasedTwiceWarnAndOversizedDataIsRefused) {
  // 246 + 10 = 256 no longer fits the length byte, so nothing is serialised.
  VoicePacketWrapper frame(1, std::uint8_t{8}, std::vector<std::uint8_t>(246, 1));
  testing_support::LogCapture log;
  EXPECT_TRUE(frame.GetSampleData().empty());
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "more than a packet holds"));
  frame.RawData.resize(10);
  EXPECT_EQ(20u, frame.GetSampleData().size());
  frame.ReleaseSampleData();
  // ReleaseSampleData has already given the header back, so this second release finds none and
  // warns.
  frame.ReleaseHeaders();
  EXPECT_EQ(1, log.Count(kelvo::LogType::Warning, "tempHeaderData is null!"));
}

// A wrapper moved from while it held a scratch header (moved into the packet
// list mid-serialisation) holds none afterwards: serialising it again takes a
// fresh one instead of writing into the moved-away storage.
TEST(VoicePacketTest, AMovedFromWrapperTakesAFreshHeader) {
  for (const bool byAssignment : {false, true}) {
    SCOPED_TRACE(byAssignment ? "move assignment" : "move construction");
    VoicePacketWrapper frame(3, std::uint8_t{16}, {1, 2, 3});
    frame.ObtainHeaders();
    std::optional<VoicePacketWrapper> moved;
    if (byAssignment) {
      moved.emplace();
      moved->ObtainHeaders();  // its own header goes back first
      *moved = std::move(frame);
    } else {
      moved.emplace(std::move(frame));
    }
    // New values for the emptied wrapper. Its data moved away, so its packet carries none, while
    // `moved` still serialises the original three bytes.
    frame.Index = 4;
    frame.Frequency = 8;
    EXPECT_EQ(voice_rig::Packet(4, 8, {}), frame.GetSampleData());
    EXPECT_EQ(voice_rig::Packet(3, 16, {1, 2, 3}), moved->GetSampleData());
    frame.ReleaseSampleData();
    moved->ReleaseSampleData();
  }
}

}  // namespace
