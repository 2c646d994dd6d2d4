// Our frames against Debian's speexenc and our decoding against speexdec,
// for the same samples and settings.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <speex/speex.h>

#include "engine/audio/audio_backend.h"
#include "engine/audio/file/file_audio.h"
#include "engine/audio/wav.h"
#include "engine/core/game_object.h"
#include "voice/ClipAudioPlayer.h"
#include "voice/LocalVoiceController.h"
#include "voice/MicrophoneInputDevice.h"
#include "voice_rig.h"

namespace {

using voice_rig::FrameSizeFor;
using voice_rig::RateFor;

// The mode alone fixes the sampling rate and frame size, through RateFor and FrameSizeFor, so
// neither is stored here.
struct Setting {
  FrequencyMode mode;
  int quality;
  bool vbr;
};

std::string Describe(const Setting& s) {
  return "rate " + std::to_string(RateFor(s.mode)) + " quality " + std::to_string(s.quality) +
         (s.vbr ? " vbr" : " cbr");
}

// Asks a throwaway encoder of the same band for its built-in complexity. The test passes the
// number to speexenc as --comp, which pins the reference to the library's default instead of the
// tool's own.
int DefaultComplexity(FrequencyMode mode) {
  const SpeexMode* speexMode = mode == FrequencyMode::Narrow ? &speex_nb_mode
                               : mode == FrequencyMode::Wide ? &speex_wb_mode
                                                             : &speex_uwb_mode;
  void* encoder = speex_encoder_init(speexMode);
  int complexity = 0;
  speex_encoder_ctl(encoder, SPEEX_GET_COMPLEXITY, &complexity);
  speex_encoder_destroy(encoder);
  return complexity;
}

class SpeexInteropTest : public testing_support::EngineTest {
 protected:
  // Quality and VBR are static and Record changes them, so they are put back here; otherwise a
  // later test in the same process would inherit the last setting.
  void TearDown() override {
    kelvo::Audio::Install(nullptr);
    VoiceControllerBase::Quality = 4;
    VoiceControllerBase::VBR = false;
    EngineTest::TearDown();
  }

  // Records the whole speech file through the pipeline (file microphone,
  // capture, chunks, codec) and returns the kept frames.
  std::vector<VoicePacketWrapper> Record(const Setting& setting, const std::filesystem::path& wavPath,
                                         int fileSamples) {
    VoiceControllerBase::Quality = setting.quality;
    VoiceControllerBase::VBR = setting.vbr;
    kelvo::Audio::Install(
        std::make_unique<kelvo::FileAudioBackend>(wavPath.string(), kelvo::FileAudioBackend::Pace::PerFrame, 3200));
    kelvo::GameObject* object = kelvo::GameObject::Create("voice");
    auto* input = object->AddComponent<MicrophoneInputDevice>();
    input->Mode = setting.mode;
    // Whole seconds of the file plus two: 100000 samples at 16000 Hz give 6 + 2 = 8 for 6.25
    // seconds of sound, so the limit cannot cut the recording short.
    input->maxRecordTime = fileSamples / RateFor(setting.mode) + 2;
    object->AddComponent<ClipAudioPlayer>();
    controller_ = object->AddComponent<LocalVoiceController>();
    controller_->PacketLoss = 0.0f;
    controller_->StartRecording();
    // The division drops a partial step, and the extra three make up for it with room to spare:
    // 100000 samples give 31 + 3 = 34 steps, where 31.25 would cover the file.
    StepFrames(fileSamples / 3200 + 3);
    // Copied before StopRecording, so the result does not depend on what stopping does to the
    // controller's own frames.
    std::vector<VoicePacketWrapper> frames(controller_->Frames()->begin(), controller_->Frames()->end());
    controller_->StopRecording(true);
    return frames;
  }

  testing_support::TempDir dir_;
  // Set by each Record call. The tests destroy its game object at the end of a round, so it may
  // not be used again until the next Record.
  LocalVoiceController* controller_ = nullptr;
};

TEST_F(SpeexInteropTest, EncodedFramesAreByteIdenticalToSpeexenc) {
  // Each band runs at constant bit rate with quality 4. Variable bit rate is then tried in the
  // narrow and wide bands, and quality 10 in the ultra-wide one.
  const Setting settings[] = {
      {FrequencyMode::Narrow, 4, false}, {FrequencyMode::Wide, 4, false}, {FrequencyMode::UltraWide, 4, false},
      {FrequencyMode::Narrow, 2, true},  {FrequencyMode::Wide, 8, true},  {FrequencyMode::UltraWide, 10, false},
  };
  for (const Setting& setting : settings) {
    SCOPED_TRACE(Describe(setting));
    const int rate = RateFor(setting.mode);
    std::filesystem::path wavPath = voice_rig::SpeechWav(dir_.path(), rate);
    kelvo::wav::WavData wav;
    ASSERT_TRUE(kelvo::wav::Read(wavPath.string(), &wav));

    // The 16-bit samples our encoder is given: each float times 32767.
    std::vector<std::int16_t> pcm(wav.samples.size());
    // The cast cuts toward zero, so 0.5 becomes 16383.5 and then 16383. Rounding here would shift
    // some samples by one, and the encoded bytes could then differ.
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::int16_t>(wav.samples[i] * 32767.0f);
    std::filesystem::path raw = dir_ / "input.raw";
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
    std::filesystem::path spx = dir_ / "reference.spx";
    const char* band = setting.mode == FrequencyMode::Narrow ? "-n" : setting.mode == FrequencyMode::Wide ? "-w" : "-u";
    // Raw input has no header, so rate, byte order and sample width must all be passed as options.
    // The band switch must agree with the rate.
    std::string command = std::string("speexenc ") + band + " --quality " + std::to_string(setting.quality) +
                          " --comp " + std::to_string(DefaultComplexity(setting.mode)) + (setting.vbr ? " --vbr" : "") +
                          " --rate " + std::to_string(rate) + " --le --16bit '" + raw.string() + "' '" + spx.string() +
                          "' 2>/dev/null";
    ASSERT_EQ(0, voice_rig::Run(command)) << command;
    voice_rig::OggSpeex reference = voice_rig::ReadOggSpeex(spx);
    ASSERT_EQ(rate, reference.rate);

    std::vector<VoicePacketWrapper> ours = Record(setting, wavPath, static_cast<int>(wav.samples.size()));
    // Only frames filled entirely by speech are compared: 100000 wide-band samples make 312 frames
    // of 320, and the last 160 samples are left out. Both sides may hold more packets than this,
    // since a tail can be padded, hence the checks for at least this many.
    const std::size_t whole = wav.samples.size() / FrameSizeFor(setting.mode);
    ASSERT_GE(ours.size(), whole);
    ASSERT_GE(reference.packets.size(), whole);
    for (std::size_t i = 0; i < whole; ++i) {
      // Indexes must run from 0 without gaps, and the frequency is kept in kHz: 8, 16 or 32.
      ASSERT_EQ(i, ours[i].Index);
      ASSERT_EQ(rate / 1000, ours[i].Frequency);
      ASSERT_EQ(reference.packets[i], ours[i].RawData) << "frame " << i << " of " << whole;
    }
    // Removes this round's voice object and lets a frame pass before the next Record creates
    // another.
    kelvo::Object::DestroyImmediate(controller_->gameObject());
    StepFrames(1);
  }
}

// The same recorded frames go two ways: joined as stored packets for the controller's Decode, and
// wrapped in an Ogg file for speexdec. Enhancement is switched off in speexdec because it alters
// the decoded samples.
TEST_F(SpeexInteropTest, DecodedMessageEqualsSpeexdecWithoutEnhancementSampleForSample) {
  for (FrequencyMode mode : {FrequencyMode::Narrow, FrequencyMode::Wide, FrequencyMode::UltraWide}) {
    const Setting setting{mode, 4, false};
    SCOPED_TRACE(Describe(setting));
    const int rate = RateFor(mode);
    std::filesystem::path wavPath = voice_rig::SpeechWav(dir_.path(), rate);
    kelvo::wav::WavData wav;
    ASSERT_TRUE(kelvo::wav::Read(wavPath.string(), &wav));
    std::vector<VoicePacketWrapper> frames = Record(setting, wavPath, static_cast<int>(wav.samples.size()));
    // A hundred frames of 20 ms are two seconds, so a recording that broke off early fails here.
    ASSERT_GT(frames.size(), 100u);

    std::vector<std::uint8_t> message;
    std::vector<std::vector<std::uint8_t>> speexFrames;
    for (const VoicePacketWrapper& frame : frames) {
      std::vector<std::uint8_t> packet = voice_rig::Packet(frame.Index, frame.Frequency, frame.RawData);
      message.insert(message.end(), packet.begin(), packet.end());
      speexFrames.push_back(frame.RawData);
    }
    auto clip = controller_->Decode(message, 1);  // too short a length: the clip still holds every frame
    ASSERT_NE(nullptr, clip);
    ASSERT_EQ(rate, clip->frequency());
    const std::size_t decodedSamples = frames.size() * FrameSizeFor(mode);
    ASSERT_EQ(static_cast<int>(decodedSamples), clip->samples());
    std::vector<float> ours(decodedSamples);
    clip->GetData(ours, 0);

    std::filesystem::path spx = dir_ / "ours.spx";
    std::filesystem::path raw = dir_ / "reference.raw";
    voice_rig::WriteOggSpeex(spx, rate, speexFrames);
    ASSERT_EQ(0, voice_rig::Run("speexdec --no-enh '" + spx.string() + "' '" + raw.string() + "' 2>/dev/null"));
    std::vector<std::int16_t> reference = voice_rig::ReadRaw16(raw);
    // The two outputs may differ in length, so only their common part is compared. The floor of
    // one half keeps an empty or very short reference from passing with nothing checked.
    ASSERT_GE(reference.size(), decodedSamples / 2);
    const std::size_t compared = std::min(reference.size(), decodedSamples);
    std::size_t differing = 0;
    // Starting at the compared length means "none found yet", as no real index can reach it.
    std::size_t firstDifference = compared;
    for (std::size_t i = 0; i < compared; ++i) {
      // Rounding undoes the conversion to float: a sample stored as slightly less than 100 / 32767
      // would become 99 if it were cut off instead.
      if (std::lround(ours[i] * 32767.0f) != reference[i]) {
        ++differing;
        if (firstDifference == compared) firstDifference = i;
      }
    }
    EXPECT_EQ(0u, differing) << "first at sample " << firstDifference << " of " << compared << " (reference "
                             << reference.size() << ")";
    kelvo::Object::DestroyImmediate(controller_->gameObject());
    StepFrames(1);
  }
}

}  // namespace
