#pragma once
// A campaign: the bot plays session after session on one store, each from the first scene as
// a player opening the game, with the device clock a day on every few sessions. One JSON line
// a session and a closing table.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/options.h"

namespace app {

// The closing table from the session lines: stages won by level band, the other modes, the
// longest stretch of sessions without a purchase, stages won after the guns ran dry, and the
// store at the end.
std::string campaignTable(const std::vector<nlohmann::json>& sessions);

// Runs options.campaign sessions, writing each line and then the table to `out`. Returns the
// program's exit code (1 when the store cannot be opened or a scene cannot load).
int runCampaign(const Options& options, std::FILE* out);

}  // namespace app
