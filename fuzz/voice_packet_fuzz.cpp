// Feeds arbitrary bytes as a stored voice message: the packet walk must stay
// inside the message and agree with a plain reference walk, and every packet
// goes through the real Speex decoders (as its rate code says) and the
// concealment path, so damaged Speex data is exercised as well.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/log/log.h"
#include "voice/SpeexCodec.h"
#include "voice/VoiceMessage.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// The number of complete packets, walked the simplest way.
std::size_t ReferenceCount(const std::uint8_t* data, std::size_t size) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < size && data[at] >= 10 && data[at] <= size - at; at += data[at]) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = [] {
    kelvo::Log::SetConsoleOutput(false);
    return true;
  }();
  (void)quiet;
  static SpeexCodec codec(false, 4);

  const VoiceMessageLayout layout = ParseVoiceMessage(data, size);
  Require(layout.packets.size() == ReferenceCount(data, size), "packet count");
  std::size_t next = 0;
  for (const VoiceMessagePacket& packet : layout.packets) {
    Require(packet.offset == next, "packets back to back");
    Require(packet.length >= 10 && packet.offset + packet.length <= size, "packet inside the message");
    Require(packet.data == data + packet.offset + 10, "data after the header");
    next = packet.offset + packet.length;
  }
  Require(layout.stopReason.empty() == (next == size), "stop reason exactly when bytes are left");

  for (const VoiceMessagePacket& packet : layout.packets) {
    VoicePacketWrapper frame(packet.index, packet.rateCode,
                             std::vector<std::uint8_t>(packet.data, packet.data + packet.dataLength()));
    const BigArray<float>* decoded = codec.DecodeFrame(frame);
    Require(decoded == nullptr || IsKnownRateCode(packet.rateCode), "decoded only with a known rate");
    if (decoded != nullptr) {
      Require(decoded->Length() % SpeexCodec::FrameSize(packet.rateCode * 1000) == 0, "whole frames");
    } else if (IsKnownRateCode(packet.rateCode)) {
      Require(codec.GenerateMissingFrame(packet.rateCode) != nullptr, "concealment for a known rate");
    }
  }
  return 0;
}
