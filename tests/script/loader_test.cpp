#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "boot/LocalHotfix.h"
#include "script/Enigma.h"
#include "script/LuaFileUtils.h"
#include "script/LuaZIPConfig.h"
#include "script_world.h"
#include "sdk/CrashReporter.h"

namespace script_testing {
namespace {

using LuaFramework::LuaFileUtils;
using LuaFramework::LuaZIPConfig;

class LoaderTest : public ScriptTest {
 protected:
  LuaFileUtils& loader = LuaFileUtils::Instance();

  // Writes a file whose bytes are `text` scrambled as the packer does.
  void WriteScrambled(const std::string& relative, std::string text) {
    // EncodeFile scrambles text in place and takes the start position from the name, so it must
    // get the file name that is used for reading later. The parameter is a copy, so the caller's
    // string stays plain.
    ASSERT_TRUE(Marlo::Enigma::Instance().EncodeFile(relative, text));
    WriteScript(relative, text);
  }
};

TEST_F(LoaderTest, SearchPatternsAreTriedInOrder) {
  const std::filesystem::path first = temp / "first";
  std::filesystem::create_directories(first / "Game");
  std::ofstream(first / "Game" / "Both.lua") << "first";
  WriteScript("Game/Both.lua", "second");
  WriteScript("Game/Only.lua", "only");
  // Game/Both exists under both folders, and the pattern added first wins.
  loader.AddSearchPath(first.string() + "/?.lua");
  loader.AddSearchPath(scripts.string() + "/?.lua");

  struct Case {
    std::string name;
    std::string expected;  // text read, "" = nothing
  };
  const Case cases[] = {
      {"Game/Both", "first"},
      {"Game/Both.lua", "first"},
      {"Game/Only", "only"},
      {"Game/Only.lua", "only"},
      {(scripts / "Game/Only").string(), "only"},      // absolute, ".lua" added
      {(scripts / "Game/Only.lua").string(), "only"},  // absolute as it is
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto text = loader.ReadFile(c.name);
    if (c.expected.empty()) {
      EXPECT_FALSE(text.has_value());
    } else {
      ASSERT_TRUE(text.has_value());
      EXPECT_EQ(*text, c.expected);
    }
  }
}

TEST_F(LoaderTest, MissListsEveryTriedPathOnceAndIsReported) {
  loader.AddSearchPath("/nowhere/a/?.lua");
  loader.AddSearchPath("/nowhere/b/?.lua");
  EXPECT_FALSE(loader.FindFile("Game/Logic/Gone.lua").has_value());
  EXPECT_EQ(log.Count(kelvo::LogType::Error,
                      "Lua Miss!>>Game/Logic/Gone|/nowhere/a/Game/Logic/Gone.lua|/nowhere/b/Game/Logic/Gone.lua"),
            1)
      << log.Dump();
  // The crash report carries the same text and an empty stack.
  std::ifstream reports(temp / "cache" / CrashReporter::ReportFileName);
  std::string line;
  ASSERT_TRUE(std::getline(reports, line));
  const auto report = nlohmann::json::parse(line);
  EXPECT_EQ(report["name"], "Lua Miss!");
  EXPECT_EQ(report["message"],
            "Lua Miss!>>Game/Logic/Gone|/nowhere/a/Game/Logic/Gone.lua|/nowhere/b/Game/Logic/Gone.lua");
  EXPECT_EQ(report["stack"], "");
}

TEST_F(LoaderTest, PlainFoldersAreRecognisedWithEitherSeparator) {
  const auto& paths = LuaZIPConfig::Instance().NoEncryptPaths();
  ASSERT_EQ(paths.size(), 20u);
  // Entries 0 and 1 are one folder written with slashes and with backslashes, and 19 is the last
  // entry.
  EXPECT_EQ(paths[0], "Game/Logic/Data");
  EXPECT_EQ(paths[1], "Game\\Logic\\Data");
  EXPECT_EQ(paths[19], "Game\\Logic\\GameState");

  struct Case {
    const char* path;
    bool needsDescrambling;
  };
  const Case cases[] = {
      {"/d/lua/Game/Logic/Data/Cards.lua", false},
      {"C:\\d\\lua\\Game\\Logic\\Data\\Cards.lua", false},
      {"/d/lua/Game/Logic/GameUI/Room/Seat.lua", false},
      {"/d/lua/Game/Logic/Foo.lua", true},
      {"/d/lua/Main.lua", true},
      {"/d/lua/Game/Logic/DataX.lua", false},  // a substring match, as the packer does it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LuaZIPConfig::Instance().IsNeedEncrypt(c.path), c.needsDescrambling);
  }
  // With a local hotfix on, the path that needed descrambling above no longer does.
  LocalHotfix::isLocalHotfix = true;
  EXPECT_FALSE(LuaZIPConfig::Instance().IsNeedEncrypt("/d/lua/Game/Logic/Foo.lua"));
}

TEST_F(LoaderTest, ReleaseBuildsDescrambleOutsideThePlainFolders) {
  const std::string text = "return 'scrambled script'\n";
  WriteScrambled("Game/Logic/Foo.lua", text);         // starts at position 3
  WriteScript("Game/Logic/Data/Cards.lua", "plain");  // a plain folder
  loader.AddSearchPath(scripts.string() + "/?.lua");

  loader.BeEncrypt = true;
  EXPECT_EQ(loader.ReadFile("Game/Logic/Foo").value(), text);
  EXPECT_EQ(loader.ReadFile("Game/Logic/Data/Cards").value(), "plain");

  // A debug build reads the same file as it is on disk.
  loader.BeEncrypt = false;
  EXPECT_NE(loader.ReadFile("Game/Logic/Foo").value(), text);
}

TEST_F(LoaderTest, DescrambleStartsAtTheNameLengthAndInvertsScrambling) {
  std::string bytes(70000, 'x');  // long enough to carry into the first table
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
  auto& enigma = Marlo::Enigma::Instance();
  EXPECT_EQ(Marlo::Enigma::StartIndexFor("Game/Logic/Foo.lua"), 3);
  EXPECT_EQ(Marlo::Enigma::StartIndexFor("Main.lua"), 4);

  std::string scrambled = bytes;
  ASSERT_TRUE(enigma.SetEncodeIndex(3));
  enigma.encode(scrambled);
  EXPECT_NE(scrambled, bytes);
  std::string back = scrambled;
  ASSERT_TRUE(enigma.DecodeFile("x/Foo.lua", back));
  EXPECT_EQ(back, bytes);
}

// The mask of byte `k` of a file whose positions start at `start`, counted
// from the odometer rule alone: the third position moves with every byte,
// the second with every wrap of the third, the first with every wrap of the
// second.
std::uint8_t MaskByTheRule(int start, std::size_t k) {
  const std::size_t third = static_cast<std::size_t>(start) + k;
  const std::size_t second = static_cast<std::size_t>(start) + third / 256;
  const std::size_t first = static_cast<std::size_t>(start) + second / 256;
  return Marlo::Enigma::STATIC_GEAR1[first % 256] ^ Marlo::Enigma::STATIC_GEAR2[second % 256] ^
         Marlo::Enigma::STATIC_GEAR3[third % 256];
}

TEST_F(LoaderTest, DescramblingMasksEveryByteByTheOdometerRule) {
  struct Case {
    const char* path;
    int start;  // the length of the file's name
    std::size_t byte;
  };
  // "Foo" starts at 3: the third table wraps at byte 253 and again at 509,
  // the second at 64765, the first at 16579837.
  const char* foo = "Game/Logic/Foo.lua";
  const Case cases[] = {
      {foo, 3, 0},          {foo, 3, 1},          {foo, 3, 252},      {foo, 3, 253},      {foo, 3, 254},
      {foo, 3, 509},        {foo, 3, 510},        {foo, 3, 64764},    {foo, 3, 64765},    {foo, 3, 64766},
      {foo, 3, 16579836},   {foo, 3, 16579837},   {foo, 3, 16579838}, {"Main.lua", 4, 0}, {"Main.lua", 4, 251},
      {"Main.lua", 4, 252}, {"Main.lua", 4, 253},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " byte " + std::to_string(c.byte));
    // A file of zero bytes descrambles to the masks themselves.
    std::string masks(c.byte + 1, '\0');
    ASSERT_TRUE(Marlo::Enigma::Instance().DecodeFile(c.path, masks));
    EXPECT_EQ(static_cast<std::uint8_t>(masks[c.byte]), MaskByTheRule(c.start, c.byte));
  }
}

TEST_F(LoaderTest, AnOverlongNameIsRefusedNotMisread) {
  std::string bytes = "text";
  // A name of 256 letters asks for position 256, which is out of range; the call fails and leaves
  // the buffer as it was.
  EXPECT_FALSE(Marlo::Enigma::Instance().DecodeFile("/d/" + std::string(256, 'n') + ".lua", bytes));
  EXPECT_EQ(bytes, "text");
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "Index is out of range. Index=256")) << log.Dump();
}

}  // namespace
}  // namespace script_testing
