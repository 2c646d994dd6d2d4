#pragma once
// Cuts a byte stream into frames by their 4-byte little-endian length field.
// Reads large chunks into one buffer and hands out what a read brought as a
// run: the chunk itself, holding whole frames each with its length field, so
// the receive thread allocates nothing per frame and the reader of the run
// copies each frame once. A large frame whose bytes are not all buffered yet
// has the rest read straight into its own storage and comes alone; after it
// only the next length field is read, so a stream of large frames does not
// pass through the chunk. The source is abstract so the same code serves
// sockets and in-memory streams.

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
  Frame,           // one or more frames were read
  End,             // the stream ended (or failed) before a whole frame arrived
  TooBig,          // the length field exceeds the maximum; see lastLength()
  NegativeLength,  // the length field is negative; see lastLength()
};

// Whole frames, each still with its length field, in buffer[begin, end).
struct FrameRun {
  Bytes buffer;
  std::size_t begin = 0;
  std::size_t end = 0;
  std::uint32_t frames = 0;

  bool empty() const { return begin == end; }
  // Copies the frame at `begin` (without its length field) into `content`,
  // reusing its storage, and moves past it. The run must not be empty.
  void TakeFrame(Bytes& content);
};

class FrameReader {
 public:
  static constexpr std::size_t kChunkSize = 64 * 1024;
  static constexpr std::size_t kDirectReadThreshold = 16 * 1024;

  FrameReader(ByteSource& source, std::int32_t maxMessageSize, std::size_t chunkSize = kChunkSize,
              std::size_t directReadThreshold = kDirectReadThreshold);

  // Reads until at least one frame is whole. Small frames come as `run` (its
  // buffer becomes the run; `spare`, empty or a finished run's buffer, becomes
  // the reader's next chunk); a large frame comes alone in `large` with an
  // empty run. Errors are reported only after the frames before them.
  FrameStatus NextRun(FrameRun& run, Bytes& large, Bytes&& spare = {});
  // One frame at a time (built on NextRun).
  FrameStatus Next(Bytes& content);
  std::int32_t lastLength() const { return lastLength_; }

 private:
  bool Ensure(std::size_t count);  // at least `count` unread bytes in the buffer
  bool EnsureLengthField();        // the next frame's length field is buffered
  std::size_t Buffered() const { return end_ - begin_; }
  std::int32_t LengthAt(std::size_t offset) const;
  void HandOver(FrameRun& run, std::size_t runEnd, std::uint32_t frames, Bytes&& spare);
  bool ReadLarge(std::size_t size, Bytes& large);

  ByteSource& source_;
  std::int32_t maxMessageSize_;
  std::size_t chunkSize_;
  std::size_t directReadThreshold_;
  Bytes buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::int32_t lastLength_ = 0;
  bool lastWasLarge_ = false;
  FrameRun pending_;  // for Next
};

}  // namespace Marlo::TCP
