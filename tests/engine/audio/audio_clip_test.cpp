/*
 * Pins down how AudioClip treats its samples as a ring: reads and writes that pass the end
 * continue at the start, and offsets count frames, not single values. Bad arguments to Create,
 * GetData and SetData are refused.
 */
#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/log_capture.h"

namespace {

using kelvo::AudioClip;

// Each value equals its index, so expected results can be read as positions: frame 3 of a stereo
// clip holds 6 and 7.
std::shared_ptr<AudioClip> Ramp(int samples, int channels) {
  auto clip = AudioClip::Create("ramp", samples, channels, 8000);
  std::vector<float> data(static_cast<std::size_t>(samples * channels));
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i);
  clip->SetData(data, 0);
  return clip;
}

TEST(AudioClipTest, ReadsWrapAroundTheEndAsOftenAsNeeded) {
  struct Case {
    int channels;
    int offset;
    std::size_t count;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {1, 0, 4, {0, 1, 2, 3}},
      {1, 3, 3, {3, 0, 1}},                    // past the end: back to the start
      {1, 6, 2, {2, 3}},                       // offset beyond the length wraps too
      {1, 1, 9, {1, 2, 3, 0, 1, 2, 3, 0, 1}},  // longer than the clip
      {2, 3, 4, {6, 7, 0, 1}},                 // offsets count sample frames
  };
  for (const Case& c : cases) {
    auto clip = Ramp(4, c.channels);
    // No sample is -1, so a slot left unwritten shows up.
    std::vector<float> out(c.count, -1.0f);
    ASSERT_TRUE(clip->GetData(out, c.offset));
    EXPECT_EQ(c.expected, out) << "channels " << c.channels << " offset " << c.offset;
  }
}

TEST(AudioClipTest, WritesWrapAndOverwriteTheBeginning) {
  auto clip = AudioClip::Create("w", 4, 1, 8000);
  // From offset 2, the values 1 and 2 fill slots 2 and 3, 3 and 4 fill slots 0 and 1, then 5 and 6
  // replace 1 and 2.
  ASSERT_TRUE(clip->SetData(std::vector<float>{1, 2, 3, 4, 5, 6}, 2));
  std::vector<float> out(4);
  clip->GetData(out, 0);
  EXPECT_EQ((std::vector<float>{3, 4, 5, 6}), out);
}

TEST(AudioClipTest, BadArgumentsAreRefusedWithALogLine) {
  testing_support::LogCapture log;
  EXPECT_EQ(nullptr, AudioClip::Create("a", 0, 1, 8000));
  EXPECT_EQ(nullptr, AudioClip::Create("b", 10, 0, 8000));
  EXPECT_EQ(nullptr, AudioClip::Create("c", 10, 1, 0));
  EXPECT_EQ(3, log.Count(kelvo::LogType::Error, "AudioClip.Create"));
  auto clip = AudioClip::Create("d", 4, 1, 8000);
  // The sevens show that a refused read leaves the buffer alone.
  std::vector<float> out(2, 7.0f);
  EXPECT_FALSE(clip->GetData(out, -1));
  EXPECT_FALSE(clip->SetData(out, -1));
  EXPECT_EQ((std::vector<float>{7, 7}), out);
  // 4 samples / 8000 Hz = 0.0005 s.
  EXPECT_FLOAT_EQ(0.0005f, clip->length());
}

}  // namespace
