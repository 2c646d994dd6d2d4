/*
 * Connects SDL's audio callbacks to the mixer and to a capture sink. The constructor opens the
 * output and lets SDL pull mixed frames through OutputCallback; StartCapture opens a second device
 * whose CaptureCallback writes into sink_. The sink is shared between the main thread and the
 * capture thread, so sinkMutex_ guards each access to it. Opening and closing follow a strict
 * order around that lock.
 */
#include "engine/audio/sdl/sdl_audio.h"

#include <cstring>

#include "engine/audio/audio_mixer.h"

namespace kelvo {

namespace {
// Name of the only capture device of drivers that cannot list theirs.
constexpr const char* kDefaultCapture = "default";
}  // namespace

SdlAudioBackend::SdlAudioBackend(bool withOutput) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    initError_ = SDL_GetError();
    return;
  }
  initialized_ = true;
  if (!withOutput) return;
  SDL_AudioSpec desired{};
  desired.freq = 48000;
  desired.format = AUDIO_F32SYS;
  desired.channels = 2;
  desired.samples = 1024;
  desired.callback = &SdlAudioBackend::OutputCallback;
  desired.userdata = this;
  // Rate and channel count may differ from the request, and outputSpec_ receives the real ones for
  // the callback. The sample format may not change, so the float cast in OutputCallback holds.
  output_ = SDL_OpenAudioDevice(nullptr, 0, &desired, &outputSpec_,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  // initialized_ stays true here, so capture still works without an output device.
  if (output_ == 0) {
    initError_ = std::string("no output device: ") + SDL_GetError();
    return;
  }
  // SDL opens devices paused; the callback starts pulling only from here on, with outputSpec_
  // already filled in.
  SDL_PauseAudioDevice(output_, 0);
}

SdlAudioBackend::~SdlAudioBackend() {
  StopCapture();
  if (output_ != 0) SDL_CloseAudioDevice(output_);
  if (initialized_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioBackend::OutputCallback(void* self, Uint8* stream, int length) {
  auto* backend = static_cast<SdlAudioBackend*>(self);
  const int channels = backend->outputSpec_.channels;
  // length is in bytes: 8192 bytes are 2048 floats, or 1024 stereo frames.
  const auto frames = static_cast<std::size_t>(length) / sizeof(float) / static_cast<std::size_t>(channels);
  AudioMixer::Mix(reinterpret_cast<float*>(stream), frames, channels, backend->outputSpec_.freq);
}

void SdlAudioBackend::CaptureCallback(void* self, Uint8* stream, int length) {
  auto* backend = static_cast<SdlAudioBackend*>(self);
  std::lock_guard lock(backend->sinkMutex_);
  if (backend->sink_) {
    backend->sink_->Write(reinterpret_cast<const float*>(stream), static_cast<std::size_t>(length) / sizeof(float));
  }
}

std::vector<std::string> SdlAudioBackend::CaptureDevices() {
  std::vector<std::string> names;
  if (!initialized_) return names;
  const int count = SDL_GetNumAudioDevices(1);
  for (int i = 0; i < count; ++i) {
    if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.emplace_back(name);
  }
  // Drivers such as "disk" capture without listing a device: offer the
  // default one when the driver can open it.
  if (names.empty() && count < 0) names.emplace_back(kDefaultCapture);
  return names;
}

void SdlAudioBackend::CaptureCaps(const std::string&, int* minFrequency, int* maxFrequency) {
  // SDL converts to any rate asked for.
  *minFrequency = 0;
  *maxFrequency = 0;
}

bool SdlAudioBackend::StartCapture(const std::string& device, int frequency, std::shared_ptr<CaptureSink> sink,
                                   std::string* error) {
  StopCapture();
  {
    std::lock_guard lock(sinkMutex_);
    sink_ = std::move(sink);
  }
  SDL_AudioSpec desired{};
  desired.freq = frequency;
  desired.format = AUDIO_F32SYS;
  desired.channels = 1;
  desired.samples = 512;
  desired.callback = &SdlAudioBackend::CaptureCallback;
  desired.userdata = this;
  SDL_AudioSpec obtained{};
  // A null name makes SDL choose the default device; the placeholder is not a name SDL would know.
  const char* name = device == kDefaultCapture ? nullptr : device.c_str();
  capture_ = SDL_OpenAudioDevice(name, 1, &desired, &obtained, 0);  // SDL converts to exactly what we asked
  if (capture_ == 0) {
    if (error) *error = SDL_GetError();
    std::lock_guard lock(sinkMutex_);
    sink_.reset();
    return false;
  }
  SDL_PauseAudioDevice(capture_, 0);
  return true;
}

void SdlAudioBackend::StopCapture() {
  if (capture_ != 0) {
    // Closing must happen without sinkMutex_ held: SDL waits for the callback, and the callback
    // may be waiting for that mutex.
    SDL_CloseAudioDevice(capture_);  // joins the capture thread
    capture_ = 0;
  }
  std::lock_guard lock(sinkMutex_);
  sink_.reset();
}

}  // namespace kelvo
