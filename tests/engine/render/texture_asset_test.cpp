// Textures as assets: PNG and JPEG files of the resources folder and of real
// asset-bundle zips load as Texture2D, damaged pictures fail with a line
// naming the asset, and an unloaded bundle empties its textures.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/asset_loaders.h"
#include "engine/assets/resources.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/render/texture.h"
#include "support/bundle_writer.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace engine_render_tests {
namespace {

using kelvo::Color32;
using kelvo::Texture2D;

// 2x2, each pixel different (bottom-left red, bottom-right green, top-left
// blue, top-right half-transparent white) so a flip or a swap shows.
std::string PicturePng() {
  Texture2D t(2, 2);
  t.SetPixel32(0, 0, {255, 0, 0, 255});
  t.SetPixel32(1, 0, {0, 255, 0, 255});
  t.SetPixel32(0, 1, {0, 0, 255, 255});
  t.SetPixel32(1, 1, {255, 255, 255, 128});
  // PNG is lossless, so the tests that load this picture compare pixels exactly, the alpha of 128
  // included.
  return t.EncodeToPNG();
}

// One flat colour over 8x8 pixels, the size of a JPEG block, keeps the lossy coding close to the
// source, so readers of it can use a small tolerance.
std::string FlatJpeg() {
  Texture2D t(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) t.SetPixel32(x, y, {30, 160, 90, 255});
  return t.EncodeToJPG(100);
}

// Each test gets its own temporary directory. Its Resources folder serves as the resource root,
// and bundles are written beside it, outside that root.
class TextureAssets : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    kelvo::Resources::SetRoot(dir_.path() / "Resources");
  }
  void TearDown() override {
    // The root is static state that outlives the fixture, while dir_ goes away with it. Without
    // this reset a later test would still look in this test's folder.
    kelvo::Resources::SetRoot({});
    EngineTest::TearDown();
  }
  void WriteResource(const std::string& relative, const std::string& bytes) {
    const auto path = dir_.path() / "Resources" / relative;
    // An ofstream creates no directories, so the parents must exist before the open, or the write
    // would fail without a word.
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps line-end bytes inside the picture unchanged on Windows. The temporary
    // stream closes at the end of the statement, so the file is complete before a test loads it.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  testing_support::TempDir dir_;
};

TEST_F(TextureAssets, PictureFilesOfTheResourcesFolderLoadAsTextures) {
  WriteResource("UI/Textures/Card.png", PicturePng());
  WriteResource("UI/Textures/Table.jpg", FlatJpeg());

  // Untyped: the extension picks the loader; typed: the type is asked for.
  std::shared_ptr<kelvo::Asset> card = kelvo::Resources::Load("UI/Textures/Card");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->typeName(), "Texture2D");
  // The type name is just a string; the cast proves that the object really is a Texture2D.
  auto texture = std::dynamic_pointer_cast<Texture2D>(card);
  ASSERT_NE(texture, nullptr);
  // The name is the last part of the path, without folder or extension.
  EXPECT_EQ(texture->name(), "Card");
  ASSERT_EQ(texture->width(), 2);
  EXPECT_EQ(texture->GetPixel32(0, 0), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(texture->GetPixel32(0, 1), (Color32{0, 0, 255, 255}));
  EXPECT_EQ(texture->GetPixel32(1, 1), (Color32{255, 255, 255, 128}));

  auto table = kelvo::Resources::Load<Texture2D>("UI/Textures/Table");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->width(), 8);
  const Color32 c = table->GetPixel32(4, 4);
  // JPEG is lossy, so the channels may drift by up to 3 from the 160 and 30 that were written.
  EXPECT_NEAR(c.g, 160, 3);
  EXPECT_NEAR(c.r, 30, 3);
}

TEST_F(TextureAssets, ABundledPngLoadsAsATextureAndEncodesAsJpeg) {
  const auto path = dir_.path() / "textures";
  testing_support::BundleWriter()
      .Add("UI/Textures/Card", "Texture2D", PicturePng())
      .Add("UI/Textures/Felt", "Texture2D", FlatJpeg(), "UI/Textures/Felt.jpg")
      .Write(path);
  auto bundle = kelvo::AssetBundle::LoadFromFile(path);
  ASSERT_NE(bundle, nullptr);

  // The short name finds the entry here, while the felt below is asked for by its full key.
  auto card = bundle->LoadAsset<Texture2D>("Card");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->GetPixel32(1, 0), (Color32{0, 255, 0, 255}));
  auto felt = bundle->LoadAsset<Texture2D>("UI/Textures/Felt");
  ASSERT_NE(felt, nullptr);
  EXPECT_EQ(felt->height(), 8);

  // What the resource manager hands the scripts: the picture as a JPEG file.
  const auto* image = dynamic_cast<const kelvo::EncodableImage*>(card.get());
  ASSERT_NE(image, nullptr);
  const std::string jpeg = image->EncodeToJPG(100);
  // Two bytes are indexed next, so the size is asserted first. FF D8 is the marker that opens a
  // JPEG file.
  ASSERT_GE(jpeg.size(), 4u);
  EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
  Texture2D back;
  std::string error;
  ASSERT_TRUE(back.LoadImage(jpeg, &error)) << error;
  // Just the size is compared: JPEG carries no alpha, and four strongly contrasting pixels do not
  // come back exact.
  EXPECT_EQ(back.width(), 2);
  EXPECT_EQ(back.height(), 2);

  // Unloading with destroy empties the texture its holders keep.
  bundle->Unload(true);
  // The shared pointer still keeps the object itself alive, so these calls are valid; what is gone
  // is the picture, hence width 0 and an empty encoding.
  EXPECT_TRUE(card->destroyed());
  EXPECT_EQ(card->width(), 0);
  EXPECT_TRUE(card->EncodeToJPG(100).empty());
}

TEST_F(TextureAssets, DamagedPicturesFailWithALineNamingTheAsset) {
  const auto path = dir_.path() / "broken";
  std::string truncated = PicturePng();
  // Half the file still begins like a PNG, so the loader has to notice the missing rest and cannot
  // refuse it by its first bytes.
  truncated.resize(truncated.size() / 2);
  testing_support::BundleWriter()
      .Add("UI/Textures/Half", "Texture2D", truncated)
      .Add("UI/Textures/Text", "Texture2D", "not a picture at all")
      .Add("UI/Textures/Empty", "Texture2D", "")
      .Write(path);
  auto bundle = kelvo::AssetBundle::LoadFromFile(path);
  ASSERT_NE(bundle, nullptr);
  for (const char* key : {"UI/Textures/Half", "UI/Textures/Text", "UI/Textures/Empty"}) {
    SCOPED_TRACE(key);
    // A new capture per key means the dump on failure shows the lines of that key alone.
    testing_support::LogCapture log;
    EXPECT_EQ(bundle->LoadAsset(key), nullptr);
    EXPECT_TRUE(log.Contains(kelvo::LogType::Error, key)) << log.Dump();
  }

  WriteResource("UI/Textures/Bad.png", "PNG? no");
  testing_support::LogCapture log;
  EXPECT_EQ(kelvo::Resources::Load("UI/Textures/Bad"), nullptr);
  EXPECT_TRUE(log.Contains("Bad")) << log.Dump();
}

TEST(TextureLoader, RegisteringAgainRestoresTheType) {
  // The loader table is shared by the whole process, so the registration below also puts back what
  // this line removes for tests that run later.
  kelvo::AssetLoaders::Unregister("Texture2D");
  EXPECT_FALSE(kelvo::AssetLoaders::Accepts("Texture2D", ".png"));
  kelvo::RegisterTextureLoader();
  // One registration covers several extensions: .png was refused above, and .jpeg is checked here.
  EXPECT_TRUE(kelvo::AssetLoaders::Accepts("Texture2D", ".jpeg"));
  EXPECT_EQ(kelvo::AssetLoaders::TypeForExtension(".png"), "Texture2D");
  std::string error;
  auto asset = kelvo::AssetLoaders::Load("Texture2D", "Card", PicturePng(), "test", &error);
  ASSERT_NE(asset, nullptr) << error;
  EXPECT_EQ(asset->name(), "Card");
}

}  // namespace
}  // namespace engine_render_tests
