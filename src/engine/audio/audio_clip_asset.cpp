/*
 * Turns WAV bytes into an audio clip asset and hooks that conversion into the asset loaders for
 * ".wav". Decoding parses the bytes, makes a clip of matching layout and copies the samples in; a
 * step that fails returns null and, if the caller passed a string, a reason. The registration runs
 * during static initialization.
 */
#include "engine/audio/audio_clip_asset.h"

#include "engine/assets/asset_loaders.h"
#include "engine/audio/wav.h"

namespace kelvo {

AudioClipAsset::~AudioClipAsset() = default;

std::shared_ptr<AudioClipAsset> AudioClipAsset::FromWav(const std::string& name, const std::string& bytes,
                                                        std::string* error) {
  wav::WavData data;
  std::string reason;
  if (!wav::Parse(bytes, &data, &reason)) {
    if (error != nullptr) *error = "not a WAV file the engine reads: " + reason;
    return nullptr;
  }
  if (data.samples.empty() || data.channels <= 0) {
    if (error != nullptr) *error = "the WAV file holds no samples";
    return nullptr;
  }
  // The samples are interleaved, so 88200 floats in stereo make 44100 frames. The check above
  // keeps the divisor positive; fewer floats than channels give 0 frames, which Create refuses.
  auto clip =
      AudioClip::Create(name, static_cast<int>(data.samples.size() / data.channels), data.channels, data.frequency);
  if (!clip) {
    if (error != nullptr) {
      *error = "unsupported WAV layout (" + std::to_string(data.channels) + " channels at " +
               std::to_string(data.frequency) + " Hz)";
    }
    return nullptr;
  }
  clip->SetData(data.samples, 0);
  return std::make_shared<AudioClipAsset>(name, std::move(clip));
}

void RegisterAudioClipLoader() {
  AssetLoaders::Register({AudioClipAsset::kTypeName,
                          {".wav"},
                          [](const std::string& name, const std::string& bytes, const std::string&, std::string* error)
                              -> std::shared_ptr<Asset> { return AudioClipAsset::FromWav(name, bytes, error); }});
}

namespace {
// Registered when the program links the audio module's asset support.
[[maybe_unused]] const bool kRegistered = (RegisterAudioClipLoader(), true);
}  // namespace

}  // namespace kelvo
