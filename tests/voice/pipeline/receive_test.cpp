// Receiving frames and decoding stored messages, hostile ones included.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/game_object.h"
#include "support/log_capture.h"
#include "voice/ClipAudioPlayer.h"
#include "voice/LocalVoiceController.h"
#include "voice/MicrophoneInputDevice.h"
#include "voice/SpeexCodec.h"
#include "voice_rig.h"

namespace {

// A voice object and real Speex frames of a tone at 16 kHz.
class ReceiveTest : public testing_support::EngineTest {
 protected:
  // The device and the player go on the object before the controller, because the controller looks
  // for both while it is being added and warns when one is missing.
  void SetUp() override {
    EngineTest::SetUp();
    kelvo::GameObject* object = kelvo::GameObject::Create("voice");
    object->AddComponent<MicrophoneInputDevice>();
    player_ = object->AddComponent<ClipAudioPlayer>();
    controller_ = object->AddComponent<LocalVoiceController>();
    SpeexCodec encoder(false, 4);
    // A Speex frame at 16 kHz lasts 20 ms, which is 320 samples, so the tone is 12 frames long.
    // The tests index the encoded frames directly up to speex_[4], so at least five have to come
    // out of the encoder.
    BigArray<float> tone(320 * 12, 320 * 12);
    for (int i = 0; i < tone.Length(); ++i) tone[i] = 0.5f * std::sin(static_cast<float>(i) * 0.2f);
    encoder.OnAudioAvailable(tone);
    while (auto frame = encoder.GetNextEncodedFrame(16000)) speex_.push_back(frame->RawData);
  }

  // The index goes into the packet as it is, while the payload is picked modulo the number of
  // stored frames. That lets a test use an index as large as ~0ULL and still send decodable Speex
  // data.
  VoicePacketWrapper Frame(std::uint64_t index) const {
    return VoicePacketWrapper(index, std::uint8_t{16}, speex_[index % speex_.size()]);
  }
  // Builds a stored message by joining packets back to back with no separator; a reader finds the
  // next packet through the length byte that opens each one. Indices are written as given, so a
  // caller can leave gaps.
  std::vector<std::uint8_t> Message(std::initializer_list<std::uint64_t> indices) const {
    std::vector<std::uint8_t> message;
    for (std::uint64_t index : indices) {
      auto packet = voice_rig::Packet(index, 16, speex_[index % speex_.size()]);
      message.insert(message.end(), packet.begin(), packet.end());
    }
    return message;
  }
  // Samples of the playback clip that are not silent.
  int Audible(const kelvo::AudioClip& clip) const {
    std::vector<float> data(static_cast<std::size_t>(clip.samples()));
    clip.GetData(data, 0);
    // Starting at -1 makes a silent clip return 0. Otherwise the result runs up to the last
    // non-zero sample, so silence in the middle counts too: a last non-zero sample at 1279 gives
    // 1280, which is four frames of 320.
    int last = -1;
    for (int i = 0; i < static_cast<int>(data.size()); ++i) {
      if (data[i] != 0.0f) last = i;
    }
    return last + 1;
  }

  // The game object holds the components; the fixture borrows these pointers and does not delete
  // them.
  ClipAudioPlayer* player_ = nullptr;
  LocalVoiceController* controller_ = nullptr;
  // Bare Speex payloads without the packet header, filled once in SetUp. Frame and Message add the
  // index and the rate code.
  std::vector<std::vector<std::uint8_t>> speex_;
};

// Counts frames through the write head, which moves 320 samples for a decoded frame and as much
// for a concealed one. With 0, 1, 3 while playing, index 2 is concealed, so the head ends at 4 *
// 320 = 1280; idle, it ends at 960.
TEST_F(ReceiveTest, GapsAreConcealedOnlyWhilePlayingAndAtMostFiveFrames) {
  struct Case {
    bool playing;
    std::vector<std::uint64_t> indices;
    int expectedFrames;
  };
  // In the last case 0 makes the expected index 1, and 5 then conceals 1 to 4 before it is decoded
  // itself. The expected index is now 6, so 2 and the second 5 are dropped and 6 adds one frame:
  // seven in total.
  const Case cases[] = {
      {false, {0, 1, 3}, 3},
      {true, {0, 1, 3}, 4},
      {true, {0, 1, 2}, 3},
      {true, {0, 1000000}, 2 + 5},  // a huge gap conceals five frames, no more
      {true, {0, ~0ULL}, 2 + 5},
      {true, {0, 5, 2, 5, 6}, 1 + 4 + 1 + 1},  // 2 and the second 5 lie below the expected index
  };
  for (const Case& c : cases) {
    // Puts the write head back to zero for the case. Ten seconds are 160000 samples, far more than
    // the 7 * 320 = 2240 of the longest case, so the head cannot wrap and falsify the count.
    player_->SetSampleRate(16000, 10);
    if (c.playing) player_->Play("");
    for (std::uint64_t index : c.indices) controller_->ReceiveAudioData(Frame(index));
    EXPECT_EQ(c.expectedFrames * 320, player_->WriteHead())
        << "playing " << c.playing << ", case of " << c.indices.size() << " frames";
    controller_->Decode({}, 1);  // resets the expected index
  }
}

// The corrupt packet sits at index 1 between two good ones. What it adds depends on playback: 640
// samples in total when idle, 960 when playing. The expected index ends at 3 either way.
TEST_F(ReceiveTest, AFrameTheCodecCallsCorruptCountsAsLost) {
  // Narrowband layer with sub-mode 10: libspeex reports it corrupt.
  const VoicePacketWrapper corrupt(1, std::uint8_t{16}, std::vector<std::uint8_t>{0x50, 0x00, 0x00});
  for (bool playing : {false, true}) {
    // One second is enough room, as at most three frames are written, and the write head starts
    // from zero again for the second round.
    player_->SetSampleRate(16000, 1);
    if (playing) player_->Play("");
    controller_->ReceiveAudioData(Frame(0));
    controller_->ReceiveAudioData(corrupt);
    controller_->ReceiveAudioData(Frame(2));
    // Idle: the lost frame adds nothing; playing: one concealment frame.
    EXPECT_EQ((playing ? 3 : 2) * 320, player_->WriteHead()) << "playing " << playing;
    EXPECT_EQ(3u, controller_->NextExpectedIndex());
    controller_->Decode({}, 1);
  }
}

// The two switches differ in what they do to the numbering. A muted controller still follows the
// indices, so playback can resume without taking the muted stretch for a loss; with DebugAudio off
// the frame leaves no trace at all.
TEST_F(ReceiveTest, MuteCountsFramesWithoutAudioAndDebugAudioOffIgnoresThem) {
  player_->SetSampleRate(16000, 1);
  controller_->Mute = true;
  controller_->ReceiveAudioData(Frame(0));
  // Index 4 leaves 1 to 3 missing. The expected index becomes 4 + 1 = 5, and the gap writes no
  // samples.
  controller_->ReceiveAudioData(Frame(4));
  EXPECT_EQ(5u, controller_->NextExpectedIndex());
  EXPECT_EQ(0, player_->WriteHead());
  // Mute is cleared first, so that the unchanged index and write head below can be put down to
  // DebugAudio alone.
  controller_->Mute = false;
  controller_->DebugAudio = false;
  controller_->ReceiveAudioData(Frame(5));
  EXPECT_EQ(5u, controller_->NextExpectedIndex());
  EXPECT_EQ(0, player_->WriteHead());
}

// Decode takes the larger of the requested length and what the frames need, and hands the
// resulting clip to the player and its source as well as to the caller.
TEST_F(ReceiveTest, DecodeSizesTheClipForTheMessageAndTheFirstRateCodeWins) {
  auto clip = controller_->Decode(Message({0, 1, 2, 3}), 2);
  ASSERT_NE(nullptr, clip);
  EXPECT_EQ("vc", clip->name());
  EXPECT_EQ(16000, clip->frequency());
  EXPECT_EQ(2 * 16000, clip->samples());
  // Four frames fill the first 1280 samples; the rest of the two-second clip stays silent.
  EXPECT_EQ(4 * 320, Audible(*clip));
  EXPECT_EQ(clip, player_->GetAudioClip());
  EXPECT_EQ(clip, player_->Source()->clip());

  // Longer than the given length: the clip grows to hold every frame.
  std::vector<std::uint8_t> long_message;
  // Sixty frames are 19200 samples, or 1.2 s, which does not fit the one second asked for below.
  for (std::uint64_t i = 0; i < 60; ++i) {
    auto packet = voice_rig::Packet(i, 16, speex_[i % speex_.size()]);
    long_message.insert(long_message.end(), packet.begin(), packet.end());
  }
  auto longer = controller_->Decode(long_message, 1);
  EXPECT_EQ(60 * 320, longer->samples());
  EXPECT_NE(clip, longer);  // a fresh clip every time
}

// Puts a broken tail behind three good packets, or a bad packet before them, and checks how many
// frames reach the clip. A bad length byte ends the walk, since the next packet can no longer be
// found; a bad rate code costs just that packet, because its length still leads to the next one.
TEST_F(ReceiveTest, HostileMessagesStopOrSkipWithALogLineAndKeepWhatWasDecoded) {
  const std::vector<std::uint8_t> good = Message({0, 1, 2});
  // Appends the tail to a copy of the good message, so a result of three frames means that
  // everything before the damage was kept.
  auto with = [&](std::vector<std::uint8_t> tail) {
    std::vector<std::uint8_t> message = good;
    message.insert(message.end(), tail.begin(), tail.end());
    return message;
  };
  // Used with its last byte cut off: the length byte then promises one byte more than the message
  // holds.
  std::vector<std::uint8_t> fourth = voice_rig::Packet(3, 16, speex_[3]);
  std::vector<std::uint8_t> unknownRate = voice_rig::Packet(3, 44, speex_[3]);
  // Code 8 is a valid rate, but the message began with 16 and the clip has a single frequency, so
  // the packet is skipped instead of being decoded at another rate.
  std::vector<std::uint8_t> otherRate = voice_rig::Packet(3, 8, speex_[3]);
  std::vector<std::uint8_t> garbage = voice_rig::Packet(3, 16, std::vector<std::uint8_t>(30, 0xFF));
  // Packets of the shortest and the longest length a length byte can give,
  // followed by a good one: the walk goes on past them. The header-only one
  // has nothing to decode (a lost frame); the longest one carries a rate
  // code that skips it, so only the walk decides what follows.
  auto thenFifth = [&](std::vector<std::uint8_t> packet) {
    const std::vector<std::uint8_t> fifth = voice_rig::Packet(4, 16, speex_[4]);
    packet.insert(packet.end(), fifth.begin(), fifth.end());
    return packet;
  };
  const std::vector<std::uint8_t> headerOnly = voice_rig::Packet(3, 16, {});
  const std::vector<std::uint8_t> longest = voice_rig::Packet(3, 44, std::vector<std::uint8_t>(245, 0x5A));
  // These two checks guard the test's own premise: 10 bytes is the bare header (length, eight
  // index bytes, rate code), and 10 + 245 = 255 is the largest value the length byte can hold.
  ASSERT_EQ(headerOnly.size(), 10u);
  ASSERT_EQ(longest.size(), 255u);
  struct Case {
    std::string name;
    std::vector<std::uint8_t> message;
    int frames;  // decoded into the clip
    // Left empty where the case requires no particular line; the check below is then passed over.
    std::string logLine;
  };
  // Length bytes below 10 cannot even cover the header, and 0 would keep the walk on the same
  // spot. The huge index gap gives four frames and not more, because nothing is playing and so
  // nothing is concealed.
  const Case cases[] = {
      {"length byte 0", with({0, 1, 2, 3}), 3, "length byte 0"},
      {"length byte below 10", with({9, 0, 0, 0, 0, 0, 0, 0, 0}), 3, "length byte 9"},
      {"past the end", with({200, 3, 0, 0, 0, 0, 0, 0, 0, 16, 1}), 3, "runs past the end"},
      {"truncated packet", with(std::vector<std::uint8_t>(fourth.begin(), fourth.end() - 1)), 3, "runs past the end"},
      {"header only, cut", with({20, 3, 0, 0}), 3, "runs past the end"},
      {"unknown rate code", with(unknownRate), 3, "skipped 1 packets"},
      {"rate code 0", with(voice_rig::Packet(3, 0, speex_[3])), 3, "skipped 1 packets"},
      {"only rate code 0",
       [&] {
         // Fifty skipped packets have to show up as one line with the total, not as fifty lines.
         std::vector<std::uint8_t> m;
         for (std::uint64_t i = 0; i < 50; ++i) {
           auto packet = voice_rig::Packet(i, 0, speex_[i % speex_.size()]);
           m.insert(m.end(), packet.begin(), packet.end());
         }
         return m;
       }(),
       0, "skipped 50 packets"},
      {"changed rate code", with(otherRate), 3, "skipped 1 packets"},
      {"unknown first rate",
       [&] {
         // The skipped first packet must not settle the rate of the message: the good packets
         // behind it still decode, at 16 kHz.
         auto m = unknownRate;
         m.insert(m.end(), good.begin(), good.end());
         return m;
       }(),
       3, "skipped 1 packets"},
      {"data the codec rejects", with(garbage), 3, ""},
      {"huge index gap", with(voice_rig::Packet(~0ULL - 1, 16, speex_[4])), 4, ""},
      {"only a length byte", {0}, 0, "length byte 0"},
      {"header only, 10 bytes", with(thenFifth(headerOnly)), 4, ""},
      {"255 bytes", with(thenFifth(longest)), 4, "skipped 1 packets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Created inside the loop, so a line logged by an earlier case cannot satisfy this one.
    testing_support::LogCapture log;
    auto clip = controller_->Decode(c.message, 2);
    ASSERT_NE(nullptr, clip);
    // Holds also for the messages in which no packet gives a usable rate, so 16 kHz is what Decode
    // falls back to.
    EXPECT_EQ(16000, clip->frequency());
    if (c.name == "data the codec rejects") {
      // Either lost (nothing added) or decoded as noise; the three good frames stay.
      EXPECT_GE(Audible(*clip), 3 * 320 - 50);
    } else if (c.frames > 0) {
      // The range pins the frame count without asking for an exact last sample, which may be zero.
      // For four frames the end must lie above 960 and at or below 1280.
      EXPECT_GT(Audible(*clip), (c.frames - 1) * 320);
      EXPECT_LE(Audible(*clip), c.frames * 320);
    } else {
      EXPECT_EQ(0, Audible(*clip));
    }
    if (!c.logLine.empty()) {
      EXPECT_TRUE(log.Contains(c.logLine)) << log.Dump();
    }
    // Peer data drives at most one line per message, never one per packet.
    EXPECT_FALSE(log.Contains("no decoder")) << log.Dump();
  }
}

// The playback clip is sized by the frames that carry data: a message of
// empty packets asks for no room beyond the given length.
TEST_F(ReceiveTest, EmptyPacketsAddNoRoomToThePlaybackClip) {
  // At 20 ms a frame, 30000 packets would claim 600 seconds of audio in a message of just 300000
  // bytes. Sizing by packet count would let a small message demand a very large clip.
  std::vector<std::uint8_t> message;
  for (std::uint64_t i = 0; i < 30000; ++i) {
    auto packet = voice_rig::Packet(i, 32, {});
    message.insert(message.end(), packet.begin(), packet.end());
  }
  auto clip = controller_->Decode(message, 2);
  ASSERT_NE(nullptr, clip);
  // The rate code is taken from the packets even though they carry no data, so the two seconds are
  // counted at 32 kHz.
  EXPECT_EQ(32000, clip->frequency());
  EXPECT_EQ(2 * 32000, clip->samples());
}

// Codec state must not carry from one message or recording into the next:
// B after a loud A decodes (and records) exactly as B alone.
TEST_F(ReceiveTest, EachMessageAndEachRecordingStartsFromAFreshCodec) {
  // Copies the whole clip, silent end included, so that two decodes can be compared sample for
  // sample.
  auto samplesOf = [](const kelvo::AudioClip& clip) {
    std::vector<float> data(static_cast<std::size_t>(clip.samples()));
    clip.GetData(data, 0);
    return data;
  };
  auto freshController = [] {
    kelvo::GameObject* object = kelvo::GameObject::Create("fresh");
    object->AddComponent<MicrophoneInputDevice>();
    object->AddComponent<ClipAudioPlayer>();
    return object->AddComponent<LocalVoiceController>();
  };
  auto tone = [](float amplitude, float step) {
    BigArray<float> samples(320 * 20, 320 * 20);
    for (int i = 0; i < samples.Length(); ++i) samples[i] = amplitude * std::sin(static_cast<float>(i) * step);
    return samples;
  };
  // Records `samples` through the controller's encoding path; the Speex bytes.
  auto record = [](LocalVoiceController& controller, const BigArray<float>& samples) {
    // With no simulated loss both recordings keep the same frames; a dropped frame would make the
    // byte comparison fail for a reason unrelated to the codec.
    controller.PacketLoss = 0.0f;
    controller.RecordingStart();
    controller.OnMicrophoneDataReady(samples, 16000);
    std::vector<std::vector<std::uint8_t>> frames;
    for (const VoicePacketWrapper& frame : *controller.Frames()) frames.push_back(frame.RawData);
    return frames;
  };
  const BigArray<float> loud = tone(0.95f, 0.31f);
  const BigArray<float> quiet = tone(0.05f, 0.07f);

  // This controller has not coded anything before, which makes its output the reference for a
  // fresh encoder and, further down, for a fresh decoder.
  LocalVoiceController* alone = freshController();
  const auto quietAlone = record(*alone, quiet);
  // The result is not needed: the loud recording is there to leave state behind in the encoder,
  // which the next RecordingStart has to clear.
  record(*controller_, loud);
  const auto quietAfterLoud = record(*controller_, quiet);
  EXPECT_EQ(quietAfterLoud, quietAlone) << "the encoder carried the loud recording into the next";

  std::vector<std::uint8_t> loudMessage;
  std::vector<std::uint8_t> quietMessage;
  for (std::size_t i = 0; i < quietAlone.size(); ++i) {
    auto packet = voice_rig::Packet(i, 16, quietAlone[i]);
    quietMessage.insert(quietMessage.end(), packet.begin(), packet.end());
  }
  for (std::size_t i = 0; i < speex_.size(); ++i) {
    auto packet = voice_rig::Packet(i, 16, speex_[i]);
    loudMessage.insert(loudMessage.end(), packet.begin(), packet.end());
  }
  const auto expected = samplesOf(*alone->Decode(quietMessage, 1));
  // Same idea for the decoder: the loud message is decoded just to disturb its state. Both quiet
  // decodes ask for one second, so the sample vectors have equal length.
  controller_->Decode(loudMessage, 1);
  EXPECT_EQ(samplesOf(*controller_->Decode(quietMessage, 1)), expected)
      << "the decoder carried the loud message into the next";
}

// Covers the ends of the length range: nothing to decode, zero seconds and an absurdly long
// request each have to give a usable clip.
TEST_F(ReceiveTest, EmptyMessageGivesAFreshSilentClip) {
  auto first = controller_->Decode(Message({0, 1}), 1);
  auto empty = controller_->Decode({}, 1);
  ASSERT_NE(nullptr, empty);
  EXPECT_NE(first, empty);
  EXPECT_EQ(16000, empty->samples());
  EXPECT_EQ(0, Audible(*empty));
  auto zeroSeconds = controller_->Decode({}, 0);
  ASSERT_NE(nullptr, zeroSeconds);
  // Zero seconds still gives a clip of one sample, not one of length zero.
  EXPECT_EQ(1, zeroSeconds->samples());
  testing_support::LogCapture log;
  auto huge = controller_->Decode(Message({0}), 2000000000);  // a script's absurd length
  ASSERT_NE(nullptr, huge);
  // Unlimited, the size would be 2000000000 * 16000 samples, far beyond a 32-bit count. The
  // seconds are capped and a warning tells of it.
  EXPECT_EQ(ClipAudioPlayer::MAX_CLIP_SECONDS * 16000, huge->samples());
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "playback clip of"));
}

// First the ring: the write head continues at the start of the clip once its end is reached. Then
// the gain, which is chosen per block from the loudest sample.
TEST_F(ReceiveTest, PlayerWrapsWritesAndEqualisesEachBlock) {
  player_->SetSampleRate(8000, 1);
  BigArray<float> block(3000, 3000);
  for (int i = 0; i < 3000; ++i) block[i] = 0.1f;
  player_->BufferAudio(block);
  player_->BufferAudio(block);
  player_->BufferAudio(block);
  EXPECT_EQ(1000, player_->WriteHead());  // 9000 mod 8000

  player_->Equalize = true;
  struct Case {
    float level;
    float gain;
  };
  // Levels 0.25 and 0.75 both come out at 0.75, with gains 3 and 1. Silence and 0.01 both get 5,
  // so the gain stops growing for very quiet blocks and stays finite for a level of zero.
  for (const Case& c : {Case{0.0f, 5.0f}, Case{0.25f, 3.0f}, Case{0.75f, 1.0f}, Case{0.01f, 5.0f}}) {
    BigArray<float> levelled(4, 4);
    // The peak is the one negative sample and the others are half as large, so a peak search that
    // ignored the sign would pick the wrong gain.
    for (int i = 0; i < 4; ++i) levelled[i] = i == 2 ? -c.level : c.level / 2;
    // Starts a new clip with the write head at zero, which is why the samples can be read back
    // from offset 0.
    player_->SetSampleRate(8000, 1);
    player_->BufferAudio(levelled);
    EXPECT_FLOAT_EQ(c.gain, player_->TargetGain()) << c.level;
    std::vector<float> written(4);
    player_->GetAudioClip()->GetData(written, 0);
    EXPECT_FLOAT_EQ(-c.level * c.gain, written[2]);
    EXPECT_FLOAT_EQ(-c.level, levelled[2]);  // the caller's block is left alone
  }
}

// Checks the flat default player first, then a positional one whose test clip sounds through a
// second source, so that it does not disturb the ring clip on the first.
TEST_F(ReceiveTest, PlayerSetUpGivesItsSourceTheRingClipAndPlaysTheTestClipOnce) {
  EXPECT_EQ(16000 * LocalVoiceController::RecordMaxLength, player_->GetAudioClip()->samples());
  EXPECT_EQ(0.0f, player_->Source()->spatialBlend());
  EXPECT_FALSE(player_->PlayingSound());

  kelvo::GameObject* object = kelvo::GameObject::Create("positional");
  object->SetActive(false);  // fields are set before it becomes active
  auto* player = object->AddComponent<ClipAudioPlayer>();
  player->IsThreeDimensional = true;
  player->testClip = kelvo::AudioClip::Create("ding", 100, 1, 16000);
  object->SetActive(true);
  ASSERT_NE(nullptr, player->Source());
  EXPECT_EQ(1.0f, player->Source()->spatialBlend());
  EXPECT_EQ(player->GetAudioClip(), player->Source()->clip());
  EXPECT_FALSE(player->Source()->loop());
  // The order matters here: index 0 is the player's own source and index 1 the one made for the
  // test clip.
  auto sources = object->GetComponents<kelvo::AudioSource>();
  ASSERT_EQ(2u, sources.size());
  EXPECT_EQ(player->testClip, sources[1]->clip());
  EXPECT_TRUE(sources[1]->isPlaying());
  EXPECT_FALSE(sources[1]->loop());
  player->Play("ignored.wav");
  EXPECT_TRUE(player->PlayingSound());
}

// The three frames before the start mark must not count. After it come 5 * 0.1 s in frames and
// 0.25 s without frames, together 0.75 s.
TEST_F(ReceiveTest, RecordingTimeIsMeasuredOnTheRealTimeClock) {
  StepFrames(3, 0.1);
  controller_->RecordeStartTime();
  StepFrames(5, 0.1);
  AdvanceRealTime(0.25);  // real time passes without frames too
  EXPECT_NEAR(0.75f, controller_->CalcEndTime(), 1e-4);
}

TEST_F(ReceiveTest, ControllerWithoutDeviceOrPlayerStaysInert) {
  // The capture has to exist before the components are added, since the warnings are logged during
  // AddComponent.
  testing_support::LogCapture log;
  kelvo::GameObject* bare = kelvo::GameObject::Create("bare");
  auto* lonely = bare->AddComponent<LocalVoiceController>();
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "No audio input component attached to speaker"));
  // Without a player there is nowhere to put the clip, so Decode returns null even for a valid
  // message.
  EXPECT_EQ(nullptr, lonely->Decode(Message({0}), 1));
  // This object has a device but no player, which gets past the input warning and reaches the one
  // about output.
  kelvo::GameObject* half = kelvo::GameObject::Create("half");
  half->AddComponent<MicrophoneInputDevice>();
  half->AddComponent<LocalVoiceController>();
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "No audio output component attached to speaker"));
}

}  // namespace
