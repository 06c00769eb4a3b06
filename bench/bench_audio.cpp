// Start-up cost of the game's sounds: every recipe of data/sounds.json built (budget 150 ms).
#include <benchmark/benchmark.h>

#include "engine/audio/audio_clip.h"
#include "engine/scene/scene_loader.h"

static void BM_BuildAllSounds(benchmark::State& state) {
  auto& clips = engine::AudioClips::instance();
  for (auto _ : state) {
    state.PauseTiming();
    clips.clear();
    engine::clearDataFileCache();
    clips.loadFile("data/sounds.json");
    state.ResumeTiming();
    benchmark::DoNotOptimize(clips.buildAll());
  }
  clips.clear();
}
BENCHMARK(BM_BuildAllSounds)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
