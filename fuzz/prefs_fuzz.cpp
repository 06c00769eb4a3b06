// Any bytes as the preferences file on disk: opening must never crash or hang, and what it
// loads must read back and print. ROTLINE_FUZZ_SEEDS=DIR writes well-formed stores into DIR
// (the seed corpus) and exits.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

namespace fs = std::filesystem;

namespace {
fs::path scratch;

std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A folded, closed store with keys of every type, as a session leaves it.
void writeSeed(const fs::path& out, int keys) {
  const fs::path file = scratch / "seed.db";
  fs::remove(file);
  {
    auto p = engine::Prefs::open(file);
    for (int i = 0; i < keys; ++i) {
      p->setInt("k" + std::to_string(i), i * 37 - 100);
      if (i % 3 == 0) p->setFloat("f" + std::to_string(i), 0.5f * static_cast<float>(i));
      if (i % 4 == 0) p->setString("s" + std::to_string(i), std::string(static_cast<size_t>(i % 50), 'a' + i % 26));
    }
    p->setInt("dollars", 300);
    p->setString("playerName", "Ann");
  }
  std::ofstream(out, std::ios::binary) << readBytes(file);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratch = fs::temp_directory_path() / ("rotline-prefs-fuzz-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  // Every odd file is logged; here that is only noise.
  engine::log::setSink([](const engine::LogRecord&) {});
  if (const char* seeds = std::getenv("ROTLINE_FUZZ_SEEDS")) {
    fs::create_directories(seeds);
    for (int keys : {0, 3, 40, 400}) writeSeed(fs::path(seeds) / ("store-" + std::to_string(keys) + ".db"), keys);
    fs::remove_all(scratch);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path file = scratch / "prefs.db";
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  {
    auto p = engine::Prefs::open(file);
    for (const auto& e : p->entries()) (void)e;
    (void)p->toJson();
    p->setInt("dollars", 1);
    (void)p->commit();
  }
  return 0;
}
