#include "voice/MicrophoneInputDevice.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/Logger.h"
#include "engine/audio/microphone.h"
#include "voice/AudioUtils.h"
#include "voice/TempArray.h"

void MicrophoneInputDevice::StartRecording() {
  if (kelvo::Microphone::devices().empty()) {
    Logger::Warning("StartRecording():  no  devices can use!");
    NoRecordingPerimissions();
    return;
  }
  prevReadPosition = 0;
  recordingFrequency = AudioUtils::GetFrequency(static_cast<int>(Mode));
  int minFrequency = 0;
  int maxFrequency = 0;
  kelvo::Microphone::GetDeviceCaps("", &minFrequency, &maxFrequency);
  if (maxFrequency == 0) maxFrequency = 48000;
  const int captureFrequency = std::clamp(recordingFrequency, 0, maxFrequency);
  resampleBuffer = std::make_unique<BigArray<float>>(ChunkSize, 0);
  kelvo::Microphone::End("");
  const int seconds = std::clamp(maxRecordTime, 1, MAX_RECORD_SECONDS);
  if (seconds != maxRecordTime) {
    Logger::Warning("StartRecording(): recording time " + std::to_string(maxRecordTime) + " s kept to " +
                    std::to_string(seconds) + " s");
  }
  recordedAudio = kelvo::Microphone::Start("", false, seconds, captureFrequency);
  if (!recordedAudio) {
    // The device is listed but would not open: nothing can be captured.
    Logger::Warning("StartRecording(): the microphone could not be opened");
    NoRecordingPerimissions();
    return;
  }
  recording = true;
  // Raised last: a handler may stop, restart or destroy this device.
  RecordingStart();
}

void MicrophoneInputDevice::StopRecording() {
  if (!recording) {
    Logger::Log("[StopRecording] no recording!");
    return;
  }
  const float seconds = static_cast<float>(kelvo::Microphone::GetPosition("")) / static_cast<float>(recordingFrequency);
  const int length = static_cast<int>(std::nearbyint(seconds));  // halves to the even neighbour
  Logger::Log("StopRecording recordingTime= " + std::to_string(length));
  kelvo::Microphone::End("");
  recordedAudio.reset();
  recording = false;
  // Raised last: a handler may start the next recording or destroy this
  // device, so nothing here is touched afterwards.
  RecordingFinish(length);
}

void MicrophoneInputDevice::Update() {
  if (!recording && !(recordedAudio && kelvo::Microphone::IsRecording(""))) return;
  // A chunk size of 0 would never advance the read position, and the loops below would not end.
  if (!recordedAudio || ChunkSize <= 0) return;
  std::vector<float> chunk = TempArray<float>::Obtain(static_cast<std::size_t>(ChunkSize));
  if (!resampleBuffer) resampleBuffer = std::make_unique<BigArray<float>>(ChunkSize, 0);
  const int position = kelvo::Microphone::GetPosition("");
  const int clipLength = recordedAudio->samples();
  if (position >= prevReadPosition + ChunkSize) {
    // With chunks of 320, a read position of 320 and a write position of 1000, two chunks go out
    // and the last 40 samples wait.
    while (position >= prevReadPosition + ChunkSize) {
      DeliverChunk(prevReadPosition, chunk);
      prevReadPosition += ChunkSize;
    }
  } else if (position < prevReadPosition) {
    // The write position is back at the beginning of the clip.
    while (clipLength - prevReadPosition + position >= ChunkSize) {
      // Unread audio is the clip's tail plus what lies before the write position: at 15680 of
      // 16000 with the write position at 0, exactly one chunk of 320 is left.
      DeliverChunk(prevReadPosition, chunk);
      prevReadPosition += ChunkSize;
      if (prevReadPosition >= clipLength) {
        prevReadPosition -= clipLength;
        // Once the read position has wrapped, the loop's sum would count nearly the whole clip as
        // unread, so the rest is left to the next Update.
        break;
      }
    }
  }
  TempArray<float>::Release(std::move(chunk));
}

void MicrophoneInputDevice::DeliverChunk(int position, std::vector<float>& chunk) {
  recordedAudio->GetData(chunk, position);
  // A chunk below the gate is skipped for good, since Update moves past it either way.
  if (AmplitudeThreshold != 0.0f && *std::max_element(chunk.begin(), chunk.end()) < AmplitudeThreshold) return;
  // The chunk buffer is reused: handlers copy what they keep during the call.
  resampleBuffer->Resize(ChunkSize);
  std::copy(chunk.begin(), chunk.end(), resampleBuffer->Items());
  AudioUtils::Resample(*resampleBuffer, recordedAudio->frequency(), recordingFrequency);
  bufferReady(*resampleBuffer, recordingFrequency);
}

void MicrophoneInputDevice::OnDestroy() {
  if (recording) kelvo::Microphone::End("");
}
