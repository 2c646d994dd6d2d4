// Voice messages reach the scripts: a recording made from a speech file is
// reported through "NativeModule" to "LuaAPI.Native.OnNotify" in the real VM
// of a run, and the scripts decode and play what they were given.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "core/AppRunState.h"
#include "core/Util.h"
#include "core/VarorAdiviz.h"
#include "core/core_world.h"
#include "engine/audio/audio_backend.h"
#include "engine/audio/file/file_audio.h"
#include "engine/audio/null/null_audio.h"
#include "script/LuaModule.h"
#include "sdk/NativeHost.h"
#include "sdk/desktop/DesktopNativeHost.h"
#include "sdk/scripted/ScriptedNativeHost.h"
#include "voice/MicrophoneManager.h"

namespace core_test {
namespace {

// Written out as the run's Main.lua. Main registers one id for each recording event, and OnNotify
// turns what arrives into short texts that Seen joins with "|". The finished message is kept for
// Play. Its byteData is a row of packets whose first byte gives the full packet size, itself
// included: a 40 at position 1 puts the next packet at 41.
constexpr const char* kScripts = R"(
  seen = {}
  LuaAPI = {Native = {}}
  function Main()
    SDKMgr.Instance:RegisterOperateType("OnRecordingStart", "voice.start")
    SDKMgr.Instance:RegisterOperateType("OnRecordingFinish", "voice.finish")
  end
  function LuaAPI.Native.OnNotify(id, args)
    local value = args[1]
    if id == "voice.finish" then
      message = value
      local packets, at, bytes = 0, 1, value.byteData
      while at <= #bytes do packets = packets + 1; at = at + bytes:byte(at) end
      seen[#seen + 1] = string.format("%s %d s %d packets", id, value.length, packets)
    else
      seen[#seen + 1] = id .. " " .. tostring(value)
    end
  end
  function Record() local m = MicrophoneManager.Instance; m.PacketLoss = 0; m:TryStartRecording() end
  function Finish() MicrophoneManager.Instance:FinishRecording() end
  function Cancel() MicrophoneManager.Instance:CancelRecording() end
  function StopListening() SDKMgr.Instance:RemoveOperateType("OnRecordingFinish", "voice.finish") end
  function Seen() return table.concat(seen, "|") end
  function Play()
    local m = MicrophoneManager.Instance
    local clip = m:Decode(3, message.byteData)
    local source = m.AudioOutputDevice.Source
    source:Play()
    return string.format("%d Hz %d samples playing %s", clip.frequency, clip.samples, tostring(source.isPlaying))
  end
)";

class VoiceHookupTest : public CoreWorld {
 protected:
  void SetUp() override {
    CoreWorld::SetUp();
    // Must be set, and Main.lua written, before StartRun creates the root.
    VarorAdiviz::startInRunState = true;
    const std::string lua = LuaFramework::Util::LuaDirectory();
    std::filesystem::create_directories(lua);
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // run reads it. The name is appended directly, which relies on the directory ending in a
    // separator.
    std::ofstream(lua + "Main.lua") << kScripts;
  }
  void TearDown() override {
    CoreWorld::TearDown();  // the manager goes with the scene objects
    // The audio backend, the lookups and the start flag are static and would otherwise carry over
    // into the next test.
    kelvo::Audio::Install(nullptr);
    MicrophoneManager::SetNativeLookup(nullptr);
    MicrophoneManager::SetHostCall(nullptr);
    VarorAdiviz::startInRunState = false;
  }
  // The file microphone hears the demo's speech, 0.1 s per frame.
  void HearSpeech() {
    const std::string wav = std::string(SHELL_SOURCE_DIR) + "/game/voice/message.wav";
    // With the pace set per frame, the recorded length depends on the frames stepped and not on
    // the clock: 1600 samples at 16000 Hz are 0.1 s.
    kelvo::Audio::Install(
        std::make_unique<kelvo::FileAudioBackend>(wav, kelvo::FileAudioBackend::Pace::PerFrame, 1600));
  }
  // Calls a global script function without arguments. A function that returns nothing gives "",
  // and a result of another type gives a marker text, so it cannot pass for an expected string.
  // StartRun must have set root_ first.
  std::string Call(const char* function) {
    auto* scripts = root_->FindModule<LuaFramework::LuaModule>("LuaModule");
    const Marlo::ScriptValues results = scripts->CallFunction(function, Marlo::ScriptValues{});
    if (results.empty()) return "";
    const auto* text = std::get_if<std::string>(&results.at(0));
    return text ? *text : "(not a string)";
  }
  void StartRun() {
    root_ = CreateRoot();
    StepFrames(2);
    ASSERT_NE(root_->FindModule("LuaModule"), nullptr);
  }
  VarorAdiviz* root_ = nullptr;
  testing_support::LogCapture log_;
};

TEST_F(VoiceHookupTest, AFinishedRecordingReachesTheScriptsWhichDecodeAndPlayIt) {
  HearSpeech();
  StartRun();
  Call("Record");
  StepFrames(20);  // 2 s of speech
  Call("Finish");
  // 2 s at 16000 Hz in frames of 20 ms, every frame kept.
  EXPECT_EQ(Call("Seen"),
            "voice.start {\"stateCode\":\"0\",\"Method\":\"OnRecordingStart\"}|voice.finish 2 s 100 packets")
      << log_.Dump();
  // The clip's size follows the 3 s passed to Decode, not the 2 s recorded: 3 x 16000 = 48000
  // samples.
  EXPECT_EQ(Call("Play"), "16000 Hz 48000 samples playing true");
}

TEST_F(VoiceHookupTest, ACancelledRecordingTellsOnlyItsStart) {
  HearSpeech();
  StartRun();
  Call("Record");
  StepFrames(5);
  Call("Cancel");
  // Gives a finish that was wrongly sent a little later the chance to show up.
  StepFrames(2);
  EXPECT_EQ(Call("Seen"), "voice.start {\"stateCode\":\"0\",\"Method\":\"OnRecordingStart\"}");
}

TEST_F(VoiceHookupTest, ScriptsThatRemovedTheirIdHearNoMore) {
  HearSpeech();
  StartRun();
  // Only the finish id is removed, so the start must still be heard.
  Call("StopListening");
  Call("Record");
  StepFrames(5);
  Call("Finish");
  EXPECT_EQ(Call("Seen"), "voice.start {\"stateCode\":\"0\",\"Method\":\"OnRecordingStart\"}");
}

TEST_F(VoiceHookupTest, TheModuleIsLookedUpOnEveryUse) {
  HearSpeech();
  StartRun();
  root_->RemoveAllModules();  // what leaving the run does; the manager stays
  // The manager is called directly because the script module went with the others, and Call would
  // have no module to use.
  MicrophoneManager::Instance()->TryStartRecording();
  StepFrames(3);
  MicrophoneManager::Instance()->FinishRecording();
  // Both events find no module and are logged, so a missing receiver neither stops the recording
  // nor goes unnoticed.
  EXPECT_TRUE(log_.Contains("no NativeModule to tell OnRecordingStart")) << log_.Dump();
  EXPECT_TRUE(log_.Contains("no NativeModule to tell OnRecordingFinish")) << log_.Dump();
}

TEST_F(VoiceHookupTest, WithoutAMicrophoneThePermissionIsAskedOfTheNativeHost) {
  kelvo::Audio::Install(std::make_unique<kelvo::NullAudioBackend>());
  std::string error;
  auto host = Marlo::NativeHost::ScriptedNativeHost::FromJson(R"({"answers": []})", error);
  ASSERT_TRUE(host) << error;
  // The host must be in place before the run starts, so that the start-up calls reach it too.
  Marlo::NativeHost::Set(host);
  StartRun();
  Call("Record");
  StepFrames(2);
  // The services' start-up calls come first; the recording asks once.
  const auto lines = host->CallLines();
  // Counting in the full list also catches a request repeated in the later frames.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "com.tessalworks.util.Util.RequestRecordPermission()"), 1)
      << testing::PrintToString(lines);
  EXPECT_EQ(Call("Seen"), "");  // no recording began
}

TEST_F(VoiceHookupTest, OnDesktopThePermissionRequestIsLoggedAsUnavailable) {
  kelvo::Audio::Install(std::make_unique<kelvo::NullAudioBackend>());
  Marlo::NativeHost::Set(std::make_shared<Marlo::NativeHost::DesktopNativeHost>(temp.path().string()));
  StartRun();
  Call("Record");
  // No frame is stepped after Call: the refused request is logged while the recording is being
  // started. It is a warning, as the desktop simply has no such call.
  EXPECT_TRUE(log_.Contains(kelvo::LogType::Warning,
                            "[MicrophoneManager] com.tessalworks.util.Util.RequestRecordPermission failed: "
                            "not available on desktop"))
      << log_.Dump();
}

}  // namespace
}  // namespace core_test
