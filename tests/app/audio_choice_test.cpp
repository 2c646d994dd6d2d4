// The player's audio: --mic-file makes the microphone hear a WAV file, and
// without it SDL's audio serves headless through its dummy and disk
// drivers. A file that is missing or not a WAV is refused before anything runs.

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

class ShellAudioE2E : public ::testing::Test {
 protected:
  // The player for a few frames with `settings` ("NAME=value" words for
  // env) before its own arguments.
  testing_support::ProgramResult Run(std::vector<std::string> environment, std::vector<std::string> arguments) {
    std::vector<std::string> words = std::move(environment);
    words.push_back(SHELL_PLAYER_PATH);
    for (const char* fixed : {"--data", "", "--cache", "", "--frames", "3", "--fixed-dt", "0.03", "--settings", ""}) {
      words.emplace_back(fixed);
    }
    const std::size_t at = words.size() - 10;
    words[at + 1] = (folder_ / "data").string();
    words[at + 3] = folder_.path().string();
    words[at + 9] = std::string(SHELL_SOURCE_DIR) + "/game/settings/desktop.json";
    words.insert(words.end(), arguments.begin(), arguments.end());
    return testing_support::RunProgram("/usr/bin/env", words);
  }
  testing_support::TempDir folder_;
  const std::string speech_ = std::string(SHELL_SOURCE_DIR) + "/game/voice/message.wav";
};

TEST_F(ShellAudioE2E, TheBackendFollowsTheOptionsAndTheSdlDriver) {
  struct Case {
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    std::string line;
  };
  const std::string disk = "SDL_DISKAUDIOFILE=" + (folder_ / "out.raw").string();
  const std::vector<Case> cases = {
      {{"SDL_AUDIODRIVER=dummy"}, {}, "shell: audio through SDL: output"},
      {{"SDL_AUDIODRIVER=disk", disk, "SDL_DISKAUDIODELAY=0"}, {}, "shell: audio through SDL: output"},
      // The file wins over any device.
      {{"SDL_AUDIODRIVER=dummy"}, {"--mic-file", speech_}, "shell: audio from the file " + speech_},
  };
  for (const Case& c : cases) {
    const auto result = Run(c.environment, c.arguments);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(0, result.exitCode) << c.line << "\n" << result.out << result.err;
    EXPECT_NE(std::string::npos, (result.out + result.err).find(c.line)) << result.out << result.err;
    EXPECT_NE(std::string::npos, result.out.find("shell: ran 3 frames")) << result.out;
  }
}

TEST_F(ShellAudioE2E, AMicFileThatIsNoWavIsRefused) {
  const auto help = testing_support::RunProgram(SHELL_PLAYER_PATH, {"--help"});
  EXPECT_NE(std::string::npos, help.out.find("--mic-file WAV")) << help.out;
  const std::string text = (folder_ / "notes.wav").string();
  std::ofstream(text) << "not audio";
  struct Case {
    std::string file;
    std::string message;
  };
  for (const Case& c : {Case{(folder_ / "missing.wav").string(), "no such file"},
                        Case{folder_.path().string(), "a folder, not a file"}, Case{text, "not a RIFF/WAVE file"}}) {
    const auto result = Run({}, {"--mic-file", c.file});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(1, result.exitCode) << c.file;
    EXPECT_NE(std::string::npos, result.err.find("shell: --mic-file " + c.file + ": " + c.message)) << result.err;
    EXPECT_EQ(std::string::npos, result.out.find("ran")) << result.out;
  }
}

}  // namespace
