#pragma once
// The Arsenal's weapon pictures: renders of each weapon's own model, baked by
// rotline_icon_baker into assets/icons/weapon_<weaponName>.png and read into the sprite atlas
// as "icon_<weaponName>" when the atlas is built. A missing or broken file is logged and the
// weapon's painted picture (its weaponIcon) stands in.
#include <filesystem>
#include <string>
#include <string_view>

#include "game/state/weapon_catalogue.h"

namespace engine::render {
class SpriteAtlas;
}

namespace game {

// The sprite a weapon's rendered icon is defined as.
std::string weaponIconSprite(std::string_view weaponName);
// The icon's file, relative to the asset root.
std::string weaponIconFile(std::string_view weaponName);

// Reads the icon of every weapon of the catalogue's store under assetRoot into the atlas.
// Each file that does not read is logged with the reason; returns how many were read.
int loadWeaponIcons(engine::render::SpriteAtlas& atlas, const WeaponCatalogue& catalogue,
                    const std::filesystem::path& assetRoot);

// The picture a weapon's tile shows: its rendered icon when the atlas holds it, else the
// painted one.
std::string weaponTileSprite(const WeaponAttributes& weapon);

}  // namespace game
