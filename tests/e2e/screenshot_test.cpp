#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <vector>

#include "e2e/process.h"
#include "support/temp_dir.h"

// The windowed game, offscreen on Mesa: the gameplay scene is drawn, and what is drawn
// changes when zombies come into view.
namespace {
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  bool load(const std::filesystem::path& p) {
    int channels = 0;
    unsigned char* data = stbi_load(p.string().c_str(), &width, &height, &channels, 3);
    if (!data) return false;
    rgb.assign(data, data + static_cast<std::size_t>(width) * height * 3);
    stbi_image_free(data);
    return true;
  }
  double luminanceStdDev() const {
    double sum = 0, sq = 0;
    const std::size_t n = rgb.size() / 3;
    for (std::size_t i = 0; i < n; ++i) {
      const double l = 0.3 * rgb[3 * i] + 0.59 * rgb[3 * i + 1] + 0.11 * rgb[3 * i + 2];
      sum += l;
      sq += l * l;
    }
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, sq / n - mean * mean));
  }
  int distinctColours() const {
    std::vector<bool> seen(1 << 15, false);
    int count = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
      const int key = (rgb[i] >> 3) << 10 | (rgb[i + 1] >> 3) << 5 | (rgb[i + 2] >> 3);
      if (!seen[key]) seen[key] = true, ++count;
    }
    return count;
  }
};

// Share of pixels that differ noticeably between two pictures of the same size.
double changedShare(const Picture& a, const Picture& b) {
  std::size_t changed = 0;
  const std::size_t n = a.rgb.size() / 3;
  for (std::size_t i = 0; i < n; ++i) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d += std::abs(int(a.rgb[3 * i + c]) - int(b.rgb[3 * i + c]));
    if (d > 60) ++changed;
  }
  return static_cast<double>(changed) / static_cast<double>(n);
}

e2e::Result shoot(const testing_support::TempDir& data, const std::filesystem::path& out, int frames) {
  return e2e::run({"--scene", "2", "--mode", "stage", "--seed", "3", "--frames", std::to_string(frames), "--screenshot",
                   out.string(), "--data-dir", data.path().string(), "--set-pref", "int:ConsentStatus=1"},
                  {{"SDL_VIDEODRIVER", "offscreen"}, {"ALSOFT_DRIVERS", "null"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
}
}  // namespace

TEST(Screenshot, GameplaySceneRendersAndZombiesShowInIt) {
  testing_support::TempDir data, out;
  const auto early = out / "early.png";
  // Past the loading cover the session shows for its first five seconds.
  auto r = shoot(data, early, 330);
  if (r.exitCode != 0 && r.err.find("cannot open the game window") != std::string::npos)
    GTEST_SKIP() << "no GLES context here: " << r.err;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Picture a;
  ASSERT_TRUE(a.load(early));
  EXPECT_EQ(a.width, 1560);
  EXPECT_EQ(a.height, 720);
  EXPECT_GT(a.luminanceStdDev(), 20.0) << "not blank";
  EXPECT_GT(a.distinctColours(), 200) << "not one colour";

  // Fifteen seconds in, the first zombies of the wave have come at the player.
  const auto late = out / "late.png";
  testing_support::TempDir data2;
  r = shoot(data2, late, 900);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Picture b;
  ASSERT_TRUE(b.load(late));
  EXPECT_GT(changedShare(a, b), 0.005) << "zombies in view change the picture";
}

// A bounded windowed run ends with the headless summary line plus what the renderer drew:
// past the loading cover the arena, its zombies and the HUD are all in the counts.
TEST(Screenshot, ABoundedWindowedRunPrintsItsDrawCallsAndTriangles) {
  testing_support::TempDir data;
  const auto r =
      e2e::run({"--scene", "2", "--mode", "stage", "--seed", "3", "--frames", "330", "--data-dir", data.path().string(),
                "--set-pref", "int:ConsentStatus=1"},
               {{"SDL_VIDEODRIVER", "offscreen"}, {"ALSOFT_DRIVERS", "null"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
  if (r.exitCode != 0 && r.err.find("cannot open the game window") != std::string::npos)
    GTEST_SKIP() << "no GLES context here: " << r.err;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json s = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_TRUE(s.is_object()) << "one JSON line expected, got: " << r.out;
  EXPECT_EQ(s.value("frames", 0), 330);
  EXPECT_EQ(s.value("mode", ""), "stage");
  ASSERT_TRUE(s.contains("draw_calls") && s.contains("triangles")) << r.out;
  // More than the interface alone: the world's meshes (and their shadows) are drawn.
  EXPECT_GT(s["draw_calls"].get<int>(), 10) << r.out;
  EXPECT_GT(s["triangles"].get<long long>(), 1000) << r.out;
}
