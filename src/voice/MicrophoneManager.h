#pragma once
// MicrophoneManager: the one object through which scripts record and play
// voice messages. Begun and finished recordings are reported through the
// native-callback path; until the script host provides it (SetNativeLookup)
// the reports are logged and dropped.
//
// The native-callback target is looked up again on every use, so a reset
// script host never leaves a stale reference here.
//
// Threads: main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "voice/FastList.h"
#include "voice/LocalVoiceController.h"
#include "voice/VoiceControllerBase.h"
#include "voice/VoiceData.h"

// What the manager needs of the native-callback module.
class VoiceNotifyTarget {
 public:
  virtual ~VoiceNotifyTarget() = default;
  // A native event as JSON text, routed by its "Method" member.
  virtual void NotifyJson(const std::string& json) = 0;
  // A named notification with a VoiceData argument.
  virtual void Notify(const std::string& method, const VoiceData& data) = 0;
};

class MicrophoneManager : public VoiceControllerBase {
 public:
  // Finds the native-callback module; null when there is none.
  using NativeLookup = std::function<VoiceNotifyTarget*()>;
  // Calls a static method of a host class: (class, method).
  using HostCall = std::function<void(const std::string& className, const std::string& method)>;

  static constexpr const char* PERMISSION_CLASS = "com.tessalworks.util.Util";
  static constexpr const char* PERMISSION_METHOD = "RequestRecordPermission";

  static MicrophoneManager* Instance();
  static void SetNativeLookup(NativeLookup lookup);
  // Without a host (desktop) the permission request is logged and nothing
  // else happens: the scripts may simply try again.
  static void SetHostCall(HostCall call);

  bool IsLocal() const override { return true; }

  void TryStartRecording();
  void FinishRecording();
  void CancelRecording();
  std::shared_ptr<kelvo::AudioClip> Decode(int seconds, const std::vector<std::uint8_t>& allData) {
    return DecodeMessage(allData, seconds);
  }
  void SetMicphoneRecordingMode(int level);
  void SetMaxRecordingTime(int recordingTime);
  int FrameCount() const { return voiceArr ? voiceArr->Count() : 0; }

  float PacketLoss = 0.1f;

  void RecordingStart() override;
  void NoRecordingPermission() override;
  void RecordingEnd(int length) override;
  void OnAudioDataEncoded(VoicePacketWrapper encodedFrame) override;

 protected:
  void OnDestroy() override;

 private:
  MicrophoneInputDevice* Microphone() const;

  static kelvo::Handle<MicrophoneManager> _instance;
  FastList<VoicePacketWrapper>::Ptr voiceArr = FastList<VoicePacketWrapper>::Obtain();
  bool needFinishCallBack = true;
  PacketLossDraw draw_;
};
