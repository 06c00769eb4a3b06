/*
 * Works out the asset root afresh on each call, so a later setAssetRoot takes effect at once.
 */
#include "engine/core/paths.h"

#include <cstdlib>
#include <system_error>

#ifndef ROTLINE_SOURCE_ASSETS
#define ROTLINE_SOURCE_ASSETS "assets"
#endif

namespace engine {
namespace {
std::filesystem::path& overrideRoot() {
  static std::filesystem::path p;
  return p;
}
}  // namespace

void setAssetRoot(const std::filesystem::path& root) { overrideRoot() = root; }

std::filesystem::path assetRoot() {
  // Setting an empty root removes the override.
  if (!overrideRoot().empty()) return overrideRoot();
  if (const char* env = std::getenv("ROTLINE_ASSETS"); env && *env) return env;
#ifdef __ANDROID__
  return {};
#else
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Climbs from the binary's folder, so /opt/game/bin/app can find /opt/game/assets. Requiring
    // scenes inside passes over unrelated assets folders.
    for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
      if (std::filesystem::exists(dir / "assets" / "scenes", ec)) return dir / "assets";
    }
  }
  return ROTLINE_SOURCE_ASSETS;
#endif
}

}  // namespace engine
