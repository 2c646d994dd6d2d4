/*
 * Holds one encoded frame and turns it into the bytes of a stored packet, borrowing scratch memory
 * to do so. Serialising takes a 9-byte header array from TempArray, and haveHeader records that
 * this object owes it back, whether through ReleaseHeaders, the destructor or a move assignment.
 * Separately, RecycleRawData and SpareRawData pass emptied Speex buffers from finished frames to
 * new ones through one static list.
 */
#include "voice/VoicePacketWrapper.h"

#include <string>
#include <utility>

#include "base/Logger.h"
#include "voice/TempArray.h"

// The argument's type picks the constructor: 16000 as an int gives code 16, but a plain int 16
// also lands here and gives 16 / 1000 = 0.
VoicePacketWrapper::VoicePacketWrapper(std::uint64_t index, std::int32_t rateHz, std::vector<std::uint8_t> rawData)
    : Index(index), Frequency(static_cast<std::uint8_t>(rateHz / 1000)), RawData(std::move(rawData)) {}

VoicePacketWrapper::VoicePacketWrapper(std::uint64_t index, std::uint8_t rateCode, std::vector<std::uint8_t> rawData)
    : Index(index), Frequency(rateCode), RawData(std::move(rawData)) {}

VoicePacketWrapper::VoicePacketWrapper(const std::uint8_t* header, std::vector<std::uint8_t> rawData)
    : Frequency(header[8]), RawData(std::move(rawData)) {
  // Starts from the member's default of 0 and takes the highest byte first: bytes 0x2C, 0x01 and
  // six zeros give 300.
  for (int i = 7; i >= 0; --i) Index = (Index << 8) | header[i];
}

VoicePacketWrapper::VoicePacketWrapper(const VoicePacketWrapper& other)
    : Index(other.Index), Frequency(other.Frequency), RawData(other.RawData) {}

// The target keeps its own scratch header; that is harmless because ObtainHeaders refills it from
// the value on each call.
VoicePacketWrapper& VoicePacketWrapper::operator=(const VoicePacketWrapper& other) {
  Index = other.Index;
  Frequency = other.Frequency;
  RawData = other.RawData;
  return *this;
}

VoicePacketWrapper::VoicePacketWrapper(VoicePacketWrapper&& other) noexcept
    : Index(other.Index),
      Frequency(other.Frequency),
      RawData(std::move(other.RawData)),
      temp(std::move(other.temp)),
      tempHeaderData(std::move(other.tempHeaderData)),
      haveHeader(std::exchange(other.haveHeader, false)) {}

VoicePacketWrapper& VoicePacketWrapper::operator=(VoicePacketWrapper&& other) noexcept {
  if (this == &other) return *this;
  // The target's own borrowed array goes back first, or the move below would overwrite it and the
  // pool would lose it.
  DropHeader();
  Index = other.Index;
  Frequency = other.Frequency;
  RawData = std::move(other.RawData);
  temp = std::move(other.temp);
  tempHeaderData = std::move(other.tempHeaderData);
  haveHeader = std::exchange(other.haveHeader, false);
  return *this;
}

VoicePacketWrapper::~VoicePacketWrapper() { DropHeader(); }

void VoicePacketWrapper::DropHeader() noexcept {
  if (!haveHeader) return;
  // Cleared before the release, which may throw while the pool grows; the array is then freed by
  // the assignment at the end.
  haveHeader = false;
  try {
    TempArray<std::uint8_t>::Release(std::move(tempHeaderData));
  } catch (...) {
    // The pool could not take it back: the array is simply freed.
  }
  tempHeaderData = {};
}

// The returned reference is good until the header is released or moved away. Index 300 is written
// as 0x2C, 0x01 and six zeros.
const std::vector<std::uint8_t>& VoicePacketWrapper::ObtainHeaders() {
  if (!haveHeader) {
    tempHeaderData = TempArray<std::uint8_t>::Obtain(HEADER_LENGTH);
    haveHeader = true;
  }
  for (int i = 0; i < 8; ++i) tempHeaderData[i] = static_cast<std::uint8_t>((Index >> (8 * i)) & 0xFF);
  tempHeaderData[8] = Frequency;
  return tempHeaderData;
}

void VoicePacketWrapper::ReleaseHeaders() {
  if (!haveHeader) {
    Logger::Warning("[VoicePacketWrapper.ReleaseHeaders]tempHeaderData is null!");
    return;
  }
  TempArray<std::uint8_t>::Release(std::move(tempHeaderData));
  tempHeaderData = {};
  haveHeader = false;
}

std::vector<std::uint8_t> VoicePacketWrapper::GetSampleData() {
  if (!temp) temp = FastList<std::uint8_t>::Obtain();
  temp->Clear();
  if (!AppendSampleData(*temp)) return {};
  return temp->ToArray();
}

bool VoicePacketWrapper::AppendSampleData(FastList<std::uint8_t>& out) {
  // Checked before anything is written, so a refused frame leaves `out` untouched. At 245 bytes
  // the length is 9 + 245 + 1 = 255, the most one byte holds; 246 would wrap to 0.
  if (RawData.size() > static_cast<std::size_t>(MAX_RAW_LENGTH)) {
    Logger::Error("[VoicePacketWrapper.GetSampleData] frame " + std::to_string(Index) + " has " +
                  std::to_string(RawData.size()) + " bytes, more than a packet holds; left out");
    return false;
  }
  const std::vector<std::uint8_t>& header = ObtainHeaders();
  out.Add(static_cast<std::uint8_t>(HEADER_LENGTH + RawData.size() + 1));
  out.AddRange(header);
  out.AddRange(RawData);
  return true;
}

void VoicePacketWrapper::ReleaseSampleData() {
  ReleaseHeaders();
  temp.reset();
}

namespace {
// At most this many spare buffers are kept (about a minute of frames).
constexpr std::size_t kMaxSpareBuffers = 4096;

std::vector<std::vector<std::uint8_t>>& SpareBuffers() {
  static std::vector<std::vector<std::uint8_t>> spares;
  return spares;
}
}  // namespace

void VoicePacketWrapper::RecycleRawData() {
  std::vector<std::vector<std::uint8_t>>& spares = SpareBuffers();
  // A buffer without capacity has no memory worth keeping. With the list full, the packet keeps
  // its emptied buffer.
  if (RawData.capacity() == 0 || spares.size() >= kMaxSpareBuffers) {
    RawData.clear();
    return;
  }
  RawData.clear();
  spares.push_back(std::move(RawData));
  RawData = {};
}

// The buffer comes back with size 0 but its old capacity; with no spares it is a new vector that
// allocates on first write.
std::vector<std::uint8_t> VoicePacketWrapper::SpareRawData() {
  std::vector<std::vector<std::uint8_t>>& spares = SpareBuffers();
  if (spares.empty()) return {};
  std::vector<std::uint8_t> buffer = std::move(spares.back());
  spares.pop_back();
  return buffer;
}

std::size_t VoicePacketWrapper::SpareCount() { return SpareBuffers().size(); }
