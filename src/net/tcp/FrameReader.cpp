#include "net/tcp/FrameReader.h"

#include <algorithm>
#include <cstring>

namespace Marlo::TCP {

std::size_t NetworkStreamExtensions::ReadSafely(ByteSource& stream, std::uint8_t* buffer, std::size_t offset,
                                                std::size_t size) {
  return stream.Read(buffer + offset, size);
}

bool NetworkStreamExtensions::ReadExactly(ByteSource& stream, std::uint8_t* buffer, std::size_t amount) {
  std::size_t have = 0;
  while (have < amount) {
    const std::size_t got = ReadSafely(stream, buffer, have, amount - have);
    if (got == 0) return false;
    have += got;
  }
  return true;
}

FrameReader::FrameReader(ByteSource& source, std::int32_t maxMessageSize, std::size_t chunkSize,
                         std::size_t directReadThreshold)
    : source_(source),
      maxMessageSize_(maxMessageSize),
      directReadThreshold_(std::min(directReadThreshold, chunkSize)),
      buffer_(std::max<std::size_t>(chunkSize, Packet::PACK_LENGTH)) {}

bool FrameReader::Ensure(std::size_t count) {
  if (Buffered() >= count) return true;
  if (buffer_.size() - begin_ < count) {  // slide the unread bytes to the front
    std::memmove(buffer_.data(), buffer_.data() + begin_, Buffered());
    end_ -= begin_;
    begin_ = 0;
  }
  while (Buffered() < count) {
    const std::size_t got = NetworkStreamExtensions::ReadSafely(source_, buffer_.data(), end_, buffer_.size() - end_);
    if (got == 0) return false;
    end_ += got;
  }
  return true;
}

FrameStatus FrameReader::Next(Bytes& content) {
  content.clear();
  if (!Ensure(Packet::PACK_LENGTH)) return FrameStatus::End;
  const std::uint8_t* field = buffer_.data() + begin_;
  lastLength_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(field[0]) | static_cast<std::uint32_t>(field[1]) << 8 |
                                          static_cast<std::uint32_t>(field[2]) << 16 |
                                          static_cast<std::uint32_t>(field[3]) << 24);
  begin_ += Packet::PACK_LENGTH;
  if (lastLength_ > maxMessageSize_) return FrameStatus::TooBig;
  if (lastLength_ < 0) return FrameStatus::NegativeLength;

  const auto size = static_cast<std::size_t>(lastLength_);
  if (Buffered() < size && size >= directReadThreshold_) {
    // Large and incomplete: take what is buffered, read the rest in place.
    const std::size_t have = Buffered();
    content.resize(size);
    std::memcpy(content.data(), buffer_.data() + begin_, have);
    begin_ = end_ = 0;
    if (!NetworkStreamExtensions::ReadExactly(source_, content.data() + have, size - have)) {
      content.clear();
      return FrameStatus::End;
    }
    return FrameStatus::Frame;
  }
  if (!Ensure(size)) return FrameStatus::End;
  const std::uint8_t* body = buffer_.data() + begin_;
  content.assign(body, body + size);
  begin_ += size;
  return FrameStatus::Frame;
}

}  // namespace Marlo::TCP
