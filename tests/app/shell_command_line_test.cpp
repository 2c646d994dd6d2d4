// The player's command line as a new user meets it: help, unknown options,
// bad numbers and bad folders are answered before anything runs.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using testing_support::RunProgram;

// Starts the real player binary once per argument list and judges it by its exit code, standard
// output and standard error. Exit code 2 stands for a command line that is malformed in itself, 1
// for a file or folder that cannot be used, and 0 for help, the API dump and a finished headless
// run. The tests share no state; the files they need are made in the fixture's own folder first.
class ShellCommandLineE2E : public ::testing::Test {
 protected:
  // Passes no time limit, so RunProgram's default applies. Callers assert `started` before they
  // read the exit code, which tells nothing about a player that did not start.
  testing_support::ProgramResult Run(std::vector<std::string> arguments) {
    return RunProgram(SHELL_PLAYER_PATH, arguments);
  }
  // GoogleTest makes a new fixture object for each test, so this folder is shared by the runs
  // within one test but not between tests.
  testing_support::TempDir folder_;
};

// Looks for each option together with its value's placeholder, in no fixed order. A renamed or
// dropped option fails here; a newly added one goes unnoticed until it joins this list.
TEST_F(ShellCommandLineE2E, HelpListsEveryOptionWithItsMeaning) {
  for (const char* flag : {"--help", "-h"}) {
    const auto result = Run({flag});
    ASSERT_TRUE(result.started);
    // Asking for help is a success, and its text belongs on standard output, not on standard
    // error.
    EXPECT_EQ(0, result.exitCode) << flag;
    for (const char* option : {"--package DIR",
                               "--data DIR",
                               "--cache DIR",
                               "--settings FILE",
                               "--headless",
                               "--frames N",
                               "--fixed-dt SECONDS",
                               "--run-scripts",
                               "--host-scenario FILE",
                               "--record-net FILE",
                               "--replay-net FILE",
                               "--game-server ADDRESS:PORT",
                               "--dump-lua-api DIR",
                               "--ca-file FILE",
                               "--reachability wifi|mobile|none",
                               "--log",
                               "--quit-after-boot",
                               "--answer-dialogs confirm|cancel,...",
                               "--seed N",
                               "--click FRAME:NAME",
                               "--help, -h"}) {
      EXPECT_NE(std::string::npos, result.out.find(option)) << flag << " lacks " << option;
    }
  }
}

// Each row of the table is a separate run of the player. It must end by itself with the row's exit
// code and have the row's text somewhere in its standard error.
TEST_F(ShellCommandLineE2E, RefusesBadArgumentsWithTheirReason) {
  const std::string file = (folder_ / "a-file").string();
  // The stream is a temporary, closed at the end of this statement, so the byte is on disk before
  // a run reads it. This one file serves as "not a folder", "no PEM certificate" and "not a JSON
  // object".
  std::ofstream(file) << "x";
  const std::string readOnly = (folder_ / "read-only").string();
  // Mode 0500 lets the owner list and enter the folder but not write in it. Root is not held back
  // by mode bits, so the row below has to pick another folder for root.
  mkdir(readOnly.c_str(), 0500);
  const bool root = geteuid() == 0;  // root writes anywhere but /proc
  // A sparse file past the settings cap (no disk space taken).
  const std::string huge = (folder_ / "huge.json").string();
  std::ofstream(huge) << "{}";
  // 16u << 20 is 16777216 bytes, so the file is 16777217 bytes long: one byte past 16 MiB, the
  // smallest size for which the expected "more than the 16 MiB" is true.
  std::filesystem::resize_file(huge, (16u << 20) + 1);

  // `message` is a fragment, not the whole text, so a row can leave out wording it does not care
  // about. Rows that name the option or path in it also check that the user is told which argument
  // was wrong.
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;
  };
  // The numeric rows sit at the edges of parsing: 99999999999 does not fit 32 bits, 1e999 exceeds
  // a double, "12abc" must not pass as 12, and port 65536 is one past the last. Rows that add
  // --data and --cache give the player usable folders, so the refusal can only come from the
  // option under test.
  const std::vector<Case> cases = {
      {{"--bogus"}, 2, "unknown option --bogus"},
      {{"--bogus", "value"}, 2, "unknown option --bogus"},
      {{"stray"}, 2, "unexpected argument stray"},
      {{"--frames"}, 2, "--frames needs a value"},
      {{"--frames", "99999999999"}, 2, "too large"},
      {{"--frames", "-3"}, 2, "whole number"},
      {{"--frames", "12abc"}, 2, "whole number"},
      {{"--fixed-dt", "0"}, 2, "positive number of seconds"},
      {{"--fixed-dt", "1e999"}, 2, "out of range"},
      {{"--data", ""}, 2, "--data needs a non-empty value"},
      {{"--package", (folder_ / "missing").string()}, 1, "no such folder"},
      {{"--package", file}, 1, "not a folder"},
      {{"--cache", (folder_ / "missing").string()}, 1, "no such folder"},
      {{"--cache", root ? "/proc" : readOnly}, 1, "cannot be written"},
      {{"--data", file + "/below"}, 1, "not a folder"},
      {{"--settings", (folder_ / "missing.json").string(), "--data", (folder_ / "d").string(), "--cache",
        folder_.path().string(), "--frames", "1"},
       1,
       "cannot use the settings file"},
      {{"--record-net", "a", "--replay-net", "b"}, 2, "cannot be used together"},
      {{"--reachability", "cable"}, 2, "needs wifi, mobile or none"},
      {{"--answer-dialogs", "confirm,maybe"}, 2, "needs confirm or cancel"},
      {{"--ca-file", (folder_ / "missing.pem").string()},
       1,
       "--ca-file " + (folder_ / "missing.pem").string() + ": no such file"},
      {{"--ca-file", folder_.path().string()}, 1, "a folder, not a file"},
      {{"--ca-file", "/dev/zero"}, 1, "--ca-file /dev/zero: not a regular file"},
      {{"--ca-file", file}, 1, "--ca-file " + file + ": holds no PEM certificate"},
      // A device as the microphone's WAV was read without end.
      {{"--mic-file", "/dev/zero"}, 1, "--mic-file /dev/zero: not a regular file"},
      {{"--dump-lua-api", file}, 1, "not a folder"},
      {{"--seed", "-1"}, 2, "--seed needs a whole number"},
      {{"--click", "40"}, 2, "--click needs FRAME:NAME"},
      {{"--click", "0:Play"}, 2, "--click needs FRAME:NAME"},
      {{"--click", "5:"}, 2, "--click needs FRAME:NAME"},
      {{"--dump-lua-api", (folder_ / "missing" / "deeper").string()}, 1, "cannot be created"},
      {{"--game-server", "localhost"}, 2, "needs ADDRESS:PORT"},
      {{"--game-server", ":7000"}, 2, "needs ADDRESS:PORT"},
      {{"--game-server", "[]:7000"}, 2, "needs ADDRESS:PORT"},
      {{"--game-server", "127.0.0.1:0"}, 2, "port from 1 to 65535"},
      {{"--game-server", "127.0.0.1:65536"}, 2, "port from 1 to 65535"},
      {{"--game-server", "127.0.0.1:70x"}, 2, "port from 1 to 65535"},
      {{"--game-server", "127.0.0.1:"}, 2, "port from 1 to 65535"},
      {{"--replay-net", (folder_ / "missing.jsonl").string(), "--data", (folder_ / "d").string(), "--cache",
        folder_.path().string()},
       1,
       "cannot open the network recording"},
      {{"--host-scenario", (folder_ / "missing.json").string(), "--data", (folder_ / "d").string(), "--cache",
        folder_.path().string()},
       1,
       "cannot open the host scenario"},
      {{"--host-scenario", file, "--data", (folder_ / "d").string(), "--cache", folder_.path().string()},
       1,
       "not a JSON object"},
      // Option files that are devices, folders or too large are refused before the start.
      {{"--settings", "/dev/zero"}, 1, "--settings /dev/zero: not a regular file"},
      {{"--host-scenario", "/dev/zero"}, 1, "--host-scenario /dev/zero: not a regular file"},
      {{"--replay-net", "/dev/zero"}, 1, "--replay-net /dev/zero: not a regular file"},
      {{"--settings", folder_.path().string()}, 1, "not a regular file"},
      {{"--settings", huge}, 1, "more than the 16 MiB"},
      {{"--record-net", (folder_ / "missing" / "net.jsonl").string()}, 1, "--record-net"},
      {{"--record-net", folder_.path().string()}, 1, "not a regular file"},
  };
  // The rows run one after another in the same folder, so whatever a run leaves there is seen by
  // the rows after it. Keep this in mind when adding a row that creates files.
  for (const Case& c : cases) {
    const auto result = Run(c.arguments);
    std::string shown;
    // The brackets make an empty argument visible in a failure: the row with an empty --data
    // prints as [--data][].
    for (const auto& a : c.arguments) shown += "[" + a + "]";
    ASSERT_TRUE(result.started);
    // A run that reads an endless device such as /dev/zero to its end would show up here as a
    // timeout.
    EXPECT_FALSE(result.timedOut) << shown;
    EXPECT_EQ(c.exitCode, result.exitCode) << shown << "\n" << result.err;
    EXPECT_NE(std::string::npos, result.err.find(c.message)) << shown << "\n" << result.err;
  }
}

// The file's content is checked in the binding's tests; here: the player
// writes it with the application core's classes too, and runs no game.
TEST_F(ShellCommandLineE2E, DumpLuaApiWritesTheAnnotationFileAndExits) {
  // The folder "api" does not exist yet; the player has to create it. Only its parent is there,
  // unlike the refused row above whose parent is missing too.
  const auto result = Run({"--dump-lua-api", (folder_ / "api").string()});
  ASSERT_TRUE(result.started);
  EXPECT_EQ(0, result.exitCode) << result.err;
  EXPECT_NE(std::string::npos, result.out.find("shell: wrote ")) << result.out;
  EXPECT_EQ(std::string::npos, result.out.find("VarorAdiviz")) << "the game ran:\n" << result.out;
  std::ifstream file(folder_ / "api" / "shell_api.lua");
  // Stops here if the file was not written; otherwise each check below would fail on an empty
  // text.
  ASSERT_TRUE(file.good());
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // rfind with position 0 tries only the very start of the text, so this is a "starts with" check.
  EXPECT_EQ(0u, text.rfind("---@meta\n", 0));
  // The line break at the end of each entry pins the end of the line: "---@class pb" followed by a
  // longer name or a base class would not match.
  for (const char* line :
       {"---@class LuaFramework.AppConst\n", "---@class Marlo.TCP.TcpClient\n",
        "---@class Marlo.TCP.InputPacket : Marlo.TCP.Packet\n", "---@enum LogLevel\n",
        "---@class LuaGameObjectBridge : Component\n", "---@class pb\n",
        "function pb.decode(type, bytes, target) end\n", "function pb.encode_hook(type, fn) end\n"}) {
    EXPECT_NE(std::string::npos, text.find(line)) << line;
  }
}

TEST_F(ShellCommandLineE2E, PlainHeadlessRunShowsItsTicks) {
  // The data folder does not exist yet and is no error, while a missing --cache folder is refused,
  // so the cache gets the existing one. 31 frames let the line for frame 30 appear, after 30 x
  // 0.0333333 = 0.999999 seconds of fixed steps.
  const auto result = Run({"--headless", "--frames", "31", "--fixed-dt", "0.0333333", "--data",
                           (folder_ / "data").string(), "--cache", folder_.path().string()});
  ASSERT_TRUE(result.started);
  EXPECT_EQ(0, result.exitCode) << result.err;
  EXPECT_NE(std::string::npos, result.out.find("shell: frame 30,")) << result.out;
  // No settings file is given in this run, and the output must then mention the option.
  EXPECT_NE(std::string::npos, result.out.find("--settings")) << "no hint on how to see the log:\n" << result.out;
}

}  // namespace
