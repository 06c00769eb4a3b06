// rotline: the game's program. Headless runs step the same scenes with a fixed frame time.
// main is SDL's entry point (SDL_main.h): on Android the same code is the shared library that
// SDL's activity loads and calls; on a desktop it stays the program's own main.
#include <SDL_main.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/campaign.h"
#include "app/options.h"
#include "app/session.h"
#include "app/windowed.h"
#include "engine/audio/arrangement.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "game/progression/iso_time.h"

namespace {

constexpr double kAutoplayLimitSeconds = 30.0 * 60.0;

int fail(const std::string& message, int code) {
  std::fprintf(stderr, "rotline: %s\n", message.c_str());
  return code;
}

int runHeadless(app::Session& session, const app::Options& o) {
  long long frames = -1;
  if (o.frames) frames = *o.frames;
  if (o.seconds) frames = static_cast<long long>(std::llround(*o.seconds / o.fixedDt));
  // A bot that can neither win nor lose (a survival run, a stuck arena) still stops.
  if (o.autoplay && frames < 0) frames = static_cast<long long>(std::llround(kAutoplayLimitSeconds / o.fixedDt));
  for (long long i = 0; frames < 0 || i < frames; ++i) {
    if (!session.frame(static_cast<float>(o.fixedDt))) break;
    if (o.autoplay && session.finished()) break;
  }
  std::printf("%s\n", session.summaryJson().c_str());
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = app::parseOptions(args, error);
  if (!options) return fail(error, 2);
  if (options->help) {
    std::fputs(app::usage(), stdout);
    return 0;
  }

  if (options->exportSounds) {
    auto& clips = engine::AudioClips::instance();
    clips.loadFile();
    const int written = engine::audio::exportAllClips(*options->exportSounds);
    std::printf("wrote %d sounds to %s\n", written, options->exportSounds->c_str());
    // Each piece of music as it plays through once, arranged from its sections.
    for (const auto& m : engine::audio::exportMusic(*options->exportSounds))
      std::printf("music %s: %.1f s, %zu sections\n", m.name.c_str(), m.seconds, m.sections.size());
    return written > 0 ? 0 : 1;
  }

  if (options->campaign > 0) return app::runCampaign(*options, stdout);
  // Every world of the run starts its device clock there (the daily bonus, timed rewards).
  game::DeviceClock::setProgramStart(options->clock);
  app::Session session(*options);
  if (!session.openStore(error)) return fail(error, 1);
  if (options->printPrefs) {
    std::printf("%s\n", session.store().toJson().c_str());
    return 0;
  }
  // Going to the background or being terminated commits the store at once.
  const engine::platform::StoreCommitWatch storeWatch(session.store());
  // A windowed run starts the session itself, beside the opening of its window.
  if (!options->headless) return app::runWindowed(session, *options);
  if (options->screenshot) return fail("--screenshot needs the window: drop --headless", 2);
  if (!session.start(error)) return fail(error, 1);
  return runHeadless(session, *options);
}
