/*
 * Connects a microphone, a codec and a player. On a local controller, captured samples pass from
 * the device's events through the codec and leave as numbered frames through OnAudioDataEncoded.
 * In the other direction, ReceiveAudioData drops late frames, fills gaps and buffers the decoded
 * sound in the player, and DecodeMessage sends a stored message down that same path packet by
 * packet. Awake has to run first, since it makes the codec and finds both devices.
 */
#include "voice/VoiceControllerBase.h"

#include <algorithm>
#include <limits>
#include <string>

#include "base/Logger.h"
#include "engine/time/time.h"
#include "voice/AudioUtils.h"
#include "voice/MicrophoneInputDevice.h"
#include "voice/SpeexCodec.h"
#include "voice/VoiceMessage.h"

int VoiceControllerBase::Quality = 4;
bool VoiceControllerBase::VBR = false;

IAudioPlayer* VoiceControllerBase::AudioOutputDevice() const { return dynamic_cast<IAudioPlayer*>(speaker.get()); }

// Also replaces the provider shared through AudioUtils; an override that builds another codec
// leaves that provider as it was unless it sets one too.
std::unique_ptr<IAudioCodec> VoiceControllerBase::GetCodec() {
  AudioUtils::FrequencyProvider = std::make_shared<SpeexCodec::FrequencyProvider>();
  return std::make_unique<SpeexCodec>(VBR, Quality);
}

void VoiceControllerBase::Awake() {
  codec = GetCodec();
  if (auto* input = GetComponent<AudioInputDeviceBase>()) microphone = input->handle<AudioInputDeviceBase>();
  if (auto* player = GetComponent<IAudioPlayer>()) {
    if (auto* component = dynamic_cast<kelvo::Component*>(player)) speaker = component->handle<kelvo::Component>();
  }
  if (!microphone) {
    Logger::Warning("No audio input component attached to speaker");
    return;
  }
  if (!speaker) {
    Logger::Warning("No audio output component attached to speaker");
    return;
  }
  // Other controllers take no microphone events, but can already decode, as codec and speaker are
  // set by now.
  if (!IsLocal()) return;
  AudioInputDeviceBase& input = *microphone;
  // A raise walks the handler list it began with: a handler that destroyed
  // this controller earlier in the same raise must find it gone.
  kelvo::Handle<VoiceControllerBase> self = handle<VoiceControllerBase>();
  bufferToken_ = input.OnAudioBufferReady.Add([self](const BigArray<float>& data, int frequency) {
    if (VoiceControllerBase* controller = self.get()) controller->OnMicrophoneDataReady(data, frequency);
  });
  startToken_ = input.OnRecordingStart.Add([self] {
    if (VoiceControllerBase* controller = self.get()) controller->RecordingStart();
  });
  permissionToken_ = input.OnNoRecordingPerimission.Add([self] {
    if (VoiceControllerBase* controller = self.get()) controller->NoRecordingPermission();
  });
  endToken_ = input.OnRecordingEnd.Add([self](int length) {
    if (VoiceControllerBase* controller = self.get()) controller->RecordingEnd(length);
  });
  attached_ = true;
}

void VoiceControllerBase::OnDestroy() { Detach(); }

// attached_ lets a second call, or one on a controller that never subscribed, do nothing. The
// handle yields null if the device went first.
void VoiceControllerBase::Detach() {
  if (!attached_) return;
  attached_ = false;
  if (AudioInputDeviceBase* input = microphone.get()) {
    input->OnAudioBufferReady.Remove(bufferToken_);
    input->OnRecordingStart.Remove(startToken_);
    input->OnNoRecordingPerimission.Remove(permissionToken_);
    input->OnRecordingEnd.Remove(endToken_);
  }
}

void VoiceControllerBase::RecordeStartTime() { startTime = kelvo::Time::realtimeSinceStartup(); }

float VoiceControllerBase::CalcEndTime() const { return kelvo::Time::realtimeSinceStartup() - startTime; }

void VoiceControllerBase::RecordingStart() {
  nextFrameIndex = 0;
  // Samples and encoder state left from an earlier recording must not open
  // this one.
  if (codec) {
    codec->ClearBufferedAudio();
    codec->ResetEncoders();
  }
}

void VoiceControllerBase::OnMicrophoneDataReady(const BigArray<float>& newData, int frequency) {
  if (!codec) return;
  codec->OnAudioAvailable(newData);
  // One delivery may complete several frames or none; samples short of a frame wait in the codec
  // for the next delivery.
  while (std::optional<VoicePacketWrapper> frame = codec->GetNextEncodedFrame(frequency)) {
    frame->Index = nextFrameIndex++;
    OnAudioDataEncoded(std::move(*frame));
  }
}

void VoiceControllerBase::ReceiveAudioData(const VoicePacketWrapper& frame) {
  IAudioPlayer* player = AudioOutputDevice();
  if (!codec || player == nullptr) return;
  if (IsLocal() && !DebugAudio) return;
  // Late and repeated frames are dropped: with 8 expected, 7 is refused. This also keeps the
  // unsigned subtraction below from wrapping.
  if (frame.Index < nextExpectedIndex) return;
  // Muted frames still move the expected index on, so unmuting does not look like a gap to
  // conceal.
  if (Mute) {
    nextExpectedIndex = frame.Index + 1;
    return;
  }
  // While the expected index is 0 no gap is counted, so a stream joined at frame 100 starts
  // without filler. With 5 expected and 12 arriving during playback, 7 are missing, min(7, 5) = 5
  // fillers are buffered, then 12 is decoded and 13 is expected next.
  if (nextExpectedIndex != 0 && frame.Index != nextExpectedIndex && player->PlayingSound()) {
    const std::uint64_t missing = frame.Index - nextExpectedIndex;
    const std::uint64_t concealed = std::min<std::uint64_t>(missing, MAX_CONCEALED_FRAMES);
    for (std::uint64_t i = 0; i < concealed; ++i) {
      if (const BigArray<float>* filler = codec->GenerateMissingFrame(frame.Frequency)) player->BufferAudio(*filler);
    }
  }
  if (const BigArray<float>* decoded = codec->DecodeFrame(frame)) {
    player->BufferAudio(*decoded);
  } else if (player->PlayingSound()) {
    // Undecodable data counts as a lost frame.
    if (const BigArray<float>* filler = codec->GenerateMissingFrame(frame.Frequency)) player->BufferAudio(*filler);
  }
  nextExpectedIndex = frame.Index + 1;
}

std::shared_ptr<kelvo::AudioClip> VoiceControllerBase::DecodeMessage(const std::vector<std::uint8_t>& allData,
                                                                     int seconds) {
  IAudioPlayer* player = AudioOutputDevice();
  if (!codec || player == nullptr) return nullptr;
  // Left at the previous message's count, this would make the new message's low indices look late
  // and drop them.
  nextExpectedIndex = 0;
  codec->ResetDecoders();  // the previous message's sound must not run into this one

  const VoiceMessageLayout layout = ParseVoiceMessage(allData.data(), allData.size());
  if (!layout.stopReason.empty()) {
    Logger::Error("[Decode] voice message damaged, decoding stops: " + layout.stopReason);
  }
  // The message's rate is that of its first packet with a known rate code;
  // packets of another rate, or of an unknown one (0 included), are skipped.
  const int rateCode = layout.rateCode;
  // The known-code test matters when no packet has a known code: rateCode is then 0, and the
  // comparison alone would accept packets of code 0.
  auto playable = [rateCode](const VoiceMessagePacket& packet) {
    return IsKnownRateCode(packet.rateCode) && packet.rateCode == rateCode;
  };
  long long withData = 0;
  for (const VoiceMessagePacket& packet : layout.packets) withData += playable(packet) && packet.dataLength() > 0;
  const int rate = rateCode != 0 ? rateCode * 1000 : 16000;
  // Room for every frame that carries data, even when the given length is
  // too short, but never more than the longest recording.
  const long long longest = static_cast<long long>(MicrophoneInputDevice::MAX_RECORD_SECONDS) * rate;
  // For example, 100 packets with data at 16 kHz need 100 * 320 = 32000 samples. The cap also
  // bounds the value before the cast to int.
  const long long needed = std::min(withData * SpeexCodec::FrameSize(rate), longest);
  player->SetSampleRate(rate, seconds, static_cast<int>(needed));

  int skipped = 0;
  for (const VoiceMessagePacket& packet : layout.packets) {
    if (!playable(packet)) {
      // A skipped packet does not advance nextExpectedIndex, so the next playable one may see a
      // gap and be preceded by filler.
      ++skipped;
      continue;
    }
    received_.Index = packet.index;
    received_.Frequency = packet.rateCode;
    received_.RawData.assign(packet.data, packet.data + packet.dataLength());
    ReceiveAudioData(received_);
  }
  if (skipped > 0) {
    Logger::Warning("[Decode] skipped " + std::to_string(skipped) +
                    " packets with an unknown rate code or another rate than the message's " +
                    std::to_string(rateCode) + " kHz");
  }
  return player->GetAudioClip();
}
