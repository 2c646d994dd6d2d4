/*
 * Tests the sample, hex and codec helpers of the voice pipeline. Resampling and gain change their
 * buffer in place, and most checks run through tables of small cases. SpeexCodec collects samples
 * from OnAudioAvailable and hands out one encoded frame per GetNextEncodedFrame call until too few
 * are left. Bad input gives an empty result and a logged error.
 */
#include "voice/AudioUtils.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/log_capture.h"
#include "voice/LocalVoiceController.h"
#include "voice/SpeexCodec.h"

namespace {

// Each sample holds its own index, so a resampled value says directly which source sample was
// picked.
BigArray<float> Ramp(int count) {
  BigArray<float> samples(count, count);
  for (int i = 0; i < count; ++i) samples[i] = static_cast<float>(i);
  return samples;
}

TEST(AudioUtilsTest, ResamplePicksTheNearestLowerSample) {
  struct Case {
    int count, from, to;
    int expectedCount;
    std::vector<float> expectedHead;
  };
  // Output i comes from source i * from / to, rounded down. From 48000 to 16000 that is 0, 3, 6,
  // and 320 / 3 = 106.67 samples become 107, so the last partial step still gets a sample.
  const Case cases[] = {
      {320, 16000, 8000, 160, {0, 2, 4, 6}},
      {160, 8000, 16000, 320, {0, 0, 1, 1, 2, 2}},
      {640, 32000, 16000, 320, {0, 2, 4}},
      {320, 16000, 32000, 640, {0, 0, 1, 1}},
      {320, 48000, 16000, 107, {0, 3, 6}},
      {320, 16000, 16000, 320, {0, 1, 2}},  // equal rates: untouched
      {0, 16000, 8000, 0, {}},
  };
  for (const Case& c : cases) {
    BigArray<float> samples = Ramp(c.count);
    AudioUtils::Resample(samples, c.from, c.to);
    ASSERT_EQ(c.expectedCount, samples.Length()) << c.from << "->" << c.to;
    for (std::size_t i = 0; i < c.expectedHead.size(); ++i) EXPECT_EQ(c.expectedHead[i], samples[i]) << i;
  }
}

TEST(AudioUtilsTest, GainPeakAndModeRates) {
  std::vector<float> samples = {0.1f, -0.5f, 0.25f};
  // The peak is the largest magnitude, so -0.5 counts as 0.5.
  EXPECT_FLOAT_EQ(0.5f, AudioUtils::GetMaxAmplitude(samples));
  EXPECT_EQ(0.0f, AudioUtils::GetMaxAmplitude(std::vector<float>{}));
  AudioUtils::ApplyGain(samples, 2.0f);
  EXPECT_EQ((std::vector<float>{0.2f, -1.0f, 0.5f}), samples);
  SpeexCodec::FrequencyProvider provider;
  EXPECT_EQ(8000, provider.GetFrequency(0));
  EXPECT_EQ(16000, provider.GetFrequency(1));
  EXPECT_EQ(32000, provider.GetFrequency(2));
  // A mode outside the three known ones falls back to 16000. The levels below do likewise: only 1
  // and 3 are special, and the others tested give Wide.
  EXPECT_EQ(16000, provider.GetFrequency(-4));
  for (auto [level, mode] : {std::pair{1, FrequencyMode::Narrow},
                             {3, FrequencyMode::UltraWide},
                             {0, FrequencyMode::Wide},
                             {2, FrequencyMode::Wide},
                             {7, FrequencyMode::Wide}}) {
    EXPECT_EQ(mode, RecordingModeForLevel(level)) << level;
  }
}

TEST(HexStringTest, RoundTripsAndCountsDiscardedCharacters) {
  EXPECT_EQ("0AFF", LocalVoiceController::ToHexString(std::vector<std::uint8_t>{0x0A, 0xFF}));
  EXPECT_EQ("", LocalVoiceController::ToHexString(nullptr));
  struct Case {
    std::string text;
    std::vector<std::uint8_t> bytes;
    int discarded;
  };
  // Characters that aren't hex digits are dropped before digits are paired, so "1 2" reads as
  // 0x12. A digit left without a partner is counted as discarded too.
  const Case cases[] = {
      {"0a:ff", {0x0A, 0xFF}, 1}, {"abc", {0xAB}, 1},   {"", {}, 0}, {"zz", {}, 2},
      {"0AFF", {0x0A, 0xFF}, 0},  {"1 2-3", {0x12}, 3},  // two separators and the odd digit
  };
  for (const Case& c : cases) {
    // Starts at -1 so that a count of 0 proves the value was written.
    int discarded = -1;
    EXPECT_EQ(c.bytes, LocalVoiceController::GetBytes(c.text, &discarded)) << c.text;
    EXPECT_EQ(c.discarded, discarded) << c.text;
  }
  EXPECT_EQ(0xAB, LocalVoiceController::HexToByte("ab"));
  // A single digit is accepted as the low half of the byte.
  EXPECT_EQ(0x0F, LocalVoiceController::HexToByte("F"));
  testing_support::LogCapture log;
  EXPECT_EQ(0, LocalVoiceController::HexToByte("xyz"));
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "not a hex byte"));
}

TEST(SpeexCodecTest, FramesPerChunkFollowTheRateAndTheBufferKeepsTheRest) {
  SpeexCodec codec(false, 4);
  BigArray<float> chunk(320, 320);
  for (int i = 0; i < 320; ++i) chunk[i] = 0.3f * static_cast<float>((i % 40) - 20) / 20.0f;
  struct Case {
    int rate;
    int chunks;
    int frames;
  };
  // A frame holds 160, 320 or 640 samples at 8, 16 or 32 kHz. One chunk of 320 therefore makes 2,
  // 1 or 0 frames, and at 32 kHz the second chunk completes the first.
  for (const Case& c : {Case{8000, 1, 2}, Case{16000, 1, 1}, Case{32000, 1, 0}, Case{32000, 2, 1}}) {
    // Drops the 320 samples that the single 32 kHz chunk leaves behind; otherwise they would count
    // towards the next case.
    codec.ClearBufferedAudio();
    int frames = 0;
    for (int k = 0; k < c.chunks; ++k) {
      codec.OnAudioAvailable(chunk);
      while (auto frame = codec.GetNextEncodedFrame(c.rate)) {
        EXPECT_EQ(0u, frame->Index);
        EXPECT_EQ(c.rate / 1000, frame->Frequency);
        EXPECT_FALSE(frame->RawData.empty());
        ++frames;
      }
    }
    EXPECT_EQ(c.frames, frames) << c.rate << " Hz, " << c.chunks << " chunks";
  }
  EXPECT_EQ(0, SpeexCodec::FrameSize(44100));
  testing_support::LogCapture log;
  EXPECT_FALSE(codec.GetNextEncodedFrame(44100).has_value());
  EXPECT_EQ(nullptr, codec.GenerateMissingFrame(44));
  EXPECT_EQ(nullptr, codec.DecodeFrame(VoicePacketWrapper(0, std::uint8_t{12}, {1, 2, 3})));
  // One error for each of the three refused calls above.
  EXPECT_EQ(3, log.Count(kelvo::LogType::Error, "[SpeexCodec]"));
}

TEST(SpeexCodecTest, LoudSamplesSaturateInsteadOfWrapping) {
  // 2.0 times 32767 does not fit 16 bits: clamped it encodes like full scale.
  auto encode = [](float level) {
    // A new codec for every call, so no encoder state from one level reaches the next.
    SpeexCodec codec(false, 4);
    BigArray<float> chunk(320, 320);
    for (int i = 0; i < 320; ++i) chunk[i] = (i / 20) % 2 == 0 ? level : -level;
    codec.OnAudioAvailable(chunk);
    return codec.GetNextEncodedFrame(16000)->RawData;
  };
  EXPECT_EQ(encode(1.0f), encode(2.0f));
  // Shows that level does affect the encoded bytes, without which the equality above would prove
  // little.
  EXPECT_NE(encode(1.0f), encode(0.5f));
}

}  // namespace
