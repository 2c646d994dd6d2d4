// The voice classes as the scripts see them: the scripts record with the
// microphone manager (the file microphone hears generated speech), read
// the VoiceData they are given and decode it into the playback clip.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/audio/audio_backend.h"
#include "engine/audio/file/file_audio.h"
#include "lua_vm.h"
#include "script/bind/LuaBind.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "voice/MicrophoneManager.h"

namespace {

// Keeps what the manager reports, as the native-callback module would pass it on.
class LastMessage final : public VoiceNotifyTarget {
 public:
  void NotifyJson(const std::string&) override { ++starts; }
  // The data is lent for the length of the call, so a copy is kept for the script that reads it
  // later.
  void Notify(const std::string&, const VoiceData& data) override { message = std::make_shared<VoiceData>(data); }
  int starts = 0;
  std::shared_ptr<VoiceData> message;
};

class BindVoice : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MicrophoneManager::SetNativeLookup([this] { return &reports_; });
  }
  // The native lookup hands out a pointer into this fixture and has to be taken back before the
  // fixture goes. Quality and VBR are statics that one test changes, so they are set back to 4 and
  // false.
  void TearDown() override {
    EngineTest::TearDown();
    kelvo::Audio::Install(nullptr);
    MicrophoneManager::SetNativeLookup(nullptr);
    VoiceControllerBase::Quality = 4;
    VoiceControllerBase::VBR = false;
  }
  // Speech at `rate` Hz, 0.1 s of it per frame.
  void HearSpeech(int rate) {
    const std::string wav = std::string(SHELL_SOURCE_DIR) + "/game/voice/message.wav";
    kelvo::Audio::Install(
        std::make_unique<kelvo::FileAudioBackend>(wav, kelvo::FileAudioBackend::Pace::PerFrame, rate / 10));
  }
  // Records `frames` frames from the scripts and hands them the message as
  // the global `message`.
  void RecordFromScripts(int frames) {
    ASSERT_EQ(vm_.Run("MicrophoneManager.Instance:TryStartRecording()"), "nil");
    StepFrames(frames);
    ASSERT_EQ(vm_.Run("MicrophoneManager.Instance:FinishRecording()"), "nil");
    // An ASSERT leaves this helper, not the test that called it, so after a failure here the
    // caller goes on without a new message global.
    ASSERT_TRUE(reports_.message) << "no recording was reported";
    LuaFramework::bind::PushObject(vm_.L(), std::any(reports_.message));
    lua_setglobal(vm_.L(), "message");
  }

  LastMessage reports_;
  bind_test::LuaVm vm_;
};

// Walks the packets by their first byte, which counts the whole packet including itself: after a
// packet at 1 that starts with 40, the next is at 41. Empty bytes give 0. The length bytes must
// not be 0, or the loop would not end.
constexpr const char* kCountPackets = R"(
  function packets(bytes)
    local n, at = 0, 1
    while at <= #bytes do n = n + 1; at = at + bytes:byte(at) end
    return n
  end
)";

TEST_F(BindVoice, ScriptsMakeAndChangeVoiceData) {
  EXPECT_EQ(vm_.Run("local d = VoiceData.New(); return d.length .. '[' .. d.byteData .. ']'"), "0[]");
  // The escape reaches Lua as a zero byte, and byteData keeps its 3 bytes with the zero in the
  // middle instead of ending there. The length is a field of its own: 3 becomes 4 without touching
  // the bytes.
  EXPECT_EQ(vm_.Run("local d = VoiceData.New(3, 'a\\0b'); d.length = d.length + 1;"
                    "return d.length .. ' ' .. #d.byteData .. ' ' .. d.byteData:byte(2)"),
            "4 3 0");
  EXPECT_EQ(vm_.Run("local d = VoiceData.New(); d.byteData = 'xyz'; return d.byteData"), "xyz");
  EXPECT_NE(vm_.Run("VoiceData.New('three')").find("invalid arguments to ctor method: VoiceData.New"),
            std::string::npos);
}

// Level 7 gives the same 16000 as level 2. The tenth byte of the message carries the rate in kHz,
// 8 for 8000, and the decoded clip has to agree with it: 2 s at 8000 Hz are 16000 samples.
TEST_F(BindVoice, TheRecordingModeSetsTheRateOfThePacketsAndOfTheDecodedClip) {
  struct Case {
    int level;
    int rate;
  };
  for (const Case& c : {Case{1, 8000}, Case{2, 16000}, Case{3, 32000}, Case{7, 16000}}) {
    SCOPED_TRACE(c.level);
    HearSpeech(c.rate);
    // The old message is dropped so that RecordFromScripts cannot take the previous round's
    // recording for this one.
    reports_.message.reset();
    vm_.Run("MicrophoneManager.Instance.PacketLoss = 0; MicrophoneManager.Instance:SetMicphoneRecordingMode(" +
            std::to_string(c.level) + ")");
    RecordFromScripts(10);  // 1 s
    EXPECT_EQ(vm_.Run("return message.length .. ' s, rate code ' .. message.byteData:byte(10)"),
              "1 s, rate code " + std::to_string(c.rate / 1000));
    // The clip holds the asked-for 2 s; the second half stays silent.
    EXPECT_EQ(vm_.Run("local clip = MicrophoneManager.Instance:Decode(2, message.byteData)"
                      "return clip.frequency .. ' ' .. clip.samples .. ' ' .. clip.name"),
              std::to_string(c.rate) + " " + std::to_string(2 * c.rate) + " vc");
  }
}

// One second gives 50 packets, 20 ms of speech apiece. With a PacketLoss of 1 none are left, yet
// the message is still reported with its length of 1 s.
TEST_F(BindVoice, PacketLossKeepsEveryFrameOrNone) {
  vm_.Run(kCountPackets);
  for (auto [loss, packets] : {std::pair{"0", "50"}, std::pair{"1", "0"}}) {
    SCOPED_TRACE(loss);
    HearSpeech(16000);
    reports_.message.reset();
    vm_.Run(std::string("MicrophoneManager.Instance.PacketLoss = ") + loss);
    RecordFromScripts(10);
    EXPECT_EQ(vm_.Run("return packets(message.byteData) .. ' packets in ' .. message.length .. ' s'"),
              std::string(packets) + " packets in 1 s");
  }
}

TEST_F(BindVoice, TheManagerRefusesWhatIsNotItsToChangeAndSurvivesBadBytes) {
  EXPECT_EQ(vm_.Run("return MicrophoneManager.Instance.IsLocal"), "true");
  EXPECT_NE(vm_.Run("MicrophoneManager.Instance.IsLocal = false").find("read-only"), std::string::npos);
  EXPECT_NE(vm_.Run("MicrophoneManager.Instance:Decode('two', '')").find("invalid arguments to method"),
            std::string::npos);
  testing_support::LogCapture log;
  // A length byte of 5 is shorter than a packet's header: nothing decodes.
  EXPECT_EQ(vm_.Run("local clip = MicrophoneManager.Instance:Decode(1, '\\5abcdefghijk')"
                    "return clip.frequency .. ' ' .. clip.samples"),
            "16000 16000");
  EXPECT_TRUE(log.Contains("voice message damaged")) << log.Dump();
}

TEST_F(BindVoice, CodecSettingsAndThePlayerAreReachable) {
  EXPECT_EQ(vm_.Run("VoiceControllerBase.Quality = 6; VoiceControllerBase.VBR = true;"
                    "return VoiceControllerBase.Quality .. ' ' .. tostring(VoiceControllerBase.VBR)"),
            "6 true");
  // Reading the statics from C++ shows that the scripts change the codec settings themselves, not
  // a copy inside the VM.
  EXPECT_EQ(VoiceControllerBase::Quality, 6);
  EXPECT_TRUE(VoiceControllerBase::VBR);
  // This test decodes nothing, so the source is not playing, but its clip vc is already there.
  EXPECT_EQ(vm_.Run("local m = MicrophoneManager.Instance; m.Mute = true;"
                    "return tostring(m.Mute) .. ' ' .. tostring(m.AudioOutputDevice.Source.isPlaying) .. ' ' .. "
                    "m.AudioOutputDevice.Source.clip.name .. ' ' .. tostring(m.AudioInputDevice ~= nil)"),
            "true false vc true");
}

}  // namespace
