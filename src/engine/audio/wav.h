#pragma once
// WAV files: RIFF/WAVE with PCM 8/16/24/32-bit integer or 32-bit float
// samples, any channel count, read into float samples in -1..1. Written as
// 16-bit PCM (samples clamped to -1..1 first).
//
// Failures return null/false and put the reason in `error`; they write no
// log lines (callers decide).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace kelvo::wav {

struct WavData {
  int channels = 0;
  int frequency = 0;
  std::vector<float> samples;  // interleaved
};

bool Parse(std::string_view bytes, WavData* out, std::string* error = nullptr);
bool Read(const std::string& path, WavData* out, std::string* error = nullptr);
// A clip named after the file stem.
std::shared_ptr<AudioClip> LoadClip(const std::string& path, std::string* error = nullptr);

std::string Encode16(const float* samples, std::size_t count, int channels, int frequency);
// Written through fs::AtomicReplace.
bool Write16(const std::string& path, const float* samples, std::size_t count, int channels, int frequency,
             std::string* error = nullptr);
bool WriteClip(const std::string& path, const AudioClip& clip, std::string* error = nullptr);

}  // namespace kelvo::wav
