// Recording through the input devices and the microphone manager, with the
// file microphone hearing generated speech.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "engine/audio/audio_backend.h"
#include "engine/audio/file/file_audio.h"
#include "engine/audio/microphone.h"
#include "engine/audio/null/null_audio.h"
#include "engine/audio/wav.h"
#include "engine/core/game_object.h"
#include "support/log_capture.h"
#include "voice/AudioClipInputDevice.h"
#include "voice/ClipAudioPlayer.h"
#include "voice/LocalVoiceController.h"
#include "voice/MicrophoneInputDevice.h"
#include "voice/MicrophoneManager.h"
#include "voice/SpeexCodec.h"
#include "voice_rig.h"

namespace {

using kelvo::FileAudioBackend;

// Records what the manager tells the native-callback module.
class NotifyLog final : public VoiceNotifyTarget {
 public:
  // Throwing comes before anything is stored, so a failed notification leaves json_ empty and runs
  // no handler. The JSON is not parsed; the handler is told the start method by its fixed name.
  void NotifyJson(const std::string& json) override {
    if (throwOnJson) throw std::runtime_error("script host gone");
    json_.push_back(json);
    if (onNotify) onNotify("OnRecordingStart");
  }
  // Both entries are stored before the handler runs, because the handler may destroy the sender or
  // start a new recording. The data is kept as a copy and can be read after the manager is gone.
  void Notify(const std::string& method, const VoiceData& data) override {
    methods_.push_back(method);
    data_.push_back(data);
    if (onNotify) onNotify(method);
  }
  bool throwOnJson = false;
  // What a script handler does when it is told (destroy the voice object,
  // start again, ...).
  std::function<void(const std::string& method)> onNotify;
  std::vector<std::string> json_;
  std::vector<std::string> methods_;
  std::vector<VoiceData> data_;
};

// Packets of a stored message: (index, rate code) in order.
std::vector<std::pair<std::uint64_t, int>> PacketsOf(const std::vector<std::uint8_t>& bytes) {
  // Walks the message by its length bytes. It stops when fewer than ten bytes are left or when a
  // length is below ten, which also keeps a length of 0 from looping forever.
  std::vector<std::pair<std::uint64_t, int>> packets;
  for (std::size_t at = 0; at + 10 <= bytes.size() && bytes[at] >= 10; at += bytes[at]) {
    std::uint64_t index = 0;
    // The index is stored with its lowest byte first, so it is put together from byte 8 down to
    // byte 1. Bytes 2, 1, 0, ... give 1 * 256 + 2 = 258.
    for (int i = 8; i >= 1; --i) index = (index << 8) | bytes[at + i];
    packets.emplace_back(index, bytes[at + 9]);
  }
  return packets;
}

class RecordingTest : public testing_support::EngineTest {
 protected:
  // Both hooks capture the fixture, so they must not outlive it; TearDown takes them out again.
  void SetUp() override {
    EngineTest::SetUp();
    MicrophoneManager::SetNativeLookup([this] { return &notify_; });
    MicrophoneManager::SetHostCall(
        [this](const std::string& cls, const std::string& method) { hostCalls_.push_back(cls + "." + method); });
  }
  // The hooks into the fixture go first, then the audio backend that plays from the file in dir_,
  // and the engine last, so that nothing still in use loses what it depends on.
  void TearDown() override {
    MicrophoneManager::SetNativeLookup(nullptr);
    MicrophoneManager::SetHostCall(nullptr);
    kelvo::Audio::Install(nullptr);
    EngineTest::TearDown();
  }
  // Writes a speech file at the given rate and installs a microphone that hears it, replacing the
  // backend installed before. With PerFrame pace each engine frame brings 1600 samples, 0.1 s at
  // 16 kHz, whatever the frame time is.
  void HearSpeech(int rate, FileAudioBackend::Pace pace = FileAudioBackend::Pace::RealTime) {
    kelvo::Audio::Install(
        std::make_unique<FileAudioBackend>(voice_rig::SpeechWav(dir_.path(), rate).string(), pace, 1600));
  }

  testing_support::TempDir dir_;
  NotifyLog notify_;
  // Calls made to the host, kept as class and method joined by a dot.
  std::vector<std::string> hostCalls_;
};

// Follows a recording from start to playback. The start is announced as JSON and the finish with
// the data, so the two land in different lists of the NotifyLog.
TEST_F(RecordingTest, TwoSecondsAtSixteenKilohertzGiveAboutOneHundredNumberedPackets) {
  HearSpeech(16000);
  MicrophoneManager* manager = MicrophoneManager::Instance();
  EXPECT_EQ(manager, MicrophoneManager::Instance());
  EXPECT_TRUE(manager->gameObject()->dontDestroyOnLoad());
  EXPECT_EQ("MicrophoneManager", manager->gameObject()->name());
  manager->PacketLoss = 0.0f;
  manager->TryStartRecording();
  ASSERT_EQ(std::vector<std::string>{R"({"stateCode":"0","Method":"OnRecordingStart"})"}, notify_.json_);
  // 100 * 0.02 s makes two seconds, or 100 frames of 20 ms. The lower bound of 95 leaves room for
  // audio that has not been read yet when the recording stops.
  StepFrames(100, 0.02);
  manager->FinishRecording();
  ASSERT_EQ(std::vector<std::string>{"OnRecordingFinish"}, notify_.methods_);
  const VoiceData& data = notify_.data_[0];
  EXPECT_EQ(2, data.length);
  auto packets = PacketsOf(data.byteData);
  EXPECT_GE(packets.size(), 95u);
  EXPECT_LE(packets.size(), 100u);
  for (std::size_t i = 0; i < packets.size(); ++i) {
    // Numbers run from 0 without a gap, since no loss is simulated; a receiver takes a gap for
    // lost frames.
    ASSERT_EQ(i, packets[i].first);
    ASSERT_EQ(16, packets[i].second);
  }

  // Played back: the clip holds speech, not silence.
  auto clip = manager->Decode(2, data.byteData);
  ASSERT_NE(nullptr, clip);
  EXPECT_EQ(2 * 16000, clip->samples());
  std::vector<float> samples(static_cast<std::size_t>(clip->samples()));
  clip->GetData(samples, 0);
  double energy = 0;
  for (float s : samples) energy += s * s;
  // The root mean square tells speech from a clip that has the right size but is nearly empty.
  EXPECT_GT(std::sqrt(energy / samples.size()), 0.01);
}

TEST_F(RecordingTest, PackedFramesGiveTheirBuffersToTheNextRecording) {
  HearSpeech(16000, FileAudioBackend::Pace::PerFrame);
  MicrophoneManager* manager = MicrophoneManager::Instance();
  manager->PacketLoss = 0.0f;
  // The spare buffers are shared beyond this test, so earlier recordings may have left some. The
  // counts below are measured against this value, not against zero.
  const std::size_t before = VoicePacketWrapper::SpareCount();
  manager->TryStartRecording();
  StepFrames(10);  // 16000 samples: 50 frames, taking spares where there are any
  manager->FinishRecording();
  const std::size_t spare = VoicePacketWrapper::SpareCount();
  // With 30 spares before, 30 are taken and 20 made new, and 50 come back: 50. With 70 before, 20
  // stay and 50 come back: 70. In both cases that is the larger of the two numbers.
  EXPECT_EQ(std::max<std::size_t>(before, 50), spare);  // all 50 given back
  manager->TryStartRecording();
  StepFrames(4);  // 20 frames, each on a recycled buffer
  // 4 * 1600 samples are 20 frames. At least 50 spares are present here, so the subtraction cannot
  // go below zero.
  EXPECT_EQ(spare - 20, VoicePacketWrapper::SpareCount());
  manager->CancelRecording();
  manager->TryStartRecording();  // the cancelled frames' buffers come back too
  EXPECT_EQ(spare, VoicePacketWrapper::SpareCount());
  manager->CancelRecording();
}

// Runs both extremes on the same manager. Full loss empties the message but does not suppress the
// finish notification.
TEST_F(RecordingTest, PacketLossZeroKeepsEveryFrameAndOneKeepsNone) {
  HearSpeech(16000);
  MicrophoneManager* manager = MicrophoneManager::Instance();
  for (float loss : {0.0f, 1.0f}) {
    manager->PacketLoss = loss;
    manager->TryStartRecording();
    StepFrames(50, 0.02);
    manager->FinishRecording();
  }
  ASSERT_EQ(2u, notify_.data_.size());
  EXPECT_EQ(50u, PacketsOf(notify_.data_[0].byteData).size());
  EXPECT_TRUE(notify_.data_[1].byteData.empty());  // still reported, with no bytes
  // The length is still one second with no packets at all, so it does not come from counting them.
  EXPECT_EQ(1, notify_.data_[1].length);
}

// Level 1 selects 8 kHz and 3 selects 32 kHz; 0, 2 and the unlisted 7 give 16 kHz. The packets
// carry the rate in kilohertz, and Decode takes the clip's frequency from there.
TEST_F(RecordingTest, ModeLevelsChooseRateAndCodeAndDecodeFollowsTheCode) {
  struct Case {
    int level;
    int rate;
  };
  for (const Case& c : {Case{1, 8000}, Case{3, 32000}, Case{0, 16000}, Case{2, 16000}, Case{7, 16000}}) {
    SCOPED_TRACE(c.level);
    // The speech file is made at the rate the level should select, which replaces the backend of
    // the previous round.
    HearSpeech(c.rate);
    MicrophoneManager* manager = MicrophoneManager::Instance();
    manager->PacketLoss = 0.0f;
    // Set before the start, so that the recording opens at the new rate.
    manager->SetMicphoneRecordingMode(c.level);
    manager->TryStartRecording();
    StepFrames(25, 0.02);
    manager->FinishRecording();
    // The log collects over all rounds, so the latest entry belongs to this one.
    auto packets = PacketsOf(notify_.data_.back().byteData);
    // Half a second gives 25 frames; a few may be missing at the end. The check also keeps the
    // loop below from passing on an empty list.
    ASSERT_GE(packets.size(), 20u);
    for (const auto& packet : packets) ASSERT_EQ(c.rate / 1000, packet.second);
    auto clip = manager->Decode(2, notify_.data_.back().byteData);
    EXPECT_EQ(c.rate, clip->frequency());
    EXPECT_EQ(2 * c.rate, clip->samples());
  }
}

// A cancelled recording must leave nothing behind: no notification, no frames, no half-filled
// codec input and no continued numbering.
TEST_F(RecordingTest, CancelReportsNothingAndTheNextRecordingStartsEmpty) {
  HearSpeech(16000);
  MicrophoneManager* manager = MicrophoneManager::Instance();
  manager->PacketLoss = 0.0f;
  manager->TryStartRecording();
  StepFrames(10, 0.02);
  // Makes sure there was something to throw away, or the zero after the restart would prove
  // nothing.
  EXPECT_GT(manager->FrameCount(), 0);
  manager->CancelRecording();
  EXPECT_TRUE(notify_.methods_.empty());
  manager->TryStartRecording();
  EXPECT_EQ(0, manager->FrameCount());
  // Leftover samples of the cancelled recording are dropped as well.
  EXPECT_EQ(0, dynamic_cast<SpeexCodec*>(manager->Codec())->BufferedSamples());
  StepFrames(10, 0.02);
  manager->FinishRecording();
  ASSERT_EQ(1u, notify_.data_.size());
  auto packets = PacketsOf(notify_.data_[0].byteData);
  ASSERT_FALSE(packets.empty());
  EXPECT_EQ(0u, packets[0].first);
}

// Halves go to the even neighbour: 2.5 s gives 2 and 3.5 s gives 4, where ordinary rounding would
// give 3 for the first. 0.4 s gives 0.
TEST_F(RecordingTest, StopLengthRoundsHalvesToEvenAndStopWhileIdleOnlyLogs) {
  HearSpeech(16000, FileAudioBackend::Pace::PerFrame);  // exactly 0.1 s per frame
  kelvo::GameObject* object = kelvo::GameObject::Create("voice");
  auto* input = object->AddComponent<MicrophoneInputDevice>();
  object->AddComponent<ClipAudioPlayer>();
  auto* controller = object->AddComponent<LocalVoiceController>();
  struct Case {
    int frames;  // of 0.1 s of audio
    int seconds;
  };
  for (const Case& c : {Case{25, 2}, Case{35, 4}, Case{4, 0}}) {
    testing_support::LogCapture log;
    controller->StartRecording();
    // The 0.02 s step does not decide the length: 25 frames advance the engine by 0.5 s but bring
    // 2.5 s of audio, and the result follows the audio.
    StepFrames(c.frames, 0.02);
    controller->StopRecording(true);
    EXPECT_TRUE(log.Contains("StopRecording recordingTime= " + std::to_string(c.seconds))) << log.Dump();
    EXPECT_EQ(c.seconds, controller->RecordLength());
    EXPECT_FALSE(input->IsRecording());
  }
  testing_support::LogCapture log;
  // The device is already idle here, so this second stop must not compute or log another length.
  controller->StopRecording(true);
  EXPECT_TRUE(log.Contains("[StopRecording] no recording!"));
  EXPECT_FALSE(log.Contains("StopRecording recordingTime="));
}

// Script handlers that destroy the voice object or start the next recording
// from inside a notification: every state change is done before the
// notification, and nothing is touched after it.
TEST_F(RecordingTest, HandlersMayDestroyTheVoiceObjectOrRecordAgainFromTheirNotification) {
  struct Case {
    const char* name;
    const char* method;  // the notification whose handler acts
    bool destroy;        // destroy the voice object, else start a new recording
  };
  for (const Case& c :
       {Case{"destroy on start", "OnRecordingStart", true}, Case{"destroy on finish", "OnRecordingFinish", true},
        Case{"record again on finish", "OnRecordingFinish", false}}) {
    SCOPED_TRACE(c.name);
    HearSpeech(16000, FileAudioBackend::Pace::PerFrame);
    // Clears the lists and drops the previous handler, which refers to variables of the finished
    // round. The object keeps its address, so the lookup set up by the fixture stays valid.
    notify_ = NotifyLog{};
    // Fetched anew in each round: the previous one ended by destroying the manager, and its
    // pointer must not be used again.
    MicrophoneManager* manager = MicrophoneManager::Instance();
    manager->PacketLoss = 0.0f;
    bool acted = false;
    notify_.onNotify = [&, method = std::string(c.method)](const std::string& told) {
      // The handler acts once. Without the flag, recording again on finish would start another
      // recording at each finish; it is set before acting because the action itself sends
      // notifications.
      if (told != method || acted) return;
      acted = true;
      if (c.destroy) {
        kelvo::Object::DestroyImmediate(MicrophoneManager::Instance()->gameObject());
      } else {
        MicrophoneManager::Instance()->TryStartRecording();
      }
    };
    manager->TryStartRecording();
    // The manager is already destroyed at this point, so the pointer is left alone. Frames are
    // stepped just to show that nothing runs on or reports a finish.
    if (c.destroy && std::string(c.method) == "OnRecordingStart") {
      EXPECT_TRUE(acted);
      StepFrames(3);
      EXPECT_TRUE(notify_.methods_.empty());
      continue;
    }
    StepFrames(5);
    manager->FinishRecording();
    ASSERT_TRUE(acted);
    // One entry even when the handler recorded again, because the new start goes into the JSON
    // list instead.
    ASSERT_EQ(1u, notify_.methods_.size());
    if (c.destroy) {
      StepFrames(3);
      EXPECT_FALSE(kelvo::Microphone::IsRecording(""));
      continue;
    }
    // The recording begun by the handler runs, fills and reports.
    manager = MicrophoneManager::Instance();
    EXPECT_TRUE(kelvo::Microphone::IsRecording(""));
    // One start from the test and one from the handler.
    ASSERT_EQ(2u, notify_.json_.size());
    StepFrames(5);
    EXPECT_GT(manager->FrameCount(), 0);
    manager->FinishRecording();
    ASSERT_EQ(2u, notify_.methods_.size());
    EXPECT_FALSE(notify_.data_[1].byteData.empty());
    kelvo::Object::DestroyImmediate(manager->gameObject());
  }
}

// A backend without devices stands for a missing permission: the start fails with a warning, the
// host is asked, and the script hears of neither a start nor a finish.
TEST_F(RecordingTest, NoMicrophoneWarnsAndAsksTheHostForPermission) {
  kelvo::Audio::Install(std::make_unique<kelvo::NullAudioBackend>());
  testing_support::LogCapture log;
  MicrophoneManager* manager = MicrophoneManager::Instance();
  manager->TryStartRecording();
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "StartRecording():  no  devices can use!"));
  EXPECT_EQ(std::vector<std::string>{"com.tessalworks.util.Util.RequestRecordPermission"}, hostCalls_);
  EXPECT_TRUE(notify_.json_.empty());
  manager->FinishRecording();
  EXPECT_TRUE(log.Contains("[StopRecording] no recording!"));
  EXPECT_TRUE(notify_.methods_.empty());
  // With no host to call, the request turns into a log line and the start still returns normally.
  MicrophoneManager::SetHostCall(nullptr);
  manager->TryStartRecording();
  EXPECT_TRUE(log.Contains("no host to ask for the recording permission"));
}

// The limit is held between 1 and 600 seconds, so 0 and -5 become 1 and 100000 becomes 600. The
// recording starts with the corrected value instead of failing.
TEST_F(RecordingTest, RecordingTimesOutsideTheRangeAreKeptInsideIt) {
  HearSpeech(16000, FileAudioBackend::Pace::PerFrame);
  MicrophoneManager* manager = MicrophoneManager::Instance();
  for (auto [asked, kept] : {std::pair{0, 1}, std::pair{-5, 1}, std::pair{100000, 600}}) {
    testing_support::LogCapture log;
    manager->SetMaxRecordingTime(asked);
    manager->TryStartRecording();
    ASSERT_TRUE(kelvo::Microphone::IsRecording("")) << asked;
    EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "kept to " + std::to_string(kept) + " s")) << log.Dump();
    EXPECT_TRUE(hostCalls_.empty());  // not a permission problem
    // Frees the microphone, so the next round opens it with its own limit.
    manager->CancelRecording();
  }
}

// The exception from the script side must not end the recording. It is thrown for the JSON start
// message alone, so the finish notification arrives with all 50 frames of the one second.
TEST_F(RecordingTest, AFailingOpeningNotificationIsAWarningAndTheRecordingGoesOn) {
  HearSpeech(16000);
  notify_.throwOnJson = true;
  testing_support::LogCapture log;
  MicrophoneManager* manager = MicrophoneManager::Instance();
  manager->PacketLoss = 0.0f;
  manager->TryStartRecording();
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "script host gone"));
  StepFrames(50, 0.02);
  manager->FinishRecording();
  ASSERT_EQ(1u, notify_.data_.size());
  EXPECT_EQ(50u, PacketsOf(notify_.data_[0].byteData).size());

  MicrophoneManager::SetNativeLookup(nullptr);  // no module: reported as a warning
  manager->TryStartRecording();
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "no NativeModule"));
  manager->CancelRecording();
}

// A chunk below the threshold is read and thrown away. If the read position stayed put, one quiet
// chunk would hold up the louder ones after it.
TEST_F(RecordingTest, VolumeGateSkipsQuietChunksButTheReadPositionMovesOn) {
  HearSpeech(16000, FileAudioBackend::Pace::PerFrame);
  kelvo::GameObject* object = kelvo::GameObject::Create("voice");
  auto* input = object->AddComponent<MicrophoneInputDevice>();
  object->AddComponent<ClipAudioPlayer>();
  auto* controller = object->AddComponent<LocalVoiceController>();
  controller->PacketLoss = 0.0f;
  int open = 0;
  // The open gate comes first, because its frame count is the reference for the middle threshold.
  // No chunk of the speech reaches 5.0.
  for (float threshold : {0.0f, 0.2f, 5.0f}) {
    input->AmplitudeThreshold = threshold;
    controller->StartRecording();
    StepFrames(20);  // 32000 samples: 100 chunks
    // Read before stopping, while the frames of this recording are still the current ones.
    const int frames = controller->Frames()->Count();
    controller->StopRecording(false);
    if (threshold == 0.0f) {
      open = frames;
      EXPECT_EQ(100, frames);
    } else if (threshold == 0.2f) {
      EXPECT_GT(frames, 0);
      EXPECT_LT(frames, open);
    } else {
      EXPECT_EQ(0, frames);
    }
  }
}

// A device that plays a clip in place of a microphone. It hands out one second of audio per second
// of engine time, converted from 8 to 16 kHz.
TEST_F(RecordingTest, ClipInputDeviceFeedsOneSecondPerSecondResampled) {
  // 20000 samples at 8 kHz are 2.5 s, so two full chunks and a half one are due.
  auto clip = kelvo::AudioClip::Create("test", 8000 * 2 + 4000, 1, 8000);
  std::vector<float> ramp(static_cast<std::size_t>(clip->samples()), 0.25f);
  clip->SetData(ramp, 0);
  kelvo::GameObject* object = kelvo::GameObject::Create("clip");
  auto* input = object->AddComponent<AudioClipInputDevice>();
  input->testClip = clip;
  std::vector<std::pair<int, int>> chunks;  // (samples, rate)
  input->OnAudioBufferReady.Add(
      [&](const BigArray<float>& data, int rate) { chunks.emplace_back(data.Length(), rate); });
  int starts = 0;
  input->OnRecordingStart.Add([&] { ++starts; });
  input->StartRecording();
  // The first chunk comes at once with the start, not after a second has passed.
  EXPECT_EQ(1u, chunks.size());
  StepFrames(60, 0.02);  // 1.2 s
  EXPECT_EQ(2u, chunks.size());
  StepFrames(100, 0.02);
  // 3.2 s have gone by, yet there is no fourth chunk: the clip ended with the third, whose 4000
  // samples became 8000.
  ASSERT_EQ(3u, chunks.size());
  EXPECT_EQ((std::pair{16000, 16000}), chunks[0]);
  EXPECT_EQ((std::pair{8000, 16000}), chunks[2]);  // the shorter end
  input->StopRecording();
  // This device delivers its audio without raising OnRecordingStart.
  EXPECT_EQ(0, starts);
}

}  // namespace
