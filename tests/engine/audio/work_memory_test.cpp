#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "engine/audio/synth.h"

namespace {
namespace audio = engine::audio;
using audio::Samples;

#if defined(__unix__) || defined(__APPLE__)
// Fills every sample and reads them back: a buffer handed a mapping smaller than it asked
// for would fault or read back the wrong values.
bool holds(Samples& s) {
  std::iota(s.begin(), s.end(), 0.0f);
  for (std::size_t i = 0; i < s.size(); i += 997)
    if (s[i] != static_cast<float>(i)) return false;
  return s.back() == static_cast<float>(s.size() - 1);
}

TEST(WorkMemory, FreedMappingsAreReusedWholeAndGiveBackOnRelease) {
  audio::releaseWorkMemory();
  ASSERT_EQ(audio::detail::keptWorkBytes(), 0u);
  {
    Samples big(300'000, 0.0f);
    ASSERT_TRUE(holds(big));
  }
  const std::size_t whole = audio::detail::keptWorkBytes();
  EXPECT_GE(whole, 300'000 * sizeof(float));

  // A smaller buffer takes the kept mapping; freed, the mapping comes back at its own size,
  // not at the size of the buffer that last had it.
  {
    Samples smaller(260'000, 1.0f);
    EXPECT_EQ(audio::detail::keptWorkBytes(), 0u);
    ASSERT_TRUE(holds(smaller));
  }
  EXPECT_EQ(audio::detail::keptWorkBytes(), whole);
  {
    Samples again(300'000, 0.0f);
    EXPECT_EQ(audio::detail::keptWorkBytes(), 0u);
    ASSERT_TRUE(holds(again));
  }

  // Small buffers stay with the heap; what is kept has a ceiling however much is freed.
  { Samples small(100, 0.0f); }
  EXPECT_EQ(audio::detail::keptWorkBytes(), whole);
  {
    std::vector<Samples> many;
    for (int i = 0; i < 12; ++i) many.emplace_back(262'144 + 1024 * i, 0.0f);
  }
  EXPECT_GT(audio::detail::keptWorkBytes(), 0u);
  EXPECT_LE(audio::detail::keptWorkBytes(), 4u * 1024 * 1024);

  audio::releaseWorkMemory();
  EXPECT_EQ(audio::detail::keptWorkBytes(), 0u);
}
#endif

}  // namespace
