#pragma once
// Where the game finds its shipped files (read through engine/core/assets.h): the root set by
// setAssetRoot, else $ROTLINE_ASSETS, else the assets folder installed beside the binary, else
// the source tree's (development builds). On Android the root is empty: SDL opens relative
// paths inside the APK's assets.
#include <filesystem>

namespace engine {
std::filesystem::path assetRoot();
void setAssetRoot(const std::filesystem::path& root);
}  // namespace engine
