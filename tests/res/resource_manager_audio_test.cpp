/*
 * Checks that sounds load as audio clips from a bundle or from the built-in resources folder, with
 * the flag of LoadAudio choosing the source: true for the bundle, false for the built-ins. The
 * fixture writes one sound to each place, with different sample rates and lengths, so a test can
 * tell which one answered. The resources root and the environment must be set before the first
 * load and are cleared again afterwards, since both outlive a single test.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/app/application.h"
#include "engine/assets/resources.h"
#include "engine/audio/audio_clip_asset.h"
#include "engine/audio/wav.h"
#include "res/ResourceManager.h"
#include "support/bundle_writer.h"
#include "support/engine_world.h"
#include "support/temp_dir.h"

namespace res_tests {
namespace {

using kelvo::AudioClipAsset;
using Marlo::ResourceManager;
using testing_support::BundleWriter;

// A data folder with one base bundle of sounds and a built-in resources
// folder, the manager started in bundle mode over them.
class ResourceManagerAudioTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::filesystem::create_directories(bundles());
    std::filesystem::create_directories(builtin() / "Sound");
    // The resources root is set for the whole process, so TearDown has to clear it again.
    kelvo::Resources::SetRoot(builtin());
    ResourceManager::Environment env;
    env.bundleDirectory = [this] { return bundles().string() + "/"; };
    env.streamingBundleDirectory = [this] { return (dir_ / "package").string() + "/"; };
    // Developer mode off, so the manager reads bundles; the built-in sound is then reached only by
    // asking for it with the flag.
    env.debugMode = [] { return false; };
    env.channelAppName = [] { return std::optional<std::string>("My App"); };
    ResourceManager::SetEnvironment(env);

    BundleWriter()
        .AddText("AssetBundles", R"({"assetbundle": {"sounds": {"name": "sounds", "isbase": true,
                                       "assets": ["Sound/Win", "Sound/Notes"]}}})")
        .Write(bundles() / "Info_Local.assetbundle");
    testing_support::WriteManifestBundle(bundles() / "AssetBundle", {{"sounds", nlohmann::json::object()}});
    BundleWriter()
        .Add("Sound/Win", "AudioClip", Wav(bundled_, 22050))
        .AddText("Sound/Notes", "not a sound")
        .Write(bundles() / "sounds");
    std::ofstream(builtin() / "Sound" / "Tap.wav", std::ios::binary) << Wav(builtIn_, 8000);
  }
  void TearDown() override {
    ResourceManager::SetEnvironment({});
    EngineTest::TearDown();
    kelvo::Resources::SetRoot({});
  }

  // Encodes one channel of 16-bit samples, so the sample count of the clip equals the size of the
  // vector.
  static std::string Wav(const std::vector<float>& samples, int frequency) {
    return kelvo::wav::Encode16(samples.data(), samples.size(), 1, frequency);
  }
  // Answers null both for a null asset and for one of another type, which lets a test check the
  // outcome with a single assertion.
  static std::shared_ptr<kelvo::AudioClip> ClipOf(const std::shared_ptr<kelvo::Asset>& asset) {
    auto audio = std::dynamic_pointer_cast<AudioClipAsset>(asset);
    return audio ? audio->clip() : nullptr;
  }
  std::filesystem::path bundles() const { return dir_ / "data" / "AssetBundle"; }
  std::filesystem::path builtin() const { return dir_ / "Resources"; }

  testing_support::TempDir dir_;
  // Five samples here against two below, so length as well as frequency tells the two sounds
  // apart.
  const std::vector<float> bundled_ = {0.0f, 0.5f, -0.5f, 0.25f, 0.75f};
  const std::vector<float> builtIn_ = {0.125f, -0.125f};
};

TEST_F(ResourceManagerAudioTest, LoadAudioAnswersClipsFromBundlesAndBuiltIns) {
  auto* manager = ResourceManager::getInstance();
  auto win = ClipOf(manager->LoadAudio("Sound/Win", true));
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(win->name(), "Win");
  EXPECT_EQ(win->frequency(), 22050);
  std::vector<float> samples(bundled_.size());
  ASSERT_EQ(win->samples(), static_cast<int>(bundled_.size()));
  ASSERT_TRUE(win->GetData(samples, 0));
  // 16-bit storage rounds: 0.75 * 32767 is 24575.25, which is no whole number. The tolerance is
  // one such step, 1/32767.
  EXPECT_NEAR(samples[4], 0.75f, 1.0 / 32767);

  auto tap = ClipOf(manager->LoadAudio("Sound/Tap", false));
  ASSERT_NE(tap, nullptr);
  EXPECT_EQ(tap->frequency(), 8000);
  EXPECT_EQ(tap->samples(), 2);
}

TEST_F(ResourceManagerAudioTest, LoadAudioAnswersNullForWhatIsNoClip) {
  auto* manager = ResourceManager::getInstance();
  // The key is listed and its bundle opens, so the null comes from the type of the asset, not from
  // a failed lookup.
  EXPECT_EQ(manager->LoadAudio("Sound/Notes", true), nullptr) << "a text asset";
  EXPECT_EQ(manager->LoadAudio("Sound/Missing", true), nullptr);
  EXPECT_EQ(manager->LoadAudio("Sound/Missing", false), nullptr);
  // A sound that exists in a bundle is not used as a fallback when the built-ins are asked.
  EXPECT_EQ(manager->LoadAudio("Sound/Win", false), nullptr) << "only in a bundle, not built in";
}

}  // namespace
}  // namespace res_tests
