#pragma once
// The three capture and coding modes: sampling rate, Speex band mode, 20 ms
// frame size and the rate code written into each packet.
//   Narrow    0   8000 Hz  narrowband      160 samples  code 8
//   Wide      1  16000 Hz  wideband        320 samples  code 16
//   UltraWide 2  32000 Hz  ultra-wideband  640 samples  code 32

enum class FrequencyMode : int { Narrow = 0, Wide = 1, UltraWide = 2 };

class IFrequencyProvider {
 public:
  virtual ~IFrequencyProvider() = default;
  // Hz for a mode value.
  virtual int GetFrequency(int mode) const = 0;
};
