// The script file watcher over a real folder: real files written, renamed
// and made in new sub-folders, seen through the kernel's change notices.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/app/application.h"
#include "script/DirectoryWatcher.h"
#include "script/Enigma.h"
#include "script/LuaFileWatcher.h"
#include "script_world.h"

namespace script_testing {
namespace {

namespace stdfs = std::filesystem;
using LuaFramework::LuaFileWatcher;
using Change = std::pair<std::string, std::string>;
using ::testing::Contains;
using ::testing::Not;

// An ofstream does not create folders, so missing parents are made first. The temporary stream is
// closed at the end of its statement, so the text is in the file when this returns. Writing to an
// existing path replaces its content.
void Write(const stdfs::path& path, const std::string& text) {
  stdfs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The folder is passed without a closing slash, and the separator after it must not turn into a
// leading dot. Both kinds of slash become dots, dots already in a name stay, and just the last
// ".lua" is cut: "Main.lua.bak.lua" gives "Main.lua.bak".
TEST(LuaFileWatcherNames, ModuleNameIsThePathBelowTheFolderWithDots) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"/data/Scripts_lua/Main.lua", "Main"},
      {"/data/Scripts_lua/game/ui/Shop.lua", "game.ui.Shop"},
      {"/data/Scripts_lua/game\\ui\\Shop.lua", "game.ui.Shop"},
      {"/data/Scripts_lua/game/my.module.lua", "game.my.module"},
      {"/data/Scripts_lua/Main.lua.bak.lua", "Main.lua.bak"},
  };
  for (const Case& c : cases) EXPECT_EQ(LuaFileWatcher::ModuleName("/data/Scripts_lua", c.path), c.expected) << c.path;
}

class LuaFileWatcherTest : public ScriptTest {
 protected:
  // The data path belongs to the whole process, so it is put back here; otherwise a path set by
  // one test would still hold in the next.
  void TearDown() override {
    ScriptTest::TearDown();
    kelvo::Application::SetDataPath(savedDataPath_);
  }
  stdfs::path root() const { return temp / "project" / "Scripts_lua"; }
  std::string Path(const std::string& relative) const { return (root() / relative).string(); }
  // Initialised while the fixture is constructed, before SetUp and the test body, so it holds the
  // path from before any change.
  const std::string savedDataPath_ = kelvo::Application::dataPath();

  // Polls until `done` holds or a generous deadline passes (notices are
  // queued by the kernel as the write returns; the deadline covers a loaded
  // machine).
  template <class Done>
  void PollUntil(LuaFileWatcher& watcher, Done done) {
    // The first poll comes before the first check, so notices are read at least once even if
    // `done` already holds. Running out of time raises no failure here; the caller's expectations
    // after the call must show it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    watcher.Poll();
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      watcher.Poll();
    }
  }
};

TEST_F(LuaFileWatcherTest, NoFolderNoWatcher) {
  EXPECT_EQ(LuaFileWatcher::CreateLuaFileWatcher((temp / "project").string()), nullptr);
  // Checked before the next call, which is expected to log an error of its own. The two factories
  // differ here: both return null, but just DirectoryWatcher reports the missing folder.
  EXPECT_EQ(log.lines().size(), 0u) << "a project without script sources is no error: " << log.Dump();
  EXPECT_EQ(LuaFramework::DirectoryWatcher::Create((temp / "none").string(), "*.lua"), nullptr);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "is not a folder")) << log.Dump();
}

TEST_F(LuaFileWatcherTest, SavedScriptsBelowEveryFolderAreNotedOnceWithTheirModuleNames) {
  Write(root() / "game" / "ui" / "Shop.lua", "-- old");
  Write(root() / "Main.lua", "-- old");
  auto watcher = LuaFileWatcher::CreateLuaFileWatcher((temp / "project").string());
  ASSERT_NE(watcher, nullptr);
  watcher->Poll();
  EXPECT_TRUE(watcher->changedFiles().empty()) << "files present at the start are not changes";

  // Two saves of one script must end as a single entry, so the three script writes here give a
  // size of 2.
  Write(root() / "game" / "ui" / "Shop.lua", "-- new");
  Write(root() / "game" / "ui" / "Shop.lua", "-- newer");
  Write(root() / "Main.lua", "-- new");
  Write(root() / "game" / "notes.txt", "not a script");
  // The name contains ".lua" but does not end with it, so a match anywhere in the name would
  // wrongly add a third entry.
  Write(root() / "game" / "Main.lua.swp", "editor scratch");
  const Change shop{Path("game/ui/Shop.lua"), "game.ui.Shop"};
  const Change main{Path("Main.lua"), "Main"};
  PollUntil(*watcher, [&] { return watcher->changedFiles().size() >= 2; });
  EXPECT_THAT(watcher->changedFiles(), Contains(shop));
  EXPECT_THAT(watcher->changedFiles(), Contains(main));
  EXPECT_EQ(watcher->changedFiles().size(), 2u) << "each file once; other files are not scripts";
  watcher->Reload();
  EXPECT_EQ(watcher->changedFiles().size(), 2u) << "nothing is reloaded or forgotten";
}

TEST_F(LuaFileWatcherTest, NewFoldersAndFilesSavedByRenameAreSeen) {
  stdfs::create_directories(root());
  auto watcher = LuaFileWatcher::CreateLuaFileWatcher((temp / "project").string());
  ASSERT_NE(watcher, nullptr);

  // An editor saving through a temporary file renamed over the script.
  Write(root() / ".Rules.lua.tmp", "-- saved");
  // The script's final name appears through the rename alone and is never opened for writing, so a
  // watcher that noted writes alone would miss it.
  stdfs::rename(root() / ".Rules.lua.tmp", root() / "Rules.lua");
  // A folder made while running, with a script written at once (before the
  // watcher can have noticed the folder) and one written later.
  Write(root() / "slots" / "theme" / "Reel.lua", "-- reel");
  const Change rules{Path("Rules.lua"), "Rules"};
  const Change reel{Path("slots/theme/Reel.lua"), "slots.theme.Reel"};
  PollUntil(*watcher, [&] { return watcher->changedFiles().size() >= 2; });
  EXPECT_THAT(watcher->changedFiles(), Contains(rules));
  EXPECT_THAT(watcher->changedFiles(), Contains(reel));
  EXPECT_THAT(watcher->changedFiles(), Not(Contains(Change{Path(".Rules.lua.tmp"), ".Rules.lua"})));

  Write(root() / "slots" / "theme" / "Payline.lua", "-- later");
  const Change payline{Path("slots/theme/Payline.lua"), "slots.theme.Payline"};
  // Changes pile up and the set already holds two entries, so the wait is for this one entry and
  // not for a size.
  PollUntil(*watcher, [&] { return watcher->changedFiles().count(payline) == 1; });
  EXPECT_THAT(watcher->changedFiles(), Contains(payline)) << "the new folder is watched too";
}

// The script host makes the watcher after Main in a developer build only
// and polls it every frame.
TEST_F(LuaFileWatcherTest, TheDeveloperBuildsHostWatchesTheProjectScripts) {
  kelvo::Application::SetDataPath((temp / "project").string());
  // The script folder must exist before the developer host starts, since a project without it gets
  // no watcher.
  stdfs::create_directories(root());
  std::string scrambled = "function Main() end";  // a release build reads scrambled scripts
  // EncodeFile rewrites the string in place, so the same variable is then saved as the script.
  ASSERT_TRUE(Marlo::Enigma::Instance().EncodeFile("Main.lua", scrambled));
  WriteScript("Main.lua", scrambled);

  host = MakeHost(/*debugMode=*/false);
  ASSERT_TRUE(host->Initialize(nullptr));
  EXPECT_EQ(host->scriptFileWatcher(), nullptr) << "a release build watches nothing";
  // The first host is released and destroyed before the second is made, so the two do not overlap.
  host->OnRelease();
  host.reset();

  WriteScript("Main.lua", "function Main() end");
  host = MakeHost(/*debugMode=*/true);
  ASSERT_TRUE(host->Initialize(nullptr));
  LuaFileWatcher* watcher = host->scriptFileWatcher();
  ASSERT_NE(watcher, nullptr);
  Write(root() / "Lobby.lua", "-- lobby");
  const Change lobby{Path("Lobby.lua"), "Lobby"};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // PollUntil is not used because it would call Poll itself. Here OnUpdate is the one thing
  // driven, so the entry can appear just if the host does the polling.
  while (watcher->changedFiles().count(lobby) == 0 && std::chrono::steady_clock::now() < deadline) {
    host->OnUpdate(0.02f, 0.02f);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_THAT(watcher->changedFiles(), Contains(lobby));
}

}  // namespace
}  // namespace script_testing
