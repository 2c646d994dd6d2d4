#pragma once
// AudioBackend: the platform side of engine audio (capture devices and the
// output device). One backend is installed at a time, chosen once by the
// player or a test fixture; without one the engine behaves as if the
// machine had no audio hardware (no microphones, nothing consumes playback).
//
// Threads: Install/Installed and every call into the backend happen on the
// main thread. A backend may hand captured samples to the CaptureSink and
// pull playback from AudioMixer::Mix on its own device thread.

#include <memory>
#include <string>
#include <vector>

namespace kelvo {

// Receives captured mono samples at the rate the capture was opened with.
// Thread-safe; owned jointly by the microphone and the backend.
class CaptureSink {
 public:
  virtual ~CaptureSink() = default;
  virtual void Write(const float* samples, std::size_t count) = 0;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;

  virtual std::string Name() const = 0;
  // Capture devices by name, the default one first.
  virtual std::vector<std::string> CaptureDevices() = 0;
  // Supported capture rates; 0/0 means any rate.
  virtual void CaptureCaps(const std::string& device, int* minFrequency, int* maxFrequency) = 0;
  // Begins capturing mono samples at `frequency` into `sink`. False and a
  // reason in `error` when the device cannot be opened.
  virtual bool StartCapture(const std::string& device, int frequency, std::shared_ptr<CaptureSink> sink,
                            std::string* error) = 0;
  virtual void StopCapture() = 0;
  // Called at the start of every frame on the main thread.
  virtual void Pump() {}
};

namespace Audio {
// Installs `backend` (null: none). Any running capture is ended first.
void Install(std::unique_ptr<AudioBackend> backend);
// The installed backend or null.
AudioBackend* Installed();
}  // namespace Audio

}  // namespace kelvo
