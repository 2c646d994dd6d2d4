#pragma once
// Game-server packets. A frame on the wire is a 4-byte little-endian length
// (10 + body length), the 10-byte command header (uint16 command id, int32
// index id, int16 mark code, int16 error code, all little-endian) and the
// opaque body.
//
// Body integers have two byte orders: OutputPacket writes them big-endian,
// InputPacket reads them little-endian. Writes beyond the capacity and reads
// beyond the body throw std::out_of_range; malformed frames given to the
// InputPacket constructors throw std::out_of_range as well.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Marlo::TCP {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The largest frame the game server takes: length field, header and body.
inline constexpr std::int32_t kMaxFrameLength = 65536;

class Packet {
 public:
  static constexpr std::int32_t PACK_LENGTH = 4;   // the length field
  static constexpr std::int32_t HEAD_LENGTH = 10;  // the command header after it
  static constexpr std::int32_t BYTE_LENGTH = 1;
  static constexpr std::int32_t SHORT_LENGTH = 2;
  static constexpr std::int32_t INT_LENGTH = 4;
  static constexpr std::int32_t LONG_LENGTH = 8;

  Packet() = default;
  Packet(const Packet&) = default;
  Packet(Packet&&) noexcept = default;
  Packet& operator=(const Packet&) = default;
  Packet& operator=(Packet&&) noexcept = default;
  virtual ~Packet() = default;

  std::int32_t PacketLength() const { return m_iBodyLen + PACK_LENGTH + HEAD_LENGTH; }
  std::int32_t BodyLength() const { return m_iBodyLen; }
  std::uint16_t CommandID() const { return m_iCmdId; }
  // The body buffer (for an OutputPacket its whole capacity). A received
  // packet keeps the frame's storage and its body starts after the header.
  ByteView Body() const { return ByteView(m_pBuffer).subspan(m_iBodyOffset); }
  std::int32_t IndexID() const { return m_iIndexId; }
  std::int16_t MarkCode() const { return m_iMarkCode; }
  std::int16_t ErrorCode() const { return m_iErrCode; }
  void setErrorCode(std::int16_t code) { m_iErrCode = code; }

 protected:
  std::int32_t m_iBodyLen = 0;
  std::uint16_t m_iCmdId = 0;
  std::int32_t m_iIndexId = 0;
  std::int16_t m_iMarkCode = 0;
  std::int16_t m_iErrCode = 0;
  std::int32_t m_iBufferIdx = 0;
  Bytes m_pBuffer;
  std::size_t m_iBodyOffset = 0;  // where the body starts in m_pBuffer
};

class OutputPacket : public Packet {
 public:
  static constexpr std::int32_t DefaultPacketSize = 8192;  // capacity of a packet without body
  // The index id given out last. Starts at 10000; packets are built on the
  // main thread, the atomic only keeps other threads' reads well-defined.
  static std::atomic<std::int32_t> s_indexid;

  // Advances s_indexid (2147483647 wraps to 10000) and returns the new value.
  static std::int32_t GetNextIndexID();

  // The largest body a frame can carry; a larger capacity is cut to it (a
  // body that large could never be sent). A body given at construction is
  // kept whole, so sending refuses an oversized one with its size.
  static constexpr std::int32_t MaxBodyLength = kMaxFrameLength - PACK_LENGTH - HEAD_LENGTH;

  OutputPacket(std::int32_t cmdId, std::int16_t mark, std::int32_t size);
  OutputPacket(std::int32_t cmdId, std::int16_t mark, const Bytes& body, std::int32_t size);

  // The complete frame; nothing when the command id is 0.
  std::optional<Bytes> BufferData() const;
  // The capacity given at construction (at most MaxBodyLength).
  std::int32_t Capacity() const { return static_cast<std::int32_t>(m_pBuffer.size()); }
  // Appends the frame BufferData makes to `out`; false (nothing appended)
  // when the command id is 0.
  bool AppendFrame(Bytes& out) const;

  void WriteByte(std::uint8_t value);
  void WriteShort(std::int16_t value);
  void WriteInt(std::int32_t value);
  void WriteUint(std::uint32_t value);
  void WriteLong(std::int64_t value);
  void WriteString(std::string_view value);
  void WriteByteBuffer(const Bytes& bytes, std::int32_t size);

  // Wall-clock time in 100-ns ticks at which the round-trip recorder took the
  // packet into its window; 0 otherwise.
  std::int64_t time = 0;

 private:
  void RequireRoom(std::int64_t width) const;
  void AppendBigEndian(std::uint64_t value, int width);
  void AppendRaw(const std::uint8_t* data, std::size_t size);
};

class InputPacket : public Packet {
 public:
  // Stream-mode body: the bytes and a read position.
  struct MemoryStream {
    Bytes data;
    std::size_t position = 0;
  };

  // Command id `id`, body buffer `input`, cursor 0, body length 0.
  InputPacket(std::int32_t id, Bytes input);
  // `input` is a whole frame including the length field.
  InputPacket(const Bytes& input, bool isProtoBuf);
  // `input` is a frame without the length field, `lenth` its size (what the
  // transport delivers).
  InputPacket(const Bytes& input, std::int32_t lenth, bool isProtoBuf);
  // The same, taking over the frame's storage instead of copying the body:
  // the body stays where it is, after the header.
  InputPacket(Bytes&& input, std::int32_t lenth, bool isProtoBuf);
  // A received packet with these header fields and body, as the transport
  // would deliver it (a recorded session played back).
  static InputPacket FromFields(std::uint16_t cmdId, std::int32_t indexId, std::int16_t mark, std::int16_t error,
                                ByteView body);
  // Makes this packet what the constructor above makes of a frame in normal
  // mode, reusing the object (the transport's per-frame path).
  void Refill(Bytes&& input, std::int32_t lenth);

  std::uint8_t ReadByte();
  std::int16_t ReadShort();
  std::int32_t ReadInt();
  std::int64_t ReadLong();
  std::string ReadString();
  Bytes ReadByteBuffer(std::int32_t size);

  std::int32_t Position() const { return m_iBufferIdx; }
  const MemoryStream& memBuffer() const { return m_memBuffer; }
  // Gives up the packet's storage (the body, after the header bytes when the
  // packet took over a frame), leaving the packet with an empty body; lets
  // the transport reuse the storage of packets nobody keeps.
  Bytes ReleaseStorage();

 private:
  void ParseHeader(const std::uint8_t* header);
  void TakeBody(const std::uint8_t* body, bool isProtoBuf);
  const std::uint8_t* Take(std::int64_t width);
  std::uint64_t ReadLittleEndian(int width);

  MemoryStream m_memBuffer;
};

}  // namespace Marlo::TCP
