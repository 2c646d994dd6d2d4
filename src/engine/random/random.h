#pragma once
// Random: the engine's one source of random numbers, class-wide, main
// thread. Seeded once from the system at first use; `InitState(seed)` makes
// every later draw repeat exactly (the player's --seed), so a recorded
// session or a picture replays the same spin. The generator is a 64-bit
// permuted congruential one (PCG-XSH-RR): small, fast and the same on every
// platform, unlike the standard library's distributions.

#include <cstdint>

namespace kelvo {

class Random {
 public:
  // Starts the sequence over from `seed`.
  static void InitState(std::uint64_t seed);
  // The seed of the current sequence (the system's when none was given).
  static std::uint64_t seed();
  // A whole number in [minInclusive, maxExclusive); minInclusive when the
  // range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // A float in [minInclusive, maxInclusive].
  static float Range(float minInclusive, float maxInclusive);
  // A float in [0, 1].
  static float value();
  // 32 random bits.
  static std::uint32_t NextBits();
};

}  // namespace kelvo
