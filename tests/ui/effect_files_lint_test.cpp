// The effect files the templates name are usable: every frame-animation
// file a FrameAnimPlayer names parses and its frames are sprites of the
// atlas it will draw from; every skeleton a SkeletonAnimation names loads
// (its attachments' regions are in its atlas) and its regions lie inside the
// atlas picture. Checked over the demo game's and the player's built-in
// resources.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/skeleton.h"
#include "engine/assets/resources.h"
#include "engine/render/texture.h"
#include "ui/FrameAnimPlayer.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A file that cannot be opened gives an empty string, which the callers then meet as a parse
// failure.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sprite names of an atlas template (resource path without extension).
std::set<std::string> AtlasSprites(const fs::path& root, const std::string& path) {
  std::set<std::string> names;
  // With exceptions off, bad JSON gives a discarded value that is not an object. A missing, broken
  // or component-less atlas therefore ends as an empty set, which CheckNode reports.
  const json atlas = json::parse(Read(root / (path + ".json")), nullptr, false);
  if (!atlas.is_object() || !atlas.contains("components")) return names;
  for (const auto& component : atlas["components"]) {
    if (component.value("type", "") != "UIAtlas" || !component.contains("sprites")) continue;
    for (const auto& sprite : component["sprites"]) names.insert(sprite.value("name", ""));
  }
  return names;
}

// Gathered over both resource folders. The counters go up before a file is loaded, so they include
// files that turn out broken.
struct Finding {
  std::vector<std::string> problems;
  int frameFiles = 0;
  int skeletons = 0;
};

// Checks one template node and then its children, extending the path in `where` on the way down,
// as in "UI/Main.json/panel/star". Problems are collected rather than asserted, so one run lists
// them all. JSON that is not an object is passed over.
void CheckNode(const fs::path& root, const json& node, const std::string& where, Finding& out) {
  if (!node.is_object()) return;
  // Found in a pass of its own because the sprite may come after the player in the component list.
  // With several sprites, the last one that names an atlas counts.
  std::string spriteAtlas;
  if (node.contains("components")) {
    for (const auto& c : node["components"]) {
      if (c.value("type", "") == "UISprite" && c.contains("atlas")) spriteAtlas = c["atlas"].value("asset", "");
    }
    for (const auto& c : node["components"]) {
      const std::string type = c.value("type", "");
      if (type == "FrameAnimPlayer" && c.contains("ConfigText") && c["ConfigText"].is_object()) {
        ++out.frameFiles;
        const std::string file = c["ConfigText"].value("asset", "");
        std::string error;
        auto anim = FrameAnimation::Parse(Read(root / (file + ".json")), &error);
        if (!anim) {
          out.problems.push_back(where + ": " + file + " does not parse: " + error);
          continue;
        }
        // Without a sprite atlas the animation's name picks one: "win" leads to "FrameEffect/win",
        // read from FrameEffect/win.json under the root.
        const std::string atlasPath = spriteAtlas.empty() ? "FrameEffect/" + c.value("AnimationName", "") : spriteAtlas;
        const std::set<std::string> sprites = AtlasSprites(root, atlasPath);
        // The frames are still checked after this, so an empty atlas also lists each frame as
        // missing.
        if (sprites.empty()) out.problems.push_back(where + ": the atlas " + atlasPath + " has no sprites");
        for (const auto& frame : anim->Frames) {
          if (!sprites.count(frame.Name)) {
            out.problems.push_back(where + ": frame \"" + frame.Name + "\" of " + file + " is not in " + atlasPath);
          }
        }
      }
      if (type == "SkeletonAnimation" && c.contains("skeletonData")) {
        ++out.skeletons;
        const std::string file = c["skeletonData"].value("asset", "");
        std::string error;
        auto data = kelvo::SkeletonData::FromFile((root / (file + ".json")).string(), &error);
        if (!data) {
          out.problems.push_back(where + ": " + error);
          continue;
        }
        const auto& page = data->atlasMaterials().front()->mainTexture();
        if (!page) {
          out.problems.push_back(where + ": " + file + " has no atlas picture");
          continue;
        }
        for (const auto& region : data->regions()) {
          // A region may touch the edge: in a picture 256 wide, x 248 with width 8 passes and x
          // 249 fails.
          if (region.x < 0 || region.y < 0 || region.x + region.width > page->width() ||
              region.y + region.height > page->height()) {
            out.problems.push_back(where + ": region \"" + region.name + "\" of " + file + " lies outside its picture");
          }
        }
      }
    }
  }
  if (node.contains("children")) {
    for (const auto& child : node["children"]) CheckNode(root, child, where + "/" + child.value("name", "?"), out);
  }
}

TEST(EffectFilesLint, FrameAnimationsAndSkeletonsOfTheTemplatesAreUsable) {
  Finding finding;
  const fs::path before = kelvo::Resources::root();
  for (const fs::path& root :
       {fs::path(SHELL_SOURCE_DIR) / "game" / "Resources", fs::path(SHELL_SOURCE_DIR) / "app" / "Resources"}) {
    if (!fs::is_directory(root)) continue;
    // CheckNode gets the folder as an argument for its own reads; the global root is for paths the
    // engine code resolves itself.
    kelvo::Resources::SetRoot(root.string());
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.path().extension() != ".json") continue;
      // Atlas and skeleton files come through here too; without a "components" or "children" entry
      // they add nothing.
      const json node = json::parse(Read(entry.path()), nullptr, false);
      CheckNode(root, node, fs::relative(entry.path(), root).string(), finding);
    }
  }
  kelvo::Resources::SetRoot(before);
  EXPECT_TRUE(finding.problems.empty()) << ::testing::PrintToString(finding.problems);
  // Without these minimums the test would pass when both folders are absent or no template names
  // an effect.
  EXPECT_GE(finding.frameFiles, 1);  // the demo's win flash
  EXPECT_GE(finding.skeletons, 1);   // the demo's win star
}

}  // namespace
