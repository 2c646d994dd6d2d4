/*
 * Spins a board by weighted draws from a seeded generator and adds up the lines that pay. The
 * reels are filled one after another, then each row is read from the left. The boards depend on
 * the order of the draws as well as on the seed, so reordering the loops or the weights changes
 * what a seed gives.
 */
#include "slot_machine.h"

#include <utility>

namespace demo {

namespace {

// Symbol names and pays; the list order is also the weight order (later
// symbols turn up less often).
const std::vector<std::pair<std::string, int>>& Table() {
  static const std::vector<std::pair<std::string, int>> table = {{"J", 2}, {"Q", 3},    {"K", 4},
                                                                 {"A", 5}, {"BAR", 10}, {"7", 25}};
  return table;
}

// Runs parallel to Table(), so both need the same length. The weights add up to 21: J has 6
// chances in 21, 7 has one.
constexpr int kWeights[] = {6, 5, 4, 3, 2, 1};

}  // namespace

SlotMachine::SlotMachine(std::uint64_t seed) : generator_(seed ^ 0x5107ULL) {}

const std::vector<std::string>& SlotMachine::Symbols() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const auto& [name, pay] : Table()) list.push_back(name);
    return list;
  }();
  return names;
}

int SlotMachine::PayOf(const std::string& symbol) {
  for (const auto& [name, pay] : Table()) {
    if (name == symbol) return pay;
  }
  return 0;
}

// Our own rejection sampling: a seed must mean the same spins everywhere.
std::size_t SlotMachine::UniformBelow(std::size_t bound) {
  const std::uint64_t range = bound;
  // A multiple of the range, so every remainder is equally likely below it; bound must not be 0.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
  std::uint64_t draw = generator_();
  while (draw >= limit) draw = generator_();
  return static_cast<std::size_t>(draw % range);
}

SpinResult SlotMachine::Spin(int reels, int rows, long long bet) {
  int totalWeight = 0;
  for (int weight : kWeights) totalWeight += weight;
  SpinResult result;
  for (int c = 0; c < reels; ++c) {
    std::vector<std::string> column;
    for (int r = 0; r < rows; ++r) {
      // A pick of 12 loses 6, then 5, and the remaining 1 is below 4: K.
      int pick = static_cast<int>(UniformBelow(static_cast<std::size_t>(totalWeight)));
      std::size_t symbol = 0;
      while (pick >= kWeights[symbol]) pick -= kWeights[symbol++];
      column.push_back(Table()[symbol].first);
    }
    result.reels.push_back(std::move(column));
  }
  for (int r = 0; r < rows; ++r) {
    const std::string& first = result.reels[0][static_cast<std::size_t>(r)];
    int count = 1;
    while (count < reels && result.reels[static_cast<std::size_t>(count)][static_cast<std::size_t>(r)] == first)
      ++count;
    if (count < 3) continue;
    // Four BAR at a bet of 10 pay 10 * 10 * 2 = 200.
    const long long win = bet * PayOf(first) * (count - 2);
    result.lines.push_back({r, first, count, win});
    result.win += win;
  }
  return result;
}

}  // namespace demo
