#pragma once
// ClipAudioPlayer: writes decoded voice into a mono ring clip "vc" played by
// an audio source on the same object. Writing past the clip's end wraps to
// its beginning. With Equalize set every buffered block is levelled towards
// TargetEqualizeVolume, by a gain of at most MaxEqualization.
//
// Threads: main thread.

#include <memory>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "voice/IAudioPlayer.h"

class ClipAudioPlayer : public kelvo::Behaviour, public IAudioPlayer {
 public:
  // The longest playback clip; a longer one asked for is kept to this.
  static constexpr int MAX_CLIP_SECONDS = 600;

  bool PlayingSound() const override;
  void SetSampleRate(int sampleRate, int seconds, int minSamples = 0) override;
  void BufferAudio(const BigArray<float>& audioData) override;
  void Play(const std::string& filePath) override;
  std::shared_ptr<kelvo::AudioClip> GetAudioClip() override { return playClip; }
  kelvo::AudioSource* Source() const { return source_.get(); }
  int WriteHead() const { return writeHead; }
  float TargetGain() const { return targetGain; }

  std::shared_ptr<kelvo::AudioClip> testClip;  // played once when the player becomes active
  bool IsThreeDimensional = false;
  bool Equalize = false;
  float TargetEqualizeVolume = 0.75f;
  float MaxEqualization = 5.0f;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  int frequency = 16000;
  int writeHead = 0;
  std::shared_ptr<kelvo::AudioClip> playClip;
  float targetGain = 1.0f;
  kelvo::Handle<kelvo::AudioSource> source_;
};
