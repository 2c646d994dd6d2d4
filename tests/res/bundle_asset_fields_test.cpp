// Templates loaded from asset bundles find the assets their {"asset": path}
// fields name: in the template's own bundle, in the bundles it depends on,
// and only then in the built-in resources folder. Real bundle files, read by
// the resource manager in bundle mode.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/skeleton_animation.h"
#include "engine/assets/resources.h"
#include "engine/render/material.h"
#include "engine/render/renderer_component.h"
#include "engine/render/texture.h"
#include "res/ResourceManager.h"
#include "support/bundle_writer.h"
#include "support/engine_world.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "toolkit/UIAtlas.h"
#include "toolkit/UISprite.h"
#include "toolkit/UITexture.h"
#include "toolkit/UIToolkit.h"

namespace {

namespace stdfs = std::filesystem;
using Json = nlohmann::json;
using kelvo::Color32;
using kelvo::GameObject;
using kelvo::Texture2D;
using Marlo::ResourceManager;
using testing_support::BundleWriter;

// A picture of `width` x 2 whose top-right texel is `mark`; the rest clear.
std::string MarkedPicture(int width, Color32 mark) {
  Texture2D picture(width, 2);
  picture.SetPixel32(width - 1, 1, mark);
  return picture.EncodeToPNG();
}

// A screen: a texture widget and an atlas sprite, each naming its asset.
std::string ScreenTemplate(const std::string& texture, const std::string& atlas) {
  const Json node = {
      {"name", "Shop"},
      {"children",
       {{{"name", "Banner"}, {"components", {{{"type", "UITexture"}, {"texture", {{"asset", texture}}}}}}},
        {{"name", "Glow"},
         {"components", {{{"type", "MeshRenderer"}, {"material", {{"texture", {{"asset", texture}}}}}}}}},
        {{"name", "Icon"},
         {"components", {{{"type", "UISprite"}, {"atlas", {{"asset", atlas}}}, {"spriteName", "coin"}}}}}}}};
  return node.dump();
}

std::string AtlasTemplate(const std::string& picture) {
  const Json node = {{"name", "Icons"},
                     {"components",
                      {{{"type", "UIAtlas"},
                        {"texture", {{"asset", picture}}},
                        {"sprites", {{{"name", "coin"}, {"x", 0}, {"y", 0}, {"width", 3}, {"height", 2}}}}}}}};
  return node.dump();
}

class BundleAssetFields : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    kelvo::gui::RegisterToolkitComponents();
    kelvo::RegisterSkeletonComponents();  // and the mesh renderer
    stdfs::create_directories(bundles());
    stdfs::create_directories(builtin());
    kelvo::Resources::SetRoot(builtin());
    ResourceManager::Environment env;
    env.bundleDirectory = [this] { return bundles().string() + "/"; };
    env.streamingBundleDirectory = [this] { return (dir_ / "packaged").string() + "/"; };
    ResourceManager::SetEnvironment(env);
    ResourceManager::ResetStaticState();
  }
  void TearDown() override {
    ResourceManager::ResetStaticState();
    ResourceManager::SetEnvironment({});
    EngineTest::TearDown();
    kelvo::Resources::SetRoot({});
  }

  stdfs::path bundles() const { return dir_ / "data" / "AssetBundle"; }
  stdfs::path builtin() const { return dir_ / "Resources"; }

  // Bundles listing their assets in the index; `dependencies` by bundle.
  struct Bundle {
    std::string name;
    std::vector<std::pair<std::string, std::string>> assets;  // key, type
    std::vector<std::string> dependencies;
    // Entries of the bundle that its index record does not list.
    std::vector<std::pair<std::string, std::string>> unlisted = {};
  };
  void WriteBundles(const std::vector<Bundle>& list, const std::map<std::string, std::string>& bytes) {
    Json index = Json::object();
    Json manifest = Json::object();
    for (const Bundle& bundle : list) {
      BundleWriter writer;
      Json keys = Json::array();
      for (const auto& [key, type] : bundle.assets) {
        writer.Add(key, type, bytes.at(key));
        keys.push_back(key);
      }
      for (const auto& [key, type] : bundle.unlisted) writer.Add(key, type, bytes.at(key));
      writer.Write(bundles() / bundle.name);
      index[bundle.name] = {{"name", bundle.name}, {"isbase", false}, {"assets", keys}};
      manifest[bundle.name] = {{"dependencies", bundle.dependencies}};
    }
    BundleWriter()
        .AddText("AssetBundles", Json{{"assetbundle", index}}.dump())
        .Write(bundles() / "Info_Local.assetbundle");
    testing_support::WriteManifestBundle(bundles() / "AssetBundle", manifest);
  }

  GameObject* LoadScreen() { return ResourceManager::LoadAsync("UI/Prefab/Shop").gameObject(); }
  static std::shared_ptr<Texture2D> TextureOf(GameObject* screen) {
    GameObject* banner = screen != nullptr ? screen->transform()->Find("Banner")->gameObject() : nullptr;
    auto* widget = banner != nullptr ? banner->GetComponent<kelvo::gui::UITexture>() : nullptr;
    return widget != nullptr ? widget->mainTexture() : nullptr;
  }
  static std::shared_ptr<Texture2D> MaterialPictureOf(GameObject* screen) {
    GameObject* glow = screen != nullptr ? screen->transform()->Find("Glow")->gameObject() : nullptr;
    auto* renderer = glow != nullptr ? glow->GetComponent<kelvo::MeshRenderer>() : nullptr;
    return renderer != nullptr && renderer->sharedMaterial() ? renderer->sharedMaterial()->mainTexture() : nullptr;
  }
  static std::shared_ptr<Texture2D> AtlasPictureOf(GameObject* screen) {
    GameObject* icon = screen != nullptr ? screen->transform()->Find("Icon")->gameObject() : nullptr;
    auto* sprite = icon != nullptr ? icon->GetComponent<kelvo::gui::UISprite>() : nullptr;
    return sprite != nullptr && sprite->atlas() != nullptr ? sprite->atlas()->texture() : nullptr;
  }

  testing_support::TempDir dir_;
};

constexpr Color32 kRed{200, 10, 20, 255};
constexpr Color32 kBlue{10, 20, 200, 255};

// Where the pictures ship: beside the screen, in a bundle it depends on, or
// among the built-in resources. Each case checks the picture's size and its
// marked texel, so a picture from anywhere else is told apart.
TEST_F(BundleAssetFields, TheScreenDrawsPicturesFromWhereverTheyShip) {
  struct Case {
    const char* name;
    std::vector<Bundle> bundles;
    bool builtinPictures;
  };
  const std::vector<std::pair<std::string, std::string>> pictures = {{"UI/Tex/Banner", "Texture2D"},
                                                                     {"UI/Atlas/IconsPic", "Texture2D"}};
  std::vector<std::pair<std::string, std::string>> everything = {{"UI/Prefab/Shop", "GameObject"},
                                                                 {"UI/Atlas/Icons", "GameObject"}};
  everything.insert(everything.end(), pictures.begin(), pictures.end());
  const std::vector<Case> cases = {
      {"same bundle", {{"screen", everything, {}}}, false},
      {"dependency",
       {{"screen", {{"UI/Prefab/Shop", "GameObject"}, {"UI/Atlas/Icons", "GameObject"}}, {"art"}},
        {"art", pictures, {}}},
       false},
      {"same bundle, not in its index record",
       {{"screen", {{"UI/Prefab/Shop", "GameObject"}, {"UI/Atlas/Icons", "GameObject"}}, {}, pictures}},
       false},
      {"built-in", {{"screen", {{"UI/Prefab/Shop", "GameObject"}, {"UI/Atlas/Icons", "GameObject"}}, {}}}, true},
  };
  std::uint8_t step = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case's atlas picture is told apart from the last one's: an atlas
    // kept from an earlier bundle would show the wrong mark.
    const Color32 atlasMark{10, static_cast<std::uint8_t>(20 + 40 * step++), 200, 255};
    const std::map<std::string, std::string> bytes = {
        {"UI/Prefab/Shop", ScreenTemplate("UI/Tex/Banner", "UI/Atlas/Icons")},
        {"UI/Atlas/Icons", AtlasTemplate("UI/Atlas/IconsPic")},
        {"UI/Tex/Banner", MarkedPicture(6, kRed)},
        {"UI/Atlas/IconsPic", MarkedPicture(3, atlasMark)},
    };
    ResourceManager::ResetStaticState();
    kelvo::Resources::ClearCache();
    stdfs::remove_all(builtin());
    if (c.builtinPictures) {
      for (const auto& [key, type] : pictures) testing_support::WriteText(builtin() / (key + ".png"), bytes.at(key));
    }
    WriteBundles(c.bundles, bytes);
    testing_support::LogCapture log;

    GameObject* screen = LoadScreen();
    ASSERT_NE(screen, nullptr) << log.Dump();
    const std::shared_ptr<Texture2D> banner = TextureOf(screen);
    ASSERT_NE(banner, nullptr) << log.Dump();
    EXPECT_EQ(banner->width(), 6);
    EXPECT_EQ(banner->GetPixel32(5, 1), kRed);
    EXPECT_EQ(MaterialPictureOf(screen), banner) << "the material shares the widget's picture";
    const std::shared_ptr<Texture2D> icons = AtlasPictureOf(screen);
    ASSERT_NE(icons, nullptr) << log.Dump();
    EXPECT_EQ(icons->width(), 3);
    EXPECT_EQ(icons->GetPixel32(2, 1), atlasMark);
    EXPECT_FALSE(log.Contains(kelvo::LogType::Error, "cannot load")) << log.Dump();

    // A second screen shares the decoded picture, after the screen's own
    // bundle has been closed too.
    ResourceManager::Update();
    GameObject* again = LoadScreen();
    EXPECT_EQ(TextureOf(again), banner);
    EXPECT_EQ(AtlasPictureOf(again), icons);
  }
}

// A picture neither bundle nor resources folder holds: the widget shows
// nothing and the error line names the path and where it was looked for.
TEST_F(BundleAssetFields, AMissingPictureNamesThePathAndWhereItLooked) {
  WriteBundles({{"screen", {{"UI/Prefab/Shop", "GameObject"}, {"UI/Atlas/Icons", "GameObject"}}, {}}},
               {{"UI/Prefab/Shop", ScreenTemplate("UI/Tex/Gone", "UI/Atlas/Icons")},
                {"UI/Atlas/Icons", AtlasTemplate("UI/Atlas/GonePic")}});
  testing_support::LogCapture log;
  GameObject* screen = LoadScreen();
  ASSERT_NE(screen, nullptr) << log.Dump();
  EXPECT_EQ(TextureOf(screen), nullptr);
  EXPECT_EQ(AtlasPictureOf(screen), nullptr);
  for (const char* path : {"\"UI/Tex/Gone\"", "\"UI/Atlas/GonePic\""}) {
    SCOPED_TRACE(path);
    const int at = log.IndexOf(path);
    ASSERT_GE(at, 0) << log.Dump();
    const std::string& line = log.lines()[at].message;
    EXPECT_EQ(log.lines()[at].type, kelvo::LogType::Error);
    EXPECT_NE(line.find("the loaded bundles"), std::string::npos) << line;
    EXPECT_NE(line.find(builtin().string()), std::string::npos) << line;
  }
}

// A bundle and the resources folder may both have the path the screen
// names; the screen takes the picture of its own bundle.
TEST_F(BundleAssetFields, ABundlePictureWinsOverTheBuiltInOneOfTheSamePath) {
  testing_support::WriteText(builtin() / "UI/Tex/Banner.png", MarkedPicture(4, kBlue));
  WriteBundles({{"screen",
                 {{"UI/Prefab/Shop", "GameObject"}, {"UI/Atlas/Icons", "GameObject"}, {"UI/Tex/Banner", "Texture2D"}},
                 {}}},
               {{"UI/Prefab/Shop", ScreenTemplate("UI/Tex/Banner", "UI/Atlas/Icons")},
                {"UI/Atlas/Icons", AtlasTemplate("UI/Atlas/None")},
                {"UI/Tex/Banner", MarkedPicture(6, kRed)}});
  const std::shared_ptr<Texture2D> banner = TextureOf(LoadScreen());
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->width(), 6);
  EXPECT_EQ(banner->GetPixel32(5, 1), kRed);
}

// Skeleton data shipped as a text in the bundle, with its atlas picture
// beside it: the skeleton gets its data and the bundle's picture.
TEST_F(BundleAssetFields, ASkeletonFindsItsDataAndAtlasPictureInTheBundle) {
  kelvo::RegisterSkeletonComponents();
  const Json hero = {{"name", "Hero"},
                     {"components", {{{"type", "SkeletonAnimation"}, {"skeletonData", {{"asset", "Spine/Hero"}}}}}}};
  const Json data = {{"atlas", {{"image", "hero.png"}, {"regions", {{"body", {0, 0, 3, 2}}}}}},
                     {"bones", {{{"name", "root"}}}},
                     {"slots", {{{"name", "body"}, {"bone", "root"}, {"attachment", "body"}}}},
                     {"attachments", {{"body", {{"body", Json::object()}}}}}};
  WriteBundles(
      {{"screen", {{"UI/Prefab/Knight", "GameObject"}, {"Spine/Hero", "TextAsset"}, {"Spine/hero", "Texture2D"}}, {}}},
      {{"UI/Prefab/Knight", hero.dump()}, {"Spine/Hero", data.dump()}, {"Spine/hero", MarkedPicture(3, kBlue)}});
  testing_support::LogCapture log;
  GameObject* object = ResourceManager::LoadAsync("UI/Prefab/Knight").gameObject();
  ASSERT_NE(object, nullptr) << log.Dump();
  auto* skeleton = object->GetComponent<kelvo::SkeletonAnimation>();
  ASSERT_NE(skeleton, nullptr);
  ASSERT_NE(skeleton->skeletonData(), nullptr) << log.Dump();
  ASSERT_FALSE(skeleton->skeletonData()->atlasMaterials().empty());
  const std::shared_ptr<Texture2D> page = skeleton->skeletonData()->atlasMaterials()[0]->mainTexture();
  ASSERT_NE(page, nullptr) << log.Dump();
  EXPECT_EQ(page->width(), 3);
  EXPECT_EQ(page->GetPixel32(2, 1), kBlue);
  EXPECT_FALSE(log.Contains(kelvo::LogType::Error, "")) << log.Dump();
}

}  // namespace
