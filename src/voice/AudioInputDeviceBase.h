#pragma once
// AudioInputDeviceBase: a scene component that captures audio and reports
// it through four events. Handlers may join or leave from any thread; the
// events are raised on the main thread.

#include "engine/core/component.h"
#include "voice/BigArray.h"
#include "voice/VoiceEvent.h"

using AudioBufferReadyHandler = VoiceEvent<const BigArray<float>&, int>;
using AudioIntHandler = VoiceEvent<int>;
using AudioStateHandler = VoiceEvent<>;

class AudioInputDeviceBase : public kelvo::Behaviour {
 public:
  virtual void StartRecording() = 0;
  virtual void StopRecording() = 0;

  AudioBufferReadyHandler OnAudioBufferReady;  // (samples, frequency): a chunk is ready
  AudioIntHandler OnRecordingEnd;              // (length in whole seconds): a recording stopped
  AudioStateHandler OnRecordingStart;          // a recording has started
  AudioStateHandler OnNoRecordingPerimission;  // capture is impossible (no device)

 protected:
  void bufferReady(const BigArray<float>& samples, int frequency) { OnAudioBufferReady.Raise(samples, frequency); }
  void RecordingFinish(int length) { OnRecordingEnd.Raise(length); }
  void RecordingStart() { OnRecordingStart.Raise(); }
  void NoRecordingPerimissions() { OnNoRecordingPerimission.Raise(); }
};
