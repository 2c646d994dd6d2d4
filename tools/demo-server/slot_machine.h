#pragma once
// The demo's slot machine: a seeded spin of a board of reels × rows and the
// pay of its three straight lines. A line pays when its first three or more
// reels, from the left, show the same symbol: bet × the symbol's pay × (run
// length − 2). The generator is seedable, so the same seed spins the same
// boards in the same order.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace demo {

struct LineWin {
  int row = 0;  // 0 bottom, 1 middle, 2 top
  std::string symbol;
  int count = 0;  // reels from the left that match
  long long win = 0;
};

struct SpinResult {
  // reels[c][r]: the symbol of reel c in row r, row 0 at the bottom.
  std::vector<std::vector<std::string>> reels;
  std::vector<LineWin> lines;
  long long win = 0;
};

class SlotMachine {
 public:
  explicit SlotMachine(std::uint64_t seed);
  // The symbols of the machine, with their pays (the strip the client shows).
  static const std::vector<std::string>& Symbols();
  static int PayOf(const std::string& symbol);
  SpinResult Spin(int reels, int rows, long long bet);

 private:
  std::size_t UniformBelow(std::size_t bound);
  std::mt19937_64 generator_;
};

}  // namespace demo
