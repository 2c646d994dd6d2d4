#include "net/tcp/Packet.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Marlo::TCP {
namespace {

constexpr std::int32_t kLastIndexId = 2147483647;
constexpr std::int32_t kFirstIndexId = 10000;

// Shifting fixes the byte order on the wire whatever the host's own order is.
void PutLittleEndian(std::uint8_t* out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t GetLittleEndian(const std::uint8_t* in, int width) {
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i) value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  return value;
}

std::int32_t CheckedCapacity(std::int32_t size) {
  if (size < 0) throw std::out_of_range("OutputPacket: negative buffer capacity");
  return std::min(size, OutputPacket::MaxBodyLength);
}

}  // namespace

std::atomic<std::int32_t> OutputPacket::s_indexid{kFirstIndexId};

// When another thread wins the exchange, `current` is reloaded and `next` computed again, so two
// callers do not get the same step of the counter. Since the advanced value is returned, the first
// id is 10001; 10000 appears only after the wrap.
std::int32_t OutputPacket::GetNextIndexID() {
  std::int32_t current = s_indexid.load(std::memory_order_relaxed);
  std::int32_t next;
  do {
    next = current == kLastIndexId ? kFirstIndexId : current + 1;
  } while (!s_indexid.compare_exchange_weak(current, next, std::memory_order_relaxed));
  return next;
}

// The command id is cut to 16 bits, so 65536 becomes 0 and BufferData then returns nothing. The
// index id is drawn last, so a refused capacity uses none up.
OutputPacket::OutputPacket(std::int32_t cmdId, std::int16_t mark, std::int32_t size) {
  m_pBuffer.resize(static_cast<std::size_t>(CheckedCapacity(size)));
  m_iCmdId = static_cast<std::uint16_t>(cmdId);
  m_iMarkCode = mark;
  m_iIndexId = GetNextIndexID();
}

OutputPacket::OutputPacket(std::int32_t cmdId, std::int16_t mark, const Bytes& body, std::int32_t size) {
  const std::int32_t capacity = CheckedCapacity(size);
  if (static_cast<std::int64_t>(body.size()) > size) {
    throw std::out_of_range("OutputPacket: body of " + std::to_string(body.size()) + " bytes exceeds the capacity " +
                            std::to_string(size));
  }
  // Only the room past the body is cut: an oversized body stays whole, so
  // sending refuses it with its true size.
  m_pBuffer.resize(std::max(body.size(), static_cast<std::size_t>(capacity)));
  if (!body.empty()) std::memcpy(m_pBuffer.data(), body.data(), body.size());
  m_iBodyLen = static_cast<std::int32_t>(body.size());
  m_iBufferIdx = m_iBodyLen;
  m_iCmdId = static_cast<std::uint16_t>(cmdId);
  m_iMarkCode = mark;
  m_iIndexId = GetNextIndexID();
}

std::optional<Bytes> OutputPacket::BufferData() const {
  Bytes frame;
  if (!AppendFrame(frame)) return std::nullopt;
  return frame;
}

bool OutputPacket::AppendFrame(Bytes& frames) const {
  if (m_iCmdId == 0) return false;
  const std::size_t at = frames.size();
  frames.resize(at + static_cast<std::size_t>(PacketLength()));
  std::uint8_t* out = frames.data() + at;
  PutLittleEndian(out, static_cast<std::uint32_t>(HEAD_LENGTH + m_iBodyLen), 4);
  PutLittleEndian(out + 4, m_iCmdId, 2);
  PutLittleEndian(out + 6, static_cast<std::uint32_t>(m_iIndexId), 4);
  PutLittleEndian(out + 10, static_cast<std::uint16_t>(m_iMarkCode), 2);
  PutLittleEndian(out + 12, static_cast<std::uint16_t>(m_iErrCode), 2);
  if (m_iBodyLen > 0) std::memcpy(out + PACK_LENGTH + HEAD_LENGTH, m_pBuffer.data(), m_iBodyLen);
  return true;
}

// The sum is 64-bit, so a large width cannot overflow it. With a capacity of 8192 and the cursor
// at 8190, 2 bytes fit and 4 throw. The buffer never grows.
void OutputPacket::RequireRoom(std::int64_t width) const {
  if (width < 0 || m_iBufferIdx + width > Capacity()) {
    throw std::out_of_range("OutputPacket: writing " + std::to_string(width) + " bytes at " +
                            std::to_string(m_iBufferIdx) + " exceeds the capacity " + std::to_string(Capacity()));
  }
}

void OutputPacket::AppendRaw(const std::uint8_t* data, std::size_t size) {
  RequireRoom(static_cast<std::int64_t>(size));
  if (size > 0) std::memcpy(m_pBuffer.data() + m_iBufferIdx, data, size);
  // Cursor and body length advance together; BufferData relies on the length covering everything
  // written.
  m_iBufferIdx += static_cast<std::int32_t>(size);
  m_iBodyLen += static_cast<std::int32_t>(size);
}

// Puts the highest byte first: 0x0102 with width 2 becomes 01 02. The width must not exceed 8, the
// size of the local array.
void OutputPacket::AppendBigEndian(std::uint64_t value, int width) {
  std::uint8_t bytes[8];
  for (int i = 0; i < width; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
  AppendRaw(bytes, static_cast<std::size_t>(width));
}

void OutputPacket::WriteByte(std::uint8_t value) { AppendRaw(&value, 1); }
void OutputPacket::WriteShort(std::int16_t value) { AppendBigEndian(static_cast<std::uint16_t>(value), SHORT_LENGTH); }
void OutputPacket::WriteInt(std::int32_t value) { AppendBigEndian(static_cast<std::uint32_t>(value), INT_LENGTH); }
void OutputPacket::WriteUint(std::uint32_t value) { AppendBigEndian(value, INT_LENGTH); }
void OutputPacket::WriteLong(std::int64_t value) { AppendBigEndian(static_cast<std::uint64_t>(value), LONG_LENGTH); }

// Writes a 4-byte length and then the bytes without a terminator, so "hi" takes 6 bytes.
void OutputPacket::WriteString(std::string_view value) {
  // Check the whole string first so a refused write leaves nothing behind.
  RequireRoom(INT_LENGTH + static_cast<std::int64_t>(value.size()));
  WriteInt(static_cast<std::int32_t>(value.size()));
  AppendRaw(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
}

// Appends the first `size` bytes with no length in front, so the receiver has to know the size by
// other means.
void OutputPacket::WriteByteBuffer(const Bytes& bytes, std::int32_t size) {
  if (size < 0 || static_cast<std::size_t>(size) > bytes.size()) {
    throw std::out_of_range("OutputPacket: WriteByteBuffer of " + std::to_string(size) + " bytes from an array of " +
                            std::to_string(bytes.size()));
  }
  AppendRaw(bytes.data(), static_cast<std::size_t>(size));
}

// ---------------------------------------------------------------------------

InputPacket InputPacket::FromFields(std::uint16_t cmdId, std::int32_t indexId, std::int16_t mark, std::int16_t error,
                                    ByteView body) {
  // The frame without its length field: command header, then the body.
  Bytes frame(static_cast<std::size_t>(HEAD_LENGTH) + body.size());
  PutLittleEndian(frame.data(), cmdId, 2);
  PutLittleEndian(frame.data() + 2, static_cast<std::uint32_t>(indexId), 4);
  PutLittleEndian(frame.data() + 6, static_cast<std::uint16_t>(mark), 2);
  PutLittleEndian(frame.data() + 8, static_cast<std::uint16_t>(error), 2);
  if (!body.empty()) std::memcpy(frame.data() + HEAD_LENGTH, body.data(), body.size());
  const auto length = static_cast<std::int32_t>(frame.size());
  return InputPacket(std::move(frame), length, false);
}

InputPacket::InputPacket(std::int32_t id, Bytes input) {
  m_iCmdId = static_cast<std::uint16_t>(id);
  // m_iBodyLen stays 0, but reads still work because Take measures the buffer through Body().
  m_pBuffer = std::move(input);
}

InputPacket::InputPacket(const Bytes& input, bool isProtoBuf) {
  if (input.size() < static_cast<std::size_t>(PACK_LENGTH + HEAD_LENGTH)) {
    throw std::out_of_range("InputPacket: a frame of " + std::to_string(input.size()) + " bytes has no header");
  }
  const auto length = static_cast<std::int32_t>(GetLittleEndian(input.data(), 4));
  if (length < HEAD_LENGTH ||
      static_cast<std::int64_t>(length) + PACK_LENGTH > static_cast<std::int64_t>(input.size())) {
    throw std::out_of_range("InputPacket: length field " + std::to_string(length) + " does not fit a frame of " +
                            std::to_string(input.size()) + " bytes");
  }
  m_iBodyLen = length - HEAD_LENGTH;
  ParseHeader(input.data() + PACK_LENGTH);
  TakeBody(input.data() + PACK_LENGTH + HEAD_LENGTH, isProtoBuf);
}

namespace {
void CheckHeaderlessFrame(std::size_t available, std::int32_t lenth) {
  // The first test also catches negative lengths, so the cast in the second one never sees them.
  if (lenth < Packet::HEAD_LENGTH || static_cast<std::size_t>(lenth) > available) {
    throw std::out_of_range("InputPacket: frame length " + std::to_string(lenth) + " does not fit " +
                            std::to_string(available) + " bytes with a 10-byte header");
  }
}
}  // namespace

InputPacket::InputPacket(const Bytes& input, std::int32_t lenth, bool isProtoBuf) {
  CheckHeaderlessFrame(input.size(), lenth);
  m_iBodyLen = lenth - HEAD_LENGTH;
  ParseHeader(input.data());
  TakeBody(input.data() + HEAD_LENGTH, isProtoBuf);
}

InputPacket::InputPacket(Bytes&& input, std::int32_t lenth, bool isProtoBuf) {
  // Normal mode keeps the frame's storage through Refill; stream mode copies the body into
  // m_memBuffer and leaves `input` as it was.
  if (!isProtoBuf) {
    Refill(std::move(input), lenth);
    return;
  }
  CheckHeaderlessFrame(input.size(), lenth);
  m_iBodyLen = lenth - HEAD_LENGTH;
  ParseHeader(input.data());
  TakeBody(input.data() + HEAD_LENGTH, true);
}

// The check comes before any change, so a refused frame leaves both the packet and `input`
// untouched. Everything left from the previous frame is then overwritten or cleared, the cursor by
// ParseHeader.
void InputPacket::Refill(Bytes&& input, std::int32_t lenth) {
  CheckHeaderlessFrame(input.size(), lenth);
  m_iBodyLen = lenth - HEAD_LENGTH;
  ParseHeader(input.data());
  m_memBuffer.data.clear();
  m_memBuffer.position = 0;
  // Keep the body where it is: moving it to the front would cost a pass over
  // every byte of a large frame.
  input.resize(static_cast<std::size_t>(lenth));
  // Body() runs to the end of m_pBuffer, so the resize above must already have cut off bytes past
  // the frame.
  m_pBuffer = std::move(input);
  m_iBodyOffset = HEAD_LENGTH;
}

// Expects 10 readable bytes, which the callers have checked. It also rewinds the cursor, so a
// reused packet reads from the start of its new body.
void InputPacket::ParseHeader(const std::uint8_t* header) {
  m_iCmdId = static_cast<std::uint16_t>(GetLittleEndian(header, 2));
  m_iIndexId = static_cast<std::int32_t>(GetLittleEndian(header + 2, 4));
  m_iMarkCode = static_cast<std::int16_t>(GetLittleEndian(header + 6, 2));
  m_iErrCode = static_cast<std::int16_t>(GetLittleEndian(header + 8, 2));
  m_iBufferIdx = 0;
}

void InputPacket::TakeBody(const std::uint8_t* body, bool isProtoBuf) {
  // In stream mode m_pBuffer stays empty, so the Read methods throw and the body is reached
  // through memBuffer().
  Bytes& target = isProtoBuf ? m_memBuffer.data : m_pBuffer;
  target.assign(body, body + m_iBodyLen);
  m_memBuffer.position = 0;
}

// Returns a pointer into the packet's own buffer, valid only until the storage is refilled or
// released. The cursor moves after the check, so a failed read leaves it in place.
const std::uint8_t* InputPacket::Take(std::int64_t width) {
  const ByteView body = Body();
  if (width < 0 || m_iBufferIdx + width > static_cast<std::int64_t>(body.size())) {
    throw std::out_of_range("InputPacket: reading " + std::to_string(width) + " bytes at " +
                            std::to_string(m_iBufferIdx) + " passes the end of the body (" +
                            std::to_string(body.size()) + " bytes)");
  }
  const std::uint8_t* at = body.data() + m_iBufferIdx;
  m_iBufferIdx += static_cast<std::int32_t>(width);
  return at;
}

std::uint64_t InputPacket::ReadLittleEndian(int width) { return GetLittleEndian(Take(width), width); }

Bytes InputPacket::ReleaseStorage() {
  Bytes storage = std::move(m_pBuffer);
  m_pBuffer.clear();
  // Must go back to 0 with the emptied buffer, because Body() would otherwise take a subspan
  // starting past its end. The header fields keep their values.
  m_iBodyOffset = 0;
  m_iBodyLen = 0;
  m_iBufferIdx = 0;
  return storage;
}

std::uint8_t InputPacket::ReadByte() { return *Take(BYTE_LENGTH); }
// The cast restores the sign: bytes FE FF read as 0xFFFE, which becomes -2.
std::int16_t InputPacket::ReadShort() { return static_cast<std::int16_t>(ReadLittleEndian(SHORT_LENGTH)); }
std::int32_t InputPacket::ReadInt() { return static_cast<std::int32_t>(ReadLittleEndian(INT_LENGTH)); }
std::int64_t InputPacket::ReadLong() { return static_cast<std::int64_t>(ReadLittleEndian(LONG_LENGTH)); }

std::string InputPacket::ReadString() {
  const std::int32_t start = m_iBufferIdx;
  // Needs no rollback, as Take throws before moving the cursor. A negative or too large count is
  // refused by the second Take, after these 4 bytes were consumed.
  const std::int32_t count = ReadInt();
  try {
    const std::uint8_t* at = Take(count);
    return std::string(reinterpret_cast<const char*>(at), static_cast<std::size_t>(count));
  } catch (...) {
    m_iBufferIdx = start;  // a refused read leaves the cursor where it was
    throw;
  }
}

// Returns a copy that outlives the packet; a size of 0 gives an empty result and a negative one
// throws in Take.
Bytes InputPacket::ReadByteBuffer(std::int32_t size) {
  const std::uint8_t* at = Take(size);
  return Bytes(at, at + size);
}

}  // namespace Marlo::TCP
