/*
 * Resamples and scales float samples in place and measures their peak; Resample builds its result
 * in a shared scratch list before copying it back.
 */
#include "voice/AudioUtils.h"

#include <algorithm>
#include <cmath>

#include "voice/SpeexCodec.h"

std::shared_ptr<IFrequencyProvider> AudioUtils::FrequencyProvider = std::make_shared<SpeexCodec::FrequencyProvider>();

int AudioUtils::GetFrequency(int mode) { return FrequencyProvider->GetFrequency(mode); }

// Taken from the pool on the first call and kept from then on, so its storage is reused. Each user
// must clear it first.
FastList<float>& AudioUtils::Scratch() {
  static FastList<float>::Ptr temp = FastList<float>::Obtain();
  return *temp;
}

void AudioUtils::Resample(BigArray<float>& samples, int oldFrequency, int newFrequency) {
  if (oldFrequency == newFrequency || oldFrequency <= 0 || newFrequency <= 0) return;
  const float ratio = static_cast<float>(oldFrequency) / static_cast<float>(newFrequency);
  FastList<float>& temp = Scratch();
  temp.Clear();
  const int count = samples.Length();
  const float* items = samples.Items();
  // From 48000 to 16000 the ratio is 3: 7 samples yield indices 0, 3 and 6, and index 9 ends the
  // loop.
  for (int k = 0;; ++k) {
    auto i = static_cast<long long>(ratio * static_cast<float>(k));
    if (i >= count) break;
    temp.Add(items[i]);
  }
  // Resize may move the storage, so Items is fetched again afterwards.
  samples.Resize(temp.Count());
  std::copy_n(temp.Items(), temp.Count(), samples.Items());
}

void AudioUtils::ApplyGain(float* samples, std::size_t count, float gain) {
  for (std::size_t i = 0; i < count; ++i) samples[i] *= gain;
}

float AudioUtils::GetMaxAmplitude(const float* samples, std::size_t count) {
  float peak = 0.0f;
  for (std::size_t i = 0; i < count; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}
