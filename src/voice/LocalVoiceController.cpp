/*
 * Passes recording commands to the attached input device and collects the encoded frames that
 * survive a random loss draw in a pooled list. RecordingStart opens a new list, OnAudioDataEncoded
 * fills it, and RecordingEnd stores the length and gives the list up. The flag set by
 * StopRecording decides whether that end counts. The hex helpers at the end share no state with
 * the recording.
 */
#include "voice/LocalVoiceController.h"

#include "base/Logger.h"
#include "voice/MicrophoneInputDevice.h"

int LocalVoiceController::RecordMaxLength = 40;

PacketLossDraw::PacketLossDraw() : random_(std::random_device{}()) {}

bool PacketLossDraw::Drop(float packetLoss) {
  // The distribution yields [0, 1), so the subtraction turns the range round: a draw of 0.95
  // becomes 0.05 and is lost at a loss of 0.1, while 0.5 is kept.
  const float value = 1.0f - std::uniform_real_distribution<float>(0.0f, 1.0f)(random_);
  return value <= packetLoss;
}

FrequencyMode RecordingModeForLevel(int level) {
  switch (level) {
    case 1:
      return FrequencyMode::Narrow;
    case 3:
      return FrequencyMode::UltraWide;
    default:
      return FrequencyMode::Wide;
  }
}

LocalVoiceController::LocalVoiceController() : voiceArr(FastList<VoicePacketWrapper>::Obtain()) {}

MicrophoneInputDevice* LocalVoiceController::Microphone() const {
  return dynamic_cast<MicrophoneInputDevice*>(AudioInputDevice());
}

void LocalVoiceController::StartRecording() {
  if (AudioInputDeviceBase* input = AudioInputDevice()) input->StartRecording();
}

void LocalVoiceController::StopRecording(bool callBack) {
  // Set before the device is stopped, because RecordingEnd reads it to tell a wanted end from an
  // abandoned one.
  isCallBack = callBack;
  if (AudioInputDeviceBase* input = AudioInputDevice()) input->StopRecording();
}

void LocalVoiceController::SetMicphoneRecordingMode(int level) {
  if (MicrophoneInputDevice* input = Microphone()) input->Mode = RecordingModeForLevel(level);
}

void LocalVoiceController::SetMaxRecordingTime(int recordingTime) {
  if (MicrophoneInputDevice* input = Microphone()) input->maxRecordTime = recordingTime;
}

void LocalVoiceController::RecordingStart() {
  VoiceControllerBase::RecordingStart();
  // An abandoned recording still has its frames here, so their bytes are recycled before the list
  // is replaced.
  RecycleFrames();
  voiceArr = FastList<VoicePacketWrapper>::Obtain();
  isCallBack = true;
}

void LocalVoiceController::RecordingEnd(int length) {
  // An abandoned end leaves recordLength and the frames as they were until the next
  // RecordingStart.
  if (!isCallBack) return;
  recordLength = length;
  Logger::Log("RecordingEnd copy start");
  RecycleFrames();
  voiceArr.reset();
}

void LocalVoiceController::RecycleFrames() {
  // The list is null after a completed RecordingEnd.
  if (!voiceArr) return;
  for (VoicePacketWrapper& frame : *voiceArr) frame.RecycleRawData();
}

void LocalVoiceController::OnAudioDataEncoded(VoicePacketWrapper encodedFrame) {
  if (draw_.Drop(PacketLoss)) return;
  if (!voiceArr) voiceArr = FastList<VoicePacketWrapper>::Obtain();
  voiceArr->Enqueue(std::move(encodedFrame));
}

std::string LocalVoiceController::ToHexString(const std::vector<std::uint8_t>* bytes) {
  if (bytes == nullptr) return {};
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes->size() * 2);
  for (std::uint8_t b : *bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0xF]);
  }
  return text;
}

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Filters first, so the pair loop never meets a -1 from HexValue. "1G2 3" keeps "123", loses the
// odd 3 and gives the single byte 0x12 with 3 discarded.
std::vector<std::uint8_t> LocalVoiceController::GetBytes(const std::string& hexString, int* discarded) {
  int dropped = 0;
  std::string kept;
  kept.reserve(hexString.size());
  for (char c : hexString) {
    if (HexValue(c) >= 0) {
      kept.push_back(c);
    } else {
      ++dropped;
    }
  }
  if (kept.size() % 2 != 0) {
    kept.pop_back();
    ++dropped;
  }
  std::vector<std::uint8_t> bytes(kept.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(HexValue(kept[2 * i]) * 16 + HexValue(kept[2 * i + 1]));
  }
  if (discarded) *discarded = dropped;
  return bytes;
}

std::uint8_t LocalVoiceController::HexToByte(const std::string& hex) {
  // The empty test comes first because the later ones read hex[0].
  if (hex.empty() || hex.size() > 2 || HexValue(hex[0]) < 0 || (hex.size() == 2 && HexValue(hex[1]) < 0)) {
    Logger::Error("[HexToByte] not a hex byte: \"" + hex + "\"");
    return 0;
  }
  return static_cast<std::uint8_t>(hex.size() == 1 ? HexValue(hex[0]) : HexValue(hex[0]) * 16 + HexValue(hex[1]));
}
