#pragma once
// Shuffles a 52-card deck and deals hands. The generator is seedable so that a
// run started with the same seed deals the same cards in the same order.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace demo {

constexpr std::size_t kDeckSize = 52;

// "AS", "TD", "7H", "KC": rank (A 2-9 T J Q K) then suit (C D H S); card 0..51.
std::string CardName(std::size_t card);

class CardDealer {
 public:
  explicit CardDealer(std::uint64_t seed);

  // A freshly shuffled deck dealt round-robin: `handSize` cards to each of
  // `players` hands. The caller keeps players * handSize <= kDeckSize.
  std::vector<std::vector<std::string>> Deal(std::size_t players, std::size_t handSize);

 private:
  std::size_t UniformBelow(std::size_t bound);

  std::mt19937_64 generator_;
};

}  // namespace demo
