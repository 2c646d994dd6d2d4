/*
 * Checks the packet format in both directions: packets built for sending are turned into frames
 * and compared byte by byte, and hand-made frames are given to received packets and read back
 * through their cursor. A frame is a four-byte length that leaves itself out, then command id (2
 * bytes), index id (4), mark code (2), error code (2) and the body, with the header little-endian.
 * Body numbers are written big-endian but read little-endian, so each side is mostly tested
 * against literal bytes. Tests that expect exact index ids set the shared counter
 * OutputPacket::s_indexid first, because constructing an OutputPacket advances it.
 */
#include "net/tcp/Packet.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace Marlo::TCP {
namespace {

// Copies the body into a Bytes of its own, so that it can be compared with literal bytes.
Bytes BodyOf(const Packet& packet) { return Bytes(packet.Body().begin(), packet.Body().end()); }

// BufferData gives no value for a packet with command id 0. That is recorded as a test failure,
// and the caller gets an empty frame. ASSERT_TRUE would not compile here, since it returns without
// a value.
Bytes FrameOf(const OutputPacket& packet) {
  std::optional<Bytes> frame = packet.BufferData();
  EXPECT_TRUE(frame.has_value());
  return frame.value_or(Bytes{});
}

TEST(OutputPacketTest, PacketWithoutBodyIsAFourteenByteFrameWithLengthTen) {
  // The counter holds the last id handed out, so the next packet gets 10001, which is 0x2711 and
  // appears in the frame as 11 27 00 00.
  OutputPacket::s_indexid = 10000;
  OutputPacket packet(7, 0, OutputPacket::DefaultPacketSize);
  EXPECT_EQ(packet.Capacity(), 8192);
  EXPECT_EQ(packet.PacketLength(), 14);
  // The length 0x0A covers the ten header bytes after the length field. The capacity of 8192 has
  // no influence on it.
  EXPECT_EQ(FrameOf(packet), (Bytes{0x0A, 0, 0, 0, 7, 0, 0x11, 0x27, 0, 0, 0, 0, 0, 0}));
}

TEST(OutputPacketTest, FrameCarriesHeaderLittleEndianAndOnlyTheWrittenBody) {
  OutputPacket::s_indexid = 10000;
  OutputPacket packet(0x1234, 1, Bytes{0xAA, 0xBB, 0xCC}, 64);
  ASSERT_EQ(packet.IndexID(), 10001);
  EXPECT_EQ(packet.BodyLength(), 3);
  EXPECT_EQ(FrameOf(packet), (Bytes{0x0D, 0, 0, 0, 0x34, 0x12, 0x11, 0x27, 0, 0, 0x01, 0, 0, 0, 0xAA, 0xBB, 0xCC}));
  // The error code is set after a frame was already produced, so the next BufferData call must
  // reflect the change. As 16 bits, -2 is 0xFFFE, low byte first at offsets 12 and 13.
  packet.setErrorCode(-2);
  EXPECT_EQ(FrameOf(packet)[12], 0xFE);
  EXPECT_EQ(FrameOf(packet)[13], 0xFF);
}

TEST(OutputPacketTest, IndexIdsAreTakenAtConstructionAndWrapToTenThousand) {
  OutputPacket::s_indexid = 10000;
  OutputPacket first(1, 0, 0);
  OutputPacket second(1, 0, 0);
  EXPECT_EQ(first.IndexID(), 10001);
  EXPECT_EQ(second.IndexID(), 10002);

  // One below the maximum, so the next packet takes 2147483647 and the one after it restarts at
  // 10000 instead of overflowing. The temporaries use up ids as well, and so does GetNextIndexID.
  OutputPacket::s_indexid = std::numeric_limits<std::int32_t>::max() - 1;
  EXPECT_EQ(OutputPacket(1, 0, 0).IndexID(), 2147483647);
  EXPECT_EQ(OutputPacket(1, 0, 0).IndexID(), 10000);
  EXPECT_EQ(OutputPacket::GetNextIndexID(), 10001);
}

TEST(OutputPacketTest, CommandIdZeroHasNoFrameAndLargeIdsAreCutToSixteenBits) {
  EXPECT_FALSE(OutputPacket(0, 0, 16).BufferData().has_value());
  // 0x10000 keeps only its low 16 bits, which are 0, so it counts as command id zero. 0x10001 is
  // cut to 1 in the same way.
  EXPECT_FALSE(OutputPacket(0x10000, 0, 16).BufferData().has_value());
  EXPECT_EQ(OutputPacket(0x10001, 0, 16).CommandID(), 1);
}

// One writer call and the bytes it alone must append. The lambdas capture nothing, so they convert
// to the plain function pointer.
struct WriterCase {
  const char* name;
  void (*write)(OutputPacket&);
  Bytes expected;
};

TEST(OutputPacketTest, WritersAppendBigEndian) {
  // Strings carry a four-byte count of UTF-8 bytes, not of characters: the two-character string
  // below has count 3.
  const WriterCase cases[] = {
      {"byte", [](OutputPacket& p) { p.WriteByte(0xF1); }, {0xF1}},
      {"short", [](OutputPacket& p) { p.WriteShort(0x0102); }, {0x01, 0x02}},
      {"negative short", [](OutputPacket& p) { p.WriteShort(-2); }, {0xFF, 0xFE}},
      {"int", [](OutputPacket& p) { p.WriteInt(1); }, {0, 0, 0, 1}},
      {"uint", [](OutputPacket& p) { p.WriteUint(0xA1B2C3D4u); }, {0xA1, 0xB2, 0xC3, 0xD4}},
      {"long", [](OutputPacket& p) { p.WriteLong(0x0102030405060708); }, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"string", [](OutputPacket& p) { p.WriteString("h\xC3\xA9"); }, {0, 0, 0, 3, 'h', 0xC3, 0xA9}},
      {"empty string", [](OutputPacket& p) { p.WriteString(""); }, {0, 0, 0, 0}},
      {"byte buffer prefix",
       [](OutputPacket& p) {
         p.WriteByteBuffer({9, 8, 7}, 2);
       },
       {9, 8}},
  };
  for (const WriterCase& c : cases) {
    OutputPacket packet(5, 0, 32);
    // Written first so that each writer starts at cursor 1. A writer that ignored the cursor would
    // overwrite this byte.
    packet.WriteByte(0x55);
    c.write(packet);
    Bytes expected{0x55};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    const Bytes frame = FrameOf(packet);
    // The body begins at offset 14, after the length field (4) and the header (10).
    EXPECT_EQ(Bytes(frame.begin() + 14, frame.end()), expected) << c.name;
    EXPECT_EQ(packet.BodyLength(), static_cast<std::int32_t>(expected.size())) << c.name;
    // Looking at the lowest length byte is enough: the longest body here has 9 bytes, which gives
    // 19.
    EXPECT_EQ(frame[0], 10 + expected.size()) << c.name;
  }
}

TEST(OutputPacketTest, WritesBeyondTheCapacityFailAndLeaveTheBodyAsItWas) {
  OutputPacket packet(5, 0, 6);
  // Four of the six bytes are now used. The refused writes below need 4, 5 (count and one letter)
  // and 8 bytes, while only 2 are left.
  packet.WriteInt(0x01020304);
  EXPECT_THROW(packet.WriteInt(1), std::out_of_range);
  EXPECT_THROW(packet.WriteString("x"), std::out_of_range);
  EXPECT_THROW(packet.WriteLong(1), std::out_of_range);
  EXPECT_EQ(packet.BodyLength(), 4);
  // An exact fit is accepted, which also shows that the refused writes did not move the cursor.
  // The frame is then 14 + 6 = 20 bytes.
  packet.WriteShort(0x0506);
  EXPECT_THROW(packet.WriteByte(1), std::out_of_range);
  EXPECT_EQ(FrameOf(packet).size(), 20u);

  EXPECT_THROW(OutputPacket(5, 0, Bytes(9), 8), std::out_of_range);
  EXPECT_THROW(OutputPacket(5, 0, -1), std::out_of_range);
  OutputPacket small(5, 0, 8);
  // The count is checked against the source as well: 3 bytes would fit the capacity of 8, but the
  // buffer passed in has only 2.
  EXPECT_THROW(small.WriteByteBuffer({1, 2}, 3), std::out_of_range);
  EXPECT_THROW(small.WriteByteBuffer({1, 2}, -1), std::out_of_range);
  EXPECT_EQ(small.BodyLength(), 0);
}

TEST(OutputPacketTest, ConstructorWithBodyLeavesTheCursorAfterIt) {
  OutputPacket packet(5, 0, Bytes{1, 2}, 4);
  // Two of the four bytes came from the constructor, so this short goes behind them and fills the
  // packet.
  packet.WriteShort(0x0304);
  const Bytes frame = FrameOf(packet);
  EXPECT_EQ(Bytes(frame.begin() + 14, frame.end()), (Bytes{1, 2, 3, 4}));
  EXPECT_THROW(packet.WriteByte(5), std::out_of_range);
}

TEST(InputPacketTest, ReadersTakeLittleEndianAndAdvanceTheCursor) {
  InputPacket packet(
      9, Bytes{0xF1, 0x02, 0x01, 0x01, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1, 0xAA, 0xBB, 0xCC});
  EXPECT_EQ(packet.CommandID(), 9);
  // A packet made from a command id and a body reports length 0, yet its readers go by the bytes
  // actually held, 22 here.
  EXPECT_EQ(packet.BodyLength(), 0);
  EXPECT_EQ(packet.ReadByte(), 0xF1);
  EXPECT_EQ(packet.ReadShort(), 0x0102);
  EXPECT_EQ(packet.ReadInt(), 1);
  EXPECT_EQ(packet.ReadInt(), -2);
  EXPECT_EQ(packet.ReadLong(), 0x0102030405060708);
  EXPECT_EQ(packet.ReadByteBuffer(2), (Bytes{0xAA, 0xBB}));
  EXPECT_EQ(packet.Position(), 21);
  // One byte is left at position 21. The refused read must not consume it, so ReadByte can still
  // fetch it.
  EXPECT_THROW(packet.ReadShort(), std::out_of_range);
  EXPECT_EQ(packet.Position(), 21);
  EXPECT_EQ(packet.ReadByte(), 0xCC);
  EXPECT_THROW(packet.ReadByte(), std::out_of_range);
}

TEST(InputPacketTest, ReadStringTakesACountThenUtf8Bytes) {
  InputPacket packet(1, Bytes{3, 0, 0, 0, 'a', 'b', 'c', 9, 0, 0, 0, 'x'});
  EXPECT_EQ(packet.ReadString(), "abc");
  EXPECT_EQ(packet.Position(), 7);
  EXPECT_THROW(packet.ReadString(), std::out_of_range);  // count 9, one byte left
  // A failed string read leaves the cursor in front of the count, not behind it, so nothing is
  // half consumed.
  EXPECT_EQ(packet.Position(), 7);

  // The count reads as -1 and has to be refused as negative, not taken for a huge unsigned size.
  InputPacket negative(1, Bytes{0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_THROW(negative.ReadString(), std::out_of_range);
  EXPECT_THROW(negative.ReadByteBuffer(-1), std::out_of_range);
}

TEST(InputPacketTest, BothFrameFormsParseTheHeaderAndCopyTheBody) {
  const Bytes whole{0x0D, 0, 0, 0, 0x34, 0x12, 0x11, 0x27, 0, 0, 0x01, 0, 0xFE, 0xFF, 0xAA, 0xBB, 0xCC};
  // The same frame without its length field, the form that is passed together with an explicit
  // length.
  const Bytes headless(whole.begin() + 4, whole.end());
  InputPacket fromWhole(whole, false);
  InputPacket fromHeadless(headless, static_cast<std::int32_t>(headless.size()), false);
  // The temporary selects the rvalue constructor, which may take over the storage instead of
  // copying the body.
  InputPacket moved(Bytes(headless), static_cast<std::int32_t>(headless.size()), false);
  for (const InputPacket* packet : {&fromWhole, &fromHeadless, &moved}) {
    EXPECT_EQ(packet->CommandID(), 0x1234);
    EXPECT_EQ(packet->IndexID(), 10001);
    EXPECT_EQ(packet->MarkCode(), 1);
    EXPECT_EQ(packet->ErrorCode(), -2);
    EXPECT_EQ(packet->BodyLength(), 3);
    // PacketLength includes the four bytes of the length field even for the headless form: 4 + 10
    // + 3 = 17.
    EXPECT_EQ(packet->PacketLength(), 17);
    EXPECT_EQ(BodyOf(*packet), (Bytes{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(packet->Position(), 0);
  }
}

// A packet that takes over the frame's storage keeps its body after the
// header; every reader, its bounds and the cursor must behave as for a packet
// whose body was copied to a buffer of its own.
TEST(InputPacketTest, BodyKeptAfterTheHeaderReadsLikeACopiedBody) {
  const Bytes body{0xF1, 0x02, 0x01, 3, 0, 0, 0, 'a', 'b', 'c', 0xFE, 0xFF, 0xFF, 0xFF,
                   8,    7,    6,    5, 4, 3, 2, 1,   9,   0,   0,    0,    'x'};
  Bytes headless{0x34, 0x12, 0x11, 0x27, 0, 0, 0x01, 0, 0, 0};
  headless.insert(headless.end(), body.begin(), body.end());
  const auto length = static_cast<std::int32_t>(headless.size());
  Bytes padded = headless;  // bytes past `lenth` are not part of the body
  // Eight extra bytes are just what the oversized string needs: 22 + 4 + 9 = 35 = 27 + 8. A reader
  // bounded by the storage instead of the body would therefore succeed where a refusal is
  // expected.
  padded.insert(padded.end(), 8, 0xEE);

  // Applied in this order to each packet; "refused" is a std::out_of_range.
  struct Step {
    const char* name;
    std::string (*read)(InputPacket&);
    // Held as text so that one table can serve readers with different return types.
    std::string result;
    std::int32_t position;
  };
  // The order matters, since each step starts where the one before left the cursor. A refused step
  // repeats the previous position.
  const Step steps[] = {
      {"byte", [](InputPacket& p) { return std::to_string(p.ReadByte()); }, "241", 1},
      {"short", [](InputPacket& p) { return std::to_string(p.ReadShort()); }, "258", 3},
      {"string", [](InputPacket& p) { return p.ReadString(); }, "abc", 10},
      {"int", [](InputPacket& p) { return std::to_string(p.ReadInt()); }, "-2", 14},
      {"long", [](InputPacket& p) { return std::to_string(p.ReadLong()); }, "72623859790382856", 22},
      {"string longer than the rest", [](InputPacket& p) { return p.ReadString(); }, "refused", 22},
      {"long past the end", [](InputPacket& p) { return std::to_string(p.ReadLong()); }, "refused", 22},
      {"buffer", [](InputPacket& p) { return std::to_string(p.ReadByteBuffer(4).size()); }, "4", 26},
      {"negative buffer", [](InputPacket& p) { return std::to_string(p.ReadByteBuffer(-1).size()); }, "refused", 26},
      {"last byte", [](InputPacket& p) { return std::to_string(p.ReadByte()); }, "120", 27},
      {"byte past the end", [](InputPacket& p) { return std::to_string(p.ReadByte()); }, "refused", 27},
      {"empty buffer at the end", [](InputPacket& p) { return std::to_string(p.ReadByteBuffer(0).size()); }, "0", 27},
  };

  InputPacket copied(headless, length, false);
  InputPacket kept(Bytes(headless), length, false);
  InputPacket keptPadded(std::move(padded), length, false);
  for (auto [name, packet] : {std::pair{"copied", &copied}, {"kept", &kept}, {"kept, padded", &keptPadded}}) {
    EXPECT_EQ(packet->CommandID(), 0x1234) << name;
    EXPECT_EQ(packet->MarkCode(), 1) << name;
    EXPECT_EQ(packet->BodyLength(), static_cast<std::int32_t>(body.size())) << name;
    EXPECT_EQ(BodyOf(*packet), body) << name;
    for (const Step& step : steps) {
      std::string result;
      try {
        result = step.read(*packet);
      } catch (const std::out_of_range&) {
        result = "refused";
      }
      EXPECT_EQ(result, step.result) << name << ": " << step.name;
      EXPECT_EQ(packet->Position(), step.position) << name << ": " << step.name;
    }
  }
}

// The storage given up for reuse may hold the header before the body; the
// packet is left empty and reads nothing more.
TEST(InputPacketTest, ReleasedStorageLeavesAnEmptyPacket) {
  Bytes headless(10, 0);
  headless.insert(headless.end(), {5, 6, 7});
  InputPacket packet(Bytes(headless), 13, false);
  EXPECT_EQ(packet.ReadByte(), 5);
  const Bytes storage = packet.ReleaseStorage();
  // The whole storage comes back, the ten header bytes included, although the cursor had already
  // moved on by one.
  EXPECT_EQ(storage, headless);
  EXPECT_TRUE(packet.Body().empty());
  EXPECT_EQ(packet.BodyLength(), 0);
  EXPECT_EQ(packet.Position(), 0);
  EXPECT_THROW(packet.ReadByte(), std::out_of_range);
}

TEST(InputPacketTest, StreamModeKeepsTheBodyInTheMemoryStream) {
  const Bytes headless{1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 5, 6};
  InputPacket packet(headless, 12, true);
  EXPECT_TRUE(packet.Body().empty());
  // In this mode BodyLength still reports the two bytes, while Body is empty because they went to
  // memBuffer.
  EXPECT_EQ(packet.BodyLength(), 2);
  EXPECT_EQ(packet.memBuffer().data, (Bytes{5, 6}));
  EXPECT_EQ(packet.memBuffer().position, 0u);
}

TEST(InputPacketTest, HeaderAloneGivesAnEmptyBody) {
  // Ten bytes are the shortest headless frame accepted; nine are refused in the next test.
  InputPacket packet(Bytes(10, 0), 10, false);
  EXPECT_EQ(packet.BodyLength(), 0);
  EXPECT_TRUE(packet.Body().empty());
  EXPECT_THROW(packet.ReadByte(), std::out_of_range);
}

TEST(InputPacketTest, MalformedFramesAreRefused) {
  EXPECT_THROW(InputPacket(Bytes(9, 0), 9, false), std::out_of_range);    // shorter than the header
  EXPECT_THROW(InputPacket(Bytes(12, 0), 13, false), std::out_of_range);  // length beyond the bytes
  EXPECT_THROW(InputPacket(Bytes(13, 0), false), std::out_of_range);      // no room for a header
  Bytes lying{0x20, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};               // says 32, has 10
  EXPECT_THROW(InputPacket(lying, false), std::out_of_range);
  // The length field is 0xFFFFFFF0, which is -16 as a signed number.
  Bytes negative{0xF0, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_THROW(InputPacket(negative, false), std::out_of_range);
}

TEST(PacketRoundTripTest, OutputFrameParsesBackToTheSamePacket) {
  // The command id is above 0x7FFF, so it would come back negative if it were sign-extended on the
  // way. The body needs 4 + 4 + 2 = 10 of the 16 bytes.
  OutputPacket out(0xBEEF, 1, 16);
  out.WriteInt(0x01020304);
  out.WriteString("ok");
  out.setErrorCode(3);
  InputPacket in(FrameOf(out), false);
  EXPECT_EQ(in.CommandID(), 0xBEEF);
  EXPECT_EQ(in.IndexID(), out.IndexID());
  EXPECT_EQ(in.MarkCode(), 1);
  EXPECT_EQ(in.ErrorCode(), 3);
  EXPECT_EQ(in.BodyLength(), out.BodyLength());
  // Written big-endian, read little-endian: the same four bytes, reversed value.
  EXPECT_EQ(in.ReadInt(), 0x04030201);
}

}  // namespace
}  // namespace Marlo::TCP

namespace {

// A played-back packet reads like the frame an OutputPacket with the same
// fields would put on the wire.
TEST(InputPacketTest, FromFieldsMatchesTheFrameOfThoseFields) {
  const Marlo::TCP::Bytes body{0, 0, 0, 7, 'o', 'k'};
  const auto packet = Marlo::TCP::InputPacket::FromFields(1201, 10042, -3, 5, body);
  EXPECT_EQ(packet.CommandID(), 1201);
  EXPECT_EQ(packet.IndexID(), 10042);
  EXPECT_EQ(packet.MarkCode(), -3);
  EXPECT_EQ(packet.ErrorCode(), 5);
  EXPECT_EQ(packet.BodyLength(), 6);
  EXPECT_EQ(packet.PacketLength(), 20);
  // Reading moves the cursor, so it needs a packet that is not const. The bytes 0, 0, 0, 7 read
  // little-endian give 0x07000000.
  auto copy = packet;
  EXPECT_EQ(copy.ReadInt(), 7 << 24) << "bodies are read little-endian";
  EXPECT_EQ(Marlo::TCP::InputPacket::FromFields(3, 0, 0, 0, {}).BodyLength(), 0);
}

}  // namespace
