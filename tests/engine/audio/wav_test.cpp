/*
 * Checks 16-bit WAV encoding and decoding, first in memory and then through a file on disk. The
 * in-memory tests build their input with Encode16, and the damage test alters or cuts those bytes
 * before Parse sees them, so it depends on the exact header layout the encoder writes. Parse
 * reports failure through its bool result plus a reason text, while LoadClip answers null.
 */
#include "engine/audio/wav.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace wav = kelvo::wav;

TEST(WavTest, SixteenBitRoundTripKeepsSamplesRateAndChannels) {
  std::vector<float> samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f};
  std::string bytes = wav::Encode16(samples.data(), samples.size(), 2, 22050);
  wav::WavData data;
  std::string error;
  ASSERT_TRUE(wav::Parse(bytes, &data, &error)) << error;
  EXPECT_EQ(2, data.channels);
  EXPECT_EQ(22050, data.frequency);
  ASSERT_EQ(samples.size(), data.samples.size());
  // One 16-bit step is about 1/32767, so a tolerance of 1/16000 allows roughly two steps of
  // rounding error.
  for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(samples[i], data.samples[i], 1.0 / 16000);
}

TEST(WavTest, OutOfRangeSamplesAreClampedWhenWritten) {
  std::vector<float> samples = {3.0f, -7.0f};
  std::string bytes = wav::Encode16(samples.data(), samples.size(), 1, 8000);
  // Sample data starts at byte 44, low byte first. 3.0 is clamped to 1.0 and stored as 32767, the
  // bytes FF 7F.
  EXPECT_EQ(0x7F, static_cast<unsigned char>(bytes[45]));
  EXPECT_EQ(0x7FFF, static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[44]) |
                                               (static_cast<unsigned char>(bytes[45]) << 8)));
  // -7.0 is clamped to -1.0 and stored as -32767, not -32768, so both signs share one scale.
  EXPECT_EQ(-32767, static_cast<std::int16_t>(static_cast<unsigned char>(bytes[46]) |
                                              (static_cast<unsigned char>(bytes[47]) << 8)));
}

TEST(WavTest, DamagedFilesGiveAReasonNotACrash) {
  std::vector<float> one = {0.5f, 0.5f};
  std::string good = wav::Encode16(one.data(), one.size(), 1, 8000);
  std::string floatTag = good;
  floatTag[20] = 3;  // float with 16 bits: unsupported
  // 12 bytes of RIFF header, 8 of chunk header and 16 of format body make 36, so the cut falls
  // right before the data chunk.
  std::string noData = good.substr(0, 36);
  // The little-endian size reads 0x7FFFFFFF, far past the end of the file.
  std::string hugeChunk = good.substr(0, 12) + "junk" + std::string("\xff\xff\xff\x7f", 4);
  struct Case {
    std::string name;
    std::string bytes;
    std::string reason;
  };
  const Case cases[] = {
      {"empty", "", "not a RIFF/WAVE"},
      {"other format", "RIFF\0\0\0\0AVI ", "not a RIFF/WAVE"},
      {"float 16 bit", floatTag, "unsupported sample format"},
      {"no data chunk", noData, "no data chunk"},
      {"chunk longer than the file", hugeChunk, "no format chunk"},
      {"format chunk cut", good.substr(0, 30), "format chunk too short"},
  };
  for (const Case& c : cases) {
    wav::WavData data;
    std::string error;
    EXPECT_FALSE(wav::Parse(c.bytes, &data, &error)) << c.name;
    EXPECT_NE(std::string::npos, error.find(c.reason)) << c.name << ": " << error;
  }
  // A truncated data chunk keeps the whole frames that are there.
  wav::WavData data;
  // Two mono samples take 4 data bytes. Dropping one leaves 3, which is one whole frame and a half
  // that is discarded.
  ASSERT_TRUE(wav::Parse(good.substr(0, good.size() - 1), &data));
  EXPECT_EQ(1u, data.samples.size());
}

TEST(WavTest, WriteThenLoadClipNamesItAfterTheFile) {
  testing_support::TempDir dir;
  std::vector<float> samples(800, 0.25f);
  std::string path = (dir.path() / "speech.wav").string();
  ASSERT_TRUE(wav::Write16(path, samples.data(), samples.size(), 1, 8000));
  auto clip = wav::LoadClip(path);
  ASSERT_NE(nullptr, clip);
  EXPECT_EQ("speech", clip->name());
  EXPECT_EQ(800, clip->samples());
  std::string error;
  EXPECT_EQ(nullptr, wav::LoadClip((dir.path() / "missing.wav").string(), &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
