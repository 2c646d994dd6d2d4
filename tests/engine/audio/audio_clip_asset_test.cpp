/*
 * Takes WAV bytes to AudioClipAsset objects along three routes: a bundle, the Resources folder and
 * a direct FromWav call. Ramp makes known samples, Wav encodes them at 16 bits, and ExpectClip
 * compares what comes back with the same ramp. The tests also cover refused bytes, a clip that
 * outlives its asset, and the loader registry. The Resources root and the registry are reached
 * through static calls, so a test that changes them has to put them back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "engine/assets/asset_loaders.h"
#include "engine/assets/resources.h"
#include "engine/audio/audio_clip_asset.h"
#include "engine/audio/wav.h"
#include "engine/bundle/asset_bundle.h"
#include "support/bundle_writer.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace engine_audio_tests {
namespace {

using kelvo::AudioClipAsset;
using testing_support::BundleWriter;

// Interleaved samples that survive 16-bit quantisation within 1/32767.
std::vector<float> Ramp(int frames, int channels) {
  // The counter runs over single values, not frames, so the channels differ: stereo frame 0 holds
  // -100/128 and -99/128. Swapped channels would therefore fail the comparison.
  std::vector<float> samples;
  for (int i = 0; i < frames * channels; ++i) samples.push_back(static_cast<float>(i % 200 - 100) / 128.0f);
  return samples;
}

std::string Wav(const std::vector<float>& samples, int channels, int frequency) {
  return kelvo::wav::Encode16(samples.data(), samples.size(), channels, frequency);
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper; the
// calling test goes on.
void ExpectClip(const std::shared_ptr<AudioClipAsset>& asset, const std::string& name,
                const std::vector<float>& samples, int channels, int frequency) {
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->typeName(), "AudioClip");
  EXPECT_EQ(asset->name(), name);
  ASSERT_NE(asset->clip(), nullptr);
  EXPECT_EQ(asset->clip()->name(), name);
  EXPECT_EQ(asset->clip()->channels(), channels);
  EXPECT_EQ(asset->clip()->frequency(), frequency);
  // samples() counts frames per channel, while the vector holds interleaved values: the stereo
  // case with 1000 frames has 2000 of them.
  ASSERT_EQ(asset->clip()->samples() * channels, static_cast<int>(samples.size()));
  std::vector<float> read(samples.size());
  ASSERT_TRUE(asset->clip()->GetData(read, 0));
  // ASSERT stops at the first wrong sample instead of reporting thousands.
  for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_NEAR(read[i], samples[i], 1.0 / 32767) << "sample " << i;
}

class AudioClipAssets : public testing_support::EngineTest {
 protected:
  void TearDown() override {
    // The root would otherwise outlive this fixture and point into its temporary folder.
    kelvo::Resources::SetRoot({});
    EngineTest::TearDown();
  }
  testing_support::TempDir dir_;
};

TEST_F(AudioClipAssets, BundlesDecodeWavAssetsIntoClips) {
  struct Case {
    std::string key;
    int channels;
    int frequency;
    int frames;
  };
  const std::vector<Case> cases = {
      {"Sound/Click", 1, 8000, 400},
      {"Sound/Music/Theme", 2, 44100, 1000},
      {"Sound/Single", 1, 22050, 1},
  };
  BundleWriter writer;
  for (const Case& c : cases) writer.Add(c.key, "AudioClip", Wav(Ramp(c.frames, c.channels), c.channels, c.frequency));
  writer.Write(dir_ / "sounds");

  auto bundle = kelvo::AssetBundle::LoadFromFile(dir_ / "sounds");
  ASSERT_NE(bundle, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The name is the part after the last slash: "Sound/Music/Theme" gives "Theme".
    const std::string name = c.key.substr(c.key.rfind('/') + 1);
    ExpectClip(bundle->LoadAsset<AudioClipAsset>(c.key), name, Ramp(c.frames, c.channels), c.channels, c.frequency);
    EXPECT_EQ(bundle->LoadAsset(name), bundle->LoadAsset(c.key)) << "by name and by key: one asset";
  }
}

TEST_F(AudioClipAssets, DestroyingTheAssetLeavesAClipInUseIntact) {
  const auto samples = Ramp(300, 1);
  BundleWriter().Add("Sound/Click", "AudioClip", Wav(samples, 1, 16000)).Write(dir_ / "sounds");
  auto bundle = kelvo::AssetBundle::LoadFromFile(dir_ / "sounds");
  ASSERT_NE(bundle, nullptr);
  auto asset = bundle->LoadAsset<AudioClipAsset>("Click");
  ASSERT_NE(asset, nullptr);
  // This second owner has to be taken before the unload, because the asset gives up its own
  // pointer when it is destroyed.
  const std::shared_ptr<kelvo::AudioClip> playing = asset->clip();

  bundle->Unload(true);
  EXPECT_TRUE(asset->destroyed());
  EXPECT_EQ(asset->clip(), nullptr);
  ASSERT_NE(playing, nullptr);
  std::vector<float> read(samples.size());
  ASSERT_TRUE(playing->GetData(read, 0));
  // Sample 150 is 50/128, not zero, so a cleared buffer could not pass.
  EXPECT_NEAR(read[150], samples[150], 1.0 / 32767) << "a source holding the clip still reads its samples";
}

TEST_F(AudioClipAssets, BytesThatAreNoUsableWavAreRefusedWithTheReason) {
  std::string truncated = Wav(Ramp(100, 1), 1, 8000);
  // A plain PCM WAV header takes 44 bytes, so 30 leaves no sample data.
  truncated.resize(30);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"not audio", "plain text, not a RIFF file"},
      {"truncated header", truncated},
      {"no samples", Wav({}, 1, 8000)},
      {"nine channels", Wav(Ramp(10, 9), 9, 8000)},
      {"empty", ""},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    // Fresh for each case, so an earlier message cannot satisfy the check.
    std::string error;
    EXPECT_EQ(AudioClipAsset::FromWav("Broken", bytes, &error), nullptr);
    EXPECT_FALSE(error.empty());
  }

  // The bundle opens although one entry is no WAV; the failure appears only when that asset is
  // loaded.
  BundleWriter()
      .Add("Sound/Broken", "AudioClip", "plain text")
      .Add("Sound/Good", "AudioClip", Wav(Ramp(8, 1), 1, 8000))
      .Write(dir_ / "sounds");
  auto bundle = kelvo::AssetBundle::LoadFromFile(dir_ / "sounds");
  ASSERT_NE(bundle, nullptr);
  testing_support::LogCapture log;
  EXPECT_EQ(bundle->LoadAsset("Sound/Broken"), nullptr);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "Sound/Broken")) << log.Dump();
  EXPECT_NE(bundle->LoadAsset<AudioClipAsset>("Sound/Good"), nullptr) << "the bundle still serves its other clips";
}

TEST_F(AudioClipAssets, TheResourcesFolderLoadsWavFilesAsClips) {
  const auto samples = Ramp(64, 2);
  std::filesystem::create_directories(dir_ / "Resources" / "Sound");
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is loaded.
  std::ofstream(dir_ / "Resources" / "Sound" / "Coin.wav", std::ios::binary) << Wav(samples, 2, 11025);
  kelvo::Resources::SetRoot(dir_ / "Resources");

  ExpectClip(std::dynamic_pointer_cast<AudioClipAsset>(kelvo::Resources::Load("Sound/Coin")), "Coin", samples, 2,
             11025);
  ExpectClip(kelvo::Resources::Load<AudioClipAsset>("Sound/Coin"), "Coin", samples, 2, 11025);
}

TEST_F(AudioClipAssets, TheLoaderIsInPlaceAndCanBePutBackAfterAReset) {
  ASSERT_TRUE(kelvo::AssetLoaders::IsRegistered("AudioClip")) << "linking the module registers the loader";
  kelvo::AssetLoaders::Unregister("AudioClip");
  EXPECT_EQ(kelvo::AssetLoaders::TypeForExtension(".wav"), "");
  // Registering twice must be harmless, and it also restores the shared registry for the tests
  // that follow.
  kelvo::RegisterAudioClipLoader();
  kelvo::RegisterAudioClipLoader();
  EXPECT_EQ(kelvo::AssetLoaders::TypeForExtension(".wav"), "AudioClip");
  EXPECT_TRUE(kelvo::AssetLoaders::Accepts("AudioClip", ".wav"));
}

}  // namespace
}  // namespace engine_audio_tests
