// Voice messages as the scripts see them: MicrophoneManager and its base,
// the VoiceData record, and the audio clip and source that play a decoded
// message (Decode hands out the manager's playback clip; the player's
// AudioSource plays it).

#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"
#include "voice/AudioInputDeviceBase.h"
#include "voice/ClipAudioPlayer.h"
#include "voice/MicrophoneManager.h"
#include "voice/VoiceControllerBase.h"
#include "voice/VoiceData.h"

namespace LuaFramework::bind {

namespace {

void RegisterAudio(lua_State* L) {
  // Only the name can be changed. The sample count, channels, frequency and length are read-only,
  // so a script cannot make them disagree with the audio data.
  Class<kelvo::AudioClip>(L, "AudioClip")
      .Property("name", &kelvo::AudioClip::name, &kelvo::AudioClip::setName)
      .ReadOnly("samples", &kelvo::AudioClip::samples)
      .ReadOnly("channels", &kelvo::AudioClip::channels)
      .ReadOnly("frequency", &kelvo::AudioClip::frequency)
      .ReadOnly("length", &kelvo::AudioClip::length);

  // The clip setter takes a shared_ptr by value and moves it into setClip, so ownership is shared
  // with the script side and no extra reference count change is made on the way. The playback
  // position can be set either as time or as timeSamples.
  Class<kelvo::AudioSource>(L, "AudioSource")
      .Base<kelvo::Behaviour>()
      .Property(
          "clip", [](kelvo::AudioSource& self) { return self.clip(); },
          [](kelvo::AudioSource& self, std::shared_ptr<kelvo::AudioClip> clip) { self.setClip(std::move(clip)); })
      .Property("loop", &kelvo::AudioSource::loop, &kelvo::AudioSource::setLoop)
      .Property("volume", &kelvo::AudioSource::volume, &kelvo::AudioSource::setVolume)
      .Property("spatialBlend", &kelvo::AudioSource::spatialBlend, &kelvo::AudioSource::setSpatialBlend)
      .Property("time", &kelvo::AudioSource::time, &kelvo::AudioSource::setTime)
      .Property("timeSamples", &kelvo::AudioSource::timeSamples, &kelvo::AudioSource::setTimeSamples)
      .ReadOnly("isPlaying", &kelvo::AudioSource::isPlaying)
      .Method("Play", &kelvo::AudioSource::Play)
      .Method("Stop", &kelvo::AudioSource::Stop)
      .Method("Pause", &kelvo::AudioSource::Pause)
      .Method("UnPause", &kelvo::AudioSource::UnPause);
}

void RegisterVoice(lua_State* L) {
  // A script can make an empty record and fill it in, or give both values at once. The two fields
  // are independent: nothing here derives length from byteData, so a script that replaces one has
  // to update the other itself.
  Class<VoiceData>(L, "VoiceData")
      .Constructor<>()
      .Constructor<int, Bytes>({"length", "byteData"})
      .Field("length", &VoiceData::length)
      .Field("byteData", &VoiceData::byteData);

  // Adds no members of its own, so scripts see only what Behaviour offers.
  Class<AudioInputDeviceBase>(L, "AudioInputDeviceBase").Base<kelvo::Behaviour>();
  // PlayingSound and Source can only be read, but the AudioSource that Source returns has writable
  // properties of its own, such as volume and clip.
  Class<ClipAudioPlayer>(L, "ClipAudioPlayer")
      .Base<kelvo::Behaviour>()
      .ReadOnly("PlayingSound", &ClipAudioPlayer::PlayingSound)
      .ReadOnly("Source", &ClipAudioPlayer::Source)
      .Field("Equalize", &ClipAudioPlayer::Equalize);

  // AudioOutputDevice is narrowed with dynamic_cast to ClipAudioPlayer, the type registered above,
  // so a device of another kind, or none, comes out as null. Quality and VBR are static fields: a
  // write changes them for every controller, while Mute and DebugAudio belong to one object.
  Class<VoiceControllerBase>(L, "VoiceControllerBase")
      .Base<kelvo::Behaviour>()
      .Method("RecordeStartTime", &VoiceControllerBase::RecordeStartTime)
      .Method("CalcEndTime", &VoiceControllerBase::CalcEndTime)
      .Field("DebugAudio", &VoiceControllerBase::DebugAudio)
      .Field("Mute", &VoiceControllerBase::Mute)
      .ReadOnly("IsLocal", &VoiceControllerBase::IsLocal)
      .ReadOnly("AudioInputDevice", &VoiceControllerBase::AudioInputDevice)
      .ReadOnly("AudioOutputDevice",
                [](VoiceControllerBase& self) { return dynamic_cast<ClipAudioPlayer*>(self.AudioOutputDevice()); })
      .StaticField("Quality", &VoiceControllerBase::Quality)
      .StaticField("VBR", &VoiceControllerBase::VBR);

  // The recording controls are added on top of the VoiceControllerBase members, so Mute, Quality
  // and the devices are reached through this class too. Instance gives scripts the manager that
  // C++ uses, and no constructor is offered.
  Class<MicrophoneManager>(L, "MicrophoneManager")
      .Base<VoiceControllerBase>()
      .Instance([] { return MicrophoneManager::Instance(); })
      .Method("TryStartRecording", &MicrophoneManager::TryStartRecording)
      .Method("FinishRecording", &MicrophoneManager::FinishRecording)
      .Method("CancelRecording", &MicrophoneManager::CancelRecording)
      .Method("Decode",
              [](MicrophoneManager& self, int seconds, const Bytes& allData) { return self.Decode(seconds, allData); },
              {"seconds", "allData"})
      .Method("SetMicphoneRecordingMode", &MicrophoneManager::SetMicphoneRecordingMode, {"level"})
      .Method("SetMaxRecordingTime", &MicrophoneManager::SetMaxRecordingTime, {"recordingTime"})
      .Field("PacketLoss", &MicrophoneManager::PacketLoss);
}

}  // namespace

// Audio goes first because the voice classes hand out its types: ClipAudioPlayer.Source returns
// the source, and Decode returns the clip to play on it.
void RegisterVoiceClasses(lua_State* L) {
  RegisterAudio(L);
  RegisterVoice(L);
}

}  // namespace LuaFramework::bind
