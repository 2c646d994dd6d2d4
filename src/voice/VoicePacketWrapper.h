#pragma once
// VoicePacketWrapper: one encoded 20 ms frame of a recording. Its value is
// (Index, Frequency, RawData); the scratch header and byte list used while
// serialising are not part of it and are not copied.
//
// A packet in a stored message:
//   offset 0      1 byte   total length L = 10 + RawData length
//   offset 1      8 bytes  Index, little-endian
//   offset 9      1 byte   Frequency rate code (8, 16 or 32: kHz)
//   offset 10  L-10 bytes  RawData (Speex bytes of the frame, at most 245)

#include <array>
#include <cstdint>
#include <vector>

#include "voice/FastList.h"

class VoicePacketWrapper {
 public:
  static constexpr int HEADER_LENGTH = 9;
  static constexpr int MAX_RAW_LENGTH = 255 - 10;

  VoicePacketWrapper() = default;
  // Rate in Hz; the rate code is rate / 1000.
  VoicePacketWrapper(std::uint64_t index, std::int32_t rateHz, std::vector<std::uint8_t> rawData);
  VoicePacketWrapper(std::uint64_t index, std::uint8_t rateCode, std::vector<std::uint8_t> rawData);
  // Index from header bytes 0-7 (little-endian), rate code from byte 8.
  VoicePacketWrapper(const std::uint8_t* header, std::vector<std::uint8_t> rawData);

  VoicePacketWrapper(const VoicePacketWrapper& other);
  VoicePacketWrapper& operator=(const VoicePacketWrapper& other);
  // A moved-from wrapper holds no scratch header (the moved one does).
  VoicePacketWrapper(VoicePacketWrapper&& other) noexcept;
  VoicePacketWrapper& operator=(VoicePacketWrapper&& other) noexcept;
  ~VoicePacketWrapper();

  bool operator==(const VoicePacketWrapper& other) const {
    return Index == other.Index && Frequency == other.Frequency && RawData == other.RawData;
  }

  // The 9-byte header from the pool of 9-byte arrays, filled from the value.
  const std::vector<std::uint8_t>& ObtainHeaders();
  // Hands the header back; without one it warns
  // "[VoicePacketWrapper.ReleaseHeaders]tempHeaderData is null!".
  void ReleaseHeaders();
  // One packet as bytes. Speex data longer than MAX_RAW_LENGTH cannot be
  // described by the length byte: the packet is refused (empty result and an
  // error line) rather than written with a wrong length.
  std::vector<std::uint8_t> GetSampleData();
  // The same packet appended to `out` (no array of its own); false when
  // refused as above.
  bool AppendSampleData(FastList<std::uint8_t>& out);
  // Hands the scratch header and byte list back to their pools.
  void ReleaseSampleData();

  // Speex byte buffers are recycled: a frame whose value is no longer needed
  // (packed into a message, or dropped with a cancelled recording) gives its
  // RawData back, and the codec takes the next frame's buffer from there, so
  // a warm recording allocates nothing per frame. Main thread only.
  void RecycleRawData();
  static std::vector<std::uint8_t> SpareRawData();
  static std::size_t SpareCount();

  std::uint64_t Index = 0;
  std::uint8_t Frequency = 0;
  std::vector<std::uint8_t> RawData;

 private:
  FastList<std::uint8_t>::Ptr temp;
  std::vector<std::uint8_t> tempHeaderData;
  bool haveHeader = false;
  void DropHeader() noexcept;
};
