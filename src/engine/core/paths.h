#pragma once
// Where the game finds its data files: $ROTLINE_ASSETS, else the assets folder installed
// beside the binary, else the source tree's (development builds).
#include <filesystem>

namespace engine {
std::filesystem::path assetRoot();
void setAssetRoot(const std::filesystem::path& root);
}  // namespace engine
