#pragma once
// The file audio backend: one capture device that "hears" a WAV file. The
// file is mixed down to mono and resampled (libspeexdsp) to the rate a
// capture asks for; after its end the device hears silence, as a microphone
// in a quiet room would. Samples are handed over at the start of each frame:
//   * RealTime: as many as the real time since the capture began covers
//     (deterministic with an injected clock);
//   * PerFrame: a fixed number per frame, as fast as frames come.
// There is no output device: playback is consumed by nobody.
//
// Threads: main thread only.

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/wav.h"

namespace kelvo {

class FileAudioBackend final : public AudioBackend {
 public:
  enum class Pace { RealTime, PerFrame };

  // A file that cannot be read leaves the backend without devices; the
  // reason is in loadError().
  explicit FileAudioBackend(std::string wavPath, Pace pace = Pace::RealTime, int samplesPerFrame = 320);

  std::string Name() const override { return "file"; }
  const std::string& loadError() const { return loadError_; }
  // "file:" + the file name.
  std::vector<std::string> CaptureDevices() override;
  // Any rate (the file is resampled).
  void CaptureCaps(const std::string& device, int* minFrequency, int* maxFrequency) override;
  bool StartCapture(const std::string& device, int frequency, std::shared_ptr<CaptureSink> sink,
                    std::string* error) override;
  void StopCapture() override;
  void Pump() override;

 private:
  void Deliver(std::size_t count);

  std::string path_;
  Pace pace_;
  int samplesPerFrame_;
  std::string loadError_;
  wav::WavData source_;         // mono
  std::vector<float> capture_;  // the file at the capture rate
  std::shared_ptr<CaptureSink> sink_;
  int frequency_ = 0;
  double startTime_ = 0.0;
  std::size_t delivered_ = 0;
  std::vector<float> silence_;
};

}  // namespace kelvo
