/*
 * Samples the process and the world once per game minute and writes each sample as one JSON object
 * on its own line. frame() is the gate: it returns after a time comparison until a new minute
 * begins, then gathers figures from /proc, the store's files, the object list and the wave manager
 * if there is one. Each line is flushed as written, so a run that dies keeps its earlier samples.
 */
#include "app/soak_log.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "game/session/wave_manager.h"
#include "game/state/achievements.h"
#include "game/state/game_configuration.h"

namespace app {

SoakLog::SoakLog(const std::string& file, std::filesystem::path dataDir)
    : out_(std::fopen(file.c_str(), "w")), dataDir_(std::move(dataDir)) {}

SoakLog::~SoakLog() {
  if (out_) std::fclose(out_);
}

long long SoakLog::residentKb() {
  std::ifstream statm("/proc/self/statm");
  long long size = 0, resident = 0;
  if (!(statm >> size >> resident)) return -1;
  // statm counts pages: with 4096-byte pages, 2500 resident pages give 2500 * 4 = 10000 KB.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long long SoakLog::storeBytes(const std::filesystem::path& dataDir) {
  long long total = 0;
  for (const char* name : {"prefs.db", "prefs.db-wal", "prefs.db-shm"}) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(dataDir / name, ec);
    // A file that is absent adds nothing; the error_code overload keeps file_size from throwing.
    if (!ec) total += static_cast<long long>(size);
  }
  return total;
}

void SoakLog::frame(const engine::World& world) {
  if (!out_) return;
  const double t = world.time().time;
  const auto minute = static_cast<long long>(std::floor(t / 60.0));
  if (minute < nextMinute_) return;
  // Taken from the current minute, so skipped minutes get no lines: a jump from 2.9 to 5.1 minutes
  // writes minute 5, then waits for 6.
  nextMinute_ = minute + 1;
  nlohmann::json j{{"minute", minute},
                   {"seconds", t},
                   {"rss_kb", residentKb()},
                   {"objects", world.objects().size()},
                   {"store_bytes", storeBytes(dataDir_)},
                   {"kills", game::GameKeys::GetIntegerGameKeyValue(game::Achievements::zombiesKilledKey)}};
  // The three names most objects have: what grows, when something does.
  std::map<std::string, int> byName;
  for (const engine::GameObject* o : world.objects()) ++byName[o->name()];
  std::vector<std::pair<int, std::string>> most;
  // Negated counts make the ascending sort put the largest first, with ties in name order.
  for (const auto& [name, n] : byName) most.emplace_back(-n, name);
  std::sort(most.begin(), most.end());
  nlohmann::json top = nlohmann::json::object();
  for (std::size_t i = 0; i < most.size() && i < 3; ++i) top[most[i].second] = -most[i].first;
  j["most"] = top;
  if (const game::WaveManager* wm = game::WaveManager::instance.get()) {
    j["wave"] = wm->curr_wave;
    j["alive"] = wm->zombies_in_scene;
    j["killed"] = wm->zombiesKilled;
    j["removed"] = wm->zombiesRemoved;
  }
  std::fprintf(out_, "%s\n", j.dump().c_str());
  std::fflush(out_);
}

}  // namespace app
