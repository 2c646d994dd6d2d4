/*
 * Drives AudioSource by calling AudioMixer::Mix directly, so playback advances by exactly the
 * frames asked for and no audio device is needed. The tests read both the mixed buffer and the
 * source's own position. They cover volume, the end of a clip, looping, pausing, resampling and
 * destruction.
 */
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/core/game_object.h"
#include "support/engine_world.h"

namespace {

using kelvo::AudioClip;
using kelvo::AudioMixer;
using kelvo::AudioSource;

class AudioSourceTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The game object owns the component; source_ only points at it.
    source_ = kelvo::GameObject::Create("speaker")->AddComponent<AudioSource>();
    clip_ = AudioClip::Create("tone", 100, 1, 16000);
    std::vector<float> data(100);
    // Values run from 0.01 to 1.00 and are never zero, so a zero in the output means silence.
    for (int i = 0; i < 100; ++i) data[i] = static_cast<float>(i + 1) / 100.0f;
    clip_->SetData(data, 0);
  }
  AudioSource* source_ = nullptr;
  std::shared_ptr<AudioClip> clip_;
};

TEST_F(AudioSourceTest, MixPlaysTheClipScaledByVolumeOnEveryChannelAndStopsAtTheEnd) {
  source_->setClip(clip_);
  source_->setVolume(0.5f);
  source_->Play();
  std::vector<float> out(2 * 60);
  AudioMixer::Mix(out.data(), 60, 2, 16000);
  EXPECT_FLOAT_EQ(0.005f, out[0]);
  EXPECT_FLOAT_EQ(0.005f, out[1]);
  // Frame 59, second channel: 0.60 * 0.5 = 0.3.
  EXPECT_FLOAT_EQ(0.3f, out[2 * 59 + 1]);
  EXPECT_EQ(60, source_->timeSamples());
  // Only 40 frames are left, so frame 39 carries the last sample, 1.00 * 0.5, and the rest of the
  // buffer is silent.
  AudioMixer::Mix(out.data(), 60, 2, 16000);
  EXPECT_FLOAT_EQ(0.5f, out[2 * 39]);
  EXPECT_EQ(0.0f, out[2 * 40]);  // past the end: silence
  EXPECT_FALSE(source_->isPlaying());
  EXPECT_EQ(0, source_->timeSamples());
}

TEST_F(AudioSourceTest, LoopingWrapsAndPauseKeepsThePosition) {
  source_->setClip(clip_);
  source_->setLoop(true);
  source_->setTime(0.005f);  // sample 80
  EXPECT_EQ(80, source_->timeSamples());
  source_->Play();
  std::vector<float> out(30);
  // From 80, twenty samples reach the end at out[19]; the other ten start over and leave the
  // position at 10.
  AudioMixer::Mix(out.data(), 30, 1, 16000);
  EXPECT_FLOAT_EQ(1.0f, out[19]);
  EXPECT_FLOAT_EQ(0.01f, out[20]);
  EXPECT_TRUE(source_->isPlaying());
  source_->Pause();
  AudioMixer::Mix(out.data(), 30, 1, 16000);
  EXPECT_EQ(0.0f, out[0]);
  EXPECT_EQ(10, source_->timeSamples());
  source_->UnPause();
  source_->Stop();
  EXPECT_EQ(0, source_->timeSamples());
}

TEST_F(AudioSourceTest, OtherRatesAreResampledToTheDeviceRate) {
  auto tone = AudioClip::Create("sine", 8000, 1, 8000);
  std::vector<float> data(8000);
  for (int i = 0; i < 8000; ++i) data[i] = 0.5f * std::sin(2 * 3.14159265f * 440.0f * i / 8000.0f);
  tone->SetData(data, 0);
  source_->setClip(tone);
  source_->Play();
  std::vector<float> out(4800);
  AudioMixer::Mix(out.data(), 4800, 1, 48000);  // 0.1 s
  // The position counts clip samples, not device samples: 0.1 s at 8000 Hz is about 800, though
  // 4800 were mixed.
  EXPECT_NEAR(800, source_->timeSamples(), 64);
  float peak = 0;
  for (std::size_t i = 1000; i < out.size(); ++i) peak = std::max(peak, std::fabs(out[i]));
  EXPECT_NEAR(0.5f, peak, 0.05f);
}

TEST_F(AudioSourceTest, WithoutClipOrAfterDestroyNothingPlays) {
  source_->Play();
  EXPECT_FALSE(source_->isPlaying());
  source_->setClip(clip_);
  source_->Play();
  kelvo::Object::Destroy(source_->gameObject());
  StepFrames(1);
  // Filled with ones, so the zero below must have been written by the mixer.
  std::vector<float> out(10, 1.0f);
  AudioMixer::Mix(out.data(), 10, 1, 16000);
  EXPECT_EQ(0.0f, out[0]);
}

}  // namespace
