#pragma once
// The layout of a stored voice message: packets back to back, each
// [length L][index, 8 bytes little-endian][rate code][L - 10 Speex bytes].
// Parsing never reads outside the message: a length byte below 10 or a
// packet running past the end stops the walk, and what came before stays.
//
// Needs nothing but the standard library (the fuzz target builds it alone).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct VoiceMessagePacket {
  std::size_t offset = 0;  // of the length byte
  std::size_t length = 0;  // L, the whole packet
  std::uint64_t index = 0;
  std::uint8_t rateCode = 0;
  const std::uint8_t* data = nullptr;  // the Speex bytes, L - 10 of them
  std::size_t dataLength() const { return length - 10; }
};

struct VoiceMessageLayout {
  std::vector<VoiceMessagePacket> packets;  // the complete packets, in order
  std::string stopReason;                   // why the walk stopped early; empty when it reached the end
  // Rate code of the first packet with a known code (8, 16, 32); 0 if none.
  int rateCode = 0;
};

constexpr std::size_t VOICE_PACKET_HEADER = 10;

bool IsKnownRateCode(int rateCode);
VoiceMessageLayout ParseVoiceMessage(const std::uint8_t* bytes, std::size_t size);
