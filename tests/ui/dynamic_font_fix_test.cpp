/*
 * Runs the font fixer against a real TrueType font and a temporary resources folder, then reads
 * the result off the font itself. A test writes NormalChina.txt first or leaves it out, activates
 * a fixer, and asks the font for the same characters: RequestCharacters gives 0 when they were
 * already prepared and 1 when one had to be added. The resources root is shared by the whole
 * process, so the fixture swaps it in and puts the old one back.
 */
#include "ui/DynamicFontFix.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "engine/assets/instantiate.h"
#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "support/engine_world.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "toolkit/DynamicFont.h"

using kelvo::GameObject;
using kelvo::gui::DynamicFont;
using kelvo::gui::FontLibrary;

namespace {

// Used both by the fixer and by the later requests, so a request asks for just what was prepared.
constexpr int kSize = 18;

// Real TrueType fonts and a built-in resources folder of our own.
class DynamicFontFixTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    previousRoot_ = kelvo::Resources::root();
    kelvo::Resources::SetRoot(resources_.path());
    DynamicFontFix::Register();
    font_ = std::make_shared<DynamicFont>("Main", FontLibrary::DefaultFaceFiles());
    FontLibrary::Register("Main", font_);
  }
  void TearDown() override {
    EngineTest::TearDown();
    kelvo::Resources::SetRoot(previousRoot_);
  }

  void WriteCharacterSet(const std::string& text) {
    testing_support::WriteText(resources_ / "NormalChina.txt", text);
    // Drops text loaded earlier, so a second set written within one test is the one read.
    kelvo::Resources::ClearCache();
  }

  // A fixer on an inactive object, started by activating it (as a scene does).
  void StartFixer(std::vector<std::shared_ptr<DynamicFont>> fonts) {
    GameObject* go = GameObject::Create("Fixer");
    // Inactive while the fields are filled in, so the fixer does not start with an empty font
    // list.
    go->SetActive(false);
    auto* fix = go->AddComponent<DynamicFontFix>();
    fix->baseFonts = std::move(fonts);
    fix->fontSize = kSize;
    go->SetActive(true);
  }

  testing_support::TempDir resources_;
  std::filesystem::path previousRoot_;
  std::shared_ptr<DynamicFont> font_;
};

TEST_F(DynamicFontFixTest, PreparesTheCharacterSetOncePerFontAndRun) {
  ASSERT_GT(font_->faceCount(), 0) << "no TrueType faces installed";
  WriteCharacterSet("你好世界AB");
  StartFixer({font_, font_});
  EXPECT_TRUE(DynamicFontFix::AlreadyFixed(font_.get()));
  EXPECT_EQ(font_->RequestCharacters("你好世界AB", kSize), 0);  // all there already

  // A second fixer naming the same font does not treat it again.
  WriteCharacterSet("龍");
  StartFixer({font_});
  // The new file does hold this character, so 0 here would mean the font had been treated twice.
  EXPECT_EQ(font_->RequestCharacters("龍", kSize), 1);
}

TEST_F(DynamicFontFixTest, WithoutTheCharacterSetNothingIsPreparedAndNothingFails) {
  ASSERT_GT(font_->faceCount(), 0) << "no TrueType faces installed";
  testing_support::LogCapture log;
  StartFixer({font_, nullptr});
  // The font counts as fixed even though there was no text to prepare.
  EXPECT_TRUE(DynamicFontFix::AlreadyFixed(font_.get()));
  EXPECT_EQ(font_->RequestCharacters("你", kSize), 1);
  EXPECT_FALSE(log.Contains(kelvo::LogType::Error, "")) << log.Dump();
}

TEST_F(DynamicFontFixTest, TemplatesNameTheFontsByLibraryName) {
  ASSERT_GT(font_->faceCount(), 0) << "no TrueType faces installed";
  WriteCharacterSet("字");
  const nlohmann::json node = {
      {"name", "Fixer"}, {"components", {{{"type", "DynamicFontFix"}, {"baseFonts", {"Main"}}, {"fontSize", kSize}}}}};
  GameObject* go = kelvo::Instantiate(node);
  ASSERT_NE(go, nullptr);
  auto* fix = go->GetComponent<DynamicFontFix>();
  ASSERT_NE(fix, nullptr);
  ASSERT_EQ(fix->baseFonts.size(), 1u);
  // Compares pointers: the name must lead to the very font registered in SetUp, not to an equal
  // one.
  EXPECT_EQ(fix->baseFonts[0], font_);
  EXPECT_EQ(font_->RequestCharacters("字", kSize), 0);
}

}  // namespace
