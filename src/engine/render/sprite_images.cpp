/*
 * Turns a picture file into pixels, or into a sprite entry that keeps the file's encoded bytes.
 * The bytes are fetched first, then decodeImage checks their length and the size in the header
 * before it decodes to RGBA. defineImageSprite takes the same two steps as readImageFile, but uses
 * the pixels just to prove the file and learn its size. A failure comes back as an empty image or
 * false, with the reason in error when the caller passed one.
 */
#include "engine/render/sprite_images.h"

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <stb_image.h>

#include "engine/core/assets.h"

namespace engine::render {

namespace {
// The file's bytes, or nothing with the reason.
std::optional<std::vector<std::uint8_t>> readBytes(const std::filesystem::path& file, std::string* error) {
  std::string why;
  const auto read = readAssetAt(file.string(), &why);
  if (!read) {
    if (error) *error = why;
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(read->begin(), read->end());
}
}  // namespace

Image readImageFile(const std::filesystem::path& file, std::string* error) {
  const auto bytes = readBytes(file, error);
  return bytes ? decodeImage(bytes->data(), bytes->size(), error) : Image{};
}

Image decodeImage(const std::uint8_t* bytes, std::size_t length, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return Image{};
  };
  if (length == 0) return fail("the file is empty");
  if (length > static_cast<std::size_t>(std::numeric_limits<int>::max())) return fail("the file is too large");
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes);
  const int size = static_cast<int>(length);
  int w = 0, h = 0, channels = 0;
  // Reads the size from the header alone, so an oversized picture is refused before memory for its
  // pixels is allocated.
  if (!stbi_info_from_memory(data, size, &w, &h, &channels))
    return fail(std::string("not a picture (") + stbi_failure_reason() + ")");
  if (w < 1 || h < 1 || w > 1024 || h > 1024)
    return fail(std::to_string(w) + "x" + std::to_string(h) + " pixels; at most 1024 a side");
  // The 4 makes stb_image deliver RGBA whatever the file holds; channels still reports the file's
  // own count, so the copy below multiplies by 4 instead.
  std::unique_ptr<stbi_uc, void (*)(void*)> px(stbi_load_from_memory(data, size, &w, &h, &channels, 4),
                                               stbi_image_free);
  if (!px) return fail(std::string("broken picture (") + stbi_failure_reason() + ")");
  Image img;
  img.width = w;
  img.height = h;
  img.rgba.assign(px.get(), px.get() + static_cast<std::size_t>(w) * h * 4);
  return img;
}

bool defineImageSprite(SpriteAtlas& atlas, std::string name, const std::filesystem::path& file, std::string* error) {
  auto bytes = readBytes(file, error);
  if (!bytes) return false;
  const Image img = decodeImage(bytes->data(), bytes->size(), error);
  if (img.rgba.empty()) return false;
  SpriteInfo info;
  info.name = std::move(name);
  info.width = img.width;
  info.height = img.height;
  // The bytes move out here, so this must come after the decode that reads them.
  info.encoded = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
  atlas.define(std::move(info));
  return true;
}

}  // namespace engine::render
