// The version decision end to end: the real player on a package made by
// tools/pack, against nginx with tools/pack's configuration, one row per
// outcome the boot can take.

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "boot_world.h"
#include "engine/web/web_request.h"
#include "support/files.h"

namespace boot_e2e {
namespace {

namespace stdfs = std::filesystem;

struct DecisionCase {
  const char* name;
  std::function<void()> publish;        // the content server's side
  std::function<RunOptions()> options;  // read when the row runs (keys exist only then)
  const char* decision;                 // the "decision ..." log line's state, or "" when none is reached
  const char* dialog;                   // the dialog the boot stops at, or "" when it reaches the run state
  int revision;                         // the stored revision afterwards
  bool scriptsRun = true;  // the game's Main runs (local-hotfix content must be plain scripts; this package's are not)
};

nlohmann::json Info(int revision, const std::function<void(nlohmann::json&)>& change) {
  nlohmann::json info = boot_e2e::BootWorld::InfoOf(revision);
  change(info);
  return info;
}

class DecisionE2E : public BootWorld, public ::testing::WithParamInterface<DecisionCase> {
 public:
  // Values the table needs from the fixture.
  static std::string PublicKey() { return publicKey_; }
  static std::string OtherKey() { return otherPublicKey_; }
  static stdfs::path SignKey() { return Folder("sign.pem"); }
  static stdfs::path InfoFolder() { return Folder("content") / kInfoPath; }
};

TEST_P(DecisionE2E, FromAFreshInstall) {
  const DecisionCase& c = GetParam();
  c.publish();
  const stdfs::path data = Folder(std::string("data-") + c.name);
  const ShellRun run = RunShell(data, c.options ? c.options() : RunOptions{});
  if (*c.decision) {
    EXPECT_TRUE(run.has(std::string("decision ") + c.decision)) << run.log;
  } else {
    EXPECT_FALSE(run.has("decision ")) << run.log;
  }
  EXPECT_TRUE(run.has("AppStartup: extracting the package")) << run.log;
  if (*c.dialog) {
    EXPECT_TRUE(run.pushed(c.dialog)) << run.log;
    EXPECT_FALSE(run.reachedRun()) << run.log;
  } else {
    EXPECT_TRUE(run.reachedRun()) << run.log;
    if (c.scriptsRun) {
      EXPECT_TRUE(run.has("[demo] Main: content revision " + std::to_string(c.revision == 100 ? 1 : 2))) << run.log;
    }
    EXPECT_EQ(Consistency(data), "");
  }
  EXPECT_EQ(StoredRevision(data), c.revision);
}

RunOptions With(std::vector<std::string> args, nlohmann::json settings = nlohmann::json::object()) {
  RunOptions options;
  options.args = std::move(args);
  options.settings = std::move(settings);
  return options;
}

const DecisionCase kCases[] = {
    {"DataOffered", [] { BootWorld::PublishInfoFor(101); }, nullptr, "HaveNewerData", "", 101},
    {"DataRequired", [] { BootWorld::PublishInfoJson(Info(101, [](nlohmann::json& i) { i["MinSvnVersion"] = 101; })); },
     nullptr, "MustHotUpdateData", "", 101},
    {"NothingToDo", [] { BootWorld::PublishInfoFor(100); }, nullptr, "NotHotUpdate", "", 100},
    {"AppRequired",
     [] { BootWorld::PublishInfoJson(Info(101, [](nlohmann::json& i) { i["MinVersion"] = i["Version"] = "2.0"; })); },
     {},
     "MustUpdateAPP",
     "UpdateApp",
     100},
    {"AppOffered", [] { BootWorld::PublishInfoJson(Info(101, [](nlohmann::json& i) { i["Version"] = "1.1"; })); },
     nullptr, "HaveNewerApp", "UpdateApp", 100},
    {"AppNewerThanTheServer",
     [] { BootWorld::PublishInfoJson(Info(101, [](nlohmann::json& i) { i["MinVersion"] = i["Version"] = "0.9"; })); },
     {},
     "NotHotUpdate",
     "",
     100},
    // The channel's own file wins over the default one; without one the default serves.
    {"ChannelFileWins",
     [] {
       BootWorld::PublishInfoFor(100);
       testing_support::WriteText(DecisionE2E::InfoFolder() / "2001_dev.txt", BootWorld::InfoOf(101).dump());
     },
     {},
     "HaveNewerData",
     "",
     101},
    {"DefaultFileForAChannelWithoutOne",
     [] {
       BootWorld::PublishInfoFor(101);
       stdfs::remove(DecisionE2E::InfoFolder() / "2001_dev.txt");
     },
     {},
     "HaveNewerData",
     "",
     101},
    {"InfoUnreachable", [] {},
     [] {
       return With({}, {{"HotUpdateURLHost", "127.0.0.1:1"}});
     },
     "", "netError", 100},
    {"InfoNotJson", [] { testing_support::WriteText(DecisionE2E::InfoFolder() / "2001_dev.txt", "<html>"); }, nullptr,
     "", "netError", 100},
    {"BadVersionText",
     [] { BootWorld::PublishInfoJson(Info(101, [](nlohmann::json& i) { i["Version"] = "1.x"; })); },
     {},
     "",
     "InitFaild",
     100},
    {"MobileLargeUpdateAsks", [] { BootWorld::PublishInfoFor(102); },
     [] {
       return With({"--reachability", "mobile"});
     },
     "HaveNewerData", "update", 100},
    {"MobileSmallUpdateGoesOn", [] { BootWorld::PublishInfoFor(101); },
     [] {
       return With({"--reachability", "mobile"});
     },
     "HaveNewerData", "", 101},
    {"WifiLargeUpdateGoesOn", [] { BootWorld::PublishInfoFor(102); },
     [] {
       return With({"--reachability", "wifi"});
     },
     "HaveNewerData", "", 102},
    {"NoNetworkAtAll", [] { BootWorld::PublishInfoFor(101); },
     [] {
       return With({"--reachability", "none"});
     },
     "HaveNewerData", "DownLoadRes", 100},
    {"SignedContent",
     [] {
       BootWorld::PublishInfoFor(101);
       BootWorld::SignPublishedInfo(DecisionE2E::SignKey());
     },
     [] {
       return With({}, {{"ContentPublicKey", DecisionE2E::PublicKey()}});
     },
     "HaveNewerData", "", 101},
    {"WronglySignedContent",
     [] {
       BootWorld::PublishInfoFor(101);
       BootWorld::SignPublishedInfo(DecisionE2E::SignKey());
     },
     [] {
       return With({}, {{"ContentPublicKey", DecisionE2E::OtherKey()}});
     },
     "", "netError", 100},
    {"UnsignedContentWithAKey", [] { BootWorld::PublishInfoFor(101); },
     [] {
       return With({}, {{"ContentPublicKey", DecisionE2E::PublicKey()}});
     },
     "", "netError", 100},
    // The local-hotfix mode asks the project folder and goes by the minimum revision only.
    {"LocalHotfix",
     [] {
       BootWorld::PublishInfoFor(100);
       testing_support::WriteText(DecisionE2E::InfoFolder() / "CardsDev/HotUpdate.txt",
                                  Info(101, [](nlohmann::json& i) { i["MinSvnVersion"] = 101; }).dump());
     },
     [] {
       return With({}, {{"LocalHotfix", true}, {"LocalHotfixProjectName", "CardsDev"}});
     },
     "MustHotUpdateData", "", 101, false},
};

INSTANTIATE_TEST_SUITE_P(Table, DecisionE2E, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DecisionCase>& info) {
                           return std::string(info.param.name);
                         });

class StartsE2E : public BootWorld {};

// A second start on the same data folder extracts nothing and downloads nothing.
TEST_F(StartsE2E, ASecondStartDoesNothing) {
  const stdfs::path data = Folder("data-second-start");
  ASSERT_TRUE(RunShell(data).reachedRun());
  proxy_->ClearRequests();
  const ShellRun again = RunShell(data);
  EXPECT_TRUE(again.reachedRun()) << again.log;
  EXPECT_TRUE(again.has("nothing to extract")) << again.log;
  EXPECT_TRUE(again.has("decision NotHotUpdate")) << again.log;
  EXPECT_FALSE(again.has("ReloadRes = ")) << again.log;
  for (const auto& request : proxy_->Requests()) {
    EXPECT_EQ(request.target.find("/rev/"), std::string::npos) << request.target;
  }
  EXPECT_EQ(Consistency(data), "");
}

// A new install package over hot-updated data extracts it all again (the
// downloaded bundles go) and then updates again.
TEST_F(StartsE2E, ANewerPackageOverOlderDataExtractsAgain) {
  const stdfs::path data = Folder("data-new-package");
  ASSERT_TRUE(RunShell(data).reachedRun());
  ASSERT_TRUE(stdfs::exists(data / "luaframework/AssetBundle/language"));
  const stdfs::path newer = Folder("package-newer");
  stdfs::copy(Folder("package"), newer, stdfs::copy_options::recursive);
  testing_support::WriteText(newer / "android/AppVersion.txt", R"({"timestamp": "7"})");
  PublishInfoFor(100);
  RunOptions options;
  options.package = newer;
  const ShellRun run = RunShell(data, options);
  EXPECT_TRUE(run.has("AppStartup: extracting the package (stamp 7")) << run.log;
  EXPECT_TRUE(run.reachedRun()) << run.log;
  EXPECT_FALSE(stdfs::exists(data / "luaframework/AssetBundle/language")) << "the bundle folder was emptied";
  EXPECT_EQ(StoredRevision(data), 100);
}

// The developer build's path: the loose files of "files.txt" are copied and
// the run state follows at once, without asking the content server.
TEST_F(StartsE2E, TheDeveloperBuildCopiesTheLooseFilesAndRunsAtOnce) {
  const stdfs::path package = Folder("package-debug");
  const auto packed = testing_support::RunProgram(
      PACK_PATH, {"--game", GAME_DIR, "--no-progress", "--debug-files", "--package", package.string()},
      std::chrono::seconds(60));
  ASSERT_EQ(packed.exitCode, 0) << packed.out << packed.err;
  const stdfs::path data = Folder("data-debug");
  RunOptions options;
  options.package = package;
  options.settings = {{"DebugMode", true}};
  proxy_->ClearRequests();
  const ShellRun run = RunShell(data, options);
  EXPECT_TRUE(run.has("手机测试版：复制本地文件完成")) << run.log;
  EXPECT_TRUE(run.has("FSMState change AppStartup --> AppRun")) << run.log;
  EXPECT_TRUE(run.reachedRun()) << run.log;
  EXPECT_TRUE(run.has("[demo] Main: content revision 1")) << run.log;
  EXPECT_TRUE(stdfs::exists(data / "luaframework/files.txt"));
  EXPECT_TRUE(stdfs::exists(data / "luaframework/lua/Main.lua"));
  // Only the group downloads' version check asks anything of the server.
  for (const auto& request : proxy_->Requests()) {
    EXPECT_EQ(request.target.find("/groups/"), 0u) << "the developer path asked for " << request.target;
  }

  // A second start finds the files in place and copies nothing.
  const ShellRun again = RunShell(data, options);
  EXPECT_TRUE(again.reachedRun()) << again.log;
  EXPECT_FALSE(again.has("手机测试版：复制本地文件完成")) << again.log;
}

// A package whose archive index is missing, not a list, or names an
// archive that is not there (or lies outside the package) ends the first
// start under the fatal dialog with its code.
TEST_F(StartsE2E, ABrokenPackageEndsUnderTheFatalDialogWithItsCode) {
  struct Case {
    const char* what;
    const char* zipInfo;  // nullptr: the file is removed
    const char* code;
    const char* cutArchive = nullptr;  // an archive cut short instead (the index is kept)
  };
  const Case cases[] = {
      {"no archive index", nullptr, "Code:5"},
      {"an index that is no list", R"({"a": 1})", "Code:6"},
      {"a missing archive", R"(["android/zip/code/Gone.zip"])", "Code:7>>android/zip/code/Gone.zip"},
      {"an archive outside the package", R"(["../package/android/zip/code/Game.zip"])",
       "Code:7>>../package/android/zip/code/Game.zip"},
      // The extraction went on past the broken archive and raised a second
      // fatal dialog (Code:3) over the first.
      {"an archive that does not unpack", nullptr, "", "android/zip/code/Game.zip"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++index;
    const stdfs::path package = Folder("package-broken-" + std::to_string(index));
    stdfs::remove_all(package);
    stdfs::copy(Folder("package"), package, stdfs::copy_options::recursive);
    std::string dialog = std::string("TipsManager.Push(AError): Failed initialization! ") + c.code;
    if (c.cutArchive) {
      stdfs::resize_file(package / c.cutArchive, 100);
      dialog = std::string("TipsManager.Push(AError): File Error!(UnzipSFile:") + c.cutArchive + ")";
    } else if (c.zipInfo) {
      testing_support::WriteText(package / "android/ZipInfo.txt", c.zipInfo);
    } else {
      stdfs::remove(package / "android/ZipInfo.txt");
    }
    RunOptions options;
    options.package = package;
    options.frames = 60;
    const ShellRun run = RunShell(Folder("data-broken-" + std::to_string(index)), options);
    EXPECT_TRUE(run.has(dialog)) << run.log;
    EXPECT_EQ(run.count("TipsManager.Push(AError)"), 1) << run.log;
    EXPECT_FALSE(run.has("FSMState change AppStartup --> AppUpdate")) << run.log;
  }
}

// The content server's channel mapping: a channel value outside
// [A-Za-z0-9_-] is answered 404, which the boot takes as the info's failure.
TEST_F(StartsE2E, AnInvalidChannelValueIsNotFound) {
  kelvo::WebRequest::SetExtraCAFile(certs_.caFile.string());
  for (const char* query : {"channel=2001%20dev", "channel=..%2F..%2Fetc", "channel=a.b"}) {
    const auto request = kelvo::WebRequest::Get(ServerUrl() + kInfoPath + "?" + query);
    request->Send();
    ASSERT_TRUE(request->WaitBlocking(10));
    EXPECT_EQ(request->responseCode(), 404) << query;
  }
  const auto valid = kelvo::WebRequest::Get(ServerUrl() + kInfoPath + "?channel=9999_other");
  valid->Send();
  ASSERT_TRUE(valid->WaitBlocking(10));
  EXPECT_EQ(valid->responseCode(), 200) << "a valid channel without its own file gets the default";
  kelvo::WebRequest::SetExtraCAFile("");
}

}  // namespace
}  // namespace boot_e2e
