/*
 * Plays a chain of bot sessions on one data directory, so what one session leaves in the store is
 * what the next starts from. Each pass sets the device clock, runs a fresh Session at a fixed time
 * step, and turns its summary, the bot's purchases and the balances before and after into one JSON
 * line. The session is destroyed before its store is reopened as a check. The collected lines feed
 * the next session's policy and, at the end, the closing table, which works from the JSON alone.
 */
#include "app/campaign.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "app/autoplay.h"
#include "app/session.h"
#include "engine/prefs/prefs.h"
#include "game/progression/iso_time.h"
#include "game/state/game_configuration.h"

namespace app {
namespace {

using nlohmann::json;
using GC = game::GameConfiguration;

constexpr const char* kDefaultStart = "2026-06-01T09:00:00.0000000+00:00";
// A day and a minute: the daily bonus wants a whole day since the last claim, and a
// session's claim comes a few seconds after its clock starts.
constexpr double kSecondsADay = 24.0 * 60.0 * 60.0 + 60.0;
// A session the bot can neither win nor lose still stops, as a single run does.
constexpr double kSessionLimitSeconds = 30.0 * 60.0;

struct Balances {
  int cash = 0, gold = 0, level = 0;
};

Balances readBalances() {
  return {GC::GetIntegerGameKeyValue(GC::gameCashKey), GC::GetIntegerGameKeyValue(GC::gameGoldKey),
          GC::GetIntegerGameKeyValue(GC::gamePlayerLevelKey)};
}

// A band with no stages shows "-" instead of dividing by zero; 2 of 3 gives "67 %".
std::string percent(int part, int whole) {
  if (whole <= 0) return "-";
  std::ostringstream s;
  s << std::lround(100.0 * part / whole) << " %";
  return s.str();
}

}  // namespace

std::string campaignTable(const std::vector<json>& sessions) {
  struct Band {
    const char* name;
    int lo, hi;
    int played = 0, won = 0;
  };
  // The bands do not overlap, so a stage counts once at most. Its level is the one held before
  // play: a stage won at level 10 that ends at level 11 stays in 1-10. Level 0, the default for a
  // missing key, falls in none.
  std::vector<Band> bands{{"1-10", 1, 10}, {"11-30", 11, 30}, {"31+", 31, 1 << 30}};
  int bonus = 0, survival = 0, unfinished = 0, dryWins = 0, gap = 0, longestGap = 0;
  long long otherKills = 0;
  for (const json& s : sessions) {
    const std::string mode = s.value("mode", "");
    const std::string outcome = s.value("outcome", "");
    if (outcome != "complete" && outcome != "failed") ++unfinished;
    if (mode == "stage") {
      const int level = s.value("level", 0);
      for (Band& b : bands)
        if (level >= b.lo && level <= b.hi) {
          ++b.played;
          if (outcome == "complete") ++b.won;
        }
      if (outcome == "complete" && s.value("ran_dry", false)) ++dryWins;
    } else {
      (mode == "bonus" ? bonus : survival) += 1;
      otherKills += s.value("kills", 0);
    }
    // Counts sessions since the last purchase, whatever their mode; a line without the key counts
    // as one without a purchase. Buying in sessions 1 and 5 only leaves a longest gap of 3.
    gap = s.contains("purchases") && !s["purchases"].empty() ? 0 : gap + 1;
    longestGap = std::max(longestGap, gap);
  }
  std::ostringstream t;
  t << "campaign: " << sessions.size() << " sessions\n";
  t << "| levels | stages | won | won % |\n|---|---|---|---|\n";
  for (const Band& b : bands)
    t << "| " << b.name << " | " << b.played << " | " << b.won << " | " << percent(b.won, b.played) << " |\n";
  t << "bonus rounds " << bonus << ", survival rounds " << survival << " (" << otherKills << " kills)\n";
  t << "unfinished sessions " << unfinished << ", stages won after the guns ran dry " << dryWins
    << ", longest run of sessions without a purchase " << longestGap << "\n";
  if (!sessions.empty()) {
    const json& last = sessions.back();
    t << "end: level " << last.value("level_after", 0) << ", cash " << last.value("cash_after", 0) << ", gold "
      << last.value("gold_after", 0) << ", weapon " << last.value("weapon", "") << "\n";
  }
  return t.str();
}

int runCampaign(const Options& options, std::FILE* out) {
  const game::LocalDateTime start = options.clock ? *options.clock : *game::parseRoundTrip(kDefaultStart);
  const std::string dir = options.dataDir ? *options.dataDir : defaultDataDir();
  std::vector<json> lines;
  for (int i = 0; i < options.campaign; ++i) {
    Options o = options;
    o.dataDir = dir;
    // Each session its own draws, the same ones for the same seed.
    o.seed = options.seed * 1000003ULL + static_cast<unsigned long long>(i);
    // The command line's writes go to the store once, before the first session.
    if (i > 0) o.setPrefs.clear();
    // With campaignDays 3, sessions 0 to 2 play on day 0 and 3 to 5 on day 1. The max keeps a zero
    // setting from dividing by zero.
    const int day = i / std::max(1, options.campaignDays);
    game::DeviceClock::setProgramStart(start.plusSeconds(day * kSecondsADay));

    json line;
    {
      // The enclosing braces end the session's life before the store is reopened below and before
      // the next session starts on the same directory.
      Session session(o);
      std::string error;
      // The store must open before the session starts, and a failure of either ends the campaign
      // without a table. Lines already written stay in the output.
      if (!session.openStore(error) || !session.start(error)) {
        std::fprintf(stderr, "rotline: campaign session %d: %s\n", i + 1, error.c_str());
        return 1;
      }
      // How long the player has gone without a purchase, which its upgrade habit heeds.
      if (Autoplay* bot = session.bot()) {
        MenuPolicy policy = bot->policy();
        policy.sessionsWithoutPurchase = 0;
        // Walks back from the newest line to the last session that bought something. After two
        // sessions without a purchase the count is 2, which reaches kUpgradeWaitSessions.
        for (auto l = lines.rbegin(); l != lines.rend() && (*l)["purchases"].empty(); ++l)
          ++policy.sessionsWithoutPurchase;
        bot->setPolicy(policy);
      }
      // The first frame writes a new store's first-run defaults: the balances from there.
      session.frame(static_cast<float>(o.fixedDt));
      const Balances before = readBalances();
      // The limit is in game time, not wall time: a step of 1/60 s gives 108000 frames. Rounding
      // absorbs the inexact quotient.
      const long long limit = std::llround(kSessionLimitSeconds / o.fixedDt);
      for (long long f = 0; f < limit && !session.finished(); ++f)
        if (!session.frame(static_cast<float>(o.fixedDt))) break;
      // The summary, balances and purchases are all taken while the session still exists; the bot
      // pointer is not used past this scope.
      const json summary = json::parse(session.summaryJson());
      const Balances after = readBalances();
      const Autoplay* bot = session.bot();
      json purchases = json::array();
      int spentCash = 0, spentGold = 0;
      if (bot)
        for (const Purchase& p : bot->purchases()) {
          purchases.push_back({{"item", p.item}, {"currency", p.currency}, {"price", p.price}});
          (p.currency == "gold" ? spentGold : spentCash) += p.price;
        }
      line = {{"session", i + 1},
              {"day", day},
              {"level", before.level},
              {"mode", bot && !bot->launched().empty() ? bot->launched() : "none"},
              {"outcome", bot && !bot->launched().empty() ? summary.value("outcome", "running") : "none"},
              {"kills", summary.value("kills", 0)},
              {"headshots", summary.value("headshots", 0)},
              {"seconds", std::round(summary.value("seconds", 0.0) * 10.0) / 10.0},
              {"cash_before", before.cash},
              {"cash_after", after.cash},
              {"gold_before", before.gold},
              {"gold_after", after.gold},
              {"level_after", after.level},
              {"weapon", bot ? bot->equippedAtLaunch() : ""},
              {"purchases", purchases},
              {"spent_cash", spentCash},
              {"spent_gold", spentGold},
              {"daily_claims", summary.contains("menu_daily_claims") ? summary["menu_daily_claims"].get<int>() : 0},
              {"ran_dry", bot && bot->ranDry()},
              {"came_home", session.finished()}};
    }
    // The store as the next session will open it: it must read back whole.
    std::string why;
    // A store that does not reopen is reported and marked in the line, but the campaign goes on.
    const auto reread = engine::Prefs::openReadOnly(std::filesystem::path(dir) / "prefs.db", why);
    line["store_ok"] = reread != nullptr;
    if (!reread)
      std::fprintf(stderr, "rotline: campaign session %d: the store does not open: %s\n", i + 1, why.c_str());
    std::fprintf(out, "%s\n", line.dump().c_str());
    // Flushed each session, so a long campaign can be followed and finished lines outlive an early
    // end.
    std::fflush(out);
    lines.push_back(std::move(line));
  }
  std::fputs(campaignTable(lines).c_str(), out);
  return 0;
}

}  // namespace app
