#pragma once
// The one reader of the game's shipped files: data files, scenes and templates, sounds,
// pictures and fonts, read whole through SDL's file abstraction (SDL_RWops). Paths are
// relative to the asset root (paths.h): a folder on a desktop; empty on Android, where SDL
// opens a relative path inside the APK's assets. Asset folders are never listed (an APK's
// cannot be, cheaply): every file is reached by a name that code or a data file gives.
//
//   std::string error;
//   if (auto bytes = engine::readAsset("data/weapons.json", &error)) parse(*bytes);
//   else log::error("data", engine::assetLocation("data/weapons.json") + ": " + error);
//
// Thread-safe: sounds and pictures may be read off the main thread.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct SDL_RWops;

namespace engine {

// Files larger than this are refused rather than read into memory.
inline constexpr long long kMaxAssetBytes = 64ll << 20;

// The whole file at `relativePath` under the asset root (an absolute path is taken as it
// stands). Nullopt with the reason in error ("no such file", "cannot read: ...") otherwise.
std::optional<std::string> readAsset(std::string_view relativePath, std::string* error = nullptr);
// The same for a location already joined with a root (what assetLocation gives).
std::optional<std::string> readAssetAt(const std::string& location, std::string* error = nullptr);
// Whether the file opens; nothing is read.
bool assetExists(std::string_view relativePath);
// What readAsset hands SDL for `relativePath`: the root joined with the path.
std::string assetLocation(std::string_view relativePath);

// Serves asset reads from `open` instead of the file system: it gets a location and returns
// a stream SDL can read (the reader closes it), or null when there is no such file. Tests put
// an archive of the assets behind it; empty goes back to the files.
using AssetOpener = std::function<SDL_RWops*(const std::string& location)>;
void setAssetOpener(AssetOpener open);

}  // namespace engine
