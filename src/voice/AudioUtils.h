#pragma once
// AudioUtils: class-wide helpers of the voice pipeline: the mode-to-rate
// provider, a resampler that picks the nearest lower sample (no filtering),
// gain and peak level.
//
// Threads: main thread only (the resampler shares one scratch list).

#include <memory>
#include <vector>

#include "voice/BigArray.h"
#include "voice/FastList.h"
#include "voice/FrequencyMode.h"

class AudioUtils {
 public:
  static std::shared_ptr<IFrequencyProvider> FrequencyProvider;

  // Hz for a mode through the current provider.
  static int GetFrequency(int mode);
  // Resamples in place: sample k of the result is sample
  // trunc(k * old / new) of the input (single precision), so halving keeps
  // every second sample and doubling repeats each one. Equal rates and
  // rates that are not positive leave the buffer untouched.
  static void Resample(BigArray<float>& samples, int oldFrequency, int newFrequency);
  static void ApplyGain(float* samples, std::size_t count, float gain);
  static void ApplyGain(std::vector<float>& samples, float gain) { ApplyGain(samples.data(), samples.size(), gain); }
  // The largest absolute sample value; 0 for no samples.
  static float GetMaxAmplitude(const float* samples, std::size_t count);
  static float GetMaxAmplitude(const std::vector<float>& samples) {
    return GetMaxAmplitude(samples.data(), samples.size());
  }

 private:
  static FastList<float>& Scratch();
};
