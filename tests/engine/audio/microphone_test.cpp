/*
 * Runs Microphone against a null backend, no backend at all, and a backend that plays a WAV file
 * as if it were a recording device. Install puts a backend in place, Start hands out a clip, and
 * StepFrames moves the capture forward while GetPosition and IsRecording report on it. Per-frame
 * pace delivers a fixed number of samples each frame, which makes positions exact; real-time pace
 * follows the stepped time. The installed backend is shared state and is removed after each test.
 */
#include "engine/audio/microphone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/file/file_audio.h"
#include "engine/audio/null/null_audio.h"
#include "engine/audio/wav.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using kelvo::FileAudioBackend;
using kelvo::Microphone;
using kelvo::Audio::Install;

class MicrophoneTest : public testing_support::EngineTest {
 protected:
  void TearDown() override {
    // Takes the backend away while the temporary folder with its file still exists.
    Install(nullptr);
    EngineTest::TearDown();
  }
  // A 16 kHz file whose sample i is (i % 100) / 100.
  std::string WriteRamp(int samples) {
    std::vector<float> data(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i) data[i] = static_cast<float>(i % 100) / 100.0f;
    std::string path = (dir_ / "ramp.wav").string();
    // EXPECT rather than ASSERT, since this helper returns a value.
    EXPECT_TRUE(kelvo::wav::Write16(path, data.data(), data.size(), 1, 16000));
    return path;
  }
  testing_support::TempDir dir_;
};

TEST_F(MicrophoneTest, WithoutHardwareThereIsNoDeviceAndStartFailsClearly) {
  for (bool installNull : {false, true}) {
    // The first round has no backend, the second one without devices; both must answer alike.
    Install(installNull ? std::make_unique<kelvo::NullAudioBackend>() : nullptr);
    testing_support::LogCapture log;
    EXPECT_TRUE(Microphone::devices().empty());
    EXPECT_EQ(nullptr, Microphone::Start("", false, 1, 16000));
    EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "Microphone.Start"));
    EXPECT_FALSE(Microphone::IsRecording(""));
    EXPECT_EQ(0, Microphone::GetPosition(""));
  }
}

TEST_F(MicrophoneTest, FileDeviceFillsTheClipFrameByFrameAndStopsAtItsEnd) {
  // 4000 samples a frame: two frames give 8000, and five would give 20000, more than the
  // one-second clip can hold.
  Install(std::make_unique<FileAudioBackend>(WriteRamp(20000), FileAudioBackend::Pace::PerFrame, 4000));
  ASSERT_EQ(std::vector<std::string>{"file:ramp.wav"}, Microphone::devices());
  auto clip = Microphone::Start("", false, 1, 16000);
  ASSERT_NE(nullptr, clip);
  EXPECT_EQ(16000, clip->samples());
  EXPECT_EQ(16000, clip->frequency());
  StepFrames(2);
  EXPECT_EQ(8000, Microphone::GetPosition(""));
  EXPECT_TRUE(Microphone::IsRecording("file:ramp.wav"));
  StepFrames(3);  // 20000 offered, the clip holds 16000
  // The position stays at the clip's full length after recording stops by itself; only End brings
  // it back to 0.
  EXPECT_EQ(16000, Microphone::GetPosition(""));
  EXPECT_FALSE(Microphone::IsRecording(""));
  std::vector<float> head(300);
  clip->GetData(head, 0);
  for (int i = 0; i < 300; ++i) ASSERT_NEAR((i % 100) / 100.0f, head[i], 1e-4) << i;
  Microphone::End("");
  EXPECT_EQ(0, Microphone::GetPosition(""));
}

TEST_F(MicrophoneTest, LoopingCaptureWrapsAndSilenceFollowsTheFile) {
  // The file holds just 1000 samples but each frame delivers 12000, so silence makes up the
  // remainder.
  Install(std::make_unique<FileAudioBackend>(WriteRamp(1000), FileAudioBackend::Pace::PerFrame, 12000));
  auto clip = Microphone::Start("", true, 1, 16000);
  ASSERT_NE(nullptr, clip);
  StepFrames(2);  // 24000 samples: 8000 past the wrap
  // The clip holds 16000 samples: 24000 - 16000 = 8000.
  EXPECT_EQ(8000, Microphone::GetPosition(""));
  EXPECT_TRUE(Microphone::IsRecording(""));
  std::vector<float> start(1);
  // Reads sample 1, which was 0.01 on the first pass. Sample 0 is zero in the ramp too and would
  // prove nothing.
  clip->GetData(start, 1);  // overwritten by silence after the file's end
  EXPECT_EQ(0.0f, start[0]);
}

TEST_F(MicrophoneTest, RealTimePaceFollowsTheClockAndOtherRatesAreResampled) {
  Install(std::make_unique<FileAudioBackend>(WriteRamp(16000), FileAudioBackend::Pace::RealTime));
  auto clip = Microphone::Start("", false, 2, 8000);
  ASSERT_NE(nullptr, clip);
  StepFrames(25, 0.02);  // half a second
  // 25 steps of 0.02 s make 0.5 s, or 4000 samples at 8 kHz. The tolerance of 160 samples is one
  // step.
  EXPECT_NEAR(4000, Microphone::GetPosition(""), 160);
  std::vector<float> data(4000);
  clip->GetData(data, 0);
  float peak = 0;
  for (float v : data) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.3f);  // the ramp, not silence
}

TEST_F(MicrophoneTest, ResampledFileKeepsItsLengthAndItsEnd) {
  // One second of a 16 kHz ramp heard at 8 kHz: 8000 samples, the last ones not silent.
  Install(std::make_unique<FileAudioBackend>(WriteRamp(16000), FileAudioBackend::Pace::PerFrame, 8000));
  auto clip = Microphone::Start("", false, 2, 8000);
  ASSERT_NE(nullptr, clip);
  StepFrames(2);
  // The clip has room for two seconds, so the one-second file should fill exactly the first half.
  std::vector<float> data(16000);
  clip->GetData(data, 0);
  float tail = 0;
  // The last ten samples before the boundary: a resampler that dropped its final samples would
  // leave them silent.
  for (int i = 7990; i < 8000; ++i) tail = std::max(tail, std::fabs(data[i]));
  float after = 0;
  for (int i = 8000; i < 16000; ++i) after = std::max(after, std::fabs(data[i]));
  EXPECT_GT(tail, 0.2f);
  EXPECT_EQ(0.0f, after);  // silence follows the file
}

TEST_F(MicrophoneTest, UnknownDeviceUnreadableFileAndBadArgumentsAreRefused) {
  // A backend for a file that does not exist can still be built and installed; it just lists no
  // device.
  Install(std::make_unique<FileAudioBackend>((dir_ / "none.wav").string()));
  EXPECT_TRUE(Microphone::devices().empty());
  Install(std::make_unique<FileAudioBackend>(WriteRamp(100)));
  testing_support::LogCapture log;
  EXPECT_EQ(nullptr, Microphone::Start("other", false, 1, 16000));
  EXPECT_EQ(nullptr, Microphone::Start("", false, 0, 16000));
  EXPECT_EQ(nullptr, Microphone::Start("", false, 1, -5));
  // One error line for each refusal: unknown device, zero length, negative rate.
  EXPECT_EQ(3, log.Count(kelvo::LogType::Error, "Microphone.Start"));
}

}  // namespace
