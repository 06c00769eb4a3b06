// The real binary started at the menu scene: it shows the menu and reports nothing wrong.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "e2e/process.h"
#include "support/temp_dir.h"

namespace {

// Warning and error lines of the run's log.
std::string complaints(const std::string& err) {
  // Collects the lines that begin with either mark; the same words further along a line do not
  // count. A last line without a line break is still read, so "a\n[error] b" gives "[error] b\n",
  // and a log with no such line gives an empty string.
  std::string out;
  std::size_t at = 0;
  while (at < err.size()) {
    const std::size_t end = err.find('\n', at);
    const std::string line = err.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.rfind("[warning]", 0) == 0 || line.rfind("[error]", 0) == 0) out += line + "\n";
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

TEST(MenuBinary, StartsAtTheMenuHeadlessWithoutComplaint) {
  testing_support::TempDir data;
  const auto r = e2e::run({"--headless", "--scene", "1", "--frames", "180", "--data-dir", data.path().string(),
                           "--set-pref", "int:ConsentStatus=1"});
  // Checked before the output is parsed: a failed run may print no summary, and its log says more
  // than a parse error would.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto summary = nlohmann::json::parse(r.out);
  EXPECT_EQ(summary["scene"], 1);
  EXPECT_EQ(summary["frames"], 180);
  EXPECT_NE(r.err.find("loaded scenes/menu.json"), std::string::npos) << r.err;
  EXPECT_EQ(complaints(r.err), "");
}

// Starts at scene 0 and names no other scene, so the 1 in the summary can only come from the game
// moving on by itself within the four seconds.
TEST(MenuBinary, TheFirstSceneHandsOverToTheMenu) {
  testing_support::TempDir data;
  const auto r = e2e::run({"--headless", "--scene", "0", "--seconds", "4", "--data-dir", data.path().string(),
                           "--set-pref", "int:ConsentStatus=1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out)["scene"], 1);
  EXPECT_EQ(complaints(r.err), "");
}

}  // namespace
