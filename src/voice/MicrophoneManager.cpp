/*
 * Drives voice recording for scripts from one persistent object. Start, finish and cancel go to
 * the input device; encoded frames come back one at a time into voiceArr, and at the end they are
 * joined into one byte array and handed to the native module. needFinishCallBack carries the
 * choice between finish and cancel from the call that stops the device to RecordingEnd.
 */
#include "voice/MicrophoneManager.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "base/Logger.h"
#include "engine/core/game_object.h"
#include "voice/ClipAudioPlayer.h"
#include "voice/MicrophoneInputDevice.h"

kelvo::Handle<MicrophoneManager> MicrophoneManager::_instance;

namespace {
// A function-local static is built on first use, so a lookup can be set even while other globals
// are still being initialised.
MicrophoneManager::NativeLookup& Lookup() {
  static MicrophoneManager::NativeLookup lookup;
  return lookup;
}
MicrophoneManager::HostCall& Host() {
  static MicrophoneManager::HostCall call;
  return call;
}
VoiceNotifyTarget* NativeModule() { return Lookup() ? Lookup()() : nullptr; }
}  // namespace

void MicrophoneManager::SetNativeLookup(NativeLookup lookup) { Lookup() = std::move(lookup); }
void MicrophoneManager::SetHostCall(HostCall call) { Host() = std::move(call); }

// Once the object is destroyed the handle gives null and the next call builds a new one. The
// device and player are added first, so both are already there when the manager joins them.
MicrophoneManager* MicrophoneManager::Instance() {
  if (MicrophoneManager* existing = _instance.get()) return existing;
  kelvo::GameObject* object = kelvo::GameObject::Create("MicrophoneManager");
  kelvo::Object::DontDestroyOnLoad(object);
  object->AddComponent<MicrophoneInputDevice>();
  object->AddComponent<ClipAudioPlayer>();
  auto* manager = object->AddComponent<MicrophoneManager>();
  _instance = manager->handle<MicrophoneManager>();
  return manager;
}

// The handle is cleared only by the object it names; destroying another manager leaves it alone.
void MicrophoneManager::OnDestroy() {
  VoiceControllerBase::OnDestroy();
  if (_instance.get() == this) _instance.reset();
}

MicrophoneInputDevice* MicrophoneManager::Microphone() const {
  return dynamic_cast<MicrophoneInputDevice*>(AudioInputDevice());
}

void MicrophoneManager::TryStartRecording() {
  if (AudioInputDeviceBase* input = AudioInputDevice()) input->StartRecording();
}

// The flag is set first because the device raises its finish event inside StopRecording.
void MicrophoneManager::FinishRecording() {
  needFinishCallBack = true;
  if (AudioInputDeviceBase* input = AudioInputDevice()) input->StopRecording();
}

// The frames of a cancelled recording stay in voiceArr, and in FrameCount, until the next
// RecordingStart recycles them.
void MicrophoneManager::CancelRecording() {
  needFinishCallBack = false;
  if (AudioInputDeviceBase* input = AudioInputDevice()) input->StopRecording();
}

// The device reads Mode when it starts, so a change takes effect with the next recording.
void MicrophoneManager::SetMicphoneRecordingMode(int level) {
  if (MicrophoneInputDevice* input = Microphone()) input->Mode = RecordingModeForLevel(level);
}

void MicrophoneManager::SetMaxRecordingTime(int recordingTime) {
  if (MicrophoneInputDevice* input = Microphone()) input->maxRecordTime = recordingTime;
}

void MicrophoneManager::RecordingStart() {
  VoiceControllerBase::RecordingStart();
  if (voiceArr) {
    for (VoicePacketWrapper& frame : *voiceArr) frame.RecycleRawData();  // a cancelled recording's frames
  }
  voiceArr = FastList<VoicePacketWrapper>::Obtain();
  needFinishCallBack = true;
  // The notification comes last: its handler may destroy this object.
  try {
    // ordered_json keeps insertion order: {"stateCode":"0","Method":"OnRecordingStart"}.
    nlohmann::ordered_json opening;
    opening["stateCode"] = "0";
    opening["Method"] = "OnRecordingStart";
    VoiceNotifyTarget* target = NativeModule();
    if (target == nullptr) {
      Logger::Warning("[MicrophoneManager] no NativeModule to tell OnRecordingStart");
      return;
    }
    target->NotifyJson(opening.dump());
  } catch (const std::exception& error) {
    Logger::Warning(error.what());
  }
}

void MicrophoneManager::OnAudioDataEncoded(VoicePacketWrapper encodedFrame) {
  // At a PacketLoss of 0.1 about one frame in ten is left out; the list keeps no mark of the gap.
  if (draw_.Drop(PacketLoss)) return;
  if (!voiceArr) voiceArr = FastList<VoicePacketWrapper>::Obtain();
  voiceArr->Enqueue(std::move(encodedFrame));
}

void MicrophoneManager::RecordingEnd(int length) {
  if (!needFinishCallBack) return;
  // Everything is packed and handed back before the scripts hear of it: the
  // handler may destroy this object or start the next recording, so nothing
  // of this object is touched after the notification.
  FastList<VoicePacketWrapper>::Ptr frames = std::move(voiceArr);
  // With no frames this stays empty, and the scripts still get the length with no data.
  auto bytes = FastList<std::uint8_t>::Obtain();
  if (frames) {
    for (VoicePacketWrapper& frame : *frames) {
      frame.AppendSampleData(*bytes);
      frame.ReleaseSampleData();
      frame.RecycleRawData();
    }
  }
  VoiceData data(length, bytes->ToArray());
  bytes.reset();
  frames.reset();
  try {
    if (VoiceNotifyTarget* target = NativeModule()) {
      target->Notify("OnRecordingFinish", data);
    } else {
      Logger::Warning("[MicrophoneManager] no NativeModule to tell OnRecordingFinish");
    }
  } catch (const std::exception& error) {
    Logger::Warning(error.what());
  }
}

void MicrophoneManager::NoRecordingPermission() {
  if (Host()) {
    Host()(PERMISSION_CLASS, PERMISSION_METHOD);
  } else {
    Logger::Log("[MicrophoneManager] no microphone, and no host to ask for the recording permission");
  }
}
