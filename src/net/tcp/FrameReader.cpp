#include "net/tcp/FrameReader.h"

#include <algorithm>
#include <cstring>

namespace Marlo::TCP {
namespace {

std::int32_t ReadLength(const std::uint8_t* field) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(field[0]) | static_cast<std::uint32_t>(field[1]) << 8 |
                                   static_cast<std::uint32_t>(field[2]) << 16 |
                                   static_cast<std::uint32_t>(field[3]) << 24);
}

}  // namespace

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

void FrameRun::TakeFrame(Bytes& content) {
  const auto size = static_cast<std::size_t>(ReadLength(buffer.data() + begin));
  const std::uint8_t* frame = buffer.data() + begin + Packet::PACK_LENGTH;
  content.assign(frame, frame + size);
  begin += Packet::PACK_LENGTH + size;
}

FrameReader::FrameReader(ByteSource& source, std::int32_t maxMessageSize, std::size_t chunkSize,
                         std::size_t directReadThreshold)
    : source_(source),
      maxMessageSize_(maxMessageSize),
      chunkSize_(std::max<std::size_t>(chunkSize, 2 * Packet::PACK_LENGTH)),
      // Smaller frames are completed inside the chunk, so they must fit in it.
      directReadThreshold_(std::min(directReadThreshold, chunkSize_ - Packet::PACK_LENGTH)),
      buffer_(chunkSize_) {}

std::int32_t FrameReader::LengthAt(std::size_t offset) const { return ReadLength(buffer_.data() + offset); }

// Right after a large frame, reads just the next length field: another large
// frame then goes straight into its own storage instead of into the chunk
// and, on the main thread, a copy out of it.
bool FrameReader::EnsureLengthField() {
  const bool afterLarge = lastWasLarge_ && Buffered() == 0;
  lastWasLarge_ = false;
  if (!afterLarge) return Ensure(Packet::PACK_LENGTH);
  begin_ = end_ = 0;
  if (!NetworkStreamExtensions::ReadExactly(source_, buffer_.data(), Packet::PACK_LENGTH)) return false;
  end_ = Packet::PACK_LENGTH;
  return true;
}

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

// The chunk becomes the run; the spare becomes the chunk and takes the
// unfinished tail.
void FrameReader::HandOver(FrameRun& run, std::size_t runEnd, std::uint32_t frames, Bytes&& spare) {
  Bytes chunk = std::move(buffer_);
  buffer_ = std::move(spare);
  if (buffer_.size() < chunkSize_) buffer_.resize(chunkSize_);
  const std::size_t tail = end_ - runEnd;
  if (tail > 0) std::memcpy(buffer_.data(), chunk.data() + runEnd, tail);
  run.buffer = std::move(chunk);
  run.begin = begin_;
  run.end = runEnd;
  run.frames = frames;
  begin_ = 0;
  end_ = tail;
}

bool FrameReader::ReadLarge(std::size_t size, Bytes& large) {
  const std::size_t have = Buffered();
  large.resize(size);
  std::memcpy(large.data(), buffer_.data() + begin_, have);
  begin_ = end_ = 0;
  if (NetworkStreamExtensions::ReadExactly(source_, large.data() + have, size - have)) return true;
  large.clear();
  return false;
}

FrameStatus FrameReader::NextRun(FrameRun& run, Bytes& large, Bytes&& spare) {
  run.begin = run.end = 0;
  run.frames = 0;
  large.clear();
  for (;;) {
    if (!EnsureLengthField()) return FrameStatus::End;
    // Walk the whole frames in the buffer.
    std::size_t at = begin_;
    std::uint32_t frames = 0;
    std::int32_t length = 0;
    while (end_ - at >= static_cast<std::size_t>(Packet::PACK_LENGTH)) {
      length = LengthAt(at);
      if (length < 0 || length > maxMessageSize_) break;
      if (end_ - at - Packet::PACK_LENGTH < static_cast<std::size_t>(length)) break;
      at += Packet::PACK_LENGTH + static_cast<std::size_t>(length);
      ++frames;
    }
    if (frames > 0) {
      HandOver(run, at, frames, std::move(spare));
      return FrameStatus::Frame;
    }
    // Nothing whole yet: the first frame is refused, large or incomplete.
    lastLength_ = length;
    if (length > maxMessageSize_) return FrameStatus::TooBig;
    if (length < 0) return FrameStatus::NegativeLength;
    const auto size = static_cast<std::size_t>(length);
    if (size >= directReadThreshold_) {
      begin_ += Packet::PACK_LENGTH;
      lastWasLarge_ = true;
      return ReadLarge(size, large) ? FrameStatus::Frame : FrameStatus::End;
    }
    if (!Ensure(Packet::PACK_LENGTH + size)) return FrameStatus::End;
  }
}

FrameStatus FrameReader::Next(Bytes& content) {
  if (pending_.empty()) {
    const FrameStatus status = NextRun(pending_, content, std::move(pending_.buffer));
    if (status != FrameStatus::Frame || pending_.empty()) return status;  // a large frame is in content
  }
  pending_.TakeFrame(content);
  return FrameStatus::Frame;
}

}  // namespace Marlo::TCP
