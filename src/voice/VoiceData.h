#pragma once
// VoiceData: what the scripts get at the end of a recording (and may build
// themselves): its length in whole seconds and the stored message.

#include <cstdint>
#include <vector>

class VoiceData {
 public:
  VoiceData() = default;
  VoiceData(int length, std::vector<std::uint8_t> byteData) : length(length), byteData(std::move(byteData)) {}

  int length = 0;
  std::vector<std::uint8_t> byteData;
};
