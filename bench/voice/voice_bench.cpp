// Voice pipeline next to plain libspeex on the same 30 s of speech, per mode:
//   encode: chunks of 320 samples through the controller (chunk buffer,
//           framing, Speex, frame numbering, storing), then packing every
//           frame into the message as the microphone manager does (scratch
//           handed back, Speex bytes recycled) — versus a loop that converts each frame
//           to 16 bits, encodes it and appends header and bytes to one buffer;
//   decode: the controller's Decode of that message into the playback clip —
//           versus a loop that decodes each packet's bytes into a float
//           buffer.
// Ratios are pipeline / plain (1.0 = as fast as the plain loop). Heap
// allocations are counted per 20 ms frame once warm (a second pass).
//
// Usage: voice_bench [--wav FILE] [--rounds N]
//   Without --wav the speech is made with espeak-ng and sox.

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <speex/speex.h>

#include "engine/audio/wav.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/log/log.h"
#include "voice/AudioUtils.h"
#include "voice/ClipAudioPlayer.h"
#include "voice/LocalVoiceController.h"
#include "voice/MicrophoneInputDevice.h"

namespace {
// Read before and after one warm pass of encoding and of decoding, then divided by the number of
// speech frames. Allocations libspeex makes through the C allocator do not pass through here.
std::atomic<long long> g_allocations{0};
}

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // Never asks malloc for 0 bytes, for which it may return null without being out of memory.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Both forms return the memory to malloc's heap, where the operator new above took it from.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One row of the comparison. rate and speex must belong together, as the narrow, wide and
// ultra-wide Speex modes work at 8, 16 and 32 kHz; the frame size and the plain codec are both
// derived from them.
struct Mode {
  const char* name;
  FrequencyMode mode;
  int rate;
  const SpeexMode* speex;
};

// 30 s of speech at `rate`: the source repeated.
std::vector<float> Speech(const std::filesystem::path& source, int rate, const std::filesystem::path& scratch) {
  // The rate is part of the name, so the three modes do not overwrite each other's file.
  std::filesystem::path resampled = scratch / ("speech_" + std::to_string(rate) + ".wav");
  // sox converts to one channel of 16 bits at the wanted rate, so the samples can be used one
  // after another with no channel handling.
  std::string command =
      "sox -q '" + source.string() + "' -r " + std::to_string(rate) + " -c 1 -b 16 '" + resampled.string() + "'";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "voice_bench: sox failed: %s\n", command.c_str());
    std::exit(1);
  }
  kelvo::wav::WavData wav;
  std::string error;
  // An empty file counts as a failure too, since the loop below takes a remainder by the sample
  // count.
  if (!kelvo::wav::Read(resampled.string(), &wav, &error) || wav.samples.empty()) {
    std::fprintf(stderr, "voice_bench: %s\n", error.c_str());
    std::exit(1);
  }
  std::vector<float> out(static_cast<std::size_t>(rate) * 30);
  // Wraps round at the end of the source: a 10 s recording is heard three times, and one longer
  // than 30 s is cut.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = wav.samples[i % wav.samples.size()];
  return out;
}

struct Rig {
  LocalVoiceController* controller = nullptr;
};

// Puts the microphone, the player and the controller on one game object. main calls it after each
// Player::Reset, so no mode inherits buffers warmed up by another.
Rig MakeRig() {
  kelvo::GameObject* object = kelvo::GameObject::Create("voice");
  object->AddComponent<MicrophoneInputDevice>();
  object->AddComponent<ClipAudioPlayer>();
  Rig rig;
  rig.controller = object->AddComponent<LocalVoiceController>();
  rig.controller->PacketLoss = 0.0f;
  return rig;
}

// The pipeline: chunks in, the stored message out. Returns the message.
std::vector<std::uint8_t> PipelineEncode(LocalVoiceController& controller, const std::vector<float>& speech, int rate) {
  controller.RecordingStart();
  BigArray<float> chunk(320, 320);
  // A tail shorter than 320 would be dropped, but 30 s divides evenly at all three rates: 750,
  // 1500 and 3000 chunks. Speech frames are 160, 320 or 640 samples long, so a chunk holds two
  // frames, one or half of one, which exercises the controller's buffering.
  for (std::size_t at = 0; at + 320 <= speech.size(); at += 320) {
    // The one chunk is reused throughout, so its length is set back to 320 before the copy.
    chunk.Resize(320);
    std::memcpy(chunk.Items(), speech.data() + at, 320 * sizeof(float));
    // Source and target rate are equal here; the call is there so that its cost counts as part of
    // the pipeline.
    AudioUtils::Resample(chunk, rate, rate);
    controller.OnMicrophoneDataReady(chunk, rate);
  }
  auto bytes = FastList<std::uint8_t>::Obtain();
  // Frames() gives a read-only view, but releasing and recycling change the frames, hence the
  // cast.
  auto* frames = const_cast<FastList<VoicePacketWrapper>*>(controller.Frames());
  for (VoicePacketWrapper& frame : *frames) {
    // Appending has to come first: the two calls after it give up the storage it reads from.
    frame.AppendSampleData(*bytes);
    frame.ReleaseSampleData();
    frame.RecycleRawData();
  }
  // Returns a plain vector, which main can keep while later passes reuse the pooled list.
  return bytes->ToArray();
}

// Owns one encoder, one decoder and the bit buffer that both use, and frees them in the
// destructor. Pass it by reference, as a copy would free the same states twice.
struct PlainCodec {
  explicit PlainCodec(const SpeexMode* mode, int rate) {
    encoder = speex_encoder_init(mode);
    decoder = speex_decoder_init(mode);
    // libspeex reads each setting through a pointer, so one variable serves for all of them. The
    // quality fixes the packet size, and the size comparison in main holds only if the controller
    // encodes at the same one.
    int value = 4;
    speex_encoder_ctl(encoder, SPEEX_SET_QUALITY, &value);
    value = rate;
    speex_encoder_ctl(encoder, SPEEX_SET_SAMPLING_RATE, &value);
    // Turns the decoder's perceptual enhancement off, which would otherwise add work to each
    // decoded frame.
    value = 0;
    speex_decoder_ctl(decoder, SPEEX_SET_ENH, &value);
    speex_bits_init(&bits);
  }
  ~PlainCodec() {
    speex_encoder_destroy(encoder);
    speex_decoder_destroy(decoder);
    speex_bits_destroy(&bits);
  }
  void* encoder;
  void* decoder;
  SpeexBits bits;
};

// Writes packets of a 10-byte header and m Speex bytes: total length, 8 bytes of frame number with
// the lowest first, then frameSize / 20. With m = 20 the length byte is 30; frame 300 is stored as
// 44, 1 and six zeros; 160 samples give 8. The length is a single byte, so m must not exceed 245.
std::vector<std::uint8_t> PlainEncode(PlainCodec& codec, const std::vector<float>& speech, int frameSize) {
  std::vector<std::uint8_t> out;
  // One byte per sample leaves 160 bytes for a narrow-band packet, so the buffer seldom has to
  // grow.
  out.reserve(speech.size());
  std::vector<std::int16_t> pcm(static_cast<std::size_t>(frameSize));
  char buffer[2048];
  std::uint64_t index = 0;
  for (std::size_t at = 0; at + frameSize <= speech.size(); at += frameSize, ++index) {
    // Scales -1..1 to 16 bits and cuts toward zero: 0.5 becomes 16383. Samples beyond that range
    // would not fit.
    for (int i = 0; i < frameSize; ++i) pcm[i] = static_cast<std::int16_t>(speech[at + i] * 32767.0f);
    // Without the reset the bits of earlier frames would stay in the buffer and be written out
    // again.
    speex_bits_reset(&codec.bits);
    speex_encode_int(codec.encoder, pcm.data(), &codec.bits);
    int m = speex_bits_write(&codec.bits, buffer, sizeof buffer);
    out.push_back(static_cast<std::uint8_t>(10 + m));
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(index >> (8 * i)));
    out.push_back(static_cast<std::uint8_t>(frameSize / 20));
    out.insert(out.end(), buffer, buffer + m);
  }
  return out;
}

// main gives it the message packed by PipelineEncode, so the controller's packets must have the
// layout PlainEncode writes. The first byte of a packet is its full length and carries at to the
// next one; it must be at least 10, the header's size.
void PlainDecode(PlainCodec& codec, const std::vector<std::uint8_t>& message, std::vector<float>& clip, int frameSize) {
  std::vector<std::int16_t> pcm(static_cast<std::size_t>(frameSize));
  std::size_t write = 0;
  for (std::size_t at = 0; at < message.size(); at += message[at]) {
    speex_bits_read_from(&codec.bits, reinterpret_cast<const char*>(message.data() + at + 10), message[at] - 10);
    speex_decode_int(codec.decoder, &codec.bits, pcm.data());
    // Into the ring in at most two runs, as the clip's writer does: no
    // division per sample.
    for (int i = 0; i < frameSize;) {
      // As much as fits before the clip's end. With 240000 samples, write at 239900 and a frame of
      // 160, the first run is 100 and the second puts the other 60 at the start.
      const std::size_t run = std::min<std::size_t>(static_cast<std::size_t>(frameSize - i), clip.size() - write);
      for (std::size_t k = 0; k < run; ++k) clip[write + k] = static_cast<float>(pcm[i + k]) / 32767.0f;
      i += static_cast<int>(run);
      write = (write + run) % clip.size();
    }
  }
}

// Returns the shortest time in seconds, because outside disturbance can only make a round slower.
// rounds must be at least 1, or the starting value comes back.
template <class Work>
double Best(int rounds, Work&& work) {
  double best = 1e9;
  for (int r = 0; r < rounds; ++r) {
    auto start = Clock::now();
    work();
    best = std::min(best, Seconds(Clock::now() - start));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::string wavPath;
  int rounds = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::printf("usage: voice_bench [--wav FILE] [--rounds N]\n");
      return 0;
    } else if (arg == "--wav" && i + 1 < argc) {
      wavPath = argv[++i];
    } else if (arg == "--rounds" && i + 1 < argc) {
      char* end = nullptr;
      long value = std::strtol(argv[++i], &end, 10);
      // The end check refuses trailing characters such as "5x". An empty string parses as 0, and
      // an overflowing number as the largest long, so the range check catches both.
      if (*end != '\0' || value < 1 || value > 1000) {
        std::fprintf(stderr, "voice_bench: --rounds wants a number from 1 to 1000, not \"%s\"\n", argv[i]);
        return 2;
      }
      rounds = static_cast<int>(value);
    } else {
      // --wav or --rounds as the last argument, with no value after it, also ends up here.
      std::fprintf(stderr, "voice_bench: unknown option \"%s\"\nusage: voice_bench [--wav FILE] [--rounds N]\n",
                   arg.c_str());
      return 2;
    }
  }
  kelvo::Log::SetMainThread();
  kelvo::Log::SetEnabled(false);
  // A fixed folder that is kept after the run; later runs overwrite its files.
  std::filesystem::path scratch = std::filesystem::temp_directory_path() / "voice_bench";
  std::filesystem::create_directories(scratch);
  if (wavPath.empty()) {
    wavPath = (scratch / "spoken.wav").string();
    std::string command = "espeak-ng -s 150 -w '" + wavPath +
                          "' \"Hello, this is a voice message from the card room. Your turn now, play a card or "
                          "pass. Seven of hearts, queen of spades, and the ace of clubs.\"";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "voice_bench: espeak-ng failed\n");
      return 1;
    }
  } else if (!std::filesystem::is_regular_file(wavPath)) {
    std::fprintf(stderr, "voice_bench: no such file: %s\n", wavPath.c_str());
    return 2;
  }

  const Mode modes[] = {{"narrow 8 kHz", FrequencyMode::Narrow, 8000, &speex_nb_mode},
                        {"wide 16 kHz", FrequencyMode::Wide, 16000, &speex_wb_mode},
                        {"ultra-wide 32 kHz", FrequencyMode::UltraWide, 32000, &speex_uwb_mode}};
  std::printf("| mode | path | pipeline ms | plain libspeex ms | ratio | allocations per frame (warm) |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const Mode& mode : modes) {
    std::vector<float> speech = Speech(wavPath, mode.rate, scratch);
    // 20 ms of samples: 160, 320 or 640. Whichever the mode, 30 s make 1500 frames.
    const int frameSize = mode.rate / 50;
    const double frames = static_cast<double>(speech.size() / frameSize);
    kelvo::Player::Reset();
    Rig rig = MakeRig();
    PlainCodec plain(mode.speex, mode.rate);

    std::vector<std::uint8_t> message = PipelineEncode(*rig.controller, speech, mode.rate);  // warm-up
    // Only this second pass is counted, when pools and buffers have their size. The count includes
    // the chunk and the returned message, so 3 allocations over 1500 frames print as 0.00.
    long long before = g_allocations.load();
    message = PipelineEncode(*rig.controller, speech, mode.rate);
    const double encodeAllocations = static_cast<double>(g_allocations.load() - before) / frames;
    const double ours = Best(rounds, [&] { message = PipelineEncode(*rig.controller, speech, mode.rate); });
    std::vector<std::uint8_t> reference;
    // The plain encoder lives on across rounds, so its setup is never part of the time.
    const double theirs = Best(rounds, [&] { reference = PlainEncode(plain, speech, frameSize); });
    std::printf("| %s | encode | %.1f | %.1f | %.2f | %.2f |\n", mode.name, ours * 1e3, theirs * 1e3, ours / theirs,
                encodeAllocations);

    rig.controller->Decode(message, 30);  // warm-up
    before = g_allocations.load();
    rig.controller->Decode(message, 30);
    const double decodeAllocations = static_cast<double>(g_allocations.load() - before) / frames;
    const double oursDecode = Best(rounds, [&] { rig.controller->Decode(message, 30); });
    // Allocated before the timing starts; its 30 s match the message, so the write position ends
    // back at 0.
    std::vector<float> clip(static_cast<std::size_t>(mode.rate) * 30);
    // Both decoders read the same message, the pipeline's, so they differ in handling and not in
    // input.
    const double theirsDecode = Best(rounds, [&] { PlainDecode(plain, message, clip, frameSize); });
    std::printf("| %s | decode | %.1f | %.1f | %.2f | %.2f |\n", mode.name, oursDecode * 1e3, theirsDecode * 1e3,
                oursDecode / theirsDecode, decodeAllocations);
    // Equal sizes suggest that both sides encoded the same amount at the same quality. A
    // difference is only noted, and the exit code stays 0.
    if (message.size() != reference.size()) {
      std::fprintf(stderr, "note: message sizes differ (%zu vs %zu bytes)\n", message.size(), reference.size());
    }
  }
  kelvo::Player::Reset();
  return 0;
}
