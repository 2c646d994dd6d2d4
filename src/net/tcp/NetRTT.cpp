/*
 * Measures how long the server takes to answer sampled requests and keeps a running average per
 * command id. Enable hooks three listeners into TcpClient: a send may put a packet into the ring,
 * a reply takes it out and records its time, and a connect wipes everything. A packet overtaken by
 * the reply to a later one moves to discardList, where a late reply can still claim it until
 * CheckDiscardList writes it off. Enable has to come before sampling, and Register after the
 * connect, because Reset also drops the registrations.
 */
#include "net/tcp/NetRTT.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <stdexcept>

#include "engine/log/log.h"
#include "net/tcp/TcpClient.h"

namespace Marlo::TCP {
namespace {

std::int64_t SteadyTicks() {
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
  return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr std::int64_t kFirstIndex = 10000;  // where OutputPacket's counter wraps to
constexpr std::int64_t kLastIndex = 2147483647;
constexpr std::int64_t kIndexCycle = kLastIndex - kFirstIndex + 1;

NetRTT::Percentile DefaultRandom() {
  // The engine sits behind a shared_ptr so the lambda can advance it from a const call and copies
  // of the std::function share one generator.
  auto engine = std::make_shared<std::mt19937>(std::random_device{}());
  return [engine] { return static_cast<std::int32_t>(std::uniform_int_distribution<int>(0, 99)(*engine)); };
}

}  // namespace

NetRTT::NetRTT() : clock_(SteadyTicks), random(DefaultRandom()) { list.reserve(List_Size); }

// The listeners capture `this`, so they must be gone before the object is.
NetRTT::~NetRTT() { Disable(); }

// The double modulo brings a negative difference into 0..kIndexCycle-1. For a = 10000 and b =
// 2147483647 the difference is -2147473647; adding the cycle of 2147473648 gives 1, so a is the
// later id.
bool NetRTT::IndexAfter(std::int32_t a, std::int32_t b) {
  if (a < kFirstIndex || b < kFirstIndex) return a > b;
  const std::int64_t ahead = ((static_cast<std::int64_t>(a) - b) % kIndexCycle + kIndexCycle) % kIndexCycle;
  return ahead != 0 && ahead < kIndexCycle / 2;
}

NetRTT* NetRTT::Instance() {
  static NetRTT* instance = new NetRTT();  // lives until the process ends
  return instance;
}

void NetRTT::SetClock(TickClock clock) { clock_ = clock ? std::move(clock) : TickClock(SteadyTicks); }
void NetRTT::SetRandom(Percentile source) { random = source ? std::move(source) : DefaultRandom(); }

void NetRTT::Enable() {
  if (isEnable_) return;
  isEnable_ = true;
  TcpClient* tcp = TcpClient::getInstance();
  connectToken_ = tcp->TcpConnectHandler.Add([this](const std::string& err) { OnTcpConnect(err); });
  sendToken_ = tcp->SendTcpHanler.Add([this](const std::shared_ptr<OutputPacket>& p) { OnTcpSend(p); });
  receiveToken_ = tcp->ReceiveTcpHanler.Add([this](const std::shared_ptr<InputPacket>& p) { OnTcpReceived(p); });
}

void NetRTT::Disable() {
  if (!isEnable_) return;
  isEnable_ = false;
  TcpClient* tcp = TcpClient::getInstance();
  tcp->TcpConnectHandler.Remove(connectToken_);
  tcp->SendTcpHanler.Remove(sendToken_);
  tcp->ReceiveTcpHanler.Remove(receiveToken_);
  Reset();
}

// A refused duplicate keeps its old rate; to change a rate, unregister the command first.
void NetRTT::Register(std::int32_t cmd, std::int32_t rate) {
  if (!listenID.emplace(cmd, rate).second) {
    throw std::invalid_argument("NetRTT.Register: command " + std::to_string(cmd) + " is registered already");
  }
}

// Packets of this command that are already waiting are still measured.
void NetRTT::Unregister(std::int32_t cmd) { listenID.erase(cmd); }

std::vector<std::int32_t> NetRTT::GetRttList() const {
  std::vector<std::int32_t> out;
  out.reserve(rttList.size() * 3);
  for (const RTTStruct& entry : rttList) {
    out.push_back(entry.cmd);
    out.push_back(entry.time);
    out.push_back(entry.count);
  }
  return out;
}

std::string NetRTT::GetRTTListString() const {
  std::string out;
  for (const RTTStruct& entry : rttList) {
    out += std::to_string(entry.cmd) + ":" + std::to_string(entry.time) + ",";
  }
  return out;
}

// rttSlot holds positions in rttList, so the two must be cleared together.
void NetRTT::ClearRTTList() {
  rttList.clear();
  rttSlot.clear();
}

// Only overtaken packets age out here, each counted as 5000 ms; those still in the ring are left
// alone.
void NetRTT::CheckDiscardList() {
  if (discardList.empty()) return;
  const std::int64_t now = clock_();
  std::vector<std::shared_ptr<OutputPacket>> younger;
  for (auto& packet : discardList) {
    if (now - packet->time >= DiscardAgeTicks) {
      RecordRTT(packet->CommandID(), MaxMilliseconds);
    } else {
      younger.push_back(std::move(packet));
    }
  }
  discardList = std::move(younger);
}

void NetRTT::OnTcpConnect(const std::string&) { Reset(); }

void NetRTT::OnTcpSend(const std::shared_ptr<OutputPacket>& packet) {
  if (!isEnable_) return;
  if (count >= List_Size) {
    kelvo::Log::Error("NetRTT循环队列满了");
    return;
  }
  const auto watched = listenID.find(packet->CommandID());
  if (watched == listenID.end()) return;
  // With draws of 0..99, a rate of 100 takes every packet, 0 takes none and 30 takes about 30 in
  // 100.
  if (random() >= watched->second) return;
  // Until the vector has grown to 5000 entries, index + count equals its size, so push_back lands
  // on the slot the modulo would pick.
  if (list.size() < static_cast<std::size_t>(List_Size)) {
    list.push_back(packet);
  } else {
    list[static_cast<std::size_t>((index + count) % List_Size)] = packet;
  }
  packet->time = clock_();
  ++count;
}

void NetRTT::OnTcpReceived(const std::shared_ptr<InputPacket>& packet) {
  const std::int32_t indexId = packet->IndexID();
  if (!isEnable_ || indexId <= 0) return;
  if (count == 0 && discardList.empty()) return;
  if (MatchInRing(indexId)) return;
  const auto late = std::find_if(discardList.begin(), discardList.end(),
                                 [indexId](const auto& waiting) { return waiting->IndexID() == indexId; });
  if (late == discardList.end()) return;
  RecordPacket(**late);
  discardList.erase(late);
}

// Walks the waiting packets from the oldest; the ones passed over by the
// reply move to the discard list.
bool NetRTT::MatchInRing(std::int32_t indexId) {
  for (std::int32_t i = 0; i < count; ++i) {
    const auto slot = static_cast<std::size_t>((index + i) % List_Size);
    const std::shared_ptr<OutputPacket> waiting = list[slot];
    // The ring is expected to hold ids in the order they were given out, so once a waiting id is
    // later than the reply's, no further slot can match.
    if (IndexAfter(waiting->IndexID(), indexId)) return false;
    if (waiting->IndexID() != indexId) continue;
    for (std::int32_t j = 0; j < i; ++j) {
      discardList.push_back(list[static_cast<std::size_t>((index + j) % List_Size)]);
    }
    // Matching the third packet from index 4998 sends slots 4998 and 4999 to the discard list,
    // sets index to 1 and lowers count by 3.
    index = static_cast<std::int32_t>((slot + 1) % List_Size);
    count -= i + 1;
    RecordPacket(*waiting);
    return true;
  }
  return false;
}

void NetRTT::RecordPacket(const OutputPacket& packet) {
  RecordRTT(packet.CommandID(), (clock_() - packet.time) / TicksPerMillisecond);
}

void NetRTT::RecordRTT(std::uint16_t cmd, std::int64_t milliseconds) {
  const auto t = static_cast<std::int32_t>(std::min<std::int64_t>(MaxMilliseconds, milliseconds));
  const auto found = rttSlot.find(cmd);
  if (found == rttSlot.end()) {
    rttSlot.emplace(cmd, rttList.size());
    rttList.push_back(RTTStruct{cmd, t, 1});
    return;
  }
  RTTStruct& entry = rttList[found->second];
  // The product is taken in 64 bits to avoid overflow, and the division truncates: an average of
  // 100 over 2 samples plus a new 50 gives 250 / 3 = 83.
  entry.time = static_cast<std::int32_t>((static_cast<std::int64_t>(entry.time) * entry.count + t) / (entry.count + 1));
  ++entry.count;
}

void NetRTT::Reset() {
  listenID.clear();
  list.clear();
  discardList.clear();
  ClearRTTList();
  index = 0;
  count = 0;
}

}  // namespace Marlo::TCP
