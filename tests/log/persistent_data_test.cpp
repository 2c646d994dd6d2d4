/*
 * Checks that stored settings survive a restart and that the password never reaches disk or log as
 * plain text. Ordinary values go through PersistentDataMgr into the engine's preference store
 * under the Version prefix, while the password goes to a separate encrypted file whose key lies
 * outside the data folder. The tests write through the manager, then look past it at the raw store
 * and files. Closing the preference store stands for a restart.
 */
#include "log/PersistentDataMgr.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/app/application.h"
#include "engine/fs/fs.h"
#include "engine/prefs/prefs.h"
#include "support/log_capture.h"
#include "support/process_state.h"
#include "support/temp_dir.h"

using testing_support::LogCapture;
using testing_support::TempDir;
namespace stdfs = std::filesystem;

namespace {

// Process state is reset on both sides of a test, because Version, the open store and the data
// folder are shared by the whole process. SetUp only sets the data path and does not create the
// folder.
class PersistentDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetProcessState();
    kelvo::Application::SetPersistentDataFolder((dir_ / "data").string());
  }
  void TearDown() override { testing_support::ResetProcessState(); }
  const TempDir& dir() const { return dir_; }
  // What a restart does: the store is closed and opened again on next use.
  static void Restart() { kelvo::Prefs::Close(); }

 private:
  TempDir dir_;
};

// Gives the permission bits, or 0 when stat fails, so a missing file cannot pass a comparison with
// 0600 or 0700.
unsigned ModeOf(const stdfs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Files below `folder` whose bytes contain `needle`.
std::vector<stdfs::path> FilesContaining(const stdfs::path& folder, const std::string& needle) {
  std::vector<stdfs::path> found;
  for (const auto& entry : stdfs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // Files that cannot be read are skipped, so an empty result speaks only for the readable ones.
    const auto content = kelvo::fs::ReadFile(entry.path());
    if (content && content->find(needle) != std::string::npos) found.push_back(entry.path());
  }
  return found;
}

}  // namespace

TEST_F(PersistentDataTest, TypedValuesSurviveARestartUnderThePrefix) {
  PersistentDataMgr::Version = "v2_";
  PersistentDataMgr::SetInt("RunningKey", 3);
  PersistentDataMgr::SetFloat("Volume", 0.5f);
  PersistentDataMgr::SetString(PersistentDataMgr::accountKey, "player@example.com");
  Restart();
  EXPECT_EQ(PersistentDataMgr::GetInt("RunningKey"), 3);
  EXPECT_FLOAT_EQ(PersistentDataMgr::GetFloat("Volume"), 0.5f);
  EXPECT_EQ(PersistentDataMgr::GetString("Account"), "player@example.com");
  // Reads the store directly, because the manager adds the prefix itself and could not show which
  // name was really used.
  EXPECT_EQ(kelvo::Prefs::GetInt("v2_RunningKey"), 3) << "keys reach the store with the prefix";
  EXPECT_FALSE(kelvo::Prefs::HasKey("RunningKey"));
  EXPECT_EQ(PersistentDataMgr::GetInt("Missing", 9), 9);
  EXPECT_EQ(PersistentDataMgr::GetString("Missing", "d"), "d");
  // RunningKey holds an int, so reading it as text gives the default, not "3".
  EXPECT_EQ(PersistentDataMgr::GetString("RunningKey", "wrong type"), "wrong type");
  EXPECT_TRUE(stdfs::exists(dir() / "data" / "prefs.db"));
}

TEST_F(PersistentDataTest, DeleteKeyAndDeleteAllReachPrefixedAndPlainKeys) {
  PersistentDataMgr::SetInt("plain", 1);
  PersistentDataMgr::Version = "p_";
  PersistentDataMgr::SetInt("a", 1);
  PersistentDataMgr::SetString(PersistentDataMgr::passwordKey, "pw");
  EXPECT_TRUE(PersistentDataMgr::HasKey("a"));
  PersistentDataMgr::DeleteKey("a");
  EXPECT_FALSE(PersistentDataMgr::HasKey("a"));
  PersistentDataMgr::SetInt("b", 2);
  PersistentDataMgr::DeleteAll();
  PersistentDataMgr::Save();
  EXPECT_FALSE(PersistentDataMgr::HasKey("b"));
  EXPECT_FALSE(PersistentDataMgr::HasKey(PersistentDataMgr::passwordKey));
  // Without a prefix HasKey looks up the bare name "plain". With "p_" still set it would ask for
  // "p_plain", which never existed, and the check would prove nothing.
  PersistentDataMgr::Version.clear();
  EXPECT_FALSE(PersistentDataMgr::HasKey("plain"));
}

TEST_F(PersistentDataTest, PasswordIsNeverStoredInClear) {
  // The quotes, blank and non-ASCII bytes must come back unchanged from the encrypted store. The
  // capture starts before the first write, so it sees messages from both saving and reading.
  const std::string password = "Zq7-unique-'pass word'-\xE5\xAF\x86";
  LogCapture log;
  PersistentDataMgr::SetString(PersistentDataMgr::passwordKey, password);
  PersistentDataMgr::SetString(PersistentDataMgr::accountKey, "someone");
  PersistentDataMgr::Save();
  Restart();

  const auto keyFile = PersistentDataMgr::secretKeyFile();
  ASSERT_TRUE(stdfs::exists(keyFile));
  EXPECT_FALSE(kelvo::fs::IsInside(dir() / "data", keyFile)) << "the key lives beside the data folder";
  EXPECT_EQ(ModeOf(keyFile), 0600u);
  EXPECT_EQ(ModeOf(keyFile.parent_path()), 0700u);
  EXPECT_EQ(stdfs::file_size(keyFile), 32u);
  EXPECT_TRUE(stdfs::exists(PersistentDataMgr::secretStoreFile()));
  EXPECT_TRUE(FilesContaining(dir() / "data", password).empty());
  EXPECT_TRUE(FilesContaining(keyFile.parent_path(), password).empty());
  // A copy with escaped quotes would not match the full password, so the whole temp folder is also
  // searched for its plain leading part.
  EXPECT_TRUE(FilesContaining(dir().path(), "Zq7-unique").empty());
  // Restart closed the store, so it is opened by hand to look for the key without going through
  // the manager.
  ASSERT_TRUE(kelvo::Prefs::Open(PersistentDataMgr::preferenceFile()));
  EXPECT_FALSE(kelvo::Prefs::HasKey("Password"));

  EXPECT_EQ(PersistentDataMgr::GetString(PersistentDataMgr::passwordKey), password);
  EXPECT_TRUE(PersistentDataMgr::HasKey("Password"));
  for (const auto& line : log.lines()) EXPECT_EQ(line.message.find("Zq7"), std::string::npos) << line.message;

  PersistentDataMgr::DeleteKey("Password");
  EXPECT_FALSE(PersistentDataMgr::HasKey("Password"));
  EXPECT_EQ(PersistentDataMgr::GetString("Password", "none"), "none");
}

TEST_F(PersistentDataTest, EachWriteUsesAFreshNonce) {
  PersistentDataMgr::SetString("Password", "same");
  const auto first = kelvo::fs::ReadFile(PersistentDataMgr::secretStoreFile());
  // Text and key are the same as before, so identical file bytes would mean the nonce was reused.
  // The file is read without a Save, so SetString has to write it at once.
  PersistentDataMgr::SetString("Password", "same");
  const auto second = kelvo::fs::ReadFile(PersistentDataMgr::secretStoreFile());
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
}

TEST_F(PersistentDataTest, DamagedSecretStoreReadsAsEmpty) {
  PersistentDataMgr::SetString("Password", "secret-value");
  auto sealed = kelvo::fs::ReadFile(PersistentDataMgr::secretStoreFile());
  ASSERT_TRUE(sealed && !sealed->empty());
  // Flipping the lowest bit always changes the byte. One altered bit must make the whole store
  // unreadable: the caller gets the fallback and a warning, not garbled text, and the next write
  // starts a usable store again.
  sealed->back() = static_cast<char>(sealed->back() ^ 0x01);
  ASSERT_TRUE(kelvo::fs::AtomicReplace(PersistentDataMgr::secretStoreFile(), *sealed));
  LogCapture log;
  EXPECT_EQ(PersistentDataMgr::GetString("Password", "fallback"), "fallback");
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "cannot be decrypted")) << log.Dump();
  PersistentDataMgr::SetString("Password", "new");
  EXPECT_EQ(PersistentDataMgr::GetString("Password"), "new");
}

TEST_F(PersistentDataTest, PlainPasswordFromAnOlderBuildMovesToTheSecretStore) {
  // The manager has not been used yet, so the folder and store are prepared by hand to plant a
  // plain password.
  ASSERT_TRUE(kelvo::fs::EnsureDirectory(dir() / "data"));
  ASSERT_TRUE(kelvo::Prefs::Open(PersistentDataMgr::preferenceFile()));
  kelvo::Prefs::SetString("Password", "legacy-pw");
  // The first read does the move: it returns the old value and removes the plain entry. The read
  // after Restart can then only be served by the encrypted store.
  EXPECT_EQ(PersistentDataMgr::GetString("Password"), "legacy-pw");
  EXPECT_FALSE(kelvo::Prefs::HasKey("Password"));
  Restart();
  EXPECT_EQ(PersistentDataMgr::GetString("Password"), "legacy-pw");
}

TEST_F(PersistentDataTest, NumbersUnderThePasswordKeyAreRefused) {
  LogCapture log;
  PersistentDataMgr::SetInt("Password", 1234);
  EXPECT_EQ(PersistentDataMgr::GetInt("Password", -1), -1);
  EXPECT_FALSE(PersistentDataMgr::HasKey("Password"));
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "text only"));
  // The warning may name the key but must not repeat the refused value, since it could be a real
  // password.
  EXPECT_EQ(log.Dump().find("1234"), std::string::npos);
}
