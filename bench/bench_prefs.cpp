// Cost of the preferences store on the frame: the writes and reads game code does
// during play, and the once-per-frame commit, against a real file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

namespace {
namespace fs = std::filesystem;

// A temp folder holding a store with a realistic number of keys (about what a player's
// progress amounts to), removed afterwards.
class BenchStore {
 public:
  BenchStore() {
    std::string tmpl = (fs::temp_directory_path() / "rotline-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data())) dir_ = tmpl;
    prefs = engine::Prefs::open(dir_ / "prefs.db");
    for (int i = 0; i < 200; ++i) prefs->setInt("key" + std::to_string(i), i);
    prefs->setInt("dollars", 300);
    prefs->setString("playerName", "Ann");
    prefs->commit();
  }
  ~BenchStore() {
    prefs.reset();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  std::unique_ptr<engine::Prefs> prefs;

 private:
  fs::path dir_;
};

void BM_SetIntExistingKey(benchmark::State& state) {
  BenchStore s;
  int v = 0;
  for (auto _ : state) s.prefs->setInt("dollars", ++v);  // a new value each time, so it is a real write
}
BENCHMARK(BM_SetIntExistingKey);

void BM_SetString(benchmark::State& state) {
  BenchStore s;
  const std::string names[2] = {"Ann", "Bob the zombie slayer"};
  int n = 0;
  for (auto _ : state) s.prefs->setString("playerName", names[++n & 1]);
}
BENCHMARK(BM_SetString);

void BM_GetInt(benchmark::State& state) {
  BenchStore s;
  for (auto _ : state) benchmark::DoNotOptimize(s.prefs->getInt("dollars"));
}
BENCHMARK(BM_GetInt);

// A frame that changed ten keys, then commits: one transaction in the WAL. Back to back,
// the log fills faster than the helper thread folds it, and a commit that meets the helper
// at work is put off (almost free) and lands with a later one, so the mean mixes both;
// `landed` is the share that wrote.
void BM_FrameCommit10Keys(benchmark::State& state) {
  BenchStore s;
  std::vector<std::string> keys;
  for (int k = 0; k < 10; ++k) keys.push_back("key" + std::to_string(k * 17));
  int v = 0;
  double landed = 0;
  for (auto _ : state) {
    ++v;
    for (const auto& key : keys) s.prefs->setInt(key, v);
    if (s.prefs->commit()) ++landed;
  }
  if (!s.prefs->flush()) state.SkipWithError("commit failed");
  state.counters["landed"] = v > 0 ? landed / v : 0;
}
BENCHMARK(BM_FrameCommit10Keys)->Unit(benchmark::kMicrosecond);

// The same at a frame pace (4 ms between frames, faster than any real frame rate): the
// log is folded back into the file and started over by the store's helper thread in the
// gaps, as in play, so the worst frame matters more than the mean. 3000 frames write
// about 9000 pages, so the helper runs several rounds. A commit that meets the helper at
// work is put off to the next frame (`put_off`); the changes must all land in the end.
void BM_FrameCommit10KeysPaced(benchmark::State& state) {
  BenchStore s;
  std::vector<std::string> keys;
  for (int k = 0; k < 10; ++k) keys.push_back("key" + std::to_string(k * 17));
  std::vector<double> micros;
  int v = 0;
  int putOff = 0;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    ++v;
    for (const auto& key : keys) s.prefs->setInt(key, v);
    const auto start = std::chrono::steady_clock::now();
    if (!s.prefs->commit()) ++putOff;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    micros.push_back(took.count() * 1e6);
  }
  if (!s.prefs->flush() || s.prefs->dirty()) state.SkipWithError("changes did not land");
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["max_us"] = micros.back();
    state.counters["put_off"] = putOff;
  }
}
BENCHMARK(BM_FrameCommit10KeysPaced)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_CommitNothingPending(benchmark::State& state) {
  BenchStore s;
  for (auto _ : state) benchmark::DoNotOptimize(s.prefs->commit());
}
BENCHMARK(BM_CommitNothingPending);

}  // namespace

BENCHMARK_MAIN();
