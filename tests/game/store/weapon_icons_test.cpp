// The Arsenal's rendered weapon icons: read from the asset root's icons folder into the atlas,
// and where a weapon's file is missing or broken, a log line naming the file and the tile
// showing the weapon's painted picture instead.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "engine/core/log.h"
#include "engine/render/sprite_atlas.h"
#include "engine/scene/data_file.h"
#include "game/state/weapon_catalogue.h"
#include "game/store/weapon_icons.h"
#include "support/temp_dir.h"

namespace {

using game::WeaponCatalogue;

const game::WeaponAttributes* storeWeapon(const WeaponCatalogue& c, const std::string& name) {
  for (const auto& cat : c.storeCategories())
    for (const auto& w : cat.weapons)
      if (w.weaponName == name) return &w;
  return nullptr;
}

TEST(WeaponIcons, TheGamesIconsAreReadAndShownOnTheTiles) {
  const WeaponCatalogue& c = WeaponCatalogue::instance();
  ASSERT_FALSE(c.storeCategories().empty());
  for (const auto& cat : c.storeCategories())
    for (const auto& w : cat.weapons) {
      SCOPED_TRACE(w.weaponName);
      const engine::render::SpriteInfo* icon = engine::render::SpriteAtlas::instance().find("icon_" + w.weaponName);
      ASSERT_NE(icon, nullptr) << "assets/" << game::weaponIconFile(w.weaponName) << " did not read";
      // Painted from the file at its own size (the pixels are decoded again for the atlas).
      const engine::render::Image painted = engine::render::SpriteAtlas::instance().paint(icon->name);
      EXPECT_EQ(painted.width, icon->width);
      EXPECT_EQ(painted.rgba.size(), static_cast<std::size_t>(icon->width) * icon->height * 4);
      EXPECT_EQ(game::weaponTileSprite(w), "icon_" + w.weaponName);
    }
}

TEST(WeaponIcons, AMissingOrBrokenFileIsLoggedAndThePaintedPictureStandsIn) {
  // The game's catalogue with three weapons renamed, so that the atlas holds no icon of theirs.
  nlohmann::json doc = *engine::loadDataFile(WeaponCatalogue::kFile);
  auto rename = [](nlohmann::json& entry) {
    for (const char* name : {"knife", "baseballbat", "bow"})
      if (entry["weaponName"] == name) entry["weaponName"] = std::string("icontest_") + name;
  };
  for (auto& slot : doc["slots"]) rename(slot);
  for (auto& category : doc["store"]["categories"])
    for (auto& weapon : category["weapons"]) rename(weapon);
  const WeaponCatalogue c = WeaponCatalogue::parse(doc, "data/weapons.json");

  testing_support::TempDir root;
  std::filesystem::create_directories(root / "icons");
  std::vector<unsigned char> px(32 * 16 * 4, 200);
  ASSERT_TRUE(stbi_write_png((root / game::weaponIconFile("icontest_baseballbat")).string().c_str(), 32, 16, 4,
                             px.data(), 32 * 4));
  std::ofstream(root / game::weaponIconFile("icontest_knife"), std::ios::binary) << "\x89PNG\r\n\x1a\n garbage";

  std::vector<std::string> warnings;
  auto previous = engine::log::setSink([&](const engine::LogRecord& r) {
    if (r.level == engine::LogLevel::Warning) warnings.push_back(r.message);
  });
  const int read = game::loadWeaponIcons(engine::render::SpriteAtlas::instance(), c, root.path());
  engine::log::setSink(previous);

  int wanted = 0;
  for (const auto& cat : c.storeCategories()) wanted += static_cast<int>(cat.weapons.size());
  EXPECT_EQ(read, 1);
  // One line per weapon without a usable file, each naming it and why.
  EXPECT_EQ(static_cast<int>(warnings.size()), wanted - 1);
  auto logged = [&](const std::string& file, const std::string& why) {
    for (const auto& w : warnings)
      if (w.rfind(file + ": ", 0) == 0 && w.find(why) != std::string::npos && w.find("stands in") != std::string::npos)
        return true;
    return false;
  };
  EXPECT_TRUE(logged("icons/weapon_icontest_knife.png", "picture")) << ::testing::PrintToString(warnings);
  EXPECT_TRUE(logged("icons/weapon_icontest_bow.png", "no such file"));

  const game::WeaponAttributes* knife = storeWeapon(c, "icontest_knife");
  const game::WeaponAttributes* bat = storeWeapon(c, "icontest_baseballbat");
  const game::WeaponAttributes* bow = storeWeapon(c, "icontest_bow");
  ASSERT_TRUE(knife && bat && bow);
  EXPECT_EQ(game::weaponTileSprite(*knife), knife->weaponIcon);
  EXPECT_EQ(game::weaponTileSprite(*bow), bow->weaponIcon);
  EXPECT_NE(engine::render::SpriteAtlas::instance().find(knife->weaponIcon), nullptr);
  EXPECT_EQ(game::weaponTileSprite(*bat), "icon_icontest_baseballbat");
  EXPECT_EQ(engine::render::SpriteAtlas::instance().find("icon_icontest_baseballbat")->width, 32);
}

}  // namespace
