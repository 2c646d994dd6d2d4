#pragma once
// AudioSource: a component that plays one clip (loop, volume, spatial blend,
// position by time or by sample). The output backend advances it through
// AudioMixer::Mix; spatialBlend is kept for positional output and does not
// change the mix (the engine has no listener position).
//
// Threads: main thread; the mixer reads the source's state under a lock.

#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"

namespace kelvo {

namespace detail {
struct AudioVoice;
}

class AudioSource : public Behaviour {
 public:
  AudioSource();
  ~AudioSource() override;

  std::shared_ptr<AudioClip> clip() const;
  // Setting a clip stops the source and rewinds it.
  void setClip(std::shared_ptr<AudioClip> clip);
  bool loop() const;
  void setLoop(bool loop);
  float volume() const;
  void setVolume(float volume);  // clamped to 0..1
  float spatialBlend() const;
  void setSpatialBlend(float blend);  // clamped to 0..1
  bool playOnAwake() const { return playOnAwake_; }
  void setPlayOnAwake(bool play) { playOnAwake_ = play; }

  // Plays from the current position (from the start after Stop). Without a
  // clip nothing happens.
  void Play();
  void Stop();  // stops and rewinds
  void Pause();
  void UnPause();
  bool isPlaying() const;

  // Position in the clip, in seconds and in sample frames. Out-of-range
  // values are clamped into the clip.
  float time() const;
  void setTime(float seconds);
  int timeSamples() const;
  void setTimeSamples(int samples);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Unregister();  // takes the voice out of the mixer; idempotent

  std::shared_ptr<detail::AudioVoice> voice_;
  bool playOnAwake_ = false;
};

}  // namespace kelvo
