/*
 * Checks GameLogUtil, which appends lines to log files under a root path and offers file and
 * folder operations limited to the application's data and cache folders. The fixture places both
 * folders inside a temporary folder, so tests can also build an outside area and try to reach it.
 * The utility keeps one current log file as static state, and switching, moving or deleting files
 * has to keep that state in step with the disk. Results are read straight from disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/app/application.h"
#include "log/GameLogUtil.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace stdfs = std::filesystem;
using testing_support::LogCapture;
using testing_support::ReadText;
using testing_support::TempDir;
using testing_support::WriteText;

// The logs folder under the root is not created here, so the first Write has to create it.
class GameLogUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedData_ = kelvo::Application::persistentDataFolder();
    savedCache_ = kelvo::Application::temporaryCacheFolder();
    stdfs::create_directories(data());
    stdfs::create_directories(cache());
    kelvo::Application::SetPersistentDataFolder(data().string());
    kelvo::Application::SetTemporaryCacheFolder(cache().string());
    GameLogUtil::SetRootPath(data().string() + "/logs/");
  }
  // The log file is closed before the root and folders change, so that no open file carries over
  // into the next test. The saved folders are put back because they are static.
  void TearDown() override {
    GameLogUtil::CloseLogFile();
    GameLogUtil::SetRootPath("");
    kelvo::Application::SetPersistentDataFolder(savedData_);
    kelvo::Application::SetTemporaryCacheFolder(savedCache_);
  }
  stdfs::path data() const { return dir_ / "data"; }
  stdfs::path cache() const { return dir_ / "cache"; }
  // Builds the absolute path of an entry in the data folder, as the file operations expect it.
  std::string In(const std::string& relative) const { return (data() / relative).string(); }

  TempDir dir_;
  std::string savedData_, savedCache_;
};

TEST_F(GameLogUtilTest, SwitchingFilesAndBackLosesNothing) {
  GameLogUtil::Write("a.log", "one");
  GameLogUtil::Write("b.log", "two");
  EXPECT_EQ(GameLogUtil::LastFileName(), "b.log");
  // Returning to an earlier file has to append; opening it with truncation would lose "one".
  GameLogUtil::Write("a.log", "three");
  EXPECT_EQ(ReadText(data() / "logs/a.log"), "one\nthree\n");
  EXPECT_EQ(ReadText(data() / "logs/b.log"), "two\n");
  // Flushed at once: the open file's length is what is on disk.
  EXPECT_EQ(GameLogUtil::GetFileLength("a.log"), 10);
  EXPECT_EQ(GameLogUtil::GetFileLength("b.log"), 4);
  EXPECT_EQ(GameLogUtil::GetFileLength("none.log"), -1);
}

// Three kinds of root are refused: one that climbs out with "..", one that passes through a
// symbolic link, and a relative one. The link case shows that comparing path text is not enough,
// since that path starts with the data folder.
TEST_F(GameLogUtilTest, PathsOutsideTheAppFoldersAreRefused) {
  const stdfs::path outside = dir_ / "outside";
  stdfs::create_directories(outside);
  WriteText(outside / "keep.txt", "keep");
  stdfs::create_directory_symlink(outside, data() / "link");

  LogCapture log;
  GameLogUtil::SetRootPath(data().string() + "/../outside/");
  GameLogUtil::Write("x.log", "escaped");
  GameLogUtil::SetRootPath(data().string() + "/link/");
  GameLogUtil::Write("y.log", "through a link");
  GameLogUtil::SetRootPath("relative/");
  GameLogUtil::Write("z.log", "relative");
  EXPECT_FALSE(stdfs::exists(outside / "x.log"));
  EXPECT_FALSE(stdfs::exists(outside / "y.log"));
  // One error for each refused write. The count is taken before the operations below, so whatever
  // they log cannot change it.
  EXPECT_EQ(log.Count(kelvo::LogType::Error, "refused path"), 3) << log.Dump();

  EXPECT_FALSE(GameLogUtil::FileDelete((outside / "keep.txt").string()));
  EXPECT_FALSE(GameLogUtil::FileDelete(In("link/keep.txt")));
  EXPECT_FALSE(GameLogUtil::FileMove(In("link/keep.txt"), In("stolen.txt")));
  EXPECT_FALSE(GameLogUtil::DirectoryDelete(data().string(), true)) << "a root is never deleted";
  // The trailing slash must not hide that this is a root.
  EXPECT_FALSE(GameLogUtil::DirectoryDelete(cache().string() + "/", true));
  EXPECT_FALSE(GameLogUtil::DirectoryCreate((outside / "made").string()));
  // The file does exist; an outside path is answered with false, so a query reveals nothing about
  // it.
  EXPECT_FALSE(GameLogUtil::FileExists((outside / "keep.txt").string()));
  EXPECT_EQ(ReadText(outside / "keep.txt"), "keep");
  EXPECT_TRUE(stdfs::is_directory(data()));
}

TEST_F(GameLogUtilTest, RecursiveDeleteRemovesLinksWithoutFollowingThem) {
  const stdfs::path outside = dir_ / "outside";
  WriteText(outside / "keep.txt", "keep");
  WriteText(data() / "old/sub/a.txt", "a");
  stdfs::create_directory_symlink(outside, data() / "old/sub/link");

  EXPECT_FALSE(GameLogUtil::DirectoryDelete(In("old"), false)) << "not empty";
  EXPECT_TRUE(GameLogUtil::DirectoryExist(In("old")));
  EXPECT_TRUE(GameLogUtil::DirectoryDelete(In("old"), true));
  EXPECT_FALSE(stdfs::exists(data() / "old"));
  EXPECT_EQ(ReadText(outside / "keep.txt"), "keep");
  EXPECT_FALSE(GameLogUtil::DirectoryDelete(In("old"), true)) << "a missing folder is not deleted";
}

TEST_F(GameLogUtilTest, FileOperations) {
  WriteText(data() / "d/a.txt", "12345");
  WriteText(data() / "d/b.txt", "678");
  WriteText(data() / "d/sub/c.txt", "not counted");
  // 5 + 3 bytes: only files directly in the folder count, not those in subfolders.
  EXPECT_EQ(GameLogUtil::DirectorySize(In("d")), 8);
  EXPECT_TRUE(GameLogUtil::FileExists(In("d/a.txt")));
  EXPECT_FALSE(GameLogUtil::FileExists(In("d/sub")));
  EXPECT_TRUE(GameLogUtil::FileMove(In("d/a.txt"), In("d/moved.txt")));
  EXPECT_EQ(ReadText(data() / "d/moved.txt"), "12345");
  EXPECT_TRUE(GameLogUtil::FileDelete(In("d/moved.txt")));
  EXPECT_FALSE(GameLogUtil::FileExists(In("d/moved.txt")));
  EXPECT_FALSE(GameLogUtil::FileDelete(In("d/sub"))) << "a folder is not a file";
  // The parent "new" does not exist yet, so missing levels are created as well.
  EXPECT_TRUE(GameLogUtil::DirectoryCreate(In("new/deep")));
  EXPECT_TRUE(GameLogUtil::DirectoryExist(In("new/deep")));
}

// On POSIX an open file stays attached to its data after a rename, so without closing it the next
// Write would land in archived.log. An empty LastFileName shows that no file is open, and the next
// Write starts a new today.log.
TEST_F(GameLogUtilTest, MovingTheOpenLogFileClosesItFirst) {
  GameLogUtil::Write("today.log", "before the move");
  ASSERT_TRUE(GameLogUtil::FileMove(In("logs/today.log"), In("logs/archived.log")));
  EXPECT_EQ(GameLogUtil::LastFileName(), "");
  GameLogUtil::Write("today.log", "after the move");
  EXPECT_EQ(ReadText(data() / "logs/archived.log"), "before the move\n");
  EXPECT_EQ(ReadText(data() / "logs/today.log"), "after the move\n");

  // Deleting needs the same care: a handle left open would keep writing to a file that no longer
  // has a name, and the line would be lost.
  ASSERT_TRUE(GameLogUtil::FileDelete(In("logs/today.log")));
  GameLogUtil::Write("today.log", "after the delete");
  EXPECT_EQ(ReadText(data() / "logs/today.log"), "after the delete\n");
}

}  // namespace
