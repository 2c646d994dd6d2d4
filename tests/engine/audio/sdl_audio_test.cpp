// The SDL backend on SDL's headless drivers: "dummy" (a device that consumes
// and captures in real time) and "disk" (output to a raw file, capture from
// one).

#include "engine/audio/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/microphone.h"
#include "engine/core/game_object.h"
#include "support/engine_world.h"
#include "support/temp_dir.h"

namespace {

using kelvo::Audio::Install;

// Waits (real time, generous deadline) until `done` holds.
template <class Done>
bool WaitFor(Done&& done, double seconds = 20.0) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class SdlAudioTest : public testing_support::EngineTest {
 protected:
  void UseDriver(const char* driver) {
    ::setenv("SDL_AUDIODRIVER", driver, 1);
    ::setenv("SDL_DISKAUDIOFILE", (dir_ / "out.raw").c_str(), 1);
    ::setenv("SDL_DISKAUDIOFILEIN", (dir_ / "in.raw").c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "5", 1);
  }
  void TearDown() override {
    Install(nullptr);  // closes the devices before the files go
    EngineTest::TearDown();
  }
  std::shared_ptr<kelvo::AudioClip> Tone(int samples, int rate) {
    auto clip = kelvo::AudioClip::Create("tone", samples, 1, rate);
    std::vector<float> data(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i) data[i] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * i / rate);
    clip->SetData(data, 0);
    return clip;
  }
  testing_support::TempDir dir_;
};

TEST_F(SdlAudioTest, DummyDriverPlaysSourcesAndCapturesInRealTime) {
  UseDriver("dummy");
  auto backend = std::make_unique<kelvo::SdlAudioBackend>();
  ASSERT_TRUE(backend->hasOutput()) << backend->initError();
  Install(std::move(backend));
  auto* source = kelvo::GameObject::Create("speaker")->AddComponent<kelvo::AudioSource>();
  source->setClip(Tone(8000, 16000));  // half a second
  source->Play();
  EXPECT_TRUE(WaitFor([&] { return !source->isPlaying(); })) << "the device never consumed the clip";

  ASSERT_FALSE(kelvo::Microphone::devices().empty());
  auto clip = kelvo::Microphone::Start("", false, 1, 16000);
  ASSERT_NE(nullptr, clip);
  EXPECT_TRUE(WaitFor([] { return kelvo::Microphone::GetPosition("") >= 4000; }));
  EXPECT_TRUE(WaitFor([] { return !kelvo::Microphone::IsRecording(""); }));  // a one-second clip fills up
  EXPECT_EQ(16000, kelvo::Microphone::GetPosition(""));
  kelvo::Microphone::End("");
}

TEST_F(SdlAudioTest, DiskDriverWritesTheMixResampledToTheDeviceRate) {
  UseDriver("disk");
  auto backend = std::make_unique<kelvo::SdlAudioBackend>();
  ASSERT_TRUE(backend->hasOutput()) << backend->initError();
  const int rate = backend->outputFrequency();
  const int channels = backend->outputChannels();
  Install(std::move(backend));
  auto* source = kelvo::GameObject::Create("speaker")->AddComponent<kelvo::AudioSource>();
  source->setClip(Tone(4000, 8000));  // 0.5 s at 8 kHz
  source->Play();
  ASSERT_TRUE(WaitFor([&] { return !source->isPlaying(); }));
  Install(nullptr);  // flushes and closes the file
  std::ifstream in(dir_ / "out.raw", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  // Count half waves of the first channel over the tone (with hysteresis, so
  // ripple near zero does not count): 440 Hz whatever the device rate.
  std::size_t first = 0;
  while (first < samples.size() && samples[first] == 0.0f) ++first;
  const std::size_t toneFrames = static_cast<std::size_t>(rate) * 4 / 10;  // 0.4 s inside the tone
  ASSERT_GE(samples.size(), (first / channels + toneFrames) * channels);
  int crossings = 0;
  int sign = 0;
  float peak = 0;
  for (std::size_t f = first / channels; f < first / channels + toneFrames; ++f) {
    const float v = samples[f * channels];
    const int now = v > 0.1f ? 1 : v < -0.1f ? -1 : 0;
    if (now != 0 && sign != 0 && now != sign) ++crossings;
    if (now != 0) sign = now;
    peak = std::max(peak, std::fabs(v));
  }
  EXPECT_NEAR(2 * 440 * 0.4, crossings, 8);
  EXPECT_NEAR(0.5f, peak, 0.05f);
}

}  // namespace
