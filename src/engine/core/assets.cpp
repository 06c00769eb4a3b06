#include "engine/core/assets.h"

#include <SDL.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "engine/core/paths.h"

namespace engine {
namespace {

struct OpenerSlot {
  std::mutex mutex;
  std::shared_ptr<const AssetOpener> open;
};
OpenerSlot& openerSlot() {
  static OpenerSlot slot;
  return slot;
}

std::shared_ptr<const AssetOpener> currentOpener() {
  OpenerSlot& s = openerSlot();
  std::lock_guard lock(s.mutex);
  return s.open;
}

struct RwCloser {
  void operator()(SDL_RWops* rw) const {
    if (rw) SDL_RWclose(rw);
  }
};
using Stream = std::unique_ptr<SDL_RWops, RwCloser>;

// Opens a location; on failure, why it did not open.
Stream openAt(const std::string& location, std::string& why) {
  if (location.empty()) {
    why = "no such file";
    return nullptr;
  }
  if (const auto open = currentOpener()) {
    Stream s((*open)(location));
    if (!s) why = "no such file";
    return s;
  }
  errno = 0;
  Stream s(SDL_RWFromFile(location.c_str(), "rb"));
  if (!s) {
    // A desktop's fopen leaves the reason in errno; Android's asset manager only says no.
    const int e = errno;
    why = (e == 0 || e == ENOENT || e == ENOTDIR) ? "no such file" : std::string("cannot open: ") + std::strerror(e);
  }
  return s;
}

}  // namespace

std::string assetLocation(std::string_view relativePath) {
  const std::filesystem::path root = assetRoot();
  if (root.empty()) return std::string(relativePath);
  return (root / std::filesystem::path(relativePath)).string();
}

std::optional<std::string> readAssetAt(const std::string& location, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<std::string> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  std::string why;
  Stream s = openAt(location, why);
  if (!s) return fail(why);
  const Sint64 size = SDL_RWsize(s.get());
  const std::string tooLarge = "larger than " + std::to_string(kMaxAssetBytes >> 20) + " MB";
  std::string bytes;
  if (size > 0 && size <= kMaxAssetBytes) bytes.reserve(static_cast<std::size_t>(size));
  char chunk[64 * 1024];
  for (;;) {
    errno = 0;
    const std::size_t got = SDL_RWread(s.get(), chunk, 1, sizeof chunk);
    if (got == 0) {
      // A folder opens like a file on a desktop (with a nonsense size) and fails at the first read.
      if (errno == EISDIR) return fail("no such file (a folder)");
      if (errno != 0 && bytes.empty()) return fail(std::string("cannot read: ") + std::strerror(errno));
      break;
    }
    if (size > kMaxAssetBytes) return fail(tooLarge);
    bytes.append(chunk, got);
    if (static_cast<long long>(bytes.size()) > kMaxAssetBytes) return fail(tooLarge);
  }
  return bytes;
}

std::optional<std::string> readAsset(std::string_view relativePath, std::string* error) {
  return readAssetAt(assetLocation(relativePath), error);
}

bool assetExists(std::string_view relativePath) {
  std::string why;
  const std::string location = assetLocation(relativePath);
  Stream s = openAt(location, why);
  if (!s) return false;
  // A folder opens like a file on a desktop; a file reads at least a byte (or is empty).
  char byte = 0;
  errno = 0;
  return SDL_RWread(s.get(), &byte, 1, 1) == 1 || errno != EISDIR;
}

void setAssetOpener(AssetOpener open) {
  OpenerSlot& s = openerSlot();
  std::lock_guard lock(s.mutex);
  s.open = open ? std::make_shared<const AssetOpener>(std::move(open)) : nullptr;
}

}  // namespace engine
