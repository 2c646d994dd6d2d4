#include "voice/ClipAudioPlayer.h"

#include <algorithm>
#include <string>

#include "base/Logger.h"

#include "engine/core/game_object.h"
#include "voice/AudioUtils.h"
#include "voice/LocalVoiceController.h"
#include "voice/TempArray.h"

void ClipAudioPlayer::Awake() {
  playClip = kelvo::AudioClip::Create("vc", frequency * LocalVoiceController::RecordMaxLength, 1, frequency);
  kelvo::AudioSource* source = GetComponent<kelvo::AudioSource>();
  if (source == nullptr) source = gameObject()->AddComponent<kelvo::AudioSource>();
  source_ = source->handle<kelvo::AudioSource>();
  source->setClip(playClip);
  source->Stop();
  source->setLoop(false);
  if (testClip) {
    // A source of its own, so the playback clip stays on the main one.
    auto* once = gameObject()->AddComponent<kelvo::AudioSource>();
    once->setClip(testClip);
    once->Play();
  }
  source->setSpatialBlend(IsThreeDimensional ? 1.0f : 0.0f);
}

// With playClip gone, a later BufferAudio returns at once.
void ClipAudioPlayer::OnDestroy() {
  if (kelvo::AudioSource* source = source_.get()) source->setClip(nullptr);
  playClip.reset();
}

bool ClipAudioPlayer::PlayingSound() const {
  const kelvo::AudioSource* source = source_.get();
  return source != nullptr && source->isPlaying();
}

void ClipAudioPlayer::SetSampleRate(int sampleRate, int seconds, int minSamples) {
  frequency = sampleRate;
  kelvo::AudioSource* source = source_.get();
  if (source) source->setClip(nullptr);  // the previous clip goes
  // The larger of the two lengths wins: 10 s at 16000 is 160000 samples, so a minSamples of 200000
  // gives 200000. The arithmetic is 64-bit because the product can exceed an int.
  const long long wanted = std::max<long long>(static_cast<long long>(std::max(seconds, 0)) * sampleRate, minSamples);
  const long long longest = static_cast<long long>(MAX_CLIP_SECONDS) * std::max(sampleRate, 1);
  if (wanted > longest) {
    Logger::Warning("[ClipAudioPlayer] playback clip of " + std::to_string(wanted) + " samples asked for; kept to " +
                    std::to_string(MAX_CLIP_SECONDS) + " s (longer audio wraps to the beginning)");
  }
  // At least one sample, even when zero seconds and no minimum are asked for.
  const int length = static_cast<int>(std::clamp<long long>(wanted, 1, longest));
  playClip = kelvo::AudioClip::Create("vc", length, 1, sampleRate);
  if (source) {
    source->setClip(playClip);
    source->Stop();
    source->setLoop(false);
  }
  writeHead = 0;
}

void ClipAudioPlayer::BufferAudio(const BigArray<float>& audioData) {
  if (!playClip || audioData.Length() <= 0) return;
  const auto length = static_cast<std::size_t>(audioData.Length());
  std::vector<float> block = TempArray<float>::Obtain(length);
  std::copy_n(audioData.Items(), length, block.begin());
  if (Equalize) {
    const float peak = AudioUtils::GetMaxAmplitude(block);
    // A silent block (peak 0) gets the largest gain.
    targetGain = peak > 0.0f ? std::min(TargetEqualizeVolume / peak, MaxEqualization) : MaxEqualization;
    AudioUtils::ApplyGain(block, targetGain);
  }
  playClip->SetData(block, writeHead);
  if (playClip->samples() > 0) {
    writeHead =
        static_cast<int>((static_cast<long long>(writeHead) + static_cast<long long>(length)) % playClip->samples());
  }
  TempArray<float>::Release(std::move(block));
}

void ClipAudioPlayer::Play(const std::string&) {
  if (kelvo::AudioSource* source = source_.get()) source->Play();
}
