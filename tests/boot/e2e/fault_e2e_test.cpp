// Faults of the content server, from the fault-injecting proxy, crossed with
// the kinds of file the boot fetches: each ends in the dialog the boot gives
// for that file, puts nothing wrong in force or on record, and a start after
// the fault is gone completes the update.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boot_world.h"

namespace boot_e2e {
namespace {

namespace stdfs = std::filesystem;
using testing_support::FaultKind;
using testing_support::FaultRule;

struct FileKind {
  const char* name;
  const char* path;  // on the proxy (revision 101)
};

const FileKind kFiles[] = {
    {"Info", "/version/upgrade/client_update_config"},
    {"LuaList", "/rev/101/lua/Lua_MD5"},
    {"LuaArchive", "/rev/101/lua/Game.zip"},
    {"BundleList", "/rev/101/ab/android/Info.zip"},
    {"Bundle", "/rev/101/ab/android/language"},
    {"ManifestBundle", "/rev/101/ab/android/AssetBundle.zip"},
    {"BundleManifest", "/rev/101/ab/android/language.manifest"},
};

struct Fault {
  const char* name;
  FaultRule rule;
};

const Fault kFaults[] = {
    {"DropAfter", FaultRule::DropAfter(60)},
    {"Reset", FaultRule::Reset()},
    {"NotFound", FaultRule::Status(404)},
    {"ServerError", FaultRule::Status(500)},
    // Refused as a range though none was asked: once fetched again at once, without end.
    {"RangeRefused", FaultRule::Status(416)},
    {"Truncated", FaultRule::TruncateBody(60)},
    {"FlippedByte", FaultRule::FlipBytes(200)},
    {"Stall", FaultRule::Stall(0, std::chrono::seconds(20))},
    {"RedirectToHttp", FaultRule::RedirectToHttp()},
};

// The dialog each fault ends in, by the kind of file.
std::string ExpectedDialog(const FileKind& file, const Fault& fault) {
  const std::string kind = file.name;
  if (kind == "Info") {
    // A flipped byte in the info leaves valid JSON of another shape or none.
    return "netError";
  }
  // A list that arrives whole but does not read stops the boot (codes 8, 9);
  // a bundle list archive that does not unpack is fetched again.
  if (kind == "LuaList" && (fault.rule.kind == FaultKind::TruncateBody || fault.rule.kind == FaultKind::FlipBytes)) {
    return "AError";
  }
  return "loadError";
}

struct Row {
  FileKind file;
  Fault fault;
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const FileKind& file : kFiles) {
    for (const Fault& fault : kFaults) {
      // A manifest carries no digest of its own: one that arrives with
      // changed bytes or shorter (its length header fitting) is not seen.
      const bool unseen = fault.rule.kind == FaultKind::FlipBytes || fault.rule.kind == FaultKind::TruncateBody;
      if (std::string(file.name) == "BundleManifest" && unseen) continue;
      rows.push_back({file, fault});
    }
  }
  return rows;
}

class FaultE2E : public BootWorld, public ::testing::WithParamInterface<Row> {};

TEST_P(FaultE2E, EndsInItsDialogAndTheNextStartCompletes) {
  const Row& row = GetParam();
  const stdfs::path data = Folder(std::string("data-") + row.file.name + "-" + row.fault.name);
  proxy_->SetFault(row.file.path, row.fault.rule);
  RunOptions options;
  options.frames = 120;
  const ShellRun faulted = RunShell(data, options);
  const std::string dialog = ExpectedDialog(row.file, row.fault);
  // A flipped byte can leave a list that still reads: then the damage shows
  // at the digest of the file it names, or not at all for the text itself.
  EXPECT_TRUE(faulted.pushed(dialog)) << "expected the dialog " << dialog << "\n" << faulted.log;
  EXPECT_FALSE(faulted.reachedRun()) << faulted.log;
  EXPECT_EQ(StoredRevision(data), 100);
  EXPECT_EQ(Consistency(data, false), "") << faulted.log;

  proxy_->ClearFaults();
  const ShellRun healed = RunShell(data);
  EXPECT_TRUE(healed.reachedRun()) << healed.log;
  EXPECT_FALSE(healed.has("AppStartup: extracting")) << "the package was extracted already";
  EXPECT_EQ(StoredRevision(data), 101);
  EXPECT_EQ(Consistency(data), "") << healed.log;
}

INSTANTIATE_TEST_SUITE_P(Table, FaultE2E, ::testing::ValuesIn(Rows()), [](const ::testing::TestParamInfo<Row>& info) {
  return std::string(info.param.file.name) + "_" + info.param.fault.name;
});

class RedirectE2E : public BootWorld {};

// A redirect to the same scheme is followed: the update completes at once.
TEST_F(RedirectE2E, ASameSchemeRedirectIsFollowed) {
  proxy_->SetFault("/rev/101/lua/Game.zip", FaultRule::Redirect("/rev/101/lua/Game.zip?moved").Times(1));
  const stdfs::path data = Folder("data-redirect");
  const ShellRun run = RunShell(data);
  EXPECT_TRUE(run.reachedRun()) << run.log;
  EXPECT_EQ(StoredRevision(data), 101);
  EXPECT_EQ(Consistency(data), "");
}

// Too little free space refuses before anything is written: the extraction
// of the package, and a hot update larger than what is left.
TEST_F(RedirectE2E, TooLittleSpaceRefusesBeforeWriting) {
  const stdfs::path data = Folder("data-no-space");
  RunOptions full;
  full.frames = 90;
  full.environment = {"KELVO_FREE_SPACE_BYTES=" + std::to_string(50ull << 20)};
  const ShellRun extraction = RunShell(data, full);
  EXPECT_TRUE(extraction.pushed("AError")) << extraction.log;
  EXPECT_FALSE(stdfs::exists(data / "luaframework/lua/Main.lua"));

  // Room for the package, not for revision 102's 6 MB beside the reserve.
  const stdfs::path data2 = Folder("data-no-space-update");
  PublishInfoFor(102);
  RunOptions tight;
  tight.frames = 90;
  tight.environment = {"KELVO_FREE_SPACE_BYTES=" + std::to_string((100ull << 20) + (1ull << 20))};
  const ShellRun update = RunShell(data2, tight);
  EXPECT_TRUE(update.has("decision HaveNewerData")) << update.log;
  EXPECT_TRUE(update.pushed("AError")) << update.log;
  EXPECT_FALSE(update.has("ReloadRes = " + ServerUrl() + "rev/102/lua/Game.zip")) << update.log;
  EXPECT_EQ(StoredRevision(data2), 100);
}

}  // namespace
}  // namespace boot_e2e

namespace boot_e2e {
namespace {

// A small file system mounted for one test (tmpfs; needs the right to
// mount, else the test is skipped), unmounted again whatever happens.
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& folder, const std::string& size) : folder_(folder) {
    std::filesystem::create_directories(folder);
    const auto result =
        testing_support::RunProgram("/bin/mount", {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder.string()});
    mounted_ = result.exitCode == 0;
  }
  ~SmallDisk() {
    if (mounted_) testing_support::RunProgram("/bin/umount", {folder_.string()});
  }
  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

// The disk fills while a file is written (the free-space answer said there
// was room): the boot stops under "Device space insufficient!" instead of
// offering a download again that cannot succeed, and records nothing of it.
TEST_F(RedirectE2E, AFullDiskWhileWritingStopsUnderTheSpaceDialog) {
  const std::filesystem::path disk = Folder("small-disk");
  SmallDisk small(disk, "3m");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  const std::filesystem::path data = disk / "data";
  PublishInfoFor(102);
  RunOptions options;
  options.frames = 120;
  options.environment = {"KELVO_FREE_SPACE_BYTES=" + std::to_string(1ull << 40)};
  const ShellRun run = RunShell(data, options);
  EXPECT_TRUE(run.has("decision HaveNewerData")) << run.log;
  EXPECT_TRUE(run.has("TipsManager.Push(AError): Device space insufficient!")) << run.log;
  EXPECT_FALSE(run.pushed("loadError")) << run.log;
  EXPECT_FALSE(run.reachedRun());
  EXPECT_EQ(StoredRevision(data), 100);
  EXPECT_EQ(Consistency(data, false), "");
}

}  // namespace
}  // namespace boot_e2e
