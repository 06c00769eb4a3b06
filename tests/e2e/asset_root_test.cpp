// The game reads every shipped file through the one asset reader: it plays from a copy of its
// assets in another folder (the real binary), and from an archive-like root that is no folder
// at all and that only the reader reaches (in this process, as a phone's APK is reached).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "app/options.h"
#include "app/session.h"
#include "app/windowed.h"
#include "e2e/process.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kShipped = ROTLINE_SOURCE_ASSETS_DIR;

// ROTLINE_ASSETS for the runs started while it lives (children inherit it).
class AssetsVariable {
 public:
  explicit AssetsVariable(const fs::path& root) {
    if (const char* v = std::getenv("ROTLINE_ASSETS")) previous_ = v;
    setenv("ROTLINE_ASSETS", root.c_str(), 1);
  }
  ~AssetsVariable() {
    if (previous_)
      setenv("ROTLINE_ASSETS", previous_->c_str(), 1);
    else
      unsetenv("ROTLINE_ASSETS");
  }

 private:
  std::optional<std::string> previous_;
};

// The closing one-line JSON of a headless run.
json summaryOf(const e2e::Result& r) {
  const auto open = r.out.find('{');
  return open == std::string::npos ? json() : json::parse(r.out.substr(open), nullptr, false);
}

TEST(AssetRoot, TheGameRunsFromACopyOfItsAssetsInAnotherFolder) {
  testing_support::TempDir tmp;
  const fs::path copy = tmp / "elsewhere/game-assets", bare = tmp / "elsewhere/no-fonts";
  fs::create_directories(copy.parent_path());
  fs::copy(kShipped, copy, fs::copy_options::recursive);
  fs::copy(kShipped, bare, fs::copy_options::recursive);
  fs::remove_all(bare / "fonts");

  struct Run {
    fs::path root;
    std::vector<std::string> args;
  };
  const auto data = [&](const std::string& name) { return (tmp / ("data-" + name)).string(); };
  const std::vector<Run> runs{
      {copy, {"--headless", "--scene", "1", "--frames", "1", "--data-dir", data("menu")}},
      {copy, {"--headless", "--autoplay", "--scene", "2", "--mode", "stage", "--seed", "1", "--data-dir", data("bot")}},
      {copy,
       {"--scene", "1", "--frames", "2", "--screenshot", (tmp / "copy.png").string(), "--data-dir", data("shot")}},
      {bare,
       {"--scene", "1", "--frames", "2", "--screenshot", (tmp / "bare.png").string(), "--data-dir", data("bare")}},
  };
  std::vector<e2e::Result> results;
  for (const Run& r : runs) {
    const AssetsVariable root(r.root);
    // The software GL driver keeps memory to the end, which a sanitizer build reports as leaks.
    const bool windowed = r.args[0] != "--headless";
    results.push_back(e2e::run(r.args, windowed ? std::map<std::string, std::string>{{"ASAN_OPTIONS", "detect_leaks=0"}}
                                                : std::map<std::string, std::string>{}));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const e2e::Result& r = results[i];
    SCOPED_TRACE(runs[i].args[0] + " " + runs[i].args[2] + " from " + runs[i].root.string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (runs[i].args[0] == "--headless") {
      EXPECT_TRUE(summaryOf(r).is_object()) << r.out;
    }
    // The weapon pictures came from the root given, not from the source tree.
    EXPECT_NE(r.err.find("read from " + (runs[i].root / "icons").string()), std::string::npos) << r.err;
  }
  EXPECT_EQ(summaryOf(results[1]).value("outcome", ""), "complete") << results[1].out;
  EXPECT_TRUE(fs::file_size(tmp / "copy.png") > 0);
  EXPECT_EQ(results[2].err.find("built-in font"), std::string::npos) << results[2].err;
  // Without its fonts the game still draws, and says which file it missed.
  EXPECT_TRUE(fs::file_size(tmp / "bare.png") > 0);
  EXPECT_NE(
      results[3].err.find((bare / "fonts/DejaVuSans.ttf").string() + ": no such file; text uses the built-in font"),
      std::string::npos)
      << results[3].err;
}

// The shipped assets packed in memory under a root that names no folder: the only way in is
// the reader's opener, so any file opened some other way is not found.
class Archive : public ::testing::Test {
 protected:
  static constexpr const char* kRoot = "/nonexistent/packed/assets";

  void SetUp() override {
    for (const auto& e : fs::recursive_directory_iterator(kShipped)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      files_[std::string(kRoot) + "/" + fs::relative(e.path(), kShipped).string()] = ss.str();
    }
    engine::setAssetRoot(kRoot);
    engine::setAssetOpener([this](const std::string& location) -> SDL_RWops* {
      std::lock_guard lock(mutex_);
      opened_.insert(location);
      const auto it = files_.find(location);
      return it == files_.end() ? nullptr : SDL_RWFromConstMem(it->second.data(), static_cast<int>(it->second.size()));
    });
  }
  void TearDown() override {
    engine::setAssetOpener({});
    engine::setAssetRoot({});
  }

  std::optional<app::Options> options(std::vector<std::string> args) {
    args.insert(args.end(), {"--data-dir", data.path().string()});
    std::string error;
    auto o = app::parseOptions(args, error);
    EXPECT_TRUE(o) << error;
    return o;
  }
  bool opened(const std::string& relative) {
    std::lock_guard lock(mutex_);
    return opened_.count(std::string(kRoot) + "/" + relative) > 0;
  }

  testing_support::TempDir data;
  std::map<std::string, std::string> files_;
  std::mutex mutex_;
  std::set<std::string> opened_;
};

TEST_F(Archive, TheMenuDrawsItsFirstFrameFromTheArchive) {
  engine::LogCapture log;
  testing_support::TempDir out;
  auto o = options({"--scene", "1", "--frames", "1", "--screenshot", (out / "menu.png").string()});
  ASSERT_TRUE(o);
  app::Session session(*o);
  std::string error;
  ASSERT_TRUE(session.openStore(error)) << error;
  const int code = app::runWindowed(session, *o);  // starts the session itself
  if (code != 0 && !fs::exists(out / "menu.png")) GTEST_SKIP() << "no window here";
  EXPECT_EQ(code, 0);
  EXPECT_GT(fs::file_size(out / "menu.png"), 0u);
  for (const char* f :
       {"scenes/build.json", "scenes/menu.json", "data/weapons.json", "data/sounds.json", "fonts/DejaVuSans.ttf",
        "fonts/DejaVuSans-Bold.ttf", "icons/weapon_pistol.png", "data/touch_layout.json"})
    EXPECT_TRUE(opened(f)) << f;
  // Nothing was missed: a file opened past the reader would have been logged as missing.
  EXPECT_EQ(log.count(engine::LogLevel::Warning, kRoot), 0);
  EXPECT_EQ(log.count(engine::LogLevel::Warning, "built-in font"), 0);
}

TEST_F(Archive, TheBotWinsAStageMissionFromTheArchive) {
  engine::LogCapture log;
  auto o = options({"--headless", "--autoplay", "--scene", "2", "--mode", "stage", "--seed", "1"});
  ASSERT_TRUE(o);
  app::Session session(*o);
  std::string error;
  ASSERT_TRUE(session.openStore(error)) << error;
  ASSERT_TRUE(session.start(error)) << error;
  const long long limit = std::llround(30.0 * 60.0 / o->fixedDt);
  for (long long i = 0; i < limit && !session.finished(); ++i)
    if (!session.frame(static_cast<float>(o->fixedDt))) break;
  EXPECT_EQ(session.outcome(), "complete");
  for (const char* f :
       {"scenes/gameplay.json", "data/economy.json", "templates/player.json", "templates/hud/session_panels.json"})
    EXPECT_TRUE(opened(f)) << f;
  EXPECT_EQ(log.count(engine::LogLevel::Warning, kRoot), 0);
}

}  // namespace
