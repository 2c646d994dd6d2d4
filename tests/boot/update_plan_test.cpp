// The plan of a data update: what is fetched and removed, decided from the
// lists; server names that could escape a folder or change an address, and
// entries without a digest, are refused.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boot/UpdatePlan.h"
#include "support/temp_dir.h"

namespace {

namespace stdfs = std::filesystem;
using VersionFiles::VersionRecord;

// The default size is a valid text, so tests about names and digests do not meet the size rules.
FileVersionStruct Entry(const std::string& name, const std::string& md5, const std::string& size = "0.001") {
  FileVersionStruct entry;
  entry.name = name;
  entry.md5 = md5;
  entry.size = size;
  return entry;
}

// Makes the order and the manifest flag comparable as plain texts. In the download list a manifest
// carries its bundle's name, giving "ui[manifest]"; in the remove list the name already ends in
// ".manifest", giving "old.manifest[manifest]".
std::vector<std::string> Names(const std::vector<FileStruct>& files) {
  std::vector<std::string> names;
  for (const FileStruct& file : files) names.push_back(file.name + (file.isManifest ? "[manifest]" : ""));
  return names;
}

TEST(UpdatePlan, SizeTextsAreFiniteNonNegativeNumbersUsingTheWholeText) {
  struct Case {
    const char* text;
    float expected;
    bool warns;
  };
  // A refused text counts as 0 and leaves a warning, while an empty text is 0 without one. "1,5"
  // and "1.5MB" begin with a valid number but are refused for the rest, and " 1" for its leading
  // space, which strtof would have skipped.
  const Case cases[] = {{"1.500", 1.5f, false}, {"0.000", 0, false}, {"12", 12, false}, {"", 0, false},
                        {"nan", 0, true},       {"inf", 0, true},    {"-1", 0, true},   {"1,5", 0, true},
                        {"1.5MB", 0, true},     {" 1", 0, true}};
  for (const Case& c : cases) {
    // A fresh text for each case, so a warning from an earlier row cannot count for a later one.
    std::string warning;
    EXPECT_EQ(UpdatePlanning::ParseSize(c.text, &warning), c.expected) << c.text;
    EXPECT_EQ(!warning.empty(), c.warns) << c.text << ": " << warning;
  }
}

// Files under about 524 bytes read "0.000": they must still be fetched when
// their digest changed.
TEST(UpdatePlan, ChangedFilesAreFetchedWhateverTheirSizeText) {
  testing_support::TempDir bundles;
  VersionRecord record;
  record.Set("Game", "old");
  record.Set("Root", "same");
  record.Set("ui", "old-ui");
  UpdatePlan plan;
  // Root has the digest on record and is left out; Game differs and is planned although its size
  // reads zero.
  UpdatePlanning::AddLuaFiles(plan, {Entry("Game", "new", "0.000"), Entry("Root", "same")}, record, "https://h/lua/");
  // AssetBundle is not on record, so it is fetched too. Its size "x" is not a number and adds 0 to
  // the total, without stopping the plan.
  UpdatePlanning::AddBundleFiles(plan, {Entry("ui", "new-ui", "0.000"), Entry("AssetBundle", "m", "x")}, nullptr,
                                 record, "https://h/ab/android/", bundles.path());
  // A changed bundle brings its manifest as a second download right behind it. AssetBundle brings
  // none and is asked for as a zip, as the Lua entries are.
  EXPECT_EQ(Names(plan.downloadList), (std::vector<std::string>{"Game", "ui", "ui[manifest]", "AssetBundle"}));
  EXPECT_EQ(plan.downloadList[0].serverPath, "https://h/lua/Game.zip");
  EXPECT_EQ(plan.downloadList[1].serverPath, "https://h/ab/android/ui");
  EXPECT_EQ(plan.downloadList[2].serverPath, "https://h/ab/android/ui.manifest");
  EXPECT_EQ(plan.downloadList[3].serverPath, "https://h/ab/android/AssetBundle.zip");
  EXPECT_EQ(plan.downloadList[1].localPath.filename(), "ui");
  EXPECT_EQ(plan.downloadTotalSize, 0.0f);
}

// Bundles are stored under their bare names: a bundle the server dropped
// loses that file and its ".manifest", inside the bundle folder only, and
// never one of the boot's own files.
TEST(UpdatePlan, DroppedBundlesRemoveTheirStoredFilesOnly) {
  testing_support::TempDir bundles;
  // Only "ui" is still offered. Of the other five, only "old" may be removed: Info_Version, Info
  // and AssetBundle are the boot's own, and "../escape" points outside the folder. Such names in
  // the list in force are passed over, whereas an offered list containing "../up" or "Info"
  // raises.
  const std::vector<FileVersionStruct> inForce = {Entry("ui", "1"),           Entry("old", "2"),
                                                  Entry("Info_Version", "3"), Entry("Info", "4"),
                                                  Entry("../escape", "5"),    Entry("AssetBundle", "6")};
  UpdatePlan plan;
  // The record is empty, so "ui" is planned for download as well; this test looks only at the
  // removals.
  UpdatePlanning::AddBundleFiles(plan, {Entry("ui", "1")}, &inForce, VersionRecord{}, "https://h/", bundles.path());
  ASSERT_EQ(Names(plan.removeList), (std::vector<std::string>{"old", "old.manifest[manifest]"}));
  // The plan holds resolved paths, so the expected ones are resolved too; they would differ where
  // the temporary folder is reached through a symbolic link.
  EXPECT_EQ(plan.removeList[0].localPath, stdfs::canonical(bundles.path()) / "old");
  EXPECT_EQ(plan.removeList[1].localPath, stdfs::canonical(bundles.path()) / "old.manifest");
}

TEST(UpdatePlan, ServerNamesThatCouldEscapeOrChangeAnAddressAreRefused) {
  testing_support::TempDir bundles;
  // The names fall into groups: paths that climb or are absolute, characters with a meaning in an
  // address, a space, the empty name, and the boot's own list files.
  for (const char* name : {"../up", "a/../../b", "/abs", "a?b", "a#b", "a%2e", "a b", "", "Info", "Info_Local",
                           "Info_Version", "Info.assetbundle", "Info_Local.assetbundle"}) {
    // A new plan for each name, so the exception cannot come from an entry left by the name
    // before.
    UpdatePlan bundlePlan;
    EXPECT_THROW(UpdatePlanning::AddBundleFiles(bundlePlan, {Entry(name, "x")}, nullptr, VersionRecord{}, "https://h/",
                                                bundles.path()),
                 std::runtime_error)
        << name;
  }
  // "x/../y" would stay inside the folder and is refused all the same, for its ".." part.
  for (const char* name : {"../up", "a?b", "a#b", "x/../y"}) {
    UpdatePlan luaPlan;
    EXPECT_THROW(UpdatePlanning::AddLuaFiles(luaPlan, {Entry(name, "x")}, VersionRecord{}, "https://h/"),
                 std::runtime_error)
        << name;
  }
  // An entry without a digest would be downloaded and put in force unchecked.
  UpdatePlan noDigest;
  EXPECT_THROW(UpdatePlanning::AddLuaFiles(noDigest, {Entry("Game", "")}, VersionRecord{}, "https://h/"),
               std::runtime_error);
  // AssetBundle is planned differently from ordinary bundles, so the digest rule is checked for
  // both kinds.
  for (const char* name : {"language", "AssetBundle"}) {
    EXPECT_THROW(UpdatePlanning::AddBundleFiles(noDigest, {Entry(name, "")}, nullptr, VersionRecord{}, "https://h/",
                                                bundles.path()),
                 std::runtime_error)
        << name;
  }
  // Two entries of one name would share one local path with two different digests, so the list is
  // refused rather than one of them chosen.
  UpdatePlan twice;
  EXPECT_THROW(UpdatePlanning::AddBundleFiles(twice, {Entry("a", "1"), Entry("a", "2")}, nullptr, VersionRecord{},
                                              "https://h/", bundles.path()),
               std::runtime_error);
  // Sub-folders inside the bundle folder are fine.
  UpdatePlan nested;
  UpdatePlanning::AddBundleFiles(nested, {Entry("ui/common", "1")}, nullptr, VersionRecord{}, "https://h/",
                                 bundles.path());
  // One bundle makes two downloads, itself and its manifest.
  EXPECT_EQ(nested.downloadList.size(), 2u);
}

// Sizes do not count: "b" has "0.001" in one list and "9" in the other, and the lists are still
// the same. An extra entry makes them differ even when every entry of the shorter list matches.
TEST(UpdatePlan, SameBundlesComparesNamesAndDigestsInAnyOrder) {
  EXPECT_TRUE(UpdatePlanning::SameBundles({Entry("a", "1"), Entry("b", "2")}, {Entry("b", "2", "9"), Entry("a", "1")}));
  EXPECT_FALSE(UpdatePlanning::SameBundles({Entry("a", "1")}, {Entry("a", "2")}));
  EXPECT_FALSE(UpdatePlanning::SameBundles({Entry("a", "1")}, {Entry("a", "1"), Entry("b", "2")}));
}

}  // namespace
