#pragma once
// Test rig for the voice pipeline: speech made with espeak-ng and sox, a
// voice object (input device, player, controller) on the file microphone,
// and the Ogg Speex files that speexenc writes and speexdec reads.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/engine_world.h"
#include "support/temp_dir.h"
#include "voice/FrequencyMode.h"
#include "voice/VoicePacketWrapper.h"

namespace voice_rig {

// Runs a shell command; its exit status (0 is success).
int Run(const std::string& command);

// A mono 16-bit WAV of spoken English at `rate` Hz in `dir` (made once per
// rate and folder).
std::filesystem::path SpeechWav(const std::filesystem::path& dir, int rate);

// The Speex packets of an Ogg Speex file after its header and comment
// packets, and the sampling rate its header gives.
struct OggSpeex {
  int rate = 0;
  std::vector<std::vector<std::uint8_t>> packets;
};
OggSpeex ReadOggSpeex(const std::filesystem::path& file);
// An Ogg Speex file of one frame per packet.
void WriteOggSpeex(const std::filesystem::path& file, int rate, const std::vector<std::vector<std::uint8_t>>& frames);

std::vector<std::int16_t> ReadRaw16(const std::filesystem::path& file);

int RateFor(FrequencyMode mode);
int FrameSizeFor(FrequencyMode mode);

// Builds a stored message from (index, rate code, speex bytes) the way the
// packet layout describes it, independently of the code under test.
std::vector<std::uint8_t> Packet(std::uint64_t index, std::uint8_t rateCode, const std::vector<std::uint8_t>& data);

}  // namespace voice_rig
