#pragma once
// Microphone: capture from a device of the installed backend into a clip.
// One capture at a time. The capture clip is mono at the rate asked for
// (clamped into the device's capabilities by the caller); the device writes
// from position 0 on; a looping capture wraps to the clip's beginning, a
// non-looping one stops writing at the clip's end, where GetPosition then
// stays (it reports the clip length) and IsRecording turns false.
//
// Threads: main thread; the backend writes samples from its own thread.

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace kelvo {

class Microphone {
 public:
  // Names of the capture devices (empty: no microphone).
  static std::vector<std::string> devices();
  // Rates the device supports; 0/0 means any rate. Unknown device: 0/0.
  static void GetDeviceCaps(const std::string& device, int* minFrequency, int* maxFrequency);
  // Starts capturing from `device` (empty: the default device) into a new
  // clip of lengthSec seconds at `frequency`. Null with an error line for an
  // unknown device, a length outside 1..3600 s, a frequency outside
  // 1..384000 Hz or a device that fails to open.
  static std::shared_ptr<AudioClip> Start(const std::string& device, bool loop, int lengthSec, int frequency);
  static void End(const std::string& device);
  static bool IsRecording(const std::string& device);
  // The write position in the capture clip, in samples (0 when idle).
  static int GetPosition(const std::string& device);
};

}  // namespace kelvo
