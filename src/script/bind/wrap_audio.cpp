// Audio clips as the resource loads give them (ResourceManager.LoadAudio,
// bundles): an asset with the clip's shape and the clip an AudioSource plays
// (wrap_voice.cpp registers AudioClip and AudioSource). Registering the class also puts
// the "AudioClip" loader in place, so every program that hosts scripts can
// load sounds.

#include <memory>

#include "engine/audio/audio_clip_asset.h"
#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"

namespace LuaFramework::bind {

namespace {

using kelvo::AudioClipAsset;

// The clip is gone once the asset is destroyed; the handle check reports
// that before any of these runs.
const kelvo::AudioClip& ClipOf(const AudioClipAsset& asset) {
  if (!asset.clip()) throw BindError("the audio clip has been released");
  return *asset.clip();
}

void RegisterAudioClipAsset(lua_State* L) {
  Class<AudioClipAsset>(L, "AudioClipAsset")
      .Base<kelvo::Asset>()
      .ReadOnly("samples", [](const AudioClipAsset& self) { return ClipOf(self).samples(); })
      .ReadOnly("channels", [](const AudioClipAsset& self) { return ClipOf(self).channels(); })
      .ReadOnly("frequency", [](const AudioClipAsset& self) { return ClipOf(self).frequency(); })
      .ReadOnly("length", [](const AudioClipAsset& self) { return ClipOf(self).length(); })
      // The clip itself, for an AudioSource to play (source.clip = asset.clip).
      .ReadOnly("clip", [](const AudioClipAsset& self) -> std::shared_ptr<kelvo::AudioClip> {
        ClipOf(self);
        return self.clip();
      });
}

}  // namespace

void RegisterAudioClasses(lua_State* L) {
  kelvo::RegisterAudioClipLoader();
  RegisterAudioClipAsset(L);
}

}  // namespace LuaFramework::bind
