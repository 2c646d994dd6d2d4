/*
 * Stores interleaved float samples in one zero-filled block and copies them in and out as if that
 * block were a ring. Create checks the layout first, so the rest can rely on at least one frame
 * and one channel. Reads and writes share one wrapping walk under the clip's lock and differ only
 * in copy direction.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/log/log.h"

namespace kelvo {

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency,
                                             bool stream) {
  if (lengthSamples < 1 || channels < 1 || channels > 8 || frequency < 1 || frequency > 384000) {
    Log::Error("AudioClip.Create: refused clip \"" + name + "\" (length " + std::to_string(lengthSamples) +
               ", channels " + std::to_string(channels) + ", frequency " + std::to_string(frequency) + ")");
    return nullptr;
  }
  // make_shared needs a public constructor; the key, which only AudioClip can make, keeps callers
  // on Create and its checks.
  return std::make_shared<AudioClip>(std::move(name), lengthSamples, channels, frequency, stream, ConstructionKey{});
}

AudioClip::AudioClip(std::string name, int samples, int channels, int frequency, bool stream, ConstructionKey)
    : name_(std::move(name)),
      samples_(samples),
      channels_(channels),
      frequency_(frequency),
      stream_(stream),
      size_(static_cast<std::size_t>(samples) * static_cast<std::size_t>(channels)) {
  data_.reset(static_cast<float*>(std::calloc(size_, sizeof(float))));
  if (!data_) throw std::bad_alloc();
}

namespace {
// Copies `count` floats between a caller's buffer and the ring `ring`,
// starting at float index `start`, wrapping at the ring's end.
template <class Copy>
void WalkRing(std::size_t ringSize, std::size_t start, std::size_t count, Copy&& copy) {
  std::size_t done = 0;
  // A start past the end is folded back first. With a ring of 10, start 8 and count 5, the runs
  // are 2 floats at 8, then 3 at 0.
  std::size_t at = start % ringSize;
  while (done < count) {
    std::size_t run = std::min(count - done, ringSize - at);
    copy(at, done, run);
    done += run;
    at = 0;
  }
}
}  // namespace

bool AudioClip::GetData(float* data, std::size_t count, int offsetSamples) const {
  if (offsetSamples < 0) {
    Log::Error("AudioClip.GetData: negative offset " + std::to_string(offsetSamples) + " on \"" + name_ + "\"");
    return false;
  }
  std::lock_guard lock(mutex_);
  // The offset counts frames but the ring counts floats, so frame 3 of a stereo clip starts at
  // float 6.
  WalkRing(size_, static_cast<std::size_t>(offsetSamples) * channels_, count,
           [&](std::size_t at, std::size_t done, std::size_t run) { std::copy_n(data_.get() + at, run, data + done); });
  return true;
}

bool AudioClip::SetData(const float* data, std::size_t count, int offsetSamples) {
  if (offsetSamples < 0) {
    Log::Error("AudioClip.SetData: negative offset " + std::to_string(offsetSamples) + " on \"" + name_ + "\"");
    return false;
  }
  std::lock_guard lock(mutex_);
  // If count exceeds the clip's size, later runs overwrite earlier ones and the last floats given
  // remain.
  WalkRing(size_, static_cast<std::size_t>(offsetSamples) * channels_, count,
           [&](std::size_t at, std::size_t done, std::size_t run) { std::copy_n(data + done, run, data_.get() + at); });
  return true;
}

}  // namespace kelvo
