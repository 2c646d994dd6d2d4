#pragma once
// AudioClipInputDevice: feeds a stored clip instead of the microphone, one
// second of it per frame second (a chunk of the clip's rate in samples, then
// a one-second wait), resampled to the rate of ResampleFrequency. It never
// reports a start or an end of recording.

#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/routine/routine.h"
#include "voice/AudioInputDeviceBase.h"
#include "voice/FrequencyMode.h"

class AudioClipInputDevice : public AudioInputDeviceBase {
 public:
  void StartRecording() override;
  void StopRecording() override {}

  std::shared_ptr<kelvo::AudioClip> testClip;
  FrequencyMode ResampleFrequency = FrequencyMode::Wide;

 private:
  kelvo::Routine Feed(std::shared_ptr<BigArray<float>> samples, int clipFrequency);
};
