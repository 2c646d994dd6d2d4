// The demo's label files name labels that exist: every key of every section
// walks from its template's root to an object with a UILabel.

#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/files.h"
#include "ui/MultiLanguageUtil.h"

namespace {

namespace stdfs = std::filesystem;

// Returns a pointer into `node`'s own tree, so the parsed document must outlive the result. When
// siblings share a name, the first in array order wins, and a missing or non-array "children"
// counts as no match.
const nlohmann::json* Child(const nlohmann::json& node, const std::string& name) {
  const auto children = node.find("children");
  if (children == node.end() || !children->is_array()) return nullptr;
  for (const auto& child : *children) {
    if (child.value("name", "") == name) return &child;
  }
  return nullptr;
}

bool HasLabel(const nlohmann::json& node) {
  const auto components = node.find("components");
  if (components == node.end() || !components->is_array()) return false;
  for (const auto& component : *components) {
    if (component.value("type", "") == "UILabel") return true;
  }
  return false;
}

// Empty when `key` ("Root/a/b") reaches a label in `root`, else why not.
std::string Walk(const nlohmann::json& root, const std::string& key) {
  std::stringstream parts(key);
  std::string part;
  // The first segment is the root's own name, not a child's. For "Root/a/b" the loop below looks
  // up "a" and then "b"; a bare "Root" skips the loop and tests the root itself for a label.
  std::getline(parts, part, '/');
  if (part != root.value("name", "")) return "the template's root is \"" + root.value("name", "") + "\"";
  const nlohmann::json* node = &root;
  while (std::getline(parts, part, '/')) {
    node = Child(*node, part);
    if (node == nullptr) return "no child \"" + part + "\"";
  }
  return HasLabel(*node) ? std::string() : "no UILabel there";
}

TEST(LabelFilesLint, EveryKeyNamesALabelOfItsTemplate) {
  const stdfs::path game = stdfs::path(SHELL_SOURCE_DIR) / "game" / "Resources";
  int files = 0;
  for (const auto& entry : stdfs::directory_iterator(game / "Language")) {
    const std::string name = entry.path().filename().string();
    // A search that starts at position 0 can match only at the front, so this is a prefix test.
    if (name.rfind("PrefabLabelIn_", 0) != 0) continue;
    ++files;
    const auto data = VantorLabelLanguageData::Parse(name, testing_support::ReadText(entry.path()));
    // Without this check, a file that parses to no sections would run no further checks and pass.
    EXPECT_FALSE(data.allLabelData.empty()) << name;
    for (const auto& [templatePath, labels] : data.allLabelData) {
      const auto text = testing_support::ReadText(game / (templatePath + ".json"));
      // The last argument turns off exceptions: malformed text gives a discarded value, reported
      // below with the file and template names.
      const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
      ASSERT_FALSE(root.is_discarded()) << name << ": no template " << templatePath;
      for (const auto& [key, value] : labels) {
        EXPECT_EQ("", Walk(root, key)) << name << ": " << templatePath << ": " << key;
      }
    }
  }
  EXPECT_GT(files, 0) << "no label files under " << (game / "Language");
}

}  // namespace
