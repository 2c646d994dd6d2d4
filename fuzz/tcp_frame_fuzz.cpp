// Feeds arbitrary byte streams to the game-server frame reader and every
// frame it gives to the packet parser. The input's first three bytes shape
// the reader (chunk buffer, direct-read threshold, size of each stream read);
// the rest is the stream. A plain reference parser says what must come out.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/tcp/FrameReader.h"
#include "net/tcp/Packet.h"

namespace {

using Marlo::TCP::Bytes;
using Marlo::TCP::FrameReader;
using Marlo::TCP::FrameStatus;
using Marlo::TCP::InputPacket;

constexpr std::int32_t kMaxMessageSize = 65536;

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// Serves the stream in reads of a fixed size (the last one shorter).
class MemorySource : public Marlo::TCP::ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size, std::size_t piece)
      : data_(data), size_(size), piece_(piece) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
    const std::size_t count = std::min({size, piece_, size_ - offset_});
    std::copy_n(data_ + offset_, count, buffer);
    offset_ += count;
    return count;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t piece_;
  std::size_t offset_ = 0;
};

std::int32_t LengthAt(const std::uint8_t* at) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                                   static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24);
}

// Reads the packet the way a script would, driven by its own bytes; only
// std::out_of_range may come out, and the cursor never passes the body.
// Returns what each read gave (the value, or that it was refused) so that two
// packets holding the same body can be compared.
std::vector<std::string> ReadAround(InputPacket& packet, const Bytes& script) {
  std::vector<std::string> results;
  for (std::uint8_t op : script) {
    try {
      switch (op % 6) {
        case 0:
          results.push_back(std::to_string(packet.ReadByte()));
          break;
        case 1:
          results.push_back(std::to_string(packet.ReadShort()));
          break;
        case 2:
          results.push_back(std::to_string(packet.ReadInt()));
          break;
        case 3:
          results.push_back(std::to_string(packet.ReadLong()));
          break;
        case 4:
          results.push_back(packet.ReadString());
          break;
        case 5: {
          const Bytes taken = packet.ReadByteBuffer(op / 6);
          results.emplace_back(taken.begin(), taken.end());
          break;
        }
      }
    } catch (const std::out_of_range&) {
      results.emplace_back("refused");
    }
    Require(packet.Position() >= 0 && static_cast<std::size_t>(packet.Position()) <= packet.Body().size(),
            "cursor inside the body");
    results.push_back("@" + std::to_string(packet.Position()));
  }
  return results;
}

void ParseFrame(const Bytes& frame) {
  const auto length = static_cast<std::int32_t>(frame.size());
  if (length < Marlo::TCP::Packet::HEAD_LENGTH) {
    bool refused = false;
    try {
      InputPacket packet(frame, length, false);
    } catch (const std::out_of_range&) {
      refused = true;
    }
    Require(refused, "a frame shorter than the header is refused");
    return;
  }
  InputPacket copied(frame, length, false);
  InputPacket stream(frame, length, true);
  InputPacket moved(Bytes(frame), length, false);
  Require(copied.BodyLength() == length - 10 && copied.Body().size() == frame.size() - 10, "body length");
  Require(std::ranges::equal(moved.Body(), copied.Body()) && moved.IndexID() == copied.IndexID() &&
              moved.CommandID() == copied.CommandID() && moved.ErrorCode() == copied.ErrorCode(),
          "both constructors agree");
  Require(stream.Body().empty() && std::ranges::equal(stream.memBuffer().data, copied.Body()),
          "stream mode keeps the body aside");

  Bytes whole(4 + frame.size());
  whole[0] = static_cast<std::uint8_t>(length);
  whole[1] = static_cast<std::uint8_t>(length >> 8);
  whole[2] = static_cast<std::uint8_t>(length >> 16);
  std::copy(frame.begin(), frame.end(), whole.begin() + 4);
  InputPacket fromWhole(whole, false);
  Require(std::ranges::equal(fromWhole.Body(), copied.Body()) && fromWhole.MarkCode() == copied.MarkCode(),
          "whole-frame form agrees");

  // The first bytes of the frame drive the reads; more would only repeat
  // exceptions. The packet that kept the frame's storage (body after the
  // header) must read exactly like the one with a copied body.
  const Bytes script(frame.begin(), frame.begin() + std::min<std::size_t>(frame.size(), 64));
  Require(ReadAround(copied, script) == ReadAround(moved, script), "both bodies read alike");

  // A used packet refilled with a frame (how the facade reuses packets) reads
  // like a fresh one: nothing of its earlier content or cursor is left.
  InputPacket reused(frame, length, true);
  ReadAround(reused, script);
  reused.ReleaseStorage();
  reused.Refill(Bytes(frame), length);
  InputPacket fresh(Bytes(frame), length, false);
  Require(reused.memBuffer().data.empty() && reused.Position() == 0 && reused.BodyLength() == fresh.BodyLength(),
          "a refilled packet starts over");
  Require(ReadAround(reused, script) == ReadAround(fresh, script), "a refilled packet reads like a fresh one");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t chunk = 4 + static_cast<std::size_t>(data[0]) * 1031;  // 4 .. 262909
  const std::size_t direct = 1 + static_cast<std::size_t>(data[1]) * 257;
  const std::size_t piece = 1 + static_cast<std::size_t>(data[2]) * 97;
  const std::uint8_t* stream = data + 3;
  const std::size_t streamSize = size - 3;

  MemorySource source(stream, streamSize, piece);
  FrameReader reader(source, kMaxMessageSize, chunk, direct);
  std::size_t offset = 0;  // where the reference parser stands
  for (;;) {
    Bytes frame;
    const FrameStatus status = reader.Next(frame);
    if (streamSize - offset < 4) {
      Require(status == FrameStatus::End && frame.empty(), "a stream without a whole length field ends");
      break;
    }
    const std::int32_t length = LengthAt(stream + offset);
    offset += 4;
    if (length > kMaxMessageSize) {
      Require(status == FrameStatus::TooBig && reader.lastLength() == length, "too big");
      break;
    }
    if (length < 0) {
      Require(status == FrameStatus::NegativeLength && reader.lastLength() == length, "negative");
      break;
    }
    if (streamSize - offset < static_cast<std::size_t>(length)) {
      Require(status == FrameStatus::End && frame.empty(), "a truncated frame ends the stream");
      break;
    }
    Require(status == FrameStatus::Frame, "a whole frame is delivered");
    Require(frame.size() == static_cast<std::size_t>(length) && std::equal(frame.begin(), frame.end(), stream + offset),
            "the frame holds exactly the bytes after its length field");
    offset += static_cast<std::size_t>(length);
    ParseFrame(frame);
  }

  // Scripts may build packets from any bytes.
  InputPacket scripted(1, Bytes(stream, stream + streamSize));
  ReadAround(scripted, Bytes(stream, stream + std::min<std::size_t>(streamSize, 64)));
  return 0;
}
