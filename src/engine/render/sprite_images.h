#pragma once
// Pictures read from PNG files into the sprite atlas, for pictures made by a tool rather than
// painted in code (weapon icons baked from the weapons' models). A file is read and decoded
// whole when it is defined, so a broken one is found at once and its caller can put another
// picture in its place; the atlas keeps the file's bytes and decodes them again when it
// paints its pictures (on its painting threads), copying the pixels like a painting's.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/render/sprite_atlas.h"

namespace engine::render {

// The file's pixels as straight-alpha RGBA, read through the asset reader (engine/core/assets.h)
// at `file` as it stands (callers join the asset root); empty, with the reason in error, when
// it is missing, not a picture stb_image reads, or over 1024 pixels a side.
Image readImageFile(const std::filesystem::path& file, std::string* error = nullptr);
// The same for a file's bytes in memory.
Image decodeImage(const std::uint8_t* data, std::size_t size, std::string* error = nullptr);

// Defines `name` as the picture in `file`, at the file's size. False, with nothing defined
// and the reason in error, when the file does not read (see readImageFile).
bool defineImageSprite(SpriteAtlas& atlas, std::string name, const std::filesystem::path& file,
                       std::string* error = nullptr);

}  // namespace engine::render
