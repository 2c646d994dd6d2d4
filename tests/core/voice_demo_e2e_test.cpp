// The demo game's voice message, run by the real scripts of game/lua in a
// run's VM: recorded from the bundled speech file, sent through the demo
// server's chat relay, received by another player, decoded and played.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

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
    VarorAdiviz::startInRunState = true;
    const std::string lua = LuaFramework::Util::LuaDirectory();
    std::filesystem::create_directories(lua);
    std::filesystem::copy(std::string(SHELL_SOURCE_DIR) + "/game/lua", lua, std::filesystem::copy_options::recursive);
  }
  void TearDown() override {
    CoreWorld::TearDown();
    kelvo::Audio::Install(nullptr);
    MicrophoneManager::SetNativeLookup(nullptr);
    MicrophoneManager::SetHostCall(nullptr);
    VarorAdiviz::startInRunState = false;
    LuaFramework::AppConst::SocketAddress.clear();
  }
  void HearSpeech() {
    const std::string wav = std::string(SHELL_SOURCE_DIR) + "/game/voice/message.wav";
    kelvo::Audio::Install(std::make_unique<kelvo::FileAudioBackend>(wav));
  }
  // Runs the game until the demo's last line or a deadline of frames.
  bool RunUntil(const std::string& line) {
    CreateRoot();
    return StepUntil([&] { return log_.Contains(line); }, 2000);
  }
  testing_support::LogCapture log_;
};

#ifdef DEMO_SERVER_PATH
TEST_F(VoiceDemoE2E, TheMessageGoesThroughTheChatRelayAndIsPlayedByTheListener) {
  demo_test::DemoServerProcess server;
  ASSERT_EQ(server.Start({}), "");
  LuaFramework::AppConst::SocketAddress = "127.0.0.1";
  LuaFramework::AppConst::SocketPort = server.port();
  HearSpeech();
  ASSERT_TRUE(RunUntil("playing: ")) << log_.Dump() << server.LogText();
  for (const char* line :
       {"bob sits in room voice-room", "carol sits in room voice-room", "recorded 3 s: ", " packets at 16 kHz", "sent ",
        "bob received a voice message: ", "identical to what was sent", "into a 16000 Hz clip of ", "playing: true"}) {
    EXPECT_TRUE(log_.Contains(line)) << line << "\n" << log_.Dump();
  }
}
#endif

// A server whose accept queue is full drops further connects (their SYNs go
// unanswered). The demo's players connect without blocking: every frame
// stays short while they wait, and the wait ends with a line.
TEST_F(VoiceDemoE2E, AServerThatDropsConnectsNeverHoldsTheFrame) {
  const int server = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(server, 0), 0);
  ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
  std::vector<int> queued;  // never accepted: they fill the queue
  for (int i = 0; i < 3; ++i) {
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    queued.push_back(client);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The demo alone, with a short wait for answers.
  std::ofstream(LuaFramework::Util::LuaDirectory() + "Main.lua") << R"(
    local VoiceDemo = require "Game.VoiceDemo"
    LuaAPI = {Tcp = {}, Native = {}}
    function Main()
      VoiceDemo.AnswerSeconds = 2
      VoiceDemo.Start({address = "127.0.0.1", port = )" << ntohs(address.sin_port)
                                                                 << R"(})
    end
  )";
  HearSpeech();
  CreateRoot();
  double longest = 0;
  bool ended = false;
  for (int frame = 0; frame < 5000 && !ended; ++frame) {
    const auto start = std::chrono::steady_clock::now();
    StepFrames(1);
    longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    ended = log_.Contains("cannot join the room");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int fd : queued) ::close(fd);
  ::close(server);
  ASSERT_TRUE(ended) << log_.Dump();
  EXPECT_TRUE(log_.Contains("bob cannot join the room: no connection in 2 s")) << log_.Dump();
  EXPECT_LT(longest, 1.0) << "a frame waited for the connect";
}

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
