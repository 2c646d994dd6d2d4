#pragma once
// The null audio backend: a machine without audio hardware. No capture
// devices; nothing pulls playback, so playing sources keep their position.

#include "engine/audio/audio_backend.h"

namespace kelvo {

class NullAudioBackend final : public AudioBackend {
 public:
  std::string Name() const override { return "null"; }
  std::vector<std::string> CaptureDevices() override { return {}; }
  void CaptureCaps(const std::string&, int* minFrequency, int* maxFrequency) override {
    *minFrequency = 0;
    *maxFrequency = 0;
  }
  bool StartCapture(const std::string&, int, std::shared_ptr<CaptureSink>, std::string* error) override {
    if (error) *error = "no capture device";
    return false;
  }
  void StopCapture() override {}
};

}  // namespace kelvo
