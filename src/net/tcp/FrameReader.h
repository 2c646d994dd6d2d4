#pragma once
// Cuts a byte stream into frames by their 4-byte little-endian length field.
// Reads large chunks into one reused buffer and splits frames out of it, one
// allocation per frame; a large frame whose bytes are not all in the buffer
// yet has the rest read straight into its own storage. The source is
// abstract so the same code serves sockets and in-memory streams.

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/tcp/Packet.h"

namespace Marlo::TCP {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads at most `size` bytes into `buffer`; 0 when the stream ended or failed.
  virtual std::size_t Read(std::uint8_t* buffer, std::size_t size) = 0;
};

// Safe reads over a ByteSource.
struct NetworkStreamExtensions {
  // What one read of the stream gives; 0 at the end or on an input/output error.
  static std::size_t ReadSafely(ByteSource& stream, std::uint8_t* buffer, std::size_t offset, std::size_t size);
  // Reads until `amount` bytes are in `buffer`; false as soon as a read gives 0.
  static bool ReadExactly(ByteSource& stream, std::uint8_t* buffer, std::size_t amount);
};

enum class FrameStatus {
  Frame,           // `content` holds one frame without its length field
  End,             // the stream ended (or failed) before a whole frame arrived
  TooBig,          // the length field exceeds the maximum; see lastLength()
  NegativeLength,  // the length field is negative; see lastLength()
};

class FrameReader {
 public:
  static constexpr std::size_t kChunkSize = 256 * 1024;
  static constexpr std::size_t kDirectReadThreshold = 16 * 1024;

  // `directReadThreshold` must not exceed `chunkSize`: smaller frames are
  // completed inside the chunk buffer.
  FrameReader(ByteSource& source, std::int32_t maxMessageSize, std::size_t chunkSize = kChunkSize,
              std::size_t directReadThreshold = kDirectReadThreshold);

  FrameStatus Next(Bytes& content);
  std::int32_t lastLength() const { return lastLength_; }

 private:
  bool Ensure(std::size_t count);  // at least `count` unread bytes in the buffer
  std::size_t Buffered() const { return end_ - begin_; }

  ByteSource& source_;
  std::int32_t maxMessageSize_;
  std::size_t directReadThreshold_;
  Bytes buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::int32_t lastLength_ = 0;
};

}  // namespace Marlo::TCP
