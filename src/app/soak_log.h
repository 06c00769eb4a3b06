#pragma once
// --soak-log FILE: one JSON line per minute of game time, for long runs that must stay flat:
// resident memory, the world's object count, the store's size on disk and the session's
// wave figures. scripts/soak reads it.
#include <cstdio>
#include <filesystem>
#include <string>

namespace engine {
class World;
}

namespace app {

class SoakLog {
 public:
  // Opens (truncates) `file`; the store's files are prefs.db and its companions in `dataDir`.
  SoakLog(const std::string& file, std::filesystem::path dataDir);
  ~SoakLog();
  SoakLog(const SoakLog&) = delete;
  SoakLog& operator=(const SoakLog&) = delete;

  bool ok() const { return out_ != nullptr; }
  // Writes a line when a new minute of game time has begun (and on the first call).
  void frame(const engine::World& world);

  // The process's resident memory in KB (from /proc/self/statm), or -1 where unknown.
  static long long residentKb();
  // prefs.db with its -wal and -shm in `dataDir`, in bytes.
  static long long storeBytes(const std::filesystem::path& dataDir);

 private:
  std::FILE* out_ = nullptr;
  std::filesystem::path dataDir_;
  long long nextMinute_ = 0;
};

}  // namespace app
