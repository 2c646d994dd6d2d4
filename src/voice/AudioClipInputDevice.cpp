/*
 * Reads the whole clip into one buffer, then a coroutine raises it chunk by chunk through
 * bufferReady, as a live input would.
 */
#include "voice/AudioClipInputDevice.h"

#include <algorithm>

#include "base/Logger.h"
#include "voice/AudioUtils.h"

void AudioClipInputDevice::StartRecording() {
  if (!testClip) {
    Logger::Warning("[AudioClipInputDevice] no test clip to play");
    return;
  }
  const int total = testClip->samples() * testClip->channels();
  auto samples = std::make_shared<BigArray<float>>(total, total);
  testClip->GetData(samples->Items(), static_cast<std::size_t>(total), 0);
  StartCoroutine(Feed(std::move(samples), testClip->frequency()));
}

// The parameters are held by value in the coroutine, so the samples stay alive across the waits.
kelvo::Routine AudioClipInputDevice::Feed(std::shared_ptr<BigArray<float>> samples, int clipFrequency) {
  const int rate = AudioUtils::GetFrequency(static_cast<int>(ResampleFrequency));
  for (int position = 0; position < samples->Length(); position += clipFrequency) {
    // The last chunk may be shorter: 40000 samples at 16000 give 16000, 16000 and 8000.
    const int length = std::min(clipFrequency, samples->Length() - position);
    BigArray<float> chunk(length, length);
    std::copy_n(samples->Items() + position, length, chunk.Items());
    AudioUtils::Resample(chunk, clipFrequency, rate);
    bufferReady(chunk, rate);
    co_await kelvo::WaitForSeconds(1.0f);
  }
}
