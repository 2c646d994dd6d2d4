/*
 * Produces the speech that the voice tests record and the reference data they compare with.
 * Outside programs are started through Run, and SpeechWav uses it to build a WAV that is kept in
 * the test's folder for later calls. The Ogg functions are a pair: one unpacks a file into bare
 * Speex packets, the other wraps bare frames so that a standard decoder accepts them. Both rely on
 * the Ogg Speex order of header packet, comment packet, then audio. RateFor and FrameSizeFor tie a
 * frequency mode to the numbers used throughout.
 */
#include "voice_rig.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_header.h>

namespace voice_rig {

// std::system returns a wait status, not the exit code, so WEXITSTATUS extracts it. The -1 for a
// shell that could not be started is passed on, and a command the shell cannot find gives 127, so
// both count as failures.
int Run(const std::string& command) {
  int status = std::system(command.c_str());
  return status == -1 ? -1 : WEXITSTATUS(status);
}

// Caches at two levels: the speech is synthesised once per folder, and each rate is resampled from
// that one file. All rates therefore carry the same utterance. Throws if either tool fails.
std::filesystem::path SpeechWav(const std::filesystem::path& dir, int rate) {
  std::filesystem::path out = dir / ("speech_" + std::to_string(rate) + ".wav");
  if (std::filesystem::exists(out)) return out;
  std::filesystem::path spoken = dir / "spoken.wav";
  if (!std::filesystem::exists(spoken)) {
    const std::string text =
        "Hello, this is a voice message from the card room. Your turn now, play a card or pass. "
        "Seven of hearts, queen of spades, and the ace of clubs.";
    if (Run("espeak-ng -s 150 -w '" + spoken.string() + "' \"" + text + "\"") != 0) {
      throw std::runtime_error("espeak-ng failed");
    }
  }
  if (Run("sox -q '" + spoken.string() + "' -r " + std::to_string(rate) + " -c 1 -b 16 '" + out.string() + "'") != 0) {
    throw std::runtime_error("sox failed");
  }
  return out;
}

namespace {
// A file that cannot be opened gives an empty string, because the iterator is at its end at once.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

// Feeds the file to libogg in one piece, then takes pages from it and packets from the pages.
// Packet 0 is the header, packet 1 the comments, and the rest is audio. Without a readable header
// the rate stays 0.
OggSpeex ReadOggSpeex(const std::filesystem::path& file) {
  std::string bytes = ReadAll(file);
  OggSpeex out;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
  std::memcpy(buffer, bytes.data(), bytes.size());
  ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
  ogg_stream_state stream;
  bool streamOpen = false;
  int packetNumber = 0;
  ogg_page page;
  // Anything but 1 ends the loop, whether no full page is left or bytes had to be skipped to find
  // one.
  while (ogg_sync_pageout(&sync, &page) == 1) {
    if (!streamOpen) {
      ogg_stream_init(&stream, ogg_page_serialno(&page));
      streamOpen = true;
    }
    ogg_stream_pagein(&stream, &page);
    ogg_packet packet;
    while (ogg_stream_packetout(&stream, &packet) == 1) {
      if (packetNumber == 0) {
        SpeexHeader* header =
            speex_packet_to_header(reinterpret_cast<char*>(packet.packet), static_cast<int>(packet.bytes));
        if (header != nullptr) {
          out.rate = header->rate;
          speex_header_free(header);
        }
      } else if (packetNumber >= 2) {
        // The bytes are copied because the packet points into the stream's own buffer, which later
        // pages reuse.
        out.packets.emplace_back(packet.packet, packet.packet + packet.bytes);
      }
      ++packetNumber;
    }
  }
  // The stream was only initialised if a page arrived, so an empty file must not reach this call.
  if (streamOpen) ogg_stream_clear(&stream);
  ogg_sync_clear(&sync);
  return out;
}

void WriteOggSpeex(const std::filesystem::path& file, int rate, const std::vector<std::vector<std::uint8_t>>& frames) {
  const SpeexMode* mode = rate == 8000 ? &speex_nb_mode : rate == 16000 ? &speex_wb_mode : &speex_uwb_mode;
  SpeexHeader header;
  speex_init_header(&header, rate, 1, mode);
  header.frames_per_packet = 1;
  int headerSize = 0;
  char* headerBytes = speex_header_to_packet(&header, &headerSize);

  std::ofstream out(file, std::ios::binary);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1234);
  // With force, all waiting packets are written out even on a short page. Without it, libogg gives
  // a page only once enough data has gathered.
  auto flush = [&](bool force) {
    ogg_page page;
    while (force ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
      out.write(reinterpret_cast<char*>(page.header), page.header_len);
      out.write(reinterpret_cast<char*>(page.body), page.body_len);
    }
  };
  ogg_packet packet{};
  packet.packet = reinterpret_cast<unsigned char*>(headerBytes);
  packet.bytes = headerSize;
  packet.b_o_s = 1;
  ogg_stream_packetin(&stream, &packet);
  // The header must stand alone on the first page, so it is forced out before the next packet
  // enters. libogg has copied the bytes by then, and they can be freed.
  flush(true);
  speex_header_free(headerBytes);

  // Comment packet: vendor string and no user comments.
  std::string vendor = "voice-test";
  std::vector<unsigned char> comments;
  // Lengths in the comment packet are little-endian: the 10 characters of the vendor string are
  // stored as 10, 0, 0, 0.
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) comments.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  put32(static_cast<std::uint32_t>(vendor.size()));
  comments.insert(comments.end(), vendor.begin(), vendor.end());
  put32(0);
  packet = {};
  packet.packet = comments.data();
  packet.bytes = static_cast<long>(comments.size());
  packet.packetno = 1;
  ogg_stream_packetin(&stream, &packet);
  flush(true);

  const int frameSize = header.frame_size;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    packet = {};
    packet.packet = const_cast<unsigned char*>(frames[i].data());
    packet.bytes = static_cast<long>(frames[i].size());
    packet.packetno = static_cast<ogg_int64_t>(i + 2);
    // The granule position counts samples up to the end of the packet: with frames of 320 the
    // first has 320 and the second 640. Numbering starts at 2, after the header and comments.
    packet.granulepos = static_cast<ogg_int64_t>(i + 1) * frameSize;
    packet.e_o_s = i + 1 == frames.size() ? 1 : 0;
    ogg_stream_packetin(&stream, &packet);
    flush(false);
  }
  flush(true);
  ogg_stream_clear(&stream);
}

// A trailing odd byte is dropped, so 7 bytes give 3 samples. The bytes are taken in the host's
// order.
std::vector<std::int16_t> ReadRaw16(const std::filesystem::path& file) {
  std::string bytes = ReadAll(file);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

int RateFor(FrequencyMode mode) {
  return mode == FrequencyMode::Narrow ? 8000 : mode == FrequencyMode::UltraWide ? 32000 : 16000;
}
// Fifty frames a second, 20 ms each: 160, 320 or 640 samples.
int FrameSizeFor(FrequencyMode mode) { return RateFor(mode) / 50; }

// The first byte is the length of the whole packet, itself included: 1 + 8 index bytes + 1 rate
// code + data, so 20 data bytes give 30. It is a single byte, so data may hold at most 245. The
// index is little-endian: 258 is stored as 2, 1 and six zeros.
std::vector<std::uint8_t> Packet(std::uint64_t index, std::uint8_t rateCode, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> packet;
  packet.push_back(static_cast<std::uint8_t>(10 + data.size()));
  for (int i = 0; i < 8; ++i) packet.push_back(static_cast<std::uint8_t>(index >> (8 * i)));
  packet.push_back(rateCode);
  packet.insert(packet.end(), data.begin(), data.end());
  return packet;
}

}  // namespace voice_rig
