// The demo game's voice message, run by the real scripts of game/lua in a
// run's VM: recorded from the bundled speech file, sent through the demo
// server's chat relay, received by another player, decoded and played.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/AppConst.h"
#include "core/Util.h"
#include "core/VarorAdiviz.h"
#include "core/core_world.h"
#include "engine/audio/audio_backend.h"
#include "engine/audio/file/file_audio.h"
#include "engine/audio/null/null_audio.h"
#include "voice/MicrophoneManager.h"
#ifdef DEMO_SERVER_PATH
#include "tools/demo_server/demo_server_process.h"
#endif

namespace core_test {
namespace {

class VoiceDemoE2E : public CoreWorld {
 protected:
  void SetUp() override {
    CoreWorld::SetUp();
    // Must be set before CreateRoot, since the demo's scripts are run by the run state's modules.
    VarorAdiviz::startInRunState = true;
    const std::string lua = LuaFramework::Util::LuaDirectory();
    std::filesystem::create_directories(lua);
    // The game's own scripts are copied into the directory that the Lua module loads from, with
    // subfolders, so the test runs the real demo.
    std::filesystem::copy(std::string(SHELL_SOURCE_DIR) + "/game/lua", lua, std::filesystem::copy_options::recursive);
  }
  void TearDown() override {
    // The world goes down first, while the audio backend and the microphone hooks are still
    // installed; only then are these statics cleared.
    CoreWorld::TearDown();
    kelvo::Audio::Install(nullptr);
    MicrophoneManager::SetNativeLookup(nullptr);
    MicrophoneManager::SetHostCall(nullptr);
    VarorAdiviz::startInRunState = false;
    // The address and port are static too. Left in place, they would send the next test to a
    // server that has gone.
    LuaFramework::AppConst::SocketAddress.clear();
    LuaFramework::AppConst::SocketPort = 0;
  }
  void HearSpeech() {
    const std::string wav = std::string(SHELL_SOURCE_DIR) + "/game/voice/message.wav";
    // The speech file takes the place of a microphone, so the recording has known content.
    kelvo::Audio::Install(std::make_unique<kelvo::FileAudioBackend>(wav));
  }
  // Runs the game until the demo's last line or a deadline of frames.
  bool RunUntil(const std::string& line) {
    CreateRoot();
    // Gives up with false after 2000 frames, so a stalled demo fails instead of hanging the run.
    // Audio and server settings must be in place before this call, because it also creates the
    // root.
    return StepUntil([&] { return log_.Contains(line); }, 2000);
  }
  testing_support::LogCapture log_;
};

#ifdef DEMO_SERVER_PATH
TEST_F(VoiceDemoE2E, TheMessageGoesThroughTheChatRelayAndIsPlayedByTheListener) {
  demo_test::DemoServerProcess server;
  ASSERT_EQ(server.Start({}), "");
  LuaFramework::AppConst::SocketAddress = "127.0.0.1";
  // The port is known only once the server has started, so it is read from the running process.
  LuaFramework::AppConst::SocketPort = server.port();
  HearSpeech();
  ASSERT_TRUE(RunUntil("playing: ")) << log_.Dump() << server.LogText();
  // The wait above ends on "playing: " with either result; this list then insists on "playing:
  // true". It checks that each stage was logged, not in which order.
  for (const char* line : {"bob sits in room voice-room", "carol sits in room voice-room", "recorded 3 s: ",
                           " packets at 16 kHz", "sent ", "bob received a voice message: ", "identical to what was sent",
                           "into a 16000 Hz clip of ", "playing: true"}) {
    EXPECT_TRUE(log_.Contains(line)) << line << "\n" << log_.Dump();
  }
}
#endif

// With no address set, the demo skips the relay and plays its own recording, which must still
// decode to a 16 kHz clip.
TEST_F(VoiceDemoE2E, WithoutAServerTheMessagePlaysHere) {
  HearSpeech();
  ASSERT_TRUE(RunUntil("playing: ")) << log_.Dump();
  EXPECT_TRUE(log_.Contains("no game server: playing the message here")) << log_.Dump();
  EXPECT_TRUE(log_.Contains("into a 16000 Hz clip of ")) << log_.Dump();
  EXPECT_FALSE(log_.Contains("DIFFERENT")) << log_.Dump();
}

// The null backend offers no recording, and the demo has to end with its own message instead of
// going on to the recorded stage.
TEST_F(VoiceDemoE2E, WithoutAMicrophoneTheDemoSaysSo) {
  kelvo::Audio::Install(std::make_unique<kelvo::NullAudioBackend>());
  ASSERT_TRUE(RunUntil("VoiceDemo: no recording began")) << log_.Dump();
  EXPECT_FALSE(log_.Contains("recorded ")) << log_.Dump();
}

}  // namespace
}  // namespace core_test
