#pragma once
// One run of the program: opens the store, applies the command line's writes, loads the
// first scene and steps frames until asked to stop.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/frame_histogram.h"
#include "app/options.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/world.h"

namespace app {

class Autoplay;
class SoakLog;

struct FrameStats {
  long long frames = 0;
  FrameHistogram frameMs;  // per-frame milliseconds, for the mean, percentiles and maximum
  // A windowed run's renderer figures: the most draw calls and the most triangles in any one
  // frame (each its own maximum); none in a headless run.
  bool rendered = false;
  int maxDrawCalls = 0;
  long long maxTriangles = 0;
};

class Session {
 public:
  explicit Session(const Options& options);
  ~Session();

  // Opens the store and applies --set-pref. False with `error` set when it cannot.
  bool openStore(std::string& error);
  engine::Prefs& store() { return *prefs_; }
  // Loads scene 0 (and then --scene N); false with `error` naming the file and field.
  bool start(std::string& error);
  // The sound recipes are then left for the caller to build (AudioClips::startBuildAll),
  // instead of from the start on.
  void buildSoundsLater() { soundsLater_ = true; }
  // One frame of dt seconds of real time; returns false when the game asked to quit.
  bool frame(float dt);
  engine::World& world() { return *world_; }
  const FrameStats& stats() const { return stats_; }
  // What the renderer drew in one frame, for the summary's draw_calls and triangles.
  void noteRenderedFrame(int drawCalls, long long triangles);
  // The closing one-line JSON of a run (headless, or windowed with --frames / --seconds).
  std::string summaryJson() const;
  // "complete" once the HUD was told the mission (or bonus round) is over, "failed" once it
  // was told the player died, else "running". Kept once the session's scene has gone.
  std::string outcome() const;
  // The bot's run is over: in a run started in the gameplay scene at the outcome; in one
  // started before it (the menu's way in), once the bot is home and has read the menu.
  bool finished() const;
  // The bot at the controls (--autoplay), else null.
  const Autoplay* bot() const { return bot_; }
  Autoplay* bot() { return bot_; }

 private:
  Options options_;
  std::unique_ptr<engine::Prefs> prefs_;
  std::unique_ptr<engine::World> world_;
  FrameStats stats_;
  // The stored kill and headshot counters when the session began: the summary gives this
  // run's share, whatever earlier runs left in the store.
  bool countersTaken_ = false;
  Autoplay* bot_ = nullptr;
  std::string lastOutcome_ = "running";
  // The wave manager's figures as it last stood, for a summary written after it has gone.
  nlohmann::json waveFigures_;
  int killsAtStart_ = 0;
  int headshotsAtStart_ = 0;
  std::unique_ptr<SoakLog> soak_;  // --soak-log
  bool soundsLater_ = false;
};

std::string defaultDataDir();

}  // namespace app
