#pragma once
// A fresh world with its own asset folder for animation data written by the test, and a
// few small helpers shared by the animation tests.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/anim/clip.h"
#include "engine/core/paths.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "support/temp_dir.h"

namespace anim_test {

inline void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

struct AnimFixture : ::testing::Test {
  testing_support::TempDir assets;
  engine::World world{1};

  void SetUp() override {
    engine::setAssetRoot(assets.path());
    engine::clearDataFileCache();
    engine::clearAnimationCache();
  }
  void TearDown() override {
    engine::setAssetRoot({});
    engine::clearDataFileCache();
    engine::clearAnimationCache();
  }
  void write(const std::string& relative, const std::string& text) { writeFile(assets / relative, text); }
  // Steps whole frames of dt until t seconds of game time have passed.
  void runFor(float seconds, float dt = 0.1f) {
    const int frames = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < frames; ++i) world.step(dt);
  }
};

// Pitch of a bone's local rotation, in degrees, for rotations about X only.
inline float pitchOf(const engine::GameObject& o) {
  const engine::Quat q = o.localRotation();
  return 2.0f * std::atan2(q.x, q.w) * engine::kRadToDeg;
}

}  // namespace anim_test
