/*
 * Converts between frame structs and their bytes, building and reading integers byte by byte so
 * that the host's own byte order does not matter. AppendFrame writes length, header and body in
 * that order, and DecodeFrame reads the same layout back from the front of a receive buffer.
 */
#include "frame_codec.h"

namespace demo {
namespace {

void AppendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t ReadLittleEndian(const std::uint8_t* data, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(data[i]) << (8 * i);
  return value;
}

}  // namespace

void AppendInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
  AppendLittleEndian(out, static_cast<std::uint32_t>(value), 4);
}

void AppendHeader(std::vector<std::uint8_t>& out, const FrameHeader& header) {
  AppendLittleEndian(out, header.commandId, 2);
  AppendLittleEndian(out, static_cast<std::uint32_t>(header.indexId), 4);
  AppendLittleEndian(out, static_cast<std::uint16_t>(header.markCode), 2);
  AppendLittleEndian(out, static_cast<std::uint16_t>(header.errorCode), 2);
}

void AppendFrame(std::vector<std::uint8_t>& out, const FrameHeader& header, std::span<const std::uint8_t> body) {
  out.reserve(out.size() + kLengthFieldSize + kHeaderLength + body.size());
  // The length counts the header but not its own four bytes: a 5-byte body gives 15 here and 19
  // bytes in total.
  AppendInt32(out, static_cast<std::int32_t>(kHeaderLength + body.size()));
  AppendHeader(out, header);
  out.insert(out.end(), body.begin(), body.end());
}

DecodedFrame DecodeFrame(std::span<const std::uint8_t> buffer) {
  DecodedFrame frame;
  if (buffer.size() < kLengthFieldSize) return frame;
  frame.length = static_cast<std::int32_t>(ReadLittleEndian(buffer.data(), 4));
  // Checked before waiting for the rest, so a bad length is reported as soon as its four bytes are
  // there. Nothing is consumed then, because the start of the next frame is unknown.
  if (frame.length < 0 || frame.length > kMaxFrameLength) {
    frame.status = FrameStatus::BadLength;
    return frame;
  }
  const std::size_t total = kLengthFieldSize + static_cast<std::size_t>(frame.length);
  if (buffer.size() < total) return frame;
  // Set before the header check so that the caller can step over a short frame: length 4 consumes
  // 8 bytes.
  frame.consumed = total;
  if (frame.length < kHeaderLength) {
    frame.status = FrameStatus::Short;
    return frame;
  }
  const std::uint8_t* head = buffer.data() + kLengthFieldSize;
  frame.header.commandId = static_cast<std::uint16_t>(ReadLittleEndian(head, 2));
  frame.header.indexId = static_cast<std::int32_t>(ReadLittleEndian(head + 2, 4));
  frame.header.markCode = static_cast<std::int16_t>(ReadLittleEndian(head + 6, 2));
  frame.header.errorCode = static_cast<std::int16_t>(ReadLittleEndian(head + 8, 2));
  // A view into the caller's buffer, not a copy; it is valid until that buffer is changed or
  // freed.
  frame.body = buffer.subspan(kLengthFieldSize + kHeaderLength, static_cast<std::size_t>(frame.length - kHeaderLength));
  frame.status = FrameStatus::Frame;
  return frame;
}

}  // namespace demo
