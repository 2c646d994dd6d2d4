/*
 * Every draw runs through Seeded, which fills the one shared state from the system's random device
 * if nobody has called InitState yet, and then through Step, which advances it. The integer and
 * float helpers are built on NextBits, so they all consume the same sequence and an added draw
 * shifts each later one.
 */
#include "engine/random/random.h"

#include <random>

namespace kelvo {

namespace {

struct State {
  std::uint64_t seed = 0;
  std::uint64_t state = 0;
  bool seeded = false;
};

State& Current() {
  static State state;
  return state;
}

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;

std::uint32_t Step(State& s) {
  const std::uint64_t old = s.state;
  s.state = old * kMultiplier + kIncrement;
  // The output mixes the state before the update; its top five bits choose a right rotation of 0
  // to 31.
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rotation = static_cast<std::uint32_t>(old >> 59u);
  // Masking with 31 turns the left shift for rotation 0 into 0 instead of 32, which would be
  // undefined.
  return (xorshifted >> rotation) | (xorshifted << ((32u - rotation) & 31u));
}

State& Seeded() {
  State& s = Current();
  if (!s.seeded) {
    std::random_device device;
    // InitState reaches the state through Current, not Seeded, so this call cannot recurse.
    Random::InitState((static_cast<std::uint64_t>(device()) << 32) | device());
  }
  return s;
}

}  // namespace

void Random::InitState(std::uint64_t seed) {
  State& s = Current();
  s.seed = seed;
  s.state = 0;
  s.seeded = true;
  Step(s);
  s.state += seed;
  Step(s);
}

std::uint64_t Random::seed() { return Seeded().seed; }

std::uint32_t Random::NextBits() { return Step(Seeded()); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened to 64 bits because the span of two ints can exceed an int. With span 6 the limit below
  // is 4294967292, so the top four values are drawn again.
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Rejection keeps every value equally likely.
  const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
  std::uint64_t bits = NextBits();
  while (bits >= limit) bits = NextBits();
  return static_cast<int>(minInclusive + static_cast<std::int64_t>(bits % span));
}

// Keeps 24 bits, which a float holds exactly; dividing by 16777215 makes 1 reachable.
float Random::value() { return static_cast<float>(NextBits() >> 8) / static_cast<float>((1u << 24) - 1); }

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * value();
}

}  // namespace kelvo
