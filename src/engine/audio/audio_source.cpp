/*
 * Plays clips by keeping each source's playback state in a shared voice that the mixer visits
 * through a global list. The component's methods only change the voice; Mix, on the device thread,
 * reads clip frames from its position, resamples them if the rates differ and adds them to the
 * output. One mutex covers the list, the voices and the scratch buffers, so a setter waits while a
 * block is being mixed. A voice is listed from construction until the component is destroyed.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include <speex/speex_resampler.h>

#include "engine/audio/audio_mixer.h"

namespace kelvo {

namespace detail {

// Shared by the component and the registry. Everything here is read and written under the
// registry's mutex, as the voice has no lock of its own.
struct AudioVoice {
  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  bool playing = false;
  float volume = 1.0f;
  float spatialBlend = 0.0f;
  std::size_t position = 0;  // sample frames into the clip
  // Resampler for the current clip/device rate pair; rebuilt when either changes.
  SpeexResamplerState* resampler = nullptr;
  int resamplerIn = 0;
  int resamplerOut = 0;
  int resamplerChannels = 0;

  ~AudioVoice() {
    if (resampler) speex_resampler_destroy(resampler);
  }
};

}  // namespace detail

namespace {

// Every live source's voice; one lock guards the list and every voice.
struct VoiceRegistry {
  std::mutex mutex;
  std::vector<std::shared_ptr<detail::AudioVoice>> voices;
  // Reused from block to block to avoid allocating for each voice. They hold one voice's data at a
  // time, which works because Mix keeps the lock throughout.
  std::vector<float> scratchIn;
  std::vector<float> scratchOut;
};

VoiceRegistry& Registry() {
  static VoiceRegistry registry;
  return registry;
}

std::unique_lock<std::mutex> VoiceLock() { return std::unique_lock(Registry().mutex); }

// Reads `frames` frames of the voice's clip from its position (wrapping or
// stopping at the end) into `dest`; returns the frames read.
std::size_t ReadClip(detail::AudioVoice& voice, float* dest, std::size_t frames) {
  // For a looping clip of 100 frames at position 90, a request for 30 reads 10, wraps, reads 20
  // and leaves the position at 20. Without loop it returns 10, rewinds to 0 and clears playing,
  // which ends the loop. The clip must not be null.
  const AudioClip& clip = *voice.clip;
  const auto length = static_cast<std::size_t>(clip.samples());
  const auto channels = static_cast<std::size_t>(clip.channels());
  std::size_t read = 0;
  while (read < frames && voice.playing) {
    std::size_t run = std::min(frames - read, length - voice.position);
    // Takes the clip's own lock while the registry's is held, so code holding a clip's lock must
    // not go on to take the registry's. The run stops at the clip's end, so GetData has nothing to
    // wrap here.
    clip.GetData(dest + read * channels, run * channels, static_cast<int>(voice.position));
    read += run;
    voice.position += run;
    if (voice.position >= length) {
      voice.position = 0;
      if (!voice.loop) voice.playing = false;
    }
  }
  return read;
}

SpeexResamplerState* ResamplerFor(detail::AudioVoice& voice, int channels, int inRate, int outRate) {
  // The resampler carries filter history from block to block, so it is kept while channels and
  // both rates stay the same. After a failed init the pointer is null and the next call tries
  // again.
  if (voice.resampler && voice.resamplerIn == inRate && voice.resamplerOut == outRate &&
      voice.resamplerChannels == channels) {
    return voice.resampler;
  }
  if (voice.resampler) speex_resampler_destroy(voice.resampler);
  int error = 0;
  voice.resampler = speex_resampler_init(static_cast<spx_uint32_t>(channels), static_cast<spx_uint32_t>(inRate),
                                         static_cast<spx_uint32_t>(outRate), SPEEX_RESAMPLER_QUALITY_DEFAULT, &error);
  voice.resamplerIn = inRate;
  voice.resamplerOut = outRate;
  voice.resamplerChannels = channels;
  return voice.resampler;
}

// Produces up to `frames` frames of the voice at `rate` into `out`
// (interleaved, the clip's channels); returns the frames produced.
std::size_t Render(VoiceRegistry& registry, detail::AudioVoice& voice, std::size_t frames, int rate,
                   std::vector<float>& out) {
  const int channels = voice.clip->channels();
  out.assign(frames * static_cast<std::size_t>(channels), 0.0f);
  if (voice.clip->frequency() == rate) return ReadClip(voice, out.data(), frames);
  SpeexResamplerState* resampler = ResamplerFor(voice, channels, voice.clip->frequency(), rate);
  if (resampler == nullptr) return 0;
  std::size_t produced = 0;
  while (produced < frames && voice.playing) {
    // Input frames for the output still missing, rounded up with one to spare: 480 frames at 48000
    // Hz from a 24000 Hz clip need 240 + 1 = 241. If the resampler yields fewer than asked, the
    // loop goes round for the rest.
    auto need =
        static_cast<std::size_t>(std::ceil(static_cast<double>(frames - produced) * voice.clip->frequency() / rate)) +
        1;
    registry.scratchIn.resize(need * static_cast<std::size_t>(channels));
    std::size_t got = ReadClip(voice, registry.scratchIn.data(), need);
    // In and out: the call replaces both lengths with the frames it really consumed and produced.
    auto inLen = static_cast<spx_uint32_t>(got);
    auto outLen = static_cast<spx_uint32_t>(frames - produced);
    speex_resampler_process_interleaved_float(resampler, registry.scratchIn.data(), &inLen,
                                              out.data() + produced * static_cast<std::size_t>(channels), &outLen);
    // Input the resampler did not take goes back to the clip position.
    std::size_t unused = got - inLen;
    if (unused > 0 && voice.playing) voice.position -= std::min(unused, voice.position);
    produced += outLen;
    // Without progress on either side the same input would be offered again forever.
    if (outLen == 0 && inLen == 0) break;
  }
  return produced;
}

}  // namespace

void AudioMixer::Mix(float* out, std::size_t frames, int channels, int frequency) {
  // Voices are added on top of this silence, and a voice that yields fewer frames than asked
  // leaves the remainder untouched.
  std::fill_n(out, frames * static_cast<std::size_t>(channels), 0.0f);
  VoiceRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  for (const auto& voice : registry.voices) {
    if (!voice->playing || !voice->clip) continue;
    std::size_t produced = Render(registry, *voice, frames, frequency, registry.scratchOut);
    const int clipChannels = voice->clip->channels();
    for (std::size_t f = 0; f < produced; ++f) {
      for (int c = 0; c < channels; ++c) {
        // A stereo clip on a four-channel device feeds outputs 0 to 3 from clip channels 0, 1, 0,
        // 1.
        float sample = registry.scratchOut[f * clipChannels + (clipChannels == 1 ? 0 : c % clipChannels)];
        // The sum is not limited, so several loud sources can go beyond the -1..1 range.
        out[f * channels + c] += sample * voice->volume;
      }
    }
  }
}

AudioSource::AudioSource() : voice_(std::make_shared<detail::AudioVoice>()) {
  setName("AudioSource");
  VoiceRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.voices.push_back(voice_);
}

AudioSource::~AudioSource() { Unregister(); }

void AudioSource::Awake() {
  if (playOnAwake_) Play();
}

void AudioSource::OnDestroy() { Unregister(); }

// Runs from both OnDestroy and the destructor; the second erase finds nothing. The voice itself
// lives as long as the component, so the accessors still work afterwards, though the mixer no
// longer visits it.
void AudioSource::Unregister() {
  VoiceRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  std::erase(registry.voices, voice_);
  voice_->playing = false;
}

std::shared_ptr<AudioClip> AudioSource::clip() const {
  auto lock = VoiceLock();
  return voice_->clip;
}
void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
  auto lock = VoiceLock();
  // The clip, the flag and the position change under one lock, so the mixer cannot apply the old
  // position to a new, perhaps shorter clip.
  voice_->clip = std::move(clip);
  voice_->playing = false;
  voice_->position = 0;
}
bool AudioSource::loop() const {
  auto lock = VoiceLock();
  return voice_->loop;
}
void AudioSource::setLoop(bool loop) {
  auto lock = VoiceLock();
  voice_->loop = loop;
}
float AudioSource::volume() const {
  auto lock = VoiceLock();
  return voice_->volume;
}
void AudioSource::setVolume(float volume) {
  auto lock = VoiceLock();
  voice_->volume = std::clamp(volume, 0.0f, 1.0f);
}
float AudioSource::spatialBlend() const {
  auto lock = VoiceLock();
  return voice_->spatialBlend;
}
void AudioSource::setSpatialBlend(float blend) {
  auto lock = VoiceLock();
  voice_->spatialBlend = std::clamp(blend, 0.0f, 1.0f);
}
void AudioSource::Play() {
  auto lock = VoiceLock();
  if (voice_->clip) voice_->playing = true;
}
void AudioSource::Stop() {
  auto lock = VoiceLock();
  voice_->playing = false;
  voice_->position = 0;
}
void AudioSource::Pause() {
  auto lock = VoiceLock();
  // Unlike Stop, the position stays, so a later Play resumes here.
  voice_->playing = false;
}
void AudioSource::UnPause() { Play(); }
bool AudioSource::isPlaying() const {
  auto lock = VoiceLock();
  return voice_->playing;
}
float AudioSource::time() const {
  auto lock = VoiceLock();
  if (!voice_->clip) return 0.0f;
  return static_cast<float>(voice_->position) / static_cast<float>(voice_->clip->frequency());
}
void AudioSource::setTime(float seconds) {
  int frequency = 0;
  {
    // The lock is dropped before setTimeSamples, which takes the same non-recursive mutex and
    // would otherwise deadlock.
    auto lock = VoiceLock();
    if (!voice_->clip) return;
    frequency = voice_->clip->frequency();
  }
  // Rounds to the nearest frame: 0.5 s at 44100 Hz is frame 22050.
  setTimeSamples(static_cast<int>(std::lround(static_cast<double>(seconds) * frequency)));
}
int AudioSource::timeSamples() const {
  auto lock = VoiceLock();
  return static_cast<int>(voice_->position);
}
void AudioSource::setTimeSamples(int samples) {
  auto lock = VoiceLock();
  if (!voice_->clip) return;
  // The upper bound is the last frame, not the length, so at least one frame is left to read: in a
  // 100-frame clip, 250 becomes 99 and -5 becomes 0.
  voice_->position = static_cast<std::size_t>(std::clamp(samples, 0, voice_->clip->samples() - 1));
}

}  // namespace kelvo
