/*
 * Names each weapon's rendered icon, loads the icons into the sprite atlas, and picks the picture
 * a tile shows. Loading and lookup both build the sprite name with weaponIconSprite, so a change
 * to the naming reaches both. A failed load defines no fallback sprite: weaponTileSprite finds the
 * name absent and returns the painted one.
 */
#include "game/store/weapon_icons.h"

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/render/sprite_atlas.h"
#include "engine/render/sprite_images.h"

namespace game {

std::string weaponIconSprite(std::string_view weaponName) { return "icon_" + std::string(weaponName); }

std::string weaponIconFile(std::string_view weaponName) { return "icons/weapon_" + std::string(weaponName) + ".png"; }

int loadWeaponIcons(engine::render::SpriteAtlas& atlas, const WeaponCatalogue& catalogue,
                    const std::filesystem::path& assetRoot) {
  int read = 0, wanted = 0;
  for (const WeaponCategory& category : catalogue.storeCategories())
    for (const WeaponAttributes& w : category.weapons) {
      // Counted before the read, so failures show in the summary: 10 weapons with 2 bad files log
      // "8 of 10". One failure does not stop the loop.
      ++wanted;
      const std::string file = weaponIconFile(w.weaponName);
      std::string error;
      if (engine::render::defineImageSprite(atlas, weaponIconSprite(w.weaponName), assetRoot / file, &error)) {
        ++read;
      } else {
        engine::log::warn("store", file + ": " + error + "; the painted picture \"" + w.weaponIcon +
                                       "\" stands in (scripts/icons bakes the icons)");
      }
    }
  if (wanted > 0)
    engine::log::info("store", "weapon icons: " + std::to_string(read) + " of " + std::to_string(wanted) +
                                   " read from " + (assetRoot / "icons").string());
  return read;
}

std::string weaponTileSprite(const WeaponAttributes& weapon) {
  std::string rendered = weaponIconSprite(weapon.weaponName);
  // The atlas is asked at every call, so the answer follows what it holds at that moment.
  return engine::render::SpriteAtlas::instance().find(rendered) ? rendered : weapon.weaponIcon;
}

}  // namespace game

ROTLINE_SPRITES(weapon_icons) { game::loadWeaponIcons(atlas, game::WeaponCatalogue::instance(), engine::assetRoot()); }
