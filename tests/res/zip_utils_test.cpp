/*
 * Exercises unpacking and packing of zip archives against real files in a temporary folder.
 * Archives for the unpacking tests are mostly built straight with libzip or the zip command, so a
 * mistake shared by packer and unpacker cannot hide itself. Many tests feed the same archive in as
 * bytes, as a stream and as a path, and compare the whole output tree afterwards. The packing
 * tests add a folder of sample files and let the unzip command judge the results. Both commands
 * must be installed for the tests that call them.
 */
#include "res/ZipUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/application.h"
#include "engine/fs/fs.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/process_state.h"
#include "support/temp_dir.h"

namespace stdfs = std::filesystem;
using testing_support::LogCapture;
using testing_support::TempDir;

namespace {

using testing_support::FileTree;
using testing_support::ReadText;
using testing_support::WriteText;

// A hand-made entry for archives built straight with libzip, independent of
// the packing code under test.
struct RawEntry {
  // Goes into the archive as given, parent steps and backslashes included. A name ending in a
  // slash with no bytes stands for a folder.
  std::string name;
  std::string bytes;
  // The entry is marked as a symbolic link, and its bytes are then the link's target.
  bool symlink = false;
  bool stored = false;  // no compression, so the bytes can be damaged in place
};

// Writes the entries in the order given, replacing any file already there, and returns the
// finished archive's bytes so that a test can damage or cut them. The folder of the file must
// exist.
std::string BuildArchive(const stdfs::path& file, const std::vector<RawEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr);
  for (const RawEntry& entry : entries) {
    // With the last argument 0 libzip neither copies nor frees the buffer; it reads it when the
    // archive is closed. The entries must therefore outlive zip_close, which they do because the
    // caller holds them for the whole call.
    zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
    EXPECT_GE(index, 0) << entry.name;
    const auto at = static_cast<zip_uint64_t>(index);
    if (entry.stored) zip_set_file_compression(archive, at, ZIP_CM_STORE, 0);
    // Zip keeps the Unix mode in the upper 16 bits of the external attributes, hence the shift.
    // The link type 0xA000 joined with the permissions 0x1FF gives 0xA1FF, stored as 0xA1FF0000.
    if (entry.symlink) zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
  }
  // Closing is what writes the file, so reading it back has to wait until here.
  EXPECT_EQ(zip_close(archive), 0);
  return ReadText(file);
}

// Answers 0 when the command succeeded. The redirection is appended to the text, so in a chain of
// commands it applies to the last one, unless the caller puts the chain in parentheses.
int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Single quotes keep the shell from splitting or expanding the path; the path must not contain a
// single quote itself.
std::string Quoted(const stdfs::path& path) { return "'" + path.string() + "'"; }

// The three ways an archive reaches the unpacker.
enum class Form { Bytes, Stream, Path };
const Form kForms[] = {Form::Bytes, Form::Stream, Form::Path};
// The text serves both in failure messages and as a folder name, so the three forms need distinct
// names to keep their output apart.
const char* Name(Form form) { return form == Form::Bytes ? "bytes" : form == Form::Stream ? "stream" : "path"; }

class ZipUtilsTest : public ::testing::Test {
 protected:
  // The reset comes first, because the cache folder set after it must stay in force: crash reports
  // are written there, and one test reads them back.
  void SetUp() override {
    testing_support::ResetProcessState();
    kelvo::Application::SetTemporaryCacheFolder((dir_ / "cache").string());
  }
  void TearDown() override { testing_support::ResetProcessState(); }

  // Gives the same archive to the entry point that belongs to the form, so one expectation covers
  // all three. The return after the switch is reached only by a value outside the enum.
  DecompressReturnCode Unpack(Form form, const stdfs::path& archive, const stdfs::path& out) {
    switch (form) {
      case Form::Bytes:
        return ZipUtils::DecompressFileGZipBytes(ReadText(archive), out.string());
      case Form::Stream: {
        std::ifstream in(archive, std::ios::binary);
        return ZipUtils::DecompressFileGZip(in, out.string());
      }
      case Form::Path:
        return ZipUtils::DecompressFileGZip(archive.string(), out.string());
    }
    return DecompressReturnCode::FileError;
  }

  // Replaces the query for free space with a fixed answer, where nullopt plays a failed query. The
  // value is captured by copy, since the function is called after this one has returned.
  void InjectFreeSpace(std::optional<std::uint64_t> bytes) {
    ZipUtils::SetFreeSpaceQuery([bytes](const stdfs::path&) { return bytes; });
  }

  TempDir dir_;
};

TEST_F(ZipUtilsTest, UnpacksFoldersBackslashNamesAndReplacesExistingFiles) {
  const stdfs::path archive = dir_ / "a.zip";
  // Names are normalised on the way out: "./inner/./x.txt" lands at "inner/x.txt",
  // "win\deep\x.txt" at "win/deep/x.txt", and "dotted/." is a folder. The large entry is 300003
  // bytes long with a distinct tail, so a lost last piece would show.
  BuildArchive(archive, {{"top.txt", "top"},
                         {"sub/", ""},
                         {"dotted/.", ""},
                         {"./inner/./x.txt", "dots fold away"},
                         {"sub/inner.lua", "return 1"},
                         {"win\\deep\\x.txt", "from a backslash name"},
                         {"empty.txt", ""},
                         {"big.bin", std::string(300000, 'z') + "end"}});
  for (Form form : kForms) {
    SCOPED_TRACE(Name(form));
    const stdfs::path out = dir_ / "out" / Name(form);
    // The old file is longer than the three bytes that replace it; writing over it without cutting
    // it off would leave its tail behind.
    WriteText(out / "top.txt", "an older and much longer top file");
    WriteText(out / "unrelated.txt", "stays");
    ASSERT_EQ(Unpack(form, archive, out), DecompressReturnCode::OK);
    const std::map<std::string, std::string> expected{{"top.txt", "top"},
                                                      {"sub/inner.lua", "return 1"},
                                                      {"win/deep/x.txt", "from a backslash name"},
                                                      {"inner/x.txt", "dots fold away"},
                                                      {"empty.txt", ""},
                                                      {"big.bin", std::string(300000, 'z') + "end"},
                                                      {"unrelated.txt", "stays"}};
    EXPECT_EQ(FileTree(out), expected);
    // The expected map above names no folders, not even "sub", so an empty folder has to be looked
    // for separately.
    EXPECT_TRUE(stdfs::is_directory(out / "dotted"));
  }
}

TEST_F(ZipUtilsTest, RefusesNamesOutsideTheOutputFolderAndSymlinkEntries) {
  struct Case {
    const char* what;
    // The member is placed between two ordinary entries of the archive, so its position shows
    // where unpacking stopped.
    RawEntry hostile;
  };
  // An absolute name pointing into this test's own folder, outside every output folder.
  const stdfs::path absoluteTarget = dir_ / "escaped-absolute.txt";
  const Case cases[] = {
      {"parent steps", {"../escaped.txt", "x"}},
      {"inner parent steps", {"a/../../escaped.txt", "x"}},
      {"backslash parent steps", {"..\\escaped.txt", "x"}},
      {"absolute name", {absoluteTarget.string(), "x"}},
      {"symlink entry", {"link", "/etc/passwd", true}},
      {"symlink entry into a folder", {"sub/link", "../../", true}},
  };
  for (const Case& c : cases) {
    for (Form form : kForms) {
      SCOPED_TRACE(std::string(c.what) + ", " + Name(form));
      // Each run has a root of its own with the output folder one level below, so a file that
      // climbs out by one step lands where the checks look for it.
      const stdfs::path root = dir_ / "run" / c.what / Name(form);
      const stdfs::path out = root / "out";
      const stdfs::path archive = root / "hostile.zip";
      stdfs::create_directories(root);
      // Entries are unpacked in order and the refusal ends the work. What came before it stays on
      // disk, and what comes after it is not written.
      BuildArchive(archive, {{"first.txt", "written before"}, c.hostile, {"after.txt", "never"}});
      LogCapture log;
      EXPECT_EQ(Unpack(form, archive, out), DecompressReturnCode::FileError);
      EXPECT_EQ(ReadText(out / "first.txt"), "written before");
      EXPECT_FALSE(stdfs::exists(out / "after.txt"));
      // Both "../escaped.txt" and "a/../../escaped.txt" would end here: the second enters "a",
      // steps back to the output folder and then once more to the root.
      EXPECT_FALSE(stdfs::exists(root / "escaped.txt"));
      // symlink_status looks at the link itself. A plain exists would follow it and report a link
      // with a missing target as absent.
      EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(out / "link")));
      EXPECT_FALSE(stdfs::is_symlink(out / "sub" / "link"));
      EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "ZipUtils: unpacking into")) << log.Dump();
    }
  }
  // All runs with the absolute name share this target, so one look after the loops covers them.
  EXPECT_FALSE(stdfs::exists(absoluteTarget));
}

// The entry's name stays within the output folder by its text alone. Only a look at what "door"
// really is on disk shows that the file would end up in the other folder, so comparing names is
// not enough.
TEST_F(ZipUtilsTest, DoesNotFollowASymlinkAlreadyInTheOutputFolder) {
  const stdfs::path out = dir_ / "out";
  const stdfs::path outside = dir_ / "outside";
  stdfs::create_directories(out);
  stdfs::create_directories(outside);
  stdfs::create_directory_symlink(outside, out / "door");
  const stdfs::path archive = dir_ / "a.zip";
  BuildArchive(archive, {{"door/planted.txt", "x"}});
  EXPECT_EQ(Unpack(Form::Path, archive, out), DecompressReturnCode::FileError);
  EXPECT_FALSE(stdfs::exists(outside / "planted.txt"));
}

TEST_F(ZipUtilsTest, DamagedEntryLeavesNoFileAndKeepsTheOldOne) {
  const std::string content(5000, 'q');
  const stdfs::path archive = dir_ / "a.zip";
  // The second entry is stored without compression, so its run of 5000 letters can be found in the
  // archive's bytes and altered without disturbing the structure around it.
  std::string bytes = BuildArchive(archive, {{"ok.txt", "fine"}, {"victim.txt", content, false, true}});
  // Flip one byte inside the stored data: the CRC no longer matches.
  const std::size_t at = bytes.find(std::string(100, 'q'));
  ASSERT_NE(at, std::string::npos);
  // The search finds the start of the run, so 50 bytes further on is still inside it. The length
  // is unchanged and the damage shows only in the checksum.
  bytes[at + 50] = 'X';
  WriteText(archive, bytes);
  for (Form form : kForms) {
    SCOPED_TRACE(Name(form));
    const stdfs::path out = dir_ / "out" / Name(form);
    WriteText(out / "victim.txt", "the old version");
    EXPECT_EQ(Unpack(form, archive, out), DecompressReturnCode::FileError);
    // The earlier entry has been written, while the damaged one has left the old file as it was.
    // New content must therefore not replace a file before its checksum has been verified, and the
    // exact comparison also rules out a leftover temporary file.
    EXPECT_EQ(FileTree(out),
              (std::map<std::string, std::string>{{"ok.txt", "fine"}, {"victim.txt", "the old version"}}));
  }
}

TEST_F(ZipUtilsTest, TruncatedOrGarbageArchivesAreFileErrors) {
  const stdfs::path archive = dir_ / "a.zip";
  const std::string whole = BuildArchive(archive, {{"one.txt", std::string(4000, 'a')}, {"two.txt", "two"}});
  // The end record of a zip without a comment is 22 bytes long. Dropping 23 bytes removes it
  // together with the last byte of the directory before it; dropping one leaves the record itself
  // incomplete. The cut at 0 must stay first, because the report checked below comes from it.
  const std::vector<std::size_t> cuts{0, 1, 4, 30, whole.size() / 2, whole.size() - 23, whole.size() - 1};
  for (std::size_t cut : cuts) {
    for (Form form : kForms) {
      SCOPED_TRACE("cut at " + std::to_string(cut) + ", " + Name(form));
      const stdfs::path piece = dir_ / ("cut" + std::to_string(cut) + ".zip");
      WriteText(piece, whole.substr(0, cut));
      EXPECT_EQ(Unpack(form, piece, dir_ / "out"), DecompressReturnCode::FileError);
    }
  }
  EXPECT_EQ(ZipUtils::DecompressFileGZip((dir_ / "missing.zip").string(), (dir_ / "out").string()),
            DecompressReturnCode::FileError);
  EXPECT_EQ(ZipUtils::DecompressFileGZipBytes("this is not an archive at all", (dir_ / "out").string()),
            DecompressReturnCode::FileError);
  // All cuts unpack into the same folder, and nothing may have appeared in it, even where the
  // first entry's data was still whole.
  EXPECT_TRUE(FileTree(dir_ / "out").empty());

  // Each failure went to the crash-report service as "ZipError" naming the folder.
  std::ifstream reports(dir_ / "cache" / "crash-reports.jsonl");
  std::string line;
  // The reports are stored as one JSON object per line, and the first line belongs to the first
  // failure, the cut at 0. That is why its stack text is expected to speak of an empty archive.
  ASSERT_TRUE(std::getline(reports, line));
  const auto report = nlohmann::json::parse(line);
  EXPECT_EQ(report.at("name"), "ZipError");
  EXPECT_EQ(report.at("message"), "outputDirPath = " + (dir_ / "out").string());
  EXPECT_NE(report.at("stack").get<std::string>().find("empty"), std::string::npos) << line;
}

TEST_F(ZipUtilsTest, FreeSpaceMustStayAbove100MiBAfterUnpacking) {
  const stdfs::path archive = dir_ / "a.zip";
  const std::string payload(10000, 'p');
  const std::string bytes = BuildArchive(archive, {{"a.txt", payload}, {"b/c.txt", "c"}});
  // The sum of the unpacked sizes, 10000 + 1 = 10001, and not the size of the archive, which is
  // far smaller for such a repetitive payload.
  const std::uint64_t total = payload.size() + 1;
  struct Case {
    std::optional<std::uint64_t> free;
    DecompressReturnCode expected;
  };
  // Exactly the reserve plus 10001 is enough, and one byte less is not. The row with 0 matters
  // because the values are unsigned: a check that subtracted the needed bytes from the free ones
  // would wrap round to a huge number and pass.
  const Case cases[] = {
      {ZipUtils::MinFreeSpace + total, DecompressReturnCode::OK},
      {ZipUtils::MinFreeSpace + total - 1, DecompressReturnCode::SpaceNotEnough},
      {ZipUtils::MinFreeSpace, DecompressReturnCode::SpaceNotEnough},
      {ZipUtils::MinFreeSpace - 1, DecompressReturnCode::SpaceNotEnough},
      {0, DecompressReturnCode::SpaceNotEnough},
      {std::nullopt, DecompressReturnCode::OK},  // the query failed: go on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free ? std::to_string(*c.free) : "query failed");
    const stdfs::path out = dir_ / "out";
    // Starts without the folder, since a refused archive must not even create it.
    stdfs::remove_all(out);
    InjectFreeSpace(c.free);
    LogCapture log;
    EXPECT_EQ(ZipUtils::DecompressFileGZipBytes(bytes, out.string()), c.expected);
    if (c.expected == DecompressReturnCode::OK) {
      EXPECT_EQ(FileTree(out).size(), 2u);
    } else {
      EXPECT_FALSE(stdfs::exists(out)) << "nothing is written, not even the folder";
    }
    if (!c.free) {
      EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "free space unknown")) << log.Dump();
    }
  }
  // An archive without content still needs the reserve.
  const std::string empty = BuildArchive(dir_ / "dirs.zip", {{"only/", ""}});
  // The folder entry has no bytes, so the needed sum is 0 and the reserve alone is the limit:
  // exactly the reserve passes, one byte less does not.
  InjectFreeSpace(ZipUtils::MinFreeSpace);
  EXPECT_EQ(ZipUtils::DecompressFileGZipBytes(empty, (dir_ / "e").string()), DecompressReturnCode::OK);
  InjectFreeSpace(ZipUtils::MinFreeSpace - 1);
  EXPECT_EQ(ZipUtils::DecompressFileGZipBytes(empty, (dir_ / "f").string()), DecompressReturnCode::SpaceNotEnough);
}

TEST_F(ZipUtilsTest, UnpacksWhatInfoZipMakes) {
  // The files cover nested folders, an empty file, a body of 70000 bytes and names outside ASCII.
  const stdfs::path source = dir_ / "src";
  const std::map<std::string, std::string> files{{"Main.lua", "print('hi')"},
                                                 {"Game/Logic/Foo.lua", std::string(70000, 'f')},
                                                 {"Game/empty.txt", ""},
                                                 {"名字/中文.txt", "utf-8 names"}};
  for (const auto& [name, text] : files) WriteText(source / name, text);
  // A file archive, and one written as a stream (sizes in data descriptors after each entry).
  const stdfs::path archive = dir_ / "infozip.zip";
  const stdfs::path streamed = dir_ / "streamed.zip";
  // The command changes into the source folder so that entry names come out relative, and the
  // archive lies outside that folder so that it does not pack itself.
  ASSERT_EQ(Shell("cd " + Quoted(source) + " && zip -q -r -9 " + Quoted(archive) + " ."), 0);
  // The parentheses are needed because Shell appends a redirection of its own. Without them it
  // would apply to zip as well, override the one given here and leave the streamed archive empty.
  ASSERT_EQ(Shell("(cd " + Quoted(source) + " && zip -q -r - . > " + Quoted(streamed) + ")"), 0);
  for (const stdfs::path& made : {archive, streamed}) {
    for (Form form : kForms) {
      SCOPED_TRACE(made.filename().string() + ", " + Name(form));
      const stdfs::path out = dir_ / "out" / made.stem() / Name(form);
      ASSERT_EQ(Unpack(form, made, out), DecompressReturnCode::OK);
      EXPECT_EQ(FileTree(out), files);
    }
  }
  // Info-ZIP stores real symlinks with -y: refused.
  stdfs::create_symlink("/etc/passwd", source / "pw");
  const stdfs::path withLink = dir_ / "withlink.zip";
  ASSERT_EQ(Shell("cd " + Quoted(source) + " && zip -q -r -y " + Quoted(withLink) + " pw"), 0);
  EXPECT_EQ(Unpack(Form::Path, withLink, dir_ / "linkout"), DecompressReturnCode::FileError);
  EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(dir_ / "linkout" / "pw")));
}

// An entry whose name is near the file system's 255-byte limit unpacks: its
// temporary name stays short.
TEST_F(ZipUtilsTest, NamesNearTheLengthLimitUnpack) {
  // The longest name already fills the limit of 255 bytes. A temporary name made by adding a
  // suffix to it could not be created, and at 250 even a short suffix would be too long.
  for (const std::size_t length : {244u, 250u, 255u}) {
    const std::string name(length, 'n');
    const stdfs::path archive = dir_ / ("long-" + std::to_string(length) + ".zip");
    // The middle member, a source path, is left empty, so the entry takes its content from the
    // text given with it.
    ASSERT_TRUE(ZipUtils::WriteArchive(archive, {{"deep/" + name, {}, "body"}}, 0));
    const stdfs::path out = dir_ / ("out-long-" + std::to_string(length));
    ASSERT_EQ(ZipUtils::DecompressFileGZip(archive.string(), out.string()), DecompressReturnCode::OK) << length;
    EXPECT_EQ(ReadText(out / "deep" / name), "body");
    std::size_t files = 0;
    // The comparison with one works because true adds 1 and false adds 0; folders do not count.
    for (const auto& item : stdfs::recursive_directory_iterator(out)) files += item.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file is left";
  }
}

// Only the named entry leaves an archive made by another packer: the files
// beside it ("Info_Local", "Info_Version") are not overwritten.
TEST_F(ZipUtilsTest, OneNamedEntryLeavesTheArchiveAndNothingElse) {
  const stdfs::path archive = dir_ / "Info.zip";
  ASSERT_TRUE(ZipUtils::WriteArchive(archive,
                                     {{"Info.assetbundle", {}, "new list"},
                                      {"Info_Local.assetbundle", {}, "foreign"},
                                      {"Info_Version", {}, "foreign"}},
                                     0));
  const stdfs::path out = dir_ / "bundles";
  // These two are in place beforehand and share their names with entries in the archive, so an
  // unpacker that wrote more than the entry asked for would change their text.
  WriteText(out / "Info_Local.assetbundle", "in force");
  WriteText(out / "Info_Version", "{}");
  EXPECT_EQ(ZipUtils::DecompressEntryGZip(archive.string(), out.string(), "Info.assetbundle"),
            DecompressReturnCode::OK);
  EXPECT_EQ(ReadText(out / "Info.assetbundle"), "new list");
  EXPECT_EQ(ReadText(out / "Info_Local.assetbundle"), "in force");
  EXPECT_EQ(ReadText(out / "Info_Version"), "{}");
  // An archive without the entry asked for is a broken one.
  EXPECT_EQ(ZipUtils::DecompressEntryGZip(archive.string(), out.string(), "AssetBundle"),
            DecompressReturnCode::FileError);
}

TEST_F(ZipUtilsTest, DirectoryOfArchivesStopsAtTheFirstFailure) {
  const stdfs::path in = dir_ / "in";
  stdfs::create_directories(in);
  BuildArchive(in / "b.zip", {{"from_b.txt", "b"}});
  BuildArchive(in / "c.zip", {{"from_c.txt", "c"}});
  // The damaged archive sorts before the two good ones, and nothing from those may appear. The
  // archives must therefore be taken in order of name, as the order of a directory listing is not
  // fixed.
  WriteText(in / "a.zip", "damaged");
  WriteText(in / "notes.txt", "not an archive, not read");
  EXPECT_EQ(ZipUtils::DecompressFileByDirGZip(in.string(), (dir_ / "out").string()), DecompressReturnCode::FileError);
  EXPECT_TRUE(FileTree(dir_ / "out").empty());

  stdfs::remove(in / "a.zip");
  EXPECT_EQ(ZipUtils::DecompressFileByDirGZip(in.string(), (dir_ / "out").string()), DecompressReturnCode::OK);
  EXPECT_EQ(FileTree(dir_ / "out"), (std::map<std::string, std::string>{{"from_b.txt", "b"}, {"from_c.txt", "c"}}));
  // A folder that does not exist is an error, not a folder with no archives in it.
  EXPECT_EQ(ZipUtils::DecompressFileByDirGZip((dir_ / "nowhere").string(), (dir_ / "out").string()),
            DecompressReturnCode::FileError);
}

// ---------------------------------------------------------------- packing

class ZipPackingTest : public ZipUtilsTest {
 protected:
  // Leaves four files that belong in an archive of the folder. The others are there to be left
  // out: two have ".meta" in their path, one is ".DS_Store", and one lies in a subfolder, which
  // only an explicit list of files reaches.
  void SetUp() override {
    ZipUtilsTest::SetUp();
    in_ = dir_ / "in";
    WriteText(in_ / "Main.lua", "print('main')");
    WriteText(in_ / "config.json", "{\"a\": 1}");
    WriteText(in_ / "noext", "plain");
    WriteText(in_ / "a.b.txt", "dots");
    WriteText(in_ / "Main.lua.meta", "skipped");
    WriteText(in_ / ".DS_Store", "skipped");
    WriteText(in_ / "x.metadata" / "inside.txt", "skipped: its path contains .meta");
    WriteText(in_ / "sub" / "nested.txt", "not directly inside");
  }
  // Entry names of an archive and their compression methods.
  static std::map<std::string, int> Methods(const stdfs::path& archive) {
    std::map<std::string, int> methods;
    int error = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    // An archive that cannot be opened gives an empty map, so a comparison with expected entries
    // fails instead of crashing.
    if (za == nullptr) return methods;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
      zip_stat_t stat;
      zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &stat);
      methods[stat.name] = stat.comp_method;
    }
    // Closes the archive without writing anything back to it.
    zip_discard(za);
    return methods;
  }
  // unzip -t as the oracle: the archive is sound for another tool.
  static bool UnzipAccepts(const stdfs::path& archive) { return Shell("unzip -t -q " + Quoted(archive)) == 0; }

  stdfs::path in_;
};

TEST_F(ZipPackingTest, OneArchivePerFileWithTheExtensionReplaced) {
  const stdfs::path out = dir_ / "multi";
  ZipUtils::CompressFileGZipToMultiFile(in_.string(), out.string());
  std::vector<std::string> made;
  for (const auto& item : stdfs::directory_iterator(out)) made.push_back(item.path().filename().string());
  // The order of a directory listing is unspecified, so the names are sorted before they are
  // compared.
  std::sort(made.begin(), made.end());
  // Only the last extension is replaced: "a.b.txt" becomes "a.b.zip", and "noext" simply gains
  // one. A "Main.lua.zip" here would mean that the ".meta" file had been packed.
  EXPECT_EQ(made, (std::vector<std::string>{"Main.zip", "a.b.zip", "config.zip", "noext.zip"}));
  for (const std::string& name : made) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(UnzipAccepts(out / name));
    EXPECT_EQ(Methods(out / name).size(), 1u);
  }
  EXPECT_EQ(Methods(out / "Main.zip"), (std::map<std::string, int>{{"Main.lua", ZIP_CM_DEFLATE}}));
  // The archive has lost the file's extension but the entry inside has kept it, so unpacking gives
  // "a.b.txt" again.
  ASSERT_EQ(ZipUtils::DecompressFileGZip((out / "a.b.zip").string(), (dir_ / "back").string()),
            DecompressReturnCode::OK);
  EXPECT_EQ(FileTree(dir_ / "back"), (std::map<std::string, std::string>{{"a.b.txt", "dots"}}));

  // A single file as input.
  ZipUtils::CompressFileGZipToMultiFile((in_ / "config.json").string(), (dir_ / "single").string());
  EXPECT_EQ(Methods(dir_ / "single" / "config.zip").count("config.json"), 1u);
}

TEST_F(ZipPackingTest, OneArchiveForAFolderSkipsMetaFilesAndPassesUnzip) {
  const stdfs::path archive = dir_ / "all.zip";
  ZipUtils::CompressFileGZip(in_.string() + "/", archive.string());
  ASSERT_TRUE(UnzipAccepts(archive));
  // The exact comparison also shows that "sub/nested.txt" is missing: packing a folder takes the
  // files directly inside it.
  EXPECT_EQ(Methods(archive), (std::map<std::string, int>{{"Main.lua", ZIP_CM_DEFLATE},
                                                          {"a.b.txt", ZIP_CM_DEFLATE},
                                                          {"config.json", ZIP_CM_DEFLATE},
                                                          {"noext", ZIP_CM_DEFLATE}}));
  // Without the trailing separator the names still come out relative.
  const stdfs::path bare = dir_ / "bare.zip";
  ZipUtils::CompressFileGZip(in_.string(), bare.string());
  // Two unreadable archives would compare equal as empty maps; the check of the first archive's
  // contents above is what gives this one its meaning.
  EXPECT_EQ(Methods(bare), Methods(archive));
}

TEST_F(ZipPackingTest, ListedFilesKeepTheirFoldersBelowThePrefixAndUnpackBack) {
  const std::string prefix = in_.string() + "/";
  // Of the four listed paths two contain ".meta" and are dropped, even though they were named
  // explicitly. The others lose the prefix and keep what follows, so "sub/nested.txt" stays in its
  // folder.
  const std::vector<std::string> files{prefix + "sub/nested.txt", prefix + "Main.lua", prefix + "x.metadata/inside.txt",
                                       prefix + "Main.lua.meta"};
  const stdfs::path archive = dir_ / "list.zip";
  ZipUtils::CompressFileGZip(prefix, files, archive.string());
  ASSERT_TRUE(UnzipAccepts(archive));
  const stdfs::path viaUnzip = dir_ / "unzip-out";
  // Unpacked by another tool first and by ZipUtils afterwards, with the same expectation, so an
  // error common to both directions of ZipUtils would still be noticed.
  ASSERT_EQ(Shell("unzip -q " + Quoted(archive) + " -d " + Quoted(viaUnzip)), 0);
  const std::map<std::string, std::string> expected{{"sub/nested.txt", "not directly inside"},
                                                    {"Main.lua", "print('main')"}};
  EXPECT_EQ(FileTree(viaUnzip), expected);
  ASSERT_EQ(ZipUtils::DecompressFileGZip(archive.string(), (dir_ / "ours").string()), DecompressReturnCode::OK);
  EXPECT_EQ(FileTree(dir_ / "ours"), expected);

  ZipUtils::CompressSingleFileGZip(prefix, prefix + "sub/nested.txt", (dir_ / "one.zip").string());
  EXPECT_EQ(Methods(dir_ / "one.zip"), (std::map<std::string, int>{{"sub/nested.txt", ZIP_CM_DEFLATE}}));
}

TEST_F(ZipPackingTest, FailuresAreLoggedNotThrown) {
  LogCapture log;
  // The listed file does not exist. The call returns normally, the log tells of the failure, and
  // no half-made archive is left behind.
  ZipUtils::CompressFileGZip(in_.string() + "/", {in_.string() + "/gone.txt"}, (dir_ / "x.zip").string());
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "Exception during processing")) << log.Dump();
  EXPECT_FALSE(stdfs::exists(dir_ / "x.zip"));
  // Cleared before the next call, or the line from the previous failure would satisfy the check
  // again.
  log.Clear();
  ZipUtils::CompressFileGZipToMultiFile((in_ / "gone.txt").string(), (dir_ / "m").string());
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "Exception during processing")) << log.Dump();
  log.Clear();
  ZipUtils::CompressFileGZip((dir_ / "no-such-folder").string(), (dir_ / "y.zip").string());
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "Exception during processing")) << log.Dump();
}

TEST_F(ZipPackingTest, FixedDateGivesTheSameBytes) {
  // One entry takes its content from memory and the other from a file on disk, so neither source
  // may bring in a date of its own.
  const std::vector<ZipUtils::Entry> entries{{"b.txt", {}, "bee"}, {"a/c.lua", in_ / "Main.lua", {}}};
  ASSERT_TRUE(ZipUtils::WriteArchive(dir_ / "1.zip", entries, 1700000000));
  ASSERT_TRUE(ZipUtils::WriteArchive(dir_ / "2.zip", entries, 1700000000));
  EXPECT_EQ(ReadText(dir_ / "1.zip"), ReadText(dir_ / "2.zip"));
  EXPECT_TRUE(UnzipAccepts(dir_ / "1.zip"));
  // An empty list still makes a valid archive.
  ASSERT_TRUE(ZipUtils::WriteArchive(dir_ / "empty.zip", {}, 1700000000));
  EXPECT_EQ(ZipUtils::DecompressFileGZip((dir_ / "empty.zip").string(), (dir_ / "e").string()),
            DecompressReturnCode::OK);
  std::string error;
  // Two entries of the same name are refused. The caller learns of it from the return value and
  // the text put into the optional last argument, not from an exception.
  EXPECT_FALSE(ZipUtils::WriteArchive(dir_ / "dup.zip", {{"x", {}, "1"}, {"x", {}, "2"}}, 0, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
