#pragma once
// Round-trip times per command id: sampled requests wait in a fixed ring of
// 5000 slots until the reply with the same index id arrives. Main thread only.
// Times come from a steady clock (a wall-clock step cannot fake a reply
// time), and the order of index ids follows their wrap from 2147483647 back
// to 10000.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/tcp/Packet.h"

namespace Marlo::TCP {

struct RTTStruct {
  std::uint16_t cmd = 0;
  std::int32_t time = 0;   // average reply time in milliseconds
  std::int32_t count = 0;  // measurements in the average
};

class NetRTT {
 public:
  static constexpr std::int32_t List_Size = 5000;
  static constexpr std::int64_t TicksPerMillisecond = 10000;  // ticks of 100 ns
  static constexpr std::int64_t DiscardAgeTicks = 50000000;   // 5 seconds
  static constexpr std::int32_t MaxMilliseconds = 5000;

  using TickClock = std::function<std::int64_t()>;   // steady-clock ticks of 100 ns
  using Percentile = std::function<std::int32_t()>;  // a random integer 0..99

  static NetRTT* Instance();

  void Enable();
  void Disable();
  // Throws std::invalid_argument when `cmd` is registered already.
  void Register(std::int32_t cmd, std::int32_t rate);
  void Unregister(std::int32_t cmd);
  std::vector<std::int32_t> GetRttList() const;
  std::string GetRTTListString() const;
  void ClearRTTList();
  void CheckDiscardList();

  // Listeners of the TCP facade.
  void OnTcpConnect(const std::string& err);
  void OnTcpSend(const std::shared_ptr<OutputPacket>& packet);
  void OnTcpReceived(const std::shared_ptr<InputPacket>& packet);

  bool isEnable() const { return isEnable_; }
  std::int32_t WaitingCount() const { return count; }
  std::size_t DiscardCount() const { return discardList.size(); }

  // Replace the wall clock and the sampling source (tests); empty restores the default.
  void SetClock(TickClock clock);
  void SetRandom(Percentile random);

  NetRTT();
  ~NetRTT();  // leaves the facade's listener lists
  NetRTT(const NetRTT&) = delete;
  NetRTT& operator=(const NetRTT&) = delete;

  // Whether index id `a` was given out after `b`, across the wrap of the
  // counter (ids 10000..2147483647 form a cycle; of two ids the one less than
  // half the cycle ahead is the later). Ids outside the cycle compare as numbers.
  static bool IndexAfter(std::int32_t a, std::int32_t b);

 private:
  void Reset();
  void RecordPacket(const OutputPacket& packet);
  void RecordRTT(std::uint16_t cmd, std::int64_t milliseconds);
  bool MatchInRing(std::int32_t indexId);

  bool isEnable_ = false;
  TickClock clock_;
  Percentile random;
  std::unordered_map<std::int32_t, std::int32_t> listenID;
  std::vector<std::shared_ptr<OutputPacket>> list;
  std::vector<std::shared_ptr<OutputPacket>> discardList;
  std::int32_t index = 0;
  std::int32_t count = 0;
  std::vector<RTTStruct> rttList;  // in the order the commands were first recorded
  std::unordered_map<std::uint16_t, std::size_t> rttSlot;
  std::uint64_t connectToken_ = 0;
  std::uint64_t sendToken_ = 0;
  std::uint64_t receiveToken_ = 0;
};

}  // namespace Marlo::TCP
