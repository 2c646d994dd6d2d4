#pragma once
// The server side of the frame format: a little-endian int32 length (10 plus
// the body length), then uint16 command id, int32 index id, int16 mark code,
// int16 error code and the body.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace demo {

constexpr std::size_t kLengthFieldSize = 4;
constexpr std::int32_t kHeaderLength = 10;
constexpr std::int32_t kMaxFrameLength = 65536;  // largest value of the length field
constexpr std::size_t kMaxBodyLength = kMaxFrameLength - kHeaderLength;

struct FrameHeader {
  std::uint16_t commandId = 0;
  std::int32_t indexId = 0;
  std::int16_t markCode = 0;
  std::int16_t errorCode = 0;
};

// Appends one whole frame. The body must not exceed kMaxBodyLength.
void AppendFrame(std::vector<std::uint8_t>& out, const FrameHeader& header, std::span<const std::uint8_t> body);

// Appends the 10-byte command header alone.
void AppendHeader(std::vector<std::uint8_t>& out, const FrameHeader& header);

void AppendInt32(std::vector<std::uint8_t>& out, std::int32_t value);

enum class FrameStatus {
  NeedMore,   // not a whole frame yet
  Frame,      // a whole frame: header and body are set
  Short,      // a whole frame whose length field is below the header length
  BadLength,  // the length field is negative or above kMaxFrameLength
};

struct DecodedFrame {
  FrameStatus status = FrameStatus::NeedMore;
  std::int32_t length = 0;   // the length field, once 4 bytes are there
  std::size_t consumed = 0;  // bytes to drop from the buffer (Frame and Short)
  FrameHeader header;
  std::span<const std::uint8_t> body;
};

// Looks at the start of `buffer` for the next frame; never reads past its end.
DecodedFrame DecodeFrame(std::span<const std::uint8_t> buffer);

}  // namespace demo
