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

// Each accessor is wrapped in a lambda, so reading or assigning a property in a script runs the
// C++ getter or setter. None of the lambdas declares a return type, so each result is handed on by
// value: name reaches the binding as a copy even if the accessor itself returns a reference.
void RegisterAudio(lua_State* L) {
  // Only name can be assigned. The other four describe the sample data and are readable but not
  // writable from a script.
  Class<kelvo::AudioClip>(L, "AudioClip")
      .Property(
          "name", [](kelvo::AudioClip& self) { return self.name(); },
          [](kelvo::AudioClip& self, const std::string& name) { self.setName(name); })
      .ReadOnly("samples", [](kelvo::AudioClip& self) { return self.samples(); })
      .ReadOnly("channels", [](kelvo::AudioClip& self) { return self.channels(); })
      .ReadOnly("frequency", [](kelvo::AudioClip& self) { return self.frequency(); })
      .ReadOnly("length", [](kelvo::AudioClip& self) { return self.length(); });

  // A clip assigned here arrives as a shared_ptr and is moved into setClip, so passing it on costs
  // no extra reference count. The position can be set in two units: time takes seconds as a float,
  // timeSamples a whole number of samples.
  Class<kelvo::AudioSource>(L, "AudioSource")
      .Base<kelvo::Behaviour>()
      .Property(
          "clip", [](kelvo::AudioSource& self) { return self.clip(); },
          [](kelvo::AudioSource& self, std::shared_ptr<kelvo::AudioClip> clip) { self.setClip(std::move(clip)); })
      .Property(
          "loop", [](kelvo::AudioSource& self) { return self.loop(); },
          [](kelvo::AudioSource& self, bool loop) { self.setLoop(loop); })
      .Property(
          "volume", [](kelvo::AudioSource& self) { return self.volume(); },
          [](kelvo::AudioSource& self, float volume) { self.setVolume(volume); })
      .Property(
          "spatialBlend", [](kelvo::AudioSource& self) { return self.spatialBlend(); },
          [](kelvo::AudioSource& self, float blend) { self.setSpatialBlend(blend); })
      .Property(
          "time", [](kelvo::AudioSource& self) { return self.time(); },
          [](kelvo::AudioSource& self, float seconds) { self.setTime(seconds); })
      .Property(
          "timeSamples", [](kelvo::AudioSource& self) { return self.timeSamples(); },
          [](kelvo::AudioSource& self, int samples) { self.setTimeSamples(samples); })
      .ReadOnly("isPlaying", [](kelvo::AudioSource& self) { return self.isPlaying(); })
      .Method("Play", &kelvo::AudioSource::Play)
      .Method("Stop", &kelvo::AudioSource::Stop)
      .Method("Pause", &kelvo::AudioSource::Pause)
      .Method("UnPause", &kelvo::AudioSource::UnPause);
}

// Base classes come before the classes that name them: VoiceControllerBase is registered ahead of
// MicrophoneManager.
void RegisterVoice(lua_State* L) {
  // A script can create the record with no arguments or from an int and a byte buffer. Both
  // members are bound as plain fields, so a script that replaces byteData must set length itself.
  Class<VoiceData>(L, "VoiceData")
      .Constructor<>()
      .Constructor<int, Bytes>()
      .Field("length", &VoiceData::length)
      .Field("byteData", &VoiceData::byteData);

  // Nothing is bound beyond the base, so a script can hold the device but gets no operations of
  // its own from it.
  Class<AudioInputDeviceBase>(L, "AudioInputDeviceBase").Base<kelvo::Behaviour>();
  // A script can reach the source and change its properties but cannot swap it for another one.
  // Equalize is a plain field and can be written.
  Class<ClipAudioPlayer>(L, "ClipAudioPlayer")
      .Base<kelvo::Behaviour>()
      .ReadOnly("PlayingSound", [](ClipAudioPlayer& self) { return self.PlayingSound(); })
      .ReadOnly("Source", [](ClipAudioPlayer& self) { return self.Source(); })
      .Field("Equalize", &ClipAudioPlayer::Equalize);

  // AudioOutputDevice is narrowed with dynamic_cast, so it yields null both when there is no
  // device and when the device is some other kind of player. Quality and VBR are static: setting
  // them from a script changes them for all controllers at once.
  Class<VoiceControllerBase>(L, "VoiceControllerBase")
      .Base<kelvo::Behaviour>()
      .Method("RecordeStartTime", &VoiceControllerBase::RecordeStartTime)
      .Method("CalcEndTime", &VoiceControllerBase::CalcEndTime)
      .Field("DebugAudio", &VoiceControllerBase::DebugAudio)
      .Field("Mute", &VoiceControllerBase::Mute)
      .ReadOnly("IsLocal", [](VoiceControllerBase& self) { return self.IsLocal(); })
      .ReadOnly("AudioInputDevice", [](VoiceControllerBase& self) { return self.AudioInputDevice(); })
      .ReadOnly("AudioOutputDevice",
                [](VoiceControllerBase& self) { return dynamic_cast<ClipAudioPlayer*>(self.AudioOutputDevice()); })
      .StaticField("Quality", &VoiceControllerBase::Quality)
      .StaticField("VBR", &VoiceControllerBase::VBR);

  // The singleton is given as a function that asks MicrophoneManager::Instance(), not as a pointer
  // captured at registration.
  Class<MicrophoneManager>(L, "MicrophoneManager")
      .Base<VoiceControllerBase>()
      .Instance([] { return MicrophoneManager::Instance(); })
      .Method("TryStartRecording", &MicrophoneManager::TryStartRecording)
      .Method("FinishRecording", &MicrophoneManager::FinishRecording)
      .Method("CancelRecording", &MicrophoneManager::CancelRecording)
      .Method("Decode", [](MicrophoneManager& self, int seconds, const Bytes& allData) {
        // The wrapper fixes what scripts may pass: whole seconds and a byte buffer.
        return self.Decode(seconds, allData);
      })
      .Method("SetMicphoneRecordingMode", &MicrophoneManager::SetMicphoneRecordingMode)
      .Method("SetMaxRecordingTime", &MicrophoneManager::SetMaxRecordingTime)
      .Field("PacketLoss", &MicrophoneManager::PacketLoss);
}

}  // namespace

void RegisterVoiceClasses(lua_State* L) {
  // The clip and source types go first, since the voice classes hand them out.
  RegisterAudio(L);
  RegisterVoice(L);
}

}  // namespace LuaFramework::bind
