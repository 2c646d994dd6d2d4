/*
 * Checks the CommonUtils helpers: JSON key files and per-player files under a root folder, raw
 * text files, version comparison, MD5, speed text, URL escaping, the Wi-Fi check and crash
 * reports. File tests go through a fixture that points the root at a temporary folder, then read
 * the files directly to confirm what reached the disk. The root path and the application's folders
 * and overrides are static state. Tests that change them therefore put them back, in TearDown or
 * in their last statements.
 */
#include "log/CommonUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/app/application.h"
#include "engine/fs/fs.h"
#include "support/log_capture.h"
#include "support/process_state.h"
#include "support/temp_dir.h"

using testing_support::LogCapture;
using testing_support::TempDir;
namespace stdfs = std::filesystem;

namespace {

// The root is a subfolder of the temporary folder, so a file that escapes it lands beside it,
// where a test can look. It is not created here; the first access through CommonUtils has to do
// that.
class CommonUtilsFiles : public ::testing::Test {
 protected:
  void SetUp() override { CommonUtils::SetFileRootPath((dir_ / "root").string()); }
  void TearDown() override { testing_support::ResetProcessState(); }
  stdfs::path root() const { return dir_ / "root"; }
  // The marker text tells a file that cannot be read from one that exists and is empty.
  std::string Read(const std::string& name) const { return kelvo::fs::ReadFile(root() / name).value_or("<none>"); }
  // The stream is a temporary, so the text is flushed and the file closed by the end of the
  // statement, before CommonUtils opens it.
  void Write(const std::string& name, const std::string& text) const {
    stdfs::create_directories((root() / name).parent_path());
    std::ofstream(root() / name) << text;
  }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
};

}  // namespace

// Reading has a side effect: a missing file is created empty, along with its parent folders. An
// empty file then reads as having no keys instead of failing as invalid JSON.
TEST_F(CommonUtilsFiles, MissingFileIsCreatedEmpty) {
  EXPECT_EQ(CommonUtils::GetByFile("sub/dir/keys.json", "k", "dflt"), "dflt");
  EXPECT_TRUE(stdfs::is_regular_file(root() / "sub/dir/keys.json"));
  EXPECT_EQ(Read("sub/dir/keys.json"), "");
  EXPECT_EQ(CommonUtils::GetFileContent("other.txt"), "");
  EXPECT_TRUE(stdfs::exists(root() / "other.txt"));
}

// SaveToFile merges one key into the file, while SaveKeyFile replaces the whole content: "b" is
// still stored before that call and gone after it.
TEST_F(CommonUtilsFiles, KeyFilesRoundTrip) {
  CommonUtils::SaveToFile("keys.json", "a", "1");
  CommonUtils::SaveToFile("keys.json", "b", "two \"quoted\"");
  EXPECT_EQ(CommonUtils::GetByFile("keys.json", "a", ""), "1");
  EXPECT_EQ(CommonUtils::GetByFile("keys.json", "b", ""), "two \"quoted\"");
  // Both sides are compared as parsed JSON, so key order and whitespace in the file do not matter.
  EXPECT_EQ(nlohmann::json::parse(Read("keys.json")), nlohmann::json({{"a", "1"}, {"b", "two \"quoted\""}}));
  CommonUtils::DelByFile("keys.json", "a");
  EXPECT_EQ(CommonUtils::GetByFile("keys.json", "a", "gone"), "gone");
  CommonUtils::SaveKeyFile("keys.json", "only", "this");
  EXPECT_EQ(nlohmann::json::parse(Read("keys.json")), nlohmann::json({{"only", "this"}}));
  CommonUtils::SaveFileContent("raw.txt", "plain text");
  EXPECT_EQ(CommonUtils::GetFileContent("raw.txt"), "plain text");
}

// Player files have one more level: player id, then key, then string. A known player without the
// key and an unknown player both give the default.
TEST_F(CommonUtilsFiles, PlayerFilesRoundTrip) {
  CommonUtils::SavePlayerInfo("players.json", "1001", "name", "Ana");
  CommonUtils::SavePlayerInfo("players.json", "1001", "level", "7");
  CommonUtils::SavePlayerInfo("players.json", "1002", "name", "Bo");
  EXPECT_EQ(CommonUtils::GetPlayerInfo("players.json", "1001", "name", ""), "Ana");
  EXPECT_EQ(CommonUtils::GetPlayerInfo("players.json", "1001", "level", ""), "7");
  EXPECT_EQ(CommonUtils::GetPlayerInfo("players.json", "1002", "level", "none"), "none");
  EXPECT_EQ(CommonUtils::GetPlayerInfo("players.json", "9", "name", "none"), "none");
  EXPECT_EQ(nlohmann::json::parse(Read("players.json")),
            nlohmann::json({{"1001", {{"name", "Ana"}, {"level", "7"}}}, {"1002", {{"name", "Bo"}}}}));
}

// Invalid JSON raises on reading and on saving, and a failed save leaves the file's bytes as they
// were, so parsing has to come before any write. Valid JSON of the wrong shape raises
// std::runtime_error, which the JSON library's own exceptions do not derive from.
TEST_F(CommonUtilsFiles, CorruptJsonRaisesAndKeepsTheFile) {
  Write("bad.json", "{\"a\": ");
  EXPECT_THROW(CommonUtils::GetByFile("bad.json", "a", ""), nlohmann::json::parse_error);
  EXPECT_THROW(CommonUtils::SaveToFile("bad.json", "a", "1"), nlohmann::json::parse_error);
  EXPECT_EQ(Read("bad.json"), "{\"a\": ");
  Write("array.json", "[1, 2]");
  EXPECT_THROW(CommonUtils::GetByFile("array.json", "a", ""), std::runtime_error);
  Write("nested.json", "{\"a\": {\"b\": \"c\"}}");
  EXPECT_THROW(CommonUtils::GetByFile("nested.json", "a", ""), std::runtime_error);
  // The same file is valid as a player file, since "a" holds an object there; the flat file below
  // is the reverse case.
  EXPECT_EQ(CommonUtils::GetPlayerInfo("nested.json", "a", "b", ""), "c");
  Write("flat.json", "{\"a\": \"b\"}");
  EXPECT_THROW(CommonUtils::GetPlayerInfo("flat.json", "a", "b", ""), std::runtime_error);
  Write("blank.json", "  \n");
  // Whitespace alone would be a parse error for the JSON library, so blank content has to be
  // recognized before parsing.
  EXPECT_EQ(CommonUtils::GetByFile("blank.json", "a", "d"), "d");
}

TEST_F(CommonUtilsFiles, NamesOutsideTheRootAreRefused) {
  stdfs::create_directories(root());
  LogCapture log;
  // Three ways out of the root: a leading "..", an absolute path, and a name that only leaves
  // after normalizing, as "a/../../x.json" becomes "../x.json".
  for (const char* name : {"../escape.json", "/tmp/abs.json", "a/../../x.json"}) {
    CommonUtils::SaveToFile(name, "k", "v");
    EXPECT_EQ(CommonUtils::GetByFile(name, "k", "dflt"), "dflt") << name;
  }
  EXPECT_FALSE(stdfs::exists(dir() / "escape.json"));
  EXPECT_FALSE(stdfs::exists(dir() / "x.json"));
  // Three names, each refused once on saving and once on reading, make 6. Refusal is logged and
  // not thrown, and a refused read returns the default.
  EXPECT_EQ(log.Count(kelvo::LogType::Error, "refused file name"), 6) << log.Dump();
}

// With no root of its own, CommonUtils uses a subfolder of the application's data folder. The
// returned path ends in a slash even when the given one does not.
TEST(CommonUtilsRoot, DefaultsToTheDataFolderOfTheApp) {
  kelvo::Application::SetPersistentDataFolder("/some/data");
  CommonUtils::SetFileRootPath("");
  EXPECT_EQ(CommonUtils::FileRootPath(), "/some/data/luaframework/");
  CommonUtils::SetFileRootPath("/other");
  EXPECT_EQ(CommonUtils::FileRootPath(), "/other/");
  CommonUtils::SetFileRootPath("");
  kelvo::Application::SetPersistentDataFolder("");
}

TEST(CommonUtilsVersion, ComparesPartByPart) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Parts compare as numbers, so 1.9 is below 1.10, and missing parts count as zero, so "2" equals
  // "2.0.0". Spaces around a part and a leading sign are accepted. 2147483647 is the largest
  // 32-bit signed value and still has to parse.
  const Case cases[] = {
      {"2.0.1", "2.0", 1},   {"2", "2.0.0", 0},  {"1.9", "1.10", -1}, {"1.0", "1", 0}, {" 3 ", "+3", 0},
      {"1.2.3", "1.2.3", 0}, {"0.9.9", "1", -1}, {"10.0", "9.99", 1}, {"-1", "0", -1}, {"2147483647", "0", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommonUtils::CompareVersion(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign, which also runs each case with the shorter text
    // on the other side.
    EXPECT_EQ(CommonUtils::CompareVersion(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(CommonUtilsVersion, PartsThatAreNotIntegersRaise) {
  // Parts are parsed as the walk reaches them, so each text is compared with itself.
  for (const char* bad : {"1.a", "", "99999999999", "1..2", "2.", "1.2b", "+-1", "1 2", "0x10", "1.+"}) {
    // Covers empty parts ("1..2", "2."), trailing characters, a doubled or lone sign, an inner
    // space and a hex prefix. A number too large for an int raises the same invalid_argument, not
    // out_of_range.
    EXPECT_THROW(CommonUtils::CompareVersion(bad, bad), std::invalid_argument) << "\"" << bad << "\"";
  }
}

TEST(CommonUtilsDigest, UpperCaseMd5OfAsciiBytes) {
  // This and the next value are the well-known MD5 digests of the empty input and of "abc",
  // written as 32 upper-case hex digits.
  EXPECT_EQ(CommonUtils::CreateMD5Hash(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(CommonUtils::CreateMD5Hash("abc"), "900150983CD24FB0D6963F7D28E17F72");
  // Characters outside ASCII count as "?" each, two for one beyond the basic plane.
  EXPECT_EQ(CommonUtils::CreateMD5Hash("a\xC3\xA9"), CommonUtils::CreateMD5Hash("a?"));
  // Three UTF-8 bytes make one "?" here, and the four bytes in the next check make two, so the
  // count follows UTF-16 units, not bytes.
  EXPECT_EQ(CommonUtils::CreateMD5Hash("\xE5\xAF\x86x"), CommonUtils::CreateMD5Hash("?x"));
  EXPECT_EQ(CommonUtils::CreateMD5Hash("\xF0\x9F\x98\x80"), CommonUtils::CreateMD5Hash("??"));
}

TEST(CommonUtilsSpeed, FormatsMegaKiloAndBytes) {
  struct Case {
    float distance;
    float time;
    const char* expected;
  };
  // The distance is in megabytes. 3 / 2 gives 1.5MB/s, 1 / 2 gives 0.5 MB or 512KB/s, and 0.0005
  // MB is 524.288 bytes, shown as 524B/s. Exactly 1 MB still prints as 1024KB/s, so the larger
  // unit starts above 1. A zero or negative time, NaN, or a quotient that overflows to infinity
  // gives 0B/s.
  const Case cases[] = {
      {3.0f, 2.0f, "1.5MB/s"}, {1.0f, 2.0f, "512KB/s"},  {0.0005f, 1.0f, "524B/s"}, {4.6f, 2.0f, "2.3MB/s"},
      {5.0f, 1.0f, "5MB/s"},   {1.0f, 1.0f, "1024KB/s"}, {1.0f, 0.0f, "0B/s"},      {1.0f, -1.0f, "0B/s"},
      {0.0f, 5.0f, "0B/s"},    {1e30f, 1e-30f, "0B/s"},  {1.0f, NAN, "0B/s"},       {NAN, 1.0f, "0B/s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommonUtils::TransformNetSpeedStr(c.distance, c.time), c.expected) << c.distance << " / " << c.time;
  }
}

TEST(CommonUtilsMisc, EscapeAndWifi) {
  // Letters, digits and "-", "_", ".", "~" pass unchanged; everything else is escaped per UTF-8
  // byte with upper-case hex digits.
  EXPECT_EQ(CommonUtils::EscapeURL("a b&c=d/e?f~g-h_i.j"), "a%20b%26c%3Dd%2Fe%3Ff~g-h_i.j");
  EXPECT_EQ(CommonUtils::EscapeURL("\xC3\xA9"), "%C3%A9");
  EXPECT_EQ(CommonUtils::EscapeURL(""), "");

  using kelvo::NetworkReachability;
  kelvo::Application::SetReachabilityOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
  EXPECT_TRUE(CommonUtils::IsWifiConnect());
  kelvo::Application::SetReachabilityOverride(NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_FALSE(CommonUtils::IsWifiConnect());
  kelvo::Application::SetReachabilityOverride(NetworkReachability::NotReachable);
  EXPECT_FALSE(CommonUtils::IsWifiConnect());
  // The override is static, so it is removed here to keep later tests from seeing a fixed network
  // state.
  kelvo::Application::SetReachabilityOverride(std::nullopt);
}

TEST(CommonUtilsReport, HandsTheTextsToTheCrashReporter) {
  TempDir cache;
  kelvo::Application::SetTemporaryCacheFolder(cache.path().string());
  CommonUtils::ReportException("InitFaild", "StartUp: disk full", "at Boot()\nat Main()");
  const auto lines = kelvo::fs::ReadFile(cache / "crash-reports.jsonl");
  // Reset before the first ASSERT, which would leave the test early and let the temporary folder's
  // path outlive the folder.
  kelvo::Application::SetTemporaryCacheFolder("");
  ASSERT_TRUE(lines);
  // The file holds one JSON object per line. The line break inside the stack text is escaped in
  // JSON, so the first raw newline really ends the first record.
  const auto report = nlohmann::json::parse(lines->substr(0, lines->find('\n')));
  EXPECT_EQ(report.at("name"), "InitFaild");
  EXPECT_EQ(report.at("message"), "StartUp: disk full");
  EXPECT_EQ(report.at("stack"), "at Boot()\nat Main()");
}
