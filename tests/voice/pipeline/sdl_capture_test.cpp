// The real capture path: SDL's disk driver "hears" a speech file; the
// microphone manager records it, and the decoded message follows the input
// (no silence, no stutter: the same alignment holds in every second).

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/audio/audio_backend.h"
#include "engine/audio/microphone.h"
#include "engine/audio/sdl/sdl_audio.h"
#include "engine/audio/wav.h"
#include "voice/MicrophoneManager.h"
#include "voice_rig.h"

namespace {

class CollectFinish final : public VoiceNotifyTarget {
 public:
  void NotifyJson(const std::string&) override {}
  void Notify(const std::string&, const VoiceData& data) override { finished.push_back(data); }
  std::vector<VoiceData> finished;
};

// Normalised correlation of a[offset...] with b over `length` samples.
double Correlation(const std::vector<float>& a, std::size_t aStart, const std::vector<float>& b, std::size_t bStart,
                   std::size_t length) {
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < length; ++i) {
    ab += a[aStart + i] * b[bStart + i];
    aa += a[aStart + i] * a[aStart + i];
    bb += b[bStart + i] * b[bStart + i];
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

class SdlCaptureTest : public testing_support::EngineTest {
 protected:
  void TearDown() override {
    MicrophoneManager::SetNativeLookup(nullptr);
    kelvo::Audio::Install(nullptr);
    EngineTest::TearDown();
  }
  testing_support::TempDir dir_;
};

TEST_F(SdlCaptureTest, DiskDriverRecordingDecodesToTheSpokenInput) {
  kelvo::wav::WavData speech;
  ASSERT_TRUE(kelvo::wav::Read(voice_rig::SpeechWav(dir_.path(), 16000).string(), &speech));
  ASSERT_GT(speech.samples.size(), 4u * 16000);
  // The disk driver reads the device format as is: 32-bit floats, mono, 16 kHz.
  std::ofstream((dir_ / "in.raw"), std::ios::binary)
      .write(reinterpret_cast<const char*>(speech.samples.data()),
             static_cast<std::streamsize>(speech.samples.size() * sizeof(float)));
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILEIN", (dir_ / "in.raw").c_str(), 1);
  ::setenv("SDL_DISKAUDIOFILE", (dir_ / "out.raw").c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", "2", 1);  // faster than real time
  kelvo::Audio::Install(std::make_unique<kelvo::SdlAudioBackend>(false));

  CollectFinish notify;
  MicrophoneManager::SetNativeLookup([&notify] { return &notify; });
  MicrophoneManager* manager = MicrophoneManager::Instance();
  manager->PacketLoss = 0.0f;
  manager->SetMaxRecordingTime(4);
  manager->TryStartRecording();
  ASSERT_TRUE(kelvo::Microphone::IsRecording(""));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (kelvo::Microphone::IsRecording("") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    StepFrames(1);
  }
  ASSERT_FALSE(kelvo::Microphone::IsRecording("")) << "the capture clip never filled";
  StepFrames(1);  // reads what was written since the last frame
  manager->FinishRecording();
  ASSERT_EQ(1u, notify.finished.size());
  EXPECT_EQ(4, notify.finished[0].length);

  auto clip = manager->Decode(4, notify.finished[0].byteData);
  ASSERT_NE(nullptr, clip);
  ASSERT_EQ(4 * 16000, clip->samples());
  std::vector<float> decoded(static_cast<std::size_t>(clip->samples()));
  clip->GetData(decoded, 0);

  // The codec delays by a few hundred samples at most: find that lag once
  // over the first three seconds, then check every second at that lag.
  const std::size_t window = 16000;
  std::size_t bestLag = 0;
  double best = -1;
  for (std::size_t lag = 0; lag < 1000; ++lag) {
    double c = Correlation(decoded, lag, speech.samples, 0, 3 * window);
    if (c > best) {
      best = c;
      bestLag = lag;
    }
  }
  EXPECT_GT(best, 0.6) << "lag " << bestLag;
  for (std::size_t second = 0; second < 3; ++second) {
    EXPECT_GT(Correlation(decoded, bestLag + second * window, speech.samples, second * window, window - 1000), 0.5)
        << "second " << second;
  }
}

}  // namespace
