/*
 * Converts between WAV bytes and interleaved float samples. Reading goes from Read through Parse,
 * which walks the chunks and decodes the first data chunk it meets, and LoadClip copies the result
 * into an AudioClip. Writing goes from WriteClip through Write16 to Encode16, which produces
 * 16-bit PCM only. Failures travel as a false or null result with an optional reason, so callers
 * may pass a null error pointer.
 */
#include "engine/audio/wav.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>

#include "engine/fs/fs.h"

namespace kelvo::wav {

namespace {

bool Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return false;
}

std::uint32_t U32(const unsigned char* p) {
  // The top byte is widened to unsigned first, since shifting a value of 128 or more by 24 would
  // reach the sign bit of an int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

struct Format {
  int tag = 0;  // 1 PCM, 3 float, 0xFFFE extensible
  int channels = 0;
  int frequency = 0;
  int bits = 0;
};

// Scales integers by half their range, which gives -1 up to just below 1. Parse lets only 8, 16,
// 24 and 32 bits through, so the default branch means 32.
float DecodeSample(const unsigned char* p, const Format& format) {
  switch (format.bits) {
    case 8:
      // 8-bit WAV samples are unsigned with 128 as silence: 0 gives -1 and 255 gives about 0.992.
      return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
      return static_cast<std::int16_t>(U16(p)) / 32768.0f;
    case 24: {
      std::int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
      // Extends the sign from bit 23: 0xFFFFFF becomes -1.
      if (v & 0x800000) v -= 0x1000000;
      return static_cast<float>(v) / 8388608.0f;
    }
    default: {
      std::uint32_t raw = U32(p);
      if (format.tag == 3) {
        float value;
        std::memcpy(&value, &raw, sizeof value);
        return value;
      }
      return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(raw)) / 2147483648.0);
    }
  }
}

}  // namespace

bool Parse(std::string_view bytes, WavData* out, std::string* error) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    return Fail(error, "not a RIFF/WAVE file");
  }
  Format format;
  bool haveFormat = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    std::uint32_t size = U32(data + at + 4);
    const unsigned char* body = data + at + 8;
    std::size_t available = bytes.size() - at - 8;
    if (std::memcmp(data + at, "fmt ", 4) == 0) {
      if (size < 16 || available < 16) return Fail(error, "format chunk too short");
      format.tag = U16(body);
      format.channels = U16(body + 2);
      // A rate above the int range turns negative here and is refused by the range check in the
      // data branch.
      format.frequency = static_cast<int>(U32(body + 4));
      format.bits = U16(body + 14);
      // The extensible form keeps the real tag in the first two bytes of its subformat field, at
      // offset 24, hence the need for 26 bytes.
      if (format.tag == 0xFFFE && size >= 26 && available >= 26) format.tag = U16(body + 24);
      haveFormat = true;
    } else if (std::memcmp(data + at, "data", 4) == 0) {
      if (!haveFormat) return Fail(error, "data chunk before the format chunk");
      bool pcm = format.tag == 1 && (format.bits == 8 || format.bits == 16 || format.bits == 24 || format.bits == 32);
      bool floats = format.tag == 3 && format.bits == 32;
      if (!pcm && !floats) {
        return Fail(error, "unsupported sample format (tag " + std::to_string(format.tag) + ", " +
                               std::to_string(format.bits) + " bits)");
      }
      if (format.channels < 1 || format.channels > 8) return Fail(error, "unsupported channel count");
      if (format.frequency < 1 || format.frequency > 384000) return Fail(error, "unsupported sampling rate");
      std::size_t frameBytes = static_cast<std::size_t>(format.bits / 8) * format.channels;
      std::size_t length = std::min<std::size_t>(size, available);  // a truncated file keeps what is there
      // Dividing first drops an incomplete last frame: 4003 bytes of 16-bit stereo hold 1000 whole
      // frames, so count is 2000. out is not touched before this point, so a failed parse leaves
      // it as it was.
      std::size_t count = length / frameBytes * format.channels;
      out->channels = format.channels;
      out->frequency = format.frequency;
      out->samples.resize(count);
      for (std::size_t i = 0; i < count; ++i) {
        out->samples[i] = DecodeSample(body + i * (format.bits / 8), format);
      }
      return true;
    }
    if (size > available) break;
    // Chunks are padded to an even size, so a 5-byte body moves on by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return Fail(error, haveFormat ? "no data chunk" : "no format chunk");
}

bool Read(const std::string& path, WavData* out, std::string* error) {
  std::optional<std::string> bytes = fs::ReadFile(path, error);
  if (!bytes) return false;
  if (!Parse(*bytes, out, error)) {
    // Parse gives a reason for each failure, so there is text to put the path in front of.
    if (error) *error = path + ": " + *error;
    return false;
  }
  return true;
}

std::shared_ptr<AudioClip> LoadClip(const std::string& path, std::string* error) {
  WavData data;
  if (!Read(path, &data, error)) return nullptr;
  // Parse accepts an empty data chunk, but a clip is not made from one.
  if (data.samples.empty()) {
    Fail(error, path + ": no samples");
    return nullptr;
  }
  auto clip = AudioClip::Create(std::filesystem::path(path).stem().string(),
                                static_cast<int>(data.samples.size() / data.channels), data.channels, data.frequency);
  if (clip) clip->SetData(data.samples, 0);
  return clip;
}

// count covers all channels, so one second of stereo at 48000 Hz is 96000. The header takes 44
// bytes, and the RIFF size leaves out its first 8, which gives the 36.
std::string Encode16(const float* samples, std::size_t count, int channels, int frequency) {
  std::string out;
  out.reserve(44 + count * 2);
  out += "RIFF";
  Put32(out, static_cast<std::uint32_t>(36 + count * 2));
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, static_cast<std::uint16_t>(channels));
  Put32(out, static_cast<std::uint32_t>(frequency));
  Put32(out, static_cast<std::uint32_t>(frequency * channels * 2));
  Put16(out, static_cast<std::uint16_t>(channels * 2));
  Put16(out, 16);
  out += "data";
  Put32(out, static_cast<std::uint32_t>(count * 2));
  for (std::size_t i = 0; i < count; ++i) {
    // Without the clamp, a sample beyond full scale would not fit in 16 bits. Scaling by 32767
    // maps 1 to 32767 and -1 to -32767, and the cast drops the fraction, so 0.5 becomes 16383.
    float clamped = std::clamp(samples[i], -1.0f, 1.0f);
    Put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(clamped * 32767.0f)));
  }
  return out;
}

bool Write16(const std::string& path, const float* samples, std::size_t count, int channels, int frequency,
             std::string* error) {
  return fs::AtomicReplace(path, Encode16(samples, count, channels, frequency), error);
}

bool WriteClip(const std::string& path, const AudioClip& clip, std::string* error) {
  // samples() counts frames, so the buffer needs one value per channel for each.
  std::vector<float> samples(static_cast<std::size_t>(clip.samples()) * clip.channels());
  clip.GetData(samples, 0);
  return Write16(path, samples.data(), samples.size(), clip.channels(), clip.frequency(), error);
}

}  // namespace kelvo::wav
