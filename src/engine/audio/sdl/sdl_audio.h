#pragma once
// The SDL2 audio backend: capture devices and one output device. The output
// device pulls AudioMixer::Mix on SDL's audio thread (clips at other rates
// are resampled to the device rate with libspeexdsp inside the mixer);
// capture hands float samples at the asked rate to the sink on that thread.
// SDL_AUDIODRIVER=dummy and =disk (SDL_DISKAUDIOFILE, SDL_DISKAUDIOFILEIN)
// work without sound hardware.
//
// Threads: constructed, used and destroyed on the main thread; the device
// callbacks run on SDL's audio threads. Devices are closed (their threads
// joined by SDL) before the backend goes away.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "engine/audio/audio_backend.h"

namespace kelvo {

class SdlAudioBackend final : public AudioBackend {
 public:
  // Opens SDL's audio subsystem and, if `withOutput`, the default output
  // device. Failures leave the backend without devices; see initError().
  explicit SdlAudioBackend(bool withOutput = true);
  ~SdlAudioBackend() override;
  SdlAudioBackend(const SdlAudioBackend&) = delete;
  SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

  std::string Name() const override { return "sdl"; }
  const std::string& initError() const { return initError_; }
  bool hasOutput() const { return output_ != 0; }
  int outputFrequency() const { return outputSpec_.freq; }
  int outputChannels() const { return outputSpec_.channels; }

  std::vector<std::string> CaptureDevices() override;
  void CaptureCaps(const std::string& device, int* minFrequency, int* maxFrequency) override;
  bool StartCapture(const std::string& device, int frequency, std::shared_ptr<CaptureSink> sink,
                    std::string* error) override;
  void StopCapture() override;

 private:
  static void OutputCallback(void* self, Uint8* stream, int length);
  static void CaptureCallback(void* self, Uint8* stream, int length);

  std::string initError_;
  bool initialized_ = false;
  SDL_AudioDeviceID output_ = 0;
  SDL_AudioSpec outputSpec_{};
  SDL_AudioDeviceID capture_ = 0;
  std::mutex sinkMutex_;
  std::shared_ptr<CaptureSink> sink_;
};

}  // namespace kelvo
