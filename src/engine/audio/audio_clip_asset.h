#pragma once
// Audio clips as assets: the "AudioClip" loader (WAV files, ".wav") of the
// asset type-loader registry, so the built-in resources folder and asset
// bundles hand out audio clips like any other asset.
//
// The asset holds the clip by shared pointer; sources playing it keep their
// own, so destroying the asset (a bundle unloaded with destroy) empties the
// asset but never pulls samples from under a playing source.
// Main thread only (like every asset); the clip itself is thread-safe.

#include <memory>
#include <string>

#include "engine/assets/asset.h"
#include "engine/audio/audio_clip.h"

namespace kelvo {

class AudioClipAsset final : public Asset {
 public:
  static constexpr const char* kTypeName = "AudioClip";
  AudioClipAsset(std::string name, std::shared_ptr<AudioClip> clip)
      : Asset(std::move(name), kTypeName), clip_(std::move(clip)) {}
  // Out of line: whatever uses the class links the file that registers the
  // loader.
  ~AudioClipAsset() override;
  // The clip, or null once the asset was destroyed.
  const std::shared_ptr<AudioClip>& clip() const { return clip_; }

  // The clip decoded from WAV bytes, named `name`; null with the reason in
  // `error` when the bytes are no WAV file the engine reads or hold no samples.
  static std::shared_ptr<AudioClipAsset> FromWav(const std::string& name, const std::string& bytes, std::string* error);

 private:
  void ReleaseContents() override { clip_.reset(); }
  std::shared_ptr<AudioClip> clip_;
};

// Registers the "AudioClip" loader (again: replaces it). Linking this file
// registers it at start already; call it where a program must not depend on
// that (a registry reset in tests, a program that names no audio type).
void RegisterAudioClipLoader();

}  // namespace kelvo
