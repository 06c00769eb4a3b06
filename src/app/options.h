#pragma once
// The command line of the rotline program.
#include <optional>
#include <string>
#include <vector>

#include "game/progression/iso_time.h"

namespace app {

struct PrefWrite {
  enum class Type { Int, Float, String } type;
  std::string key;
  int i = 0;
  float f = 0.0f;
  std::string s;
};

struct Options {
  bool help = false;
  bool headless = false;
  bool autoplay = false;
  bool printPrefs = false;
  bool fullscreen = false;
  bool touch = false;  // on-screen controls shown from the start, as on a phone
  int scene = 0;
  std::optional<std::string> mode;  // stage | survival | bonus
  unsigned long long seed = 1;
  std::optional<long long> frames;
  std::optional<double> seconds;
  double fixedDt = 1.0 / 60.0;
  std::optional<std::string> dataDir;
  std::optional<std::string> screenshot;
  std::optional<std::string> exportSounds;
  std::optional<std::string> soakLog;  // a JSON line per minute of game time
  int windowWidth = 1560;
  int windowHeight = 720;
  std::vector<PrefWrite> setPrefs;
  std::optional<game::LocalDateTime> clock;  // the device clock at the start of the run
  // --campaign: the bot plays this many sessions in a row on one store, the device clock a
  // day on every campaignDays sessions.
  int campaign = 0;
  int campaignDays = 1;
  // --human-hands: the bot aims and reloads as a good player does (a campaign always does).
  bool humanHands = false;
};

// Parses argv; on a bad argument returns nullopt and sets `error` to a message naming it.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
const char* usage();

}  // namespace app
