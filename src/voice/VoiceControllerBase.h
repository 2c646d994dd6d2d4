#pragma once
// VoiceControllerBase: the voice controller on an object that also carries
// one audio input device and one player (both added before the
// controller). A local controller encodes what its input device captures
// into numbered frames and decodes received frames into its player.
//
// Received messages are walked defensively: a length byte below 10 or past
// the end stops the walk (what was decoded stays); a packet with an
// unknown rate code, or another rate than the message's first packet, is
// skipped; an index gap conceals at most MAX_CONCEALED_FRAMES frames; a
// frame the codec cannot decode counts as lost.
//
// Threads: main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "voice/AudioInputDeviceBase.h"
#include "voice/IAudioCodec.h"
#include "voice/IAudioPlayer.h"

class VoiceControllerBase : public kelvo::Behaviour {
 public:
  static constexpr int MAX_CONCEALED_FRAMES = 5;
  // Read when a controller creates its codec.
  static int Quality;  // 0..10, default 4
  static bool VBR;     // default false

  bool DebugAudio = true;  // a local controller plays received frames only while set
  bool Mute = false;       // received frames are counted but not played

  virtual bool IsLocal() const = 0;
  AudioInputDeviceBase* AudioInputDevice() const { return microphone.get(); }
  IAudioPlayer* AudioOutputDevice() const;
  IAudioCodec* Codec() const { return codec.get(); }

  void RecordeStartTime();
  float CalcEndTime() const;
  void SkipFrame() { ++nextExpectedIndex; }
  std::uint64_t NextFrameIndex() const { return nextFrameIndex; }
  std::uint64_t NextExpectedIndex() const { return nextExpectedIndex; }

  virtual void RecordingStart();
  virtual void NoRecordingPermission() {}
  virtual void RecordingEnd(int length) {}
  virtual void OnAudioDataEncoded(VoicePacketWrapper encodedFrame) {}
  virtual std::unique_ptr<IAudioCodec> GetCodec();
  virtual void ReceiveAudioData(const VoicePacketWrapper& frame);
  virtual void OnMicrophoneDataReady(const BigArray<float>& newData, int frequency);
  virtual void OnRecordingFinish() {}

 protected:
  void Awake() override;
  void OnDestroy() override;
  // Decodes a stored message into the player's clip and returns that clip.
  std::shared_ptr<kelvo::AudioClip> DecodeMessage(const std::vector<std::uint8_t>& allData, int seconds);

  kelvo::Handle<AudioInputDeviceBase> microphone;
  kelvo::Handle<kelvo::Component> speaker;
  std::unique_ptr<IAudioCodec> codec;
  std::uint64_t nextFrameIndex = 0;
  std::uint64_t nextExpectedIndex = 0;
  float startTime = 0.0f;

 private:
  void Detach();
  bool attached_ = false;
  VoicePacketWrapper received_;  // reused for every packet of a message
  AudioBufferReadyHandler::Token bufferToken_ = 0;
  AudioStateHandler::Token startToken_ = 0;
  AudioStateHandler::Token permissionToken_ = 0;
  AudioIntHandler::Token endToken_ = 0;
};
