// The boot's questions answered (the player's --answer-dialogs presses the
// buttons): replacing the app through the native host, declining a newer
// app, the mobile-data question, a retry after a fault within the same run,
// and an archive that never unpacks.

#include <zip.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "boot_world.h"
#include "support/files.h"

namespace boot_e2e {
namespace {

namespace stdfs = std::filesystem;
using testing_support::FaultRule;

class DialogE2E : public BootWorld {
 protected:
  static RunOptions Answers(const std::string& answers, int frames = 150) {
    RunOptions options;
    options.args = {"--answer-dialogs", answers};
    options.frames = frames;
    return options;
  }
};

// On the desktop the app is replaced through the native host (the Android
// branch): the package streams into the app-package folder, the app quits
// and the host's installer is handed the file.
TEST_F(DialogE2E, ReplacingTheAppHandsThePackageToTheHostsInstaller) {
  const std::string package(300000, 'k');
  testing_support::WriteText(Folder("content") / "app/cards-2.0.apk", package);
  nlohmann::json info = InfoOf(101);
  info["MinVersion"] = info["Version"] = "2.0";
  info["DownLoadURL"] = ServerUrl() + "app/cards-2.0.apk";
  PublishInfoJson(info);
  testing_support::WriteText(Folder("host.json"), R"({"answers": []})");
  const stdfs::path data = Folder("data-replace-app");
  RunOptions options = Answers("confirm");
  options.args.insert(options.args.end(), {"--host-scenario", Folder("host.json").string()});
  const ShellRun run = RunShell(data, options);
  EXPECT_TRUE(run.has("shell: answering the dialog UpdateApp with confirm")) << run.log;
  EXPECT_TRUE(run.has("NativeToolkit.InstallApk(")) << run.log;
  EXPECT_FALSE(run.has("the host refused")) << run.log;
  EXPECT_FALSE(run.reachedRun());
  EXPECT_EQ(run.result.exitCode, 0) << "the app quits after the hand-over";
  const stdfs::path apk = data / "apk/cards-2.0.apk";
  ASSERT_TRUE(stdfs::exists(apk)) << run.log;
  EXPECT_TRUE(testing_support::ReadText(apk) == package);
}

// On mobile data the package download asks once more: yes downloads it; no
// quits when the new app is required and downloads anyway when it is only
// offered.
TEST_F(DialogE2E, ReplacingTheAppOnMobileDataAsksFirst) {
  const std::string package(200000, 'm');
  testing_support::WriteText(Folder("content") / "app/cards-2.0.apk", package);
  testing_support::WriteText(Folder("host.json"), R"({"answers": []})");
  struct Case {
    const char* name;
    const char* minVersion;
    const char* answers;
    bool downloads;
  };
  for (const Case& c :
       {Case{"required-yes", "2.0", "confirm,confirm", true}, Case{"required-no", "2.0", "confirm,cancel", false},
        Case{"offered-no", "1.0", "confirm,cancel", true}}) {
    SCOPED_TRACE(c.name);
    nlohmann::json info = InfoOf(101);
    info["Version"] = "2.0";
    info["MinVersion"] = c.minVersion;
    info["DownLoadURL"] = ServerUrl() + "app/cards-2.0.apk";
    PublishInfoJson(info);
    const stdfs::path data = Folder(std::string("data-mobile-app-") + c.name);
    RunOptions options = Answers(c.answers);
    options.args.insert(options.args.end(),
                        {"--reachability", "mobile", "--host-scenario", Folder("host.json").string()});
    const ShellRun run = RunShell(data, options);
    EXPECT_TRUE(run.has("shell: answering the dialog UpdateApp with confirm")) << run.log;
    EXPECT_TRUE(run.has(std::string("shell: answering the dialog update with ") + (c.answers + 8))) << run.log;
    EXPECT_FALSE(run.reachedRun()) << run.log;
    const stdfs::path apk = data / "apk/cards-2.0.apk";
    EXPECT_EQ(stdfs::exists(apk), c.downloads) << run.log;
    EXPECT_EQ(run.has("NativeToolkit.InstallApk("), c.downloads) << run.log;
  }
}

// A package address whose file name would leave the package folder is refused.
TEST_F(DialogE2E, APackageNameOutsideThePackageFolderIsRefused) {
  nlohmann::json info = InfoOf(101);
  info["MinVersion"] = info["Version"] = "2.0";
  info["DownLoadURL"] = ServerUrl() + "app/..%2F..%2Fevil.apk";
  PublishInfoJson(info);
  const stdfs::path data = Folder("data-replace-bad-name");
  const ShellRun run = RunShell(data, Answers("confirm", 90));
  EXPECT_TRUE(run.pushed("loadError")) << run.log;
  EXPECT_FALSE(stdfs::exists(data / "apk")) << run.log;
  EXPECT_FALSE(stdfs::exists(data.parent_path() / "evil.apk"));
}

// Declining a newer app goes on with the data check of the same info.
TEST_F(DialogE2E, DecliningANewerAppUpdatesTheData) {
  nlohmann::json info = InfoOf(101);
  info["Version"] = "1.1";
  PublishInfoJson(info);
  const stdfs::path data = Folder("data-decline-app");
  const ShellRun run = RunShell(data, Answers("cancel"));
  EXPECT_TRUE(run.has("decision HaveNewerApp")) << run.log;
  EXPECT_TRUE(run.has("decision HaveNewerData")) << run.log;
  EXPECT_TRUE(run.reachedRun()) << run.log;
  EXPECT_EQ(StoredRevision(data), 101);
  EXPECT_EQ(Consistency(data), "");
}

// A large update on mobile data: yes downloads it, no (when it is offered,
// not required) runs the data already there.
TEST_F(DialogE2E, TheMobileDataQuestion) {
  PublishInfoFor(102);
  for (const char* answer : {"confirm", "cancel"}) {
    SCOPED_TRACE(answer);
    const stdfs::path data = Folder(std::string("data-mobile-") + answer);
    RunOptions options = Answers(answer);
    options.args.insert(options.args.end(), {"--reachability", "mobile"});
    const ShellRun run = RunShell(data, options);
    EXPECT_TRUE(run.has(std::string("answering the dialog update with ") + answer)) << run.log;
    EXPECT_TRUE(run.reachedRun()) << run.log;
    EXPECT_EQ(StoredRevision(data), std::string(answer) == "confirm" ? 102 : 100);
    EXPECT_EQ(Consistency(data), "");
  }
}

// A failed transfer's retry button fetches the file again in the same run
// (resuming after the bytes that came), and the info's retry asks again.
TEST_F(DialogE2E, RetryAfterAFaultCompletesInTheSameRun) {
  proxy_->SetFault("/rev/101/lua/Game.zip", FaultRule::DropAfter(4000).Times(1));
  proxy_->SetFault("/version/upgrade/client_update_config", FaultRule::Status(500).Times(1));
  const stdfs::path data = Folder("data-retry");
  const ShellRun run = RunShell(data, Answers("confirm,confirm"));
  EXPECT_TRUE(run.has("answering the dialog netError with confirm")) << run.log;
  EXPECT_TRUE(run.has("answering the dialog loadError with confirm")) << run.log;
  EXPECT_TRUE(run.reachedRun()) << run.log;
  EXPECT_EQ(StoredRevision(data), 101);
  EXPECT_EQ(Consistency(data), "");
  bool resumed = false;
  for (const auto& request : proxy_->Requests()) {
    if (request.target == "/rev/101/lua/Game.zip" && !request.range.empty()) resumed = true;
  }
  EXPECT_TRUE(resumed) << "the retry asked only for the rest";
}

// An archive that arrives with its listed digest but does not unpack is
// offered again twice; the third failure ends the app. Nothing of it is
// recorded.
TEST_F(DialogE2E, AnArchiveThatNeverUnpacksEndsTheAppOnItsThirdFailure) {
  const stdfs::path rev = Folder("content") / "rev/101";
  const stdfs::path broken = Folder("content") / "rev/190";
  stdfs::copy(rev, broken, stdfs::copy_options::recursive);
  std::string archive = testing_support::ReadText(broken / "lua/Game.zip");
  // Spoil the first entry's compressed bytes (past its local header): the
  // digest is taken of what is served, so the list still names it right.
  archive[60] = static_cast<char>(archive[60] ^ 0x55);
  testing_support::WriteText(broken / "lua/Game.zip", archive);
  nlohmann::json list = nlohmann::json::parse(testing_support::ReadText(broken / "lua/Lua_MD5"));
  for (auto& entry : list) {
    if (entry["name"] == "Game") entry["md5"] = testing_support::Md5Hex(archive);
  }
  testing_support::WriteText(broken / "lua/Lua_MD5", list.dump());
  nlohmann::json info = InfoOf(101);
  info["ServerURL"] = ServerUrl() + "rev/190/";
  PublishInfoJson(info);
  const stdfs::path data = Folder("data-never-unpacks");
  const ShellRun run = RunShell(data, Answers("confirm,confirm", 150));
  EXPECT_EQ(run.count("TipsManager.Push(zipError)"), 2) << run.log;
  EXPECT_TRUE(run.pushed("AError")) << run.log;
  EXPECT_TRUE(run.has("UnzipUFile:Game")) << run.log;
  EXPECT_FALSE(run.reachedRun());
  EXPECT_EQ(StoredRevision(data), 100);
  EXPECT_EQ(Consistency(data, false), "");
}

}  // namespace
}  // namespace boot_e2e
