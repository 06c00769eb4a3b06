/*
 * Runs one game from its preferences store to the closing summary. openStore comes first, then
 * start builds the world and loads the scenes, then frame is called until it returns false or the
 * caller stops, and summaryJson reports. The store has to outlive the world, whose callbacks
 * commit it through a raw pointer. Each frame copies the state of the HUD and the wave manager
 * while they exist, so the summary can still give it after their scene has gone.
 */
#include "app/session.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/autoplay.h"
#include "app/soak_log.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/render/ui_bridge.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "game/session/wave_manager.h"
#include "game/session/zombie_ui_manager.h"
#include "game/state/achievements.h"
#include "game/state/game_configuration.h"

namespace app {

std::string defaultDataDir() { return engine::platform::dataFolder().string(); }

Session::Session(const Options& options) : options_(options) {}

// The world goes first, because its callbacks point at the store and writes made during its
// teardown still have to reach it. Only then is the store flushed.
Session::~Session() {
  world_.reset();
  if (prefs_) prefs_->flush();
  // The global pointer is cleared only if it still names this store, so another store set since
  // then stays current.
  if (engine::Prefs::current() == prefs_.get()) engine::Prefs::setCurrent(nullptr);
}

// The read-only path returns early: that store is not made current, and no soak log or preference
// write is handled.
bool Session::openStore(std::string& error) {
  const std::string dir = options_.dataDir ? *options_.dataDir : defaultDataDir();
  if (options_.printPrefs) {
    // A diagnostic only reads: a missing or corrupt store is reported, never replaced.
    prefs_ = engine::Prefs::openReadOnly(std::filesystem::path(dir) / "prefs.db", error);
    return prefs_ != nullptr;
  }
  prefs_ = engine::Prefs::open(std::filesystem::path(dir) / "prefs.db");
  if (!prefs_) {
    error = "cannot open the preferences store in " + dir;
    return false;
  }
  engine::Prefs::setCurrent(prefs_.get());
  if (options_.soakLog) {
    soak_ = std::make_unique<SoakLog>(*options_.soakLog, dir);
    // Checked before any scene loads, so a path that cannot be written ends the run at once.
    if (!soak_->ok()) {
      error = "--soak-log: cannot write " + *options_.soakLog;
      return false;
    }
  }
  // Applied in command-line order, so the last write to a repeated key stands.
  for (const auto& w : options_.setPrefs) {
    switch (w.type) {
      case PrefWrite::Type::Int:
        prefs_->setInt(w.key, w.i);
        break;
      case PrefWrite::Type::Float:
        prefs_->setFloat(w.key, w.f);
        break;
      case PrefWrite::Type::String:
        prefs_->setString(w.key, w.s);
        break;
    }
  }
  // The callbacks that commit at each frame's end are added only in start, so these writes are
  // committed here.
  prefs_->commit();
  return true;
}

// Needs an open store. On failure it sets error and returns false, and the world may be left
// partly set up.
bool Session::start(std::string& error) {
  // Headless runs never open a sound device; sources still keep their state.
  if (options_.headless) engine::audio::configure({.voices = 32, .silent = true});
  auto& clips = engine::AudioClips::instance();
  // The clips are shared by the whole process, so a list that is already loaded is kept.
  if (clips.names().empty()) clips.loadFile();
  // Built beside the rest of start-up; a lookup waits for its clip.
  if (soundsLater_)
    clips.holdBuild();
  else
    clips.startBuildAll();

  world_ = std::make_unique<engine::World>(options_.seed);
  // Set independently of --fixed-dt, which is the frame time passed to step.
  world_->time().fixedDeltaTime = 0.02f;
  engine::ui::install(*world_);
  // Layout needs the pictures' sizes even with no renderer to draw them.
  engine::render::registerSprites(*world_);
  // bot_ merely points at the input source added to the world, so it must not be used after world_
  // is reset.
  if (options_.autoplay) bot_ = &world_->system<engine::Input>().addSource<Autoplay>(*world_, options_.seed);
  // A campaign's player shops before each session and takes the other modes when unlocked.
  if (bot_ && options_.campaign > 0)
    bot_->setPolicy({.shop = true, .otherModes = true, .survivalRoundSeconds = 600.0f, .humanHands = true});
  else if (bot_ && options_.humanHands)
    bot_->setPolicy({.humanHands = true});
  engine::Prefs* prefs = prefs_.get();
  // The lambda copies the raw pointer rather than sharing ownership, hence the order in the
  // destructor.
  world_->onFrameEnd([prefs] { prefs->commit(); });
  world_->onSceneChange([prefs] { prefs->commit(); });
  if (!world_->scenes().loadBuildList()) {
    error = world_->scenes().lastError();
    return false;
  }
  if (!world_->scenes().loadScene(0)) {
    error = world_->scenes().lastError();
    return false;
  }
  if (options_.mode) {
    // summaryJson maps the same numbers back to names, so the two must change together. Without
    // --mode the stored type stays as it is.
    const int levelType = *options_.mode == "bonus" ? 1 : *options_.mode == "survival" ? 2 : 0;
    game::GameConfiguration::SetIntegerGameKeyValue(game::GameConfiguration::gameLevelTypeKey, levelType);
  }
  if (options_.scene != 0) {
    // The count is known only after the build list has loaded. With three scenes, --scene 7
    // reports scenes 0 to 2.
    if (options_.scene >= world_->scenes().sceneCount()) {
      error = "--scene " + std::to_string(options_.scene) + ": the game has scenes 0 to " +
              std::to_string(world_->scenes().sceneCount() - 1);
      return false;
    }
    // One frame of the first scene creates and starts the state holders.
    world_->step(static_cast<float>(options_.fixedDt));
    if (!world_->scenes().loadScene(options_.scene)) {
      error = world_->scenes().lastError();
      return false;
    }
  }
  return true;
}

// Only the world's step is timed, not drawing. The game's state is sampled after it, and the
// result is false once a quit is requested, with that last frame still counted.
bool Session::frame(float dt) {
  const auto t0 = std::chrono::steady_clock::now();
  world_->step(dt);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  ++stats_.frames;
  stats_.frameMs.add(ms);
  // No zombie can have died before the wave manager's first frame.
  if (!countersTaken_ && game::WaveManager::instance) {
    // The counters are running totals in the store, so the first reading is kept as a base: 120
    // kills then and 135 at the end are reported as 15.
    countersTaken_ = true;
    killsAtStart_ = game::GameKeys::GetIntegerGameKeyValue(game::Achievements::zombiesKilledKey);
    headshotsAtStart_ = game::GameKeys::GetIntegerGameKeyValue(game::Achievements::headshotCountKey);
  }
  // With no HUD the last outcome is left untouched, which is what outcome falls back on.
  if (const game::ZombieUIManager* hud = game::ZombieUIManager::instance.get()) {
    if (hud->missionCompleteCalls > 0 || hud->bonusCompleteCalls > 0)
      lastOutcome_ = "complete";
    else if (hud->missionFailedCalls > 0)
      lastOutcome_ = "failed";
    else
      lastOutcome_ = "running";
  }
  if (const game::WaveManager* wm = game::WaveManager::instance.get()) {
    // Replaced whole each time, so the figures are those of the last frame that had a wave
    // manager.
    waveFigures_ = {{"environment", wm->mission_num},
                    {"wave", wm->curr_wave},
                    {"waves", wm->num_Waves},
                    {"spawned", wm->spawnedInSession},
                    {"alive", wm->levelType == game::LevelType::Bonus ? wm->bonusZombieSpawned : wm->zombies_in_scene},
                    {"killed", wm->zombiesKilled}};
  }
  if (soak_) soak_->frame(*world_);
  return !engine::services::quitRequested();
}

bool Session::finished() const {
  // A bot that starts outside the gameplay scene has to finish the trip home; in scene 2 the
  // outcome alone ends the run.
  if (bot_ && options_.scene != 2) return bot_->cameHome();
  return outcome() != "running";
}

// Uses the same tests as frame, with complete winning over failed; keep the two alike.
std::string Session::outcome() const {
  const game::ZombieUIManager* hud = game::ZombieUIManager::instance.get();
  if (!hud) return lastOutcome_;
  if (hud->missionCompleteCalls > 0 || hud->bonusCompleteCalls > 0) return "complete";
  if (hud->missionFailedCalls > 0) return "failed";
  return "running";
}

// The two maxima are kept separately and may come from different frames.
void Session::noteRenderedFrame(int drawCalls, long long triangles) {
  stats_.rendered = true;
  stats_.maxDrawCalls = std::max(stats_.maxDrawCalls, drawCalls);
  stats_.maxTriangles = std::max(stats_.maxTriangles, triangles);
}

// Also works without a world, giving scene -1 and 0 seconds.
std::string Session::summaryJson() const {
  using game::GameConfiguration;
  nlohmann::json j;
  const int levelType = GameConfiguration::GetIntegerGameKeyValue(GameConfiguration::gameLevelTypeKey);
  j["mode"] = levelType == 1 ? "bonus" : levelType == 2 ? "survival" : "stage";
  j["scene"] = world_ ? world_->scenes().activeSceneIndex() : -1;
  j["level"] = GameConfiguration::GetIntegerGameKeyValue(GameConfiguration::gamePlayerLevelKey);
  // The session's own figures, when a wave manager ran (as it last stood, once its scene
  // has gone).
  if (waveFigures_.is_object()) j.update(waveFigures_);
  if (countersTaken_) {
    j["kills"] = game::GameKeys::GetIntegerGameKeyValue(game::Achievements::zombiesKilledKey) - killsAtStart_;
    j["headshots"] = game::GameKeys::GetIntegerGameKeyValue(game::Achievements::headshotCountKey) - headshotsAtStart_;
  } else {
    j["kills"] = 0;
    j["headshots"] = 0;
  }
  j["outcome"] = outcome();
  // Home again after a session: what the menu's top bar shows.
  if (bot_ && bot_->menuReading()) {
    j["menu_cash"] = bot_->menuReading()->cash;
    j["menu_gold"] = bot_->menuReading()->gold;
    j["menu_level"] = bot_->menuReading()->level;
    j["menu_daily_claims"] = bot_->menuReading()->dailyClaims;
  }
  j["seconds"] = world_ ? world_->time().time : 0.0;
  j["frames"] = stats_.frames;
  j["quit"] = engine::services::quitRequested();
  const FrameHistogram& h = stats_.frameMs;
  j["frameMs"] = {{"mean", h.mean()}, {"p50", h.percentile(0.5)}, {"p99", h.percentile(0.99)}, {"max", h.max()}};
  j["soundBuildMs"] = engine::AudioClips::instance().waitForBuild() * 1000.0;
  if (stats_.rendered) {
    j["draw_calls"] = stats_.maxDrawCalls;
    j["triangles"] = stats_.maxTriangles;
  }
  // dump without an indent keeps everything on one line, with the keys in alphabetical order.
  return j.dump();
}

}  // namespace app
