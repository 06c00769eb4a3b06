#pragma once
// Seeded random source. Integer draws take [a, b) and real draws take [a, b] (both ends),
// which is what the game's tuning tables assume.
#include <cstdint>

namespace engine {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { reseed(seed); }
  void reseed(std::uint64_t seed);
  std::uint64_t seed() const { return seed_; }

  // Uniform integer in [a, b); returns a when b <= a.
  int range(int a, int b);
  // Uniform real in [a, b], both ends included.
  float range(float a, float b);
  // Uniform real in [0, 1].
  float value();

 private:
  std::uint64_t next();
  std::uint64_t seed_ = 0;
  std::uint64_t state_[4] = {};
};

}  // namespace engine
