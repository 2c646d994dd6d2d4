/*
 * Records from the installed audio backend into a clip that the caller can read while it fills.
 * Start resolves the device, creates a mono clip and hands the backend a sink that writes into it;
 * the backend is pumped once per frame through the player's microphone system. A single shared
 * state holds the backend and at most one capture, so starting a new one ends the previous one.
 * The sink has its own lock because samples may arrive on a device thread.
 */
#include "engine/audio/microphone.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "engine/audio/audio_backend.h"
#include "engine/core/player.h"
#include "engine/log/log.h"

namespace kelvo {

namespace {

// Writes captured samples into the capture clip at the running position.
class ClipSink final : public CaptureSink {
 public:
  ClipSink(std::shared_ptr<AudioClip> clip, bool loop) : clip_(std::move(clip)), loop_(loop) {}

  // Splits the block at the clip's end. With 16000 frames, position 15900 and 320 samples, 100 go
  // to the end; a looping capture puts the other 220 at the start, while a one-shot capture drops
  // them, stops writing and keeps position 16000.
  void Write(const float* samples, std::size_t count) override {
    std::lock_guard lock(mutex_);
    const auto length = static_cast<std::size_t>(clip_->samples());
    while (count > 0 && writing_) {
      std::size_t run = std::min(count, length - position_);
      clip_->SetData(samples, run, static_cast<int>(position_));
      samples += run;
      count -= run;
      position_ += run;
      if (position_ == length) {
        if (loop_) {
          position_ = 0;
        } else {
          writing_ = false;
        }
      }
    }
  }
  int position() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(position_);
  }
  bool writing() const {
    std::lock_guard lock(mutex_);
    return writing_;
  }

 private:
  std::shared_ptr<AudioClip> clip_;
  bool loop_;
  mutable std::mutex mutex_;
  std::size_t position_ = 0;
  bool writing_ = true;
};

// capture is non-null exactly while a capture is held, and captureDevice is then its resolved
// name, never the empty default.
struct AudioState {
  std::unique_ptr<AudioBackend> backend;
  std::shared_ptr<ClipSink> capture;
  std::string captureDevice;
};

AudioState& State() {
  static AudioState state;
  return state;
}

// Installing a backend fills the frame's "microphone" system.
void HookPump() {
  Player::SetFrameSystem(FrameSystem::Microphone, [] {
    // Looks the backend up on each frame, so installing null simply makes the hook idle.
    if (State().backend) State().backend->Pump();
  });
}

// An empty name matches whichever capture is running, not just one on the default device.
bool IsCaptureDevice(const std::string& device) {
  return State().capture && (device.empty() || device == State().captureDevice);
}

// Empty picks the first listed device. An empty result means no such device, or no backend at all.
std::string ResolveDevice(const std::string& device) {
  std::vector<std::string> names = Microphone::devices();
  if (device.empty()) return names.empty() ? std::string() : names.front();
  return std::find(names.begin(), names.end(), device) != names.end() ? device : std::string();
}

}  // namespace

namespace Audio {
void Install(std::unique_ptr<AudioBackend> backend) {
  AudioState& state = State();
  // The old backend must be told to stop before it is replaced below.
  if (state.capture && state.backend) state.backend->StopCapture();
  state.capture.reset();
  state.captureDevice.clear();
  state.backend = std::move(backend);
  HookPump();
}
AudioBackend* Installed() { return State().backend.get(); }
}  // namespace Audio

std::vector<std::string> Microphone::devices() {
  AudioBackend* backend = Audio::Installed();
  return backend ? backend->CaptureDevices() : std::vector<std::string>{};
}

void Microphone::GetDeviceCaps(const std::string& device, int* minFrequency, int* maxFrequency) {
  *minFrequency = 0;
  *maxFrequency = 0;
  std::string resolved = ResolveDevice(device);
  // A resolved name came from the installed backend's own list, so Installed() is not null here.
  if (!resolved.empty()) Audio::Installed()->CaptureCaps(resolved, minFrequency, maxFrequency);
}

std::shared_ptr<AudioClip> Microphone::Start(const std::string& device, bool loop, int lengthSec, int frequency) {
  std::string resolved = ResolveDevice(device);
  if (resolved.empty()) {
    Log::Error("Microphone.Start: no capture device \"" + device + "\"");
    return nullptr;
  }
  if (lengthSec < 1 || lengthSec > 3600 || frequency < 1 || frequency > 384000) {
    Log::Error("Microphone.Start: refused length " + std::to_string(lengthSec) + " s at " + std::to_string(frequency) +
               " Hz");
    return nullptr;
  }
  // Comes after the checks, so a refused request leaves a running capture alone.
  End(std::string());
  // The limits above keep the product within int: 3600 x 384000 is 1,382,400,000 frames.
  auto clip = AudioClip::Create("Microphone", lengthSec * frequency, 1, frequency);
  auto sink = std::make_shared<ClipSink>(clip, loop);
  std::string error;
  if (!Audio::Installed()->StartCapture(resolved, frequency, sink, &error)) {
    Log::Error("Microphone.Start: cannot open \"" + resolved + "\": " + error);
    return nullptr;
  }
  // Stored only once the backend has accepted, so after a failed start no capture is held.
  State().capture = std::move(sink);
  State().captureDevice = resolved;
  return clip;
}

void Microphone::End(const std::string& device) {
  if (!IsCaptureDevice(device)) return;
  Audio::Installed()->StopCapture();
  State().capture.reset();
  State().captureDevice.clear();
}

bool Microphone::IsRecording(const std::string& device) {
  // A one-shot capture reports false once its clip is full, though it stays held, with its
  // position readable, until End.
  return IsCaptureDevice(device) && State().capture->writing();
}

int Microphone::GetPosition(const std::string& device) {
  return IsCaptureDevice(device) ? State().capture->position() : 0;
}

}  // namespace kelvo
