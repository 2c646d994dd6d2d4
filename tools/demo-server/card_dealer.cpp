/*
 * Turns a seed into shuffled hands: Deal permutes card numbers with draws from UniformBelow, and
 * CardName spells each one. The generator keeps advancing, so a second Deal on the same dealer
 * continues the sequence instead of repeating the first.
 */
#include "card_dealer.h"

#include <numeric>
#include <string_view>
#include <utility>

namespace demo {

std::string CardName(std::size_t card) {
  constexpr std::string_view kRanks = "A23456789TJQK";
  constexpr std::string_view kSuits = "CDHS";
  // Card 25 has rank 25 % 13 = 12 (K) and suit 25 / 13 = 1 (D), giving "KD".
  return {kRanks[card % kRanks.size()], kSuits[card / kRanks.size() % kSuits.size()]};
}

CardDealer::CardDealer(std::uint64_t seed) : generator_(seed) {}

// Our own rejection sampling instead of std::uniform_int_distribution, whose
// results differ between standard libraries: a seed must mean the same deal.
std::size_t CardDealer::UniformBelow(std::size_t bound) {
  const std::uint64_t range = static_cast<std::uint64_t>(bound);
  // A multiple of range, so redrawing from here up leaves each remainder equally likely. The bound
  // must not be 0.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
  std::uint64_t draw = generator_();
  while (draw >= limit) draw = generator_();
  return static_cast<std::size_t>(draw % range);
}

std::vector<std::vector<std::string>> CardDealer::Deal(std::size_t players, std::size_t handSize) {
  std::vector<std::size_t> deck(kDeckSize);
  std::iota(deck.begin(), deck.end(), std::size_t{0});
  // Fisher-Yates from the back; i + 1 lets a card stay where it is.
  for (std::size_t i = deck.size() - 1; i > 0; --i) std::swap(deck[i], deck[UniformBelow(i + 1)]);

  std::vector<std::vector<std::string>> hands(players);
  std::size_t next = 0;
  for (std::size_t round = 0; round < handSize; ++round) {
    for (auto& hand : hands) hand.push_back(CardName(deck[next++]));
  }
  return hands;
}

}  // namespace demo
