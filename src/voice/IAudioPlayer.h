#pragma once
// IAudioPlayer: where a voice controller writes decoded audio.

#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "voice/BigArray.h"

class IAudioPlayer {
 public:
  virtual ~IAudioPlayer() = default;
  virtual bool PlayingSound() const = 0;
  // A fresh playback clip of max(seconds x sampleRate, minSamples, 1)
  // samples; writing starts again at its beginning.
  virtual void SetSampleRate(int sampleRate, int seconds, int minSamples = 0) = 0;
  virtual void BufferAudio(const BigArray<float>& audioData) = 0;
  virtual void Play(const std::string& filePath) = 0;  // the path is ignored
  virtual std::shared_ptr<kelvo::AudioClip> GetAudioClip() = 0;
};
