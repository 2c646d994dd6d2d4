/*
 * Checks how the labels and sprites of a panel instance are switched to another language. Label
 * texts come from a text asset per language, split into sections by template path; inside a
 * section each key is an object path. The fixture replaces the asset sources with maps and builds
 * an instance by hand, and the tests relabel it and read the texts back.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "support/engine_world.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIRoot.h"
#include "toolkit/UISprite.h"
#include "ui/MultiLanguageUtil.h"

using kelvo::GameObject;
using kelvo::gui::UILabel;
using kelvo::gui::UISprite;

namespace {

// The Shop template's section in Portuguese, with a repeated key and a
// repeated section (the first entries stay), CJK text and a line break.
constexpr const char* kPortugueseLabels =
    "-------- Prefab:UI/Shop/Prefab/Shop.prefab\r\n"
    "Shop/Panel/Title = \"Loja 商店\"\r\n"
    "Shop/Panel/Hidden/Hint = \"Linha1\\nLinha2\"\r\n"
    "Shop/Panel/Title = \"repeated key\"\r\n"
    "Shop = \"na raiz\"\r\n"
    "\r\n"
    "-------- Prefab:UI/Shop/Prefab/Shop.prefab\r\n"
    "Shop/Panel/Title = \"repeated section\"\r\n"
    "-------- Prefab:UI/Other/Other.prefab\r\n"
    "Other/Panel/Title = \"another template\"\r\n"
    "-------- Prefab:UI/Shop/Prefab/ShopVip.prefab\r\n"
    "ShopVip/Panel/Title = \"Loja VIP\"\r\n";

// An instance "Shop(Clone)" of the template placed below a layer object
// under the UI root: UI Root / Layer / Shop(Clone) / Panel / {Title,
// Hidden/Hint (inactive), Untranslated}.
class RelabelTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MultiLanguageUtil::Sources sources;
    // A language without an entry gives no text at all, and a path without a variant resolves to
    // itself. Both functions read the maps when called, so a test can change them after SetUp.
    sources.labelText = [this](const std::string& name) -> std::optional<std::string> {
      const auto found = labelAssets_.find(name);
      if (found == labelAssets_.end()) return std::nullopt;
      return found->second;
    };
    sources.realAssetPath = [this](const std::string& path) {
      const auto found = variants_.find(path);
      return found == variants_.end() ? path : found->second;
    };
    MultiLanguageUtil::SetSources(sources);
    UISprite::SetLanguageSources([this] { return selected_; }, nullptr);
    // The asset name ends in the language code in upper case: "pt" is looked up as
    // PrefabLabelIn_PT.
    labelAssets_["PrefabLabelIn_PT"] = kPortugueseLabels;

    GameObject* uiRoot = GameObject::Create("UI Root");
    uiRoot->AddComponent<kelvo::gui::UIRoot>();
    // No key mentions this layer, so a path that started at the UI root instead of at the instance
    // would match nothing.
    GameObject* layer = GameObject::Create("Layer", uiRoot->transform());
    instance_ = GameObject::Create("Shop(Clone)", layer->transform());
    rootLabel_ = Label(instance_, "template root");
    GameObject* panel = GameObject::Create("Panel", instance_->transform());
    title_ = Label(GameObject::Create("Title", panel->transform()), "template title");
    GameObject* hidden = GameObject::Create("Hidden", panel->transform());
    hint_ = Label(GameObject::Create("Hint", hidden->transform()), "template hint");
    // Switched off after the label is in place, so that Hint is inactive in the hierarchy when the
    // labels are collected.
    hidden->SetActive(false);
    untranslated_ = Label(GameObject::Create("Untranslated", panel->transform()), "kept");
  }
  void TearDown() override {
    // The installed function captures this fixture and must not be called once the fixture is
    // gone.
    UISprite::SetLanguageSources(nullptr, nullptr);
    EngineTest::TearDown();
  }

  static UILabel* Label(GameObject* go, const char* text) {
    auto* label = go->AddComponent<UILabel>();
    label->setText(text);
    return label;
  }

  std::map<std::string, std::string> labelAssets_;
  std::map<std::string, std::string> variants_;
  std::string selected_ = "pt";
  GameObject* instance_ = nullptr;
  UILabel* rootLabel_ = nullptr;
  UILabel* title_ = nullptr;
  UILabel* hint_ = nullptr;
  UILabel* untranslated_ = nullptr;
};

// Keys start with the template's file name, not the instance's: the label on "Shop(Clone)" itself
// has the key "Shop", and its title the key "Shop/Panel/Title". The hint's text holds a backslash
// and an n, which must become a real line break.
TEST_F(RelabelTest, LabelsTakeTheTextsOfTheirPathsBelowTheInstanceRoot) {
  EXPECT_EQ(MultiLanguageUtil::ChangeGameObjectLanuage("UI/Shop/Prefab/Shop.prefab", instance_, "pt"), instance_);

  EXPECT_EQ(title_->text(), "Loja 商店");      // the first of a repeated key and section
  EXPECT_EQ(hint_->text(), "Linha1\nLinha2");  // inactive labels too, on two lines
  EXPECT_EQ(rootLabel_->text(), "na raiz");
  EXPECT_EQ(untranslated_->text(), "kept");  // no entry: the template's text stays
}

TEST_F(RelabelTest, ThePathIsResolvedAndItsExtensionDropped) {
  // Without extension, the same section.
  MultiLanguageUtil::ChangeGameObjectLanuage("UI/Shop/Prefab/Shop", instance_, "pt");
  EXPECT_EQ(title_->text(), "Loja 商店");

  // A per-app variant: its section and its file name head the label paths.
  variants_["UI/Shop/Prefab/Shop"] = "UI/Shop/Prefab/ShopVip.prefab";
  // The object is still called "Shop(Clone)", but the resolved file is ShopVip.prefab, so the
  // title is now looked up as "ShopVip/Panel/Title" in that file's section.
  MultiLanguageUtil::ChangeGameObjectLanuage("UI/Shop/Prefab/Shop", instance_, "pt");
  EXPECT_EQ(title_->text(), "Loja VIP");
}

// The first call finds no asset for "id", the second an asset without a section for the path.
// Neither may blank a label or throw, and a null instance is handed back as null.
TEST_F(RelabelTest, AMissingLanguageOrSectionKeepsTheTemplateTexts) {
  MultiLanguageUtil::ChangeGameObjectLanuage("UI/Shop/Prefab/Shop.prefab", instance_, "id");
  MultiLanguageUtil::ChangeGameObjectLanuage("UI/Nowhere/Nowhere.prefab", instance_, "pt");
  EXPECT_EQ(title_->text(), "template title");
  EXPECT_EQ(hint_->text(), "template hint");
  EXPECT_EQ(MultiLanguageUtil::ChangeGameObjectLanuage("UI/Shop/Prefab/Shop.prefab", nullptr, "pt"), nullptr);
}

TEST_F(RelabelTest, FlaggedSpritesReselectTheirLanguageVariant) {
  GameObject* buttons = GameObject::Create("Buttons", instance_->transform());
  buttons->SetActive(false);
  auto* flagged = GameObject::Create("Start", buttons->transform())->AddComponent<UISprite>();
  auto* plain = GameObject::Create("Plain", buttons->transform())->AddComponent<UISprite>();
  for (UISprite* sprite : {flagged, plain}) {
    sprite->setSpriteName("btn_start_en");
    // The two lists run in parallel: "pt" is at index 1 of the languages, so index 1 of the sprite
    // names, btn_start_pt, is the one to show.
    sprite->mCommonSupLang = {"en", "pt"};
    sprite->mMulitLanguageList = {"btn_start_en", "btn_start_pt"};
  }
  // The flag is the only difference between the two sprites, so the plain one shows that the lists
  // alone change nothing. Both sit under an inactive parent, which must not keep the flagged one
  // from being reached.
  flagged->setIsMulitLanguage(true);

  MultiLanguageUtil::ChangeGameObjectLanuage("UI/Shop/Prefab/Shop.prefab", instance_, "pt");
  EXPECT_EQ(flagged->spriteName(), "btn_start_pt");
  EXPECT_EQ(plain->spriteName(), "btn_start_en");
}

}  // namespace
