#pragma once
// MicrophoneInputDevice: records from the system's default microphone into
// a non-looping capture clip and, every frame, hands the new audio on in
// chunks of ChunkSize samples resampled to the rate of Mode.
//
// Threads: main thread.

#include <memory>

#include "engine/audio/audio_clip.h"
#include "voice/AudioInputDeviceBase.h"
#include "voice/FrequencyMode.h"

class MicrophoneInputDevice : public AudioInputDeviceBase {
 public:
  // Recording times are kept within 1..MAX_RECORD_SECONDS.
  static constexpr int MAX_RECORD_SECONDS = 600;

  void StartRecording() override;
  void StopRecording() override;
  bool IsRecording() const { return recording; }

  int ChunkSize = 320;
  FrequencyMode Mode = FrequencyMode::Wide;
  float AmplitudeThreshold = 0.0f;  // 0 switches the volume gate off
  int maxRecordTime = 60;           // seconds; the capture does not loop

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  void DeliverChunk(int position, std::vector<float>& chunk);

  std::shared_ptr<kelvo::AudioClip> recordedAudio;
  int prevReadPosition = 0;
  std::unique_ptr<BigArray<float>> resampleBuffer;
  int recordingFrequency = 0;
  bool recording = false;
};
