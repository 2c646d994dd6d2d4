/*
 * Splits a stored voice message into its packets by following the length bytes, and picks the rate
 * code that stands for the whole message.
 */
#include "voice/VoiceMessage.h"

bool IsKnownRateCode(int rateCode) { return rateCode == 8 || rateCode == 16 || rateCode == 32; }

VoiceMessageLayout ParseVoiceMessage(const std::uint8_t* bytes, std::size_t size) {
  VoiceMessageLayout layout;
  std::size_t offset = 0;
  while (offset < size) {
    const std::size_t length = bytes[offset];
    // Also guarantees progress: a length of 0 would leave offset where it is and loop forever.
    if (length < VOICE_PACKET_HEADER) {
      layout.stopReason = "length byte " + std::to_string(length) + " at offset " + std::to_string(offset);
      break;
    }
    if (length > size - offset) {
      layout.stopReason = "packet at offset " + std::to_string(offset) + " runs past the end (" +
                          std::to_string(length) + " bytes, " + std::to_string(size - offset) + " left)";
      break;
    }
    VoiceMessagePacket packet;
    packet.offset = offset;
    packet.length = length;
    // Goes from the highest byte down, since the index is stored lowest byte first.
    for (int i = 8; i >= 1; --i) packet.index = (packet.index << 8) | bytes[offset + i];
    packet.rateCode = bytes[offset + 9];
    // Points into the caller's bytes, which must outlive the layout.
    packet.data = bytes + offset + VOICE_PACKET_HEADER;
    if (layout.rateCode == 0 && IsKnownRateCode(packet.rateCode)) layout.rateCode = packet.rateCode;
    layout.packets.push_back(packet);
    offset += length;
  }
  return layout;
}
