/*
 * Checks that seeded random draws stay in range and repeat, and that the angle helpers wrap and
 * convert consistently.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/math.h"
#include "engine/core/random.h"

TEST(RandomTest, IntegerDrawsExcludeTopAndRealDrawsCanHitBothEnds) {
  engine::Random r(42);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = r.range(0, 2);
    ASSERT_TRUE(v == 0 || v == 1);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(r.range(5, 5), 5);
  // With no integer to draw, an equal or reversed range gives back its first argument.
  EXPECT_EQ(r.range(5, 3), 5);
  for (int i = 0; i < 2000; ++i) {
    const float f = r.range(1.7f, 2.7f);
    ASSERT_GE(f, 1.7f);
    ASSERT_LE(f, 2.7f);
  }
}

TEST(RandomTest, SameSeedSameSequence) {
  engine::Random a(9), b(9), c(10);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const int x = a.range(0, 1000);
    EXPECT_EQ(x, b.range(0, 1000));
    differs |= x != c.range(0, 1000);
  }
  EXPECT_TRUE(differs);
}

TEST(MathTest, AnglesWrapAndEulerRoundTrips) {
  EXPECT_FLOAT_EQ(engine::wrapAngle(270.0f), -90.0f);
  // The lower end folds onto the upper one, so -180 is reported as 180.
  EXPECT_FLOAT_EQ(engine::wrapAngle(-180.0f), 180.0f);
  EXPECT_FLOAT_EQ(engine::deltaAngle(350.0f, 10.0f), 20.0f);
  const engine::Vec3 cases[] = {{10, 20, 0}, {80, 300, 0}, {0, 0, 45}, {350, 90, 10}};
  for (const auto& e : cases) {
    const engine::Vec3 back = engine::toEulerDegrees(engine::eulerDegrees(e));
    const engine::Quat q1 = engine::eulerDegrees(e), q2 = engine::eulerDegrees(back);
    // Different Euler angles can describe one rotation, so the rotations are compared; the
    // absolute value accepts a quaternion and its negative.
    EXPECT_GT(std::abs(glm::dot(q1, q2)), 0.9999f) << e.x << "," << e.y << "," << e.z;
  }
}
