#pragma once
// LocalVoiceController: a local controller that keeps the frames of its
// recording (each dropped with probability PacketLoss), and the class-wide
// hex-string utilities.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "voice/FrequencyMode.h"
#include "voice/VoiceControllerBase.h"

class MicrophoneInputDevice;

// Draws in (0, 1], so a loss of 0 keeps every frame and 1 drops every one.
class PacketLossDraw {
 public:
  PacketLossDraw();
  bool Drop(float packetLoss);

 private:
  std::mt19937 random_;
};

class LocalVoiceController : public VoiceControllerBase {
 public:
  static int RecordMaxLength;  // seconds, 40

  LocalVoiceController();
  bool IsLocal() const override { return true; }

  void StartRecording();
  void StopRecording(bool callBack);
  std::shared_ptr<kelvo::AudioClip> Decode(const std::vector<std::uint8_t>& allData, int seconds) {
    return DecodeMessage(allData, seconds);
  }
  IAudioPlayer* GetSpeaker() const { return AudioOutputDevice(); }
  // Level 1: Narrow, 3: UltraWide, any other: Wide.
  void SetMicphoneRecordingMode(int level);
  void SetMaxRecordingTime(int recordingTime);
  const FastList<VoicePacketWrapper>* Frames() const { return voiceArr.get(); }
  int RecordLength() const { return recordLength; }

  // Two upper-case hex digits per byte; none gives "".
  static std::string ToHexString(const std::vector<std::uint8_t>* bytes);
  static std::string ToHexString(const std::vector<std::uint8_t>& bytes) { return ToHexString(&bytes); }
  // Keeps only hex digits (each other character counts as discarded); an
  // odd last digit is dropped and counted too.
  static std::vector<std::uint8_t> GetBytes(const std::string& hexString, int* discarded);
  // The byte written as one or two hex digits; anything else gives 0 with
  // an error line.
  static std::uint8_t HexToByte(const std::string& hex);

  void RecordingStart() override;
  void RecordingEnd(int length) override;
  void OnAudioDataEncoded(VoicePacketWrapper encodedFrame) override;

  float PacketLoss = 0.1f;

 private:
  MicrophoneInputDevice* Microphone() const;
  void RecycleFrames();  // the frames' Speex bytes back to the spare buffers

  bool isCallBack = true;
  FastList<VoicePacketWrapper>::Ptr voiceArr;
  int recordLength = 0;
  PacketLossDraw draw_;
};

// Mode for a recording-mode level.
FrequencyMode RecordingModeForLevel(int level);
