/*
 * Checks the boot's captions as Localizable reads them from the table of the player's language.
 * The fixture gives MultiLanguageUtil a temporary language folder and a settings map in memory, so
 * a test switches language by writing to the map. Tables must be copied in before the first read
 * of their language, because a table found missing is kept as empty.
 */
#include "boot/Localizable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <optional>

#include "engine/fs/fs.h"
#include "support/process_state.h"
#include "support/temp_dir.h"
#include "ui/MultiLanguageUtil.h"

namespace stdfs = std::filesystem;

namespace {

class LocalizableTest : public ::testing::Test {
 protected:
  // The callbacks hold this fixture's address, so TearDown resets the process state while the
  // folder and the map are still alive.
  void SetUp() override {
    testing_support::ResetProcessState();
    MultiLanguageUtil::Sources sources;
    sources.languageFolder = [this] { return dir_.path(); };
    // A key that was never stored is reported as nullopt, which keeps it apart from a stored empty
    // text.
    sources.loadSetting = [this](const std::string& key) -> std::optional<std::string> {
      const auto found = settings_.find(key);
      if (found == settings_.end()) return std::nullopt;
      return found->second;
    };
    sources.storeSetting = [this](const std::string& key, const std::string& value) { settings_[key] = value; };
    MultiLanguageUtil::SetSources(sources);
    settings_[MultiLanguageUtil::SELECT_LANGUAGE_KEY] = "ph";
  }
  void TearDown() override { testing_support::ResetProcessState(); }
  // The game's own table for `code`, as the first run copies it.
  void CopyTable(const std::string& code) {
    // copy_file throws when the target already exists, so a test can copy each table only once.
    stdfs::copy_file(stdfs::path(SHELL_SOURCE_DIR) / "game" / "CSLanguage" / ("CSLocalizable_" + code + ".txt"),
                     dir_ / ("CSLocalizable_" + code + ".txt"));
  }

  testing_support::TempDir dir_;
  std::map<std::string, std::string> settings_;
};

TEST_F(LocalizableTest, CaptionsAndTipsFromThePlayersTable) {
  CopyTable("PH");
  CopyTable("EN");
  // The step is the argument, while the totals, 11 here and 1 for the update check, come from
  // Localizable.
  EXPECT_EQ(Localizable::GetVersionCheckStr(6), "Sinusuri ang bersyon (6/11)");
  EXPECT_EQ(Localizable::GetUpdateCheckStr(1), "Nag-a-update (1/1)");
  EXPECT_EQ(Localizable::GetGameStateStr(2), "Naglo-load");
  // A state without a caption gives an empty text, not an error.
  EXPECT_EQ(Localizable::GetGameStateStr(3), "");
  EXPECT_EQ(Localizable::GetHotUpgradeTips("12.50"), "May bagong nilalaman na 12.50 MB. I-download na ngayon?");
  EXPECT_EQ(Localizable::Retry(), "Subukan muli");
  // The language is looked up at every read.
  settings_[MultiLanguageUtil::SELECT_LANGUAGE_KEY] = "en";
  EXPECT_EQ(Localizable::Retry(), "Retry");
  EXPECT_EQ(Localizable::PCConnectAdministrator(), "Please contact the administrator to update the app.");
}

TEST_F(LocalizableTest, EveryTableKeyTheBootUsesIsInEveryShippedLanguage) {
  for (const char* code : {"EN", "PH", "PT", "ES"}) {
    SCOPED_TRACE(code);
    CopyTable(code);
    std::string lower = code;
    // Settings hold lower-case codes and file names upper-case ones. The cast matters because
    // tolower is undefined for negative char values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    settings_[MultiLanguageUtil::SELECT_LANGUAGE_KEY] = lower;
    // The list is built after the language switch above, so its texts come from the current table.
    // Wording differs by language, so only emptiness is checked.
    for (const std::string& text :
         {Localizable::GoDownLoad(), Localizable::ExitGame(), Localizable::Update(), Localizable::Retry(),
          Localizable::NewVersionApp(), Localizable::Skip(), Localizable::NetWorkError(), Localizable::UpgradeError(),
          Localizable::DownLoadTips(), Localizable::UseFlow(), Localizable::PCConnectAdministrator(),
          Localizable::GetGameStateStr(0), Localizable::GetGameStateStr(1), Localizable::GetGameStateStr(2)}) {
      EXPECT_FALSE(text.empty());
    }
    // A translation that lost the place for the size would still be non-empty, so the number
    // itself is looked for.
    EXPECT_NE(Localizable::GetHotUpgradeTips("3.25").find("3.25"), std::string::npos);
  }
}

TEST_F(LocalizableTest, BeforeTheTablesAreCopiedTextsAreEmptyForTheRun) {
  EXPECT_EQ(Localizable::Retry(), "");
  // The counter is added by code around the caption, so it remains, with its leading space, when
  // the caption is empty.
  EXPECT_EQ(Localizable::GetVersionCheckStr(1), " (1/11)");
  CopyTable("PH");
  EXPECT_EQ(Localizable::Retry(), "") << "a table read before the copy stays cached empty";
  // Confirm has its text even with no table to read.
  EXPECT_STREQ(Localizable::Confirm(), "Confirm");
}

}  // namespace
