// The weapon catalogue: the game's own file (the store's weapon numbers, the modes' slots, the
// first-run weapons, templates and icons that exist), the faults of a broken file each named
// by file and JSON pointer, and the first run without a catalogue.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "engine/render/sprite_atlas.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/state/game_configuration.h"
#include "game/state/weapon_catalogue.h"

using game::WeaponCatalogue;
using nlohmann::json;

namespace {

// The result is dereferenced unchecked, so the game's file must be there. It comes back by value,
// and a caller may edit its copy without changing what the next call gives.
json gameFile() { return *engine::loadDataFile(WeaponCatalogue::kFile); }

}  // namespace

TEST(WeaponCatalogue, TheGamesFileHoldsTheStoresWeaponNumbers) {
  // load() puts a fault into error() instead of throwing, so the fault text is compared first; a
  // failure here prints the reason the file was refused.
  const WeaponCatalogue c = WeaponCatalogue::load(WeaponCatalogue::kFile);
  ASSERT_EQ(c.error(), "");
  // Players' stores keep these numbers ("selectedWeapon"), so the order is fixed.
  const std::vector<std::string> names = {
      "knife",        "baseballbat", "bow",         "crossbow", "pistol",  "revolver",   "shotgun", "shotgun2",
      "slugger",      "carbine",     "CQ16",        "SCrifle",  "smg3",    "smg",        "m64C",    "sniper",
      "AMRifle",      "HMG",         "thumper",     "chainsaw", "akimbo",  "riotshield", "RPG",     "minigun",
      "flamethrower", "pulser",      "survivalgun", "molotov",  "bonusgun"};
  // This has to stop the test: the loop below indexes names by the catalogue's size, and a
  // thirtieth slot would read past the end of the list.
  ASSERT_EQ(c.size(), 29);
  std::set<std::string> prefixes;
  for (int i = 0; i < c.size(); ++i) {
    const game::WeaponSlot& s = *c.slot(i);
    SCOPED_TRACE(s.weaponName);
    EXPECT_EQ(s.index, i);
    EXPECT_EQ(s.weaponName, names[static_cast<std::size_t>(i)]);
    // The set drops repeats, so its final size equals the list's only when no two slots share a
    // name. Names must differ because they start store keys: "smg" gives "smgdamage" and
    // "smgclip".
    prefixes.insert(s.weaponName);
    EXPECT_NE(engine::render::SpriteAtlas::instance().find(s.icon), nullptr) << s.icon;
  }
  EXPECT_EQ(prefixes.size(), names.size());
  // These numbers are positions in the list above: 26 is survivalgun, 28 bonusgun, 4 pistol and 13
  // smg. Moving a weapon breaks them along with the players' saved choice.
  EXPECT_EQ(c.survivalSlot(), 26);
  EXPECT_EQ(c.bonusSlot(), 28);
  EXPECT_EQ(c.wrapSlot(), 4);
  EXPECT_EQ(c.firstRunSelection(), 13);
  // A reserve of -1 means the weapon has no ammunition text; the knife in slot 0 and the chainsaw
  // are such weapons.
  EXPECT_EQ(c.slot(0)->reserve, -1);
  EXPECT_EQ(c.find("chainsaw")->reserve, -1);
  EXPECT_FALSE(c.find("survivalgun")->statKeys) << "the endless modes' guns keep their own stats";
  EXPECT_TRUE(c.find("minigun")->statKeys);
  // Slots end at 28, so 99 is out of range, and the lookup answers null instead of failing.
  EXPECT_EQ(c.slot(99), nullptr);
  EXPECT_EQ(c.find("shield"), nullptr) << "the shield protections' key is no weapon";
}

TEST(WeaponCatalogue, EveryTemplateLoadsWithItsKindOnTheRoot) {
  const WeaponCatalogue c = WeaponCatalogue::load(WeaponCatalogue::kFile);
  ASSERT_FALSE(c.empty());
  engine::World world{1};
  for (const game::WeaponSlot& s : c.slots()) {
    SCOPED_TRACE(s.templatePath);
    // A new capture for each slot keeps the error count below to this one template's load.
    engine::LogCapture log;
    engine::GameObject* weapon = engine::instantiate(world, engine::TemplateRef{s.templatePath});
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(log.count(engine::LogLevel::Error), 0);
    EXPECT_FALSE(weapon->activeSelf()) << "weapons wait hidden for the inventory";
    // The slot's kind must equal the type name of some behaviour on the template's root object;
    // children are not searched. A behaviour may have no type info, hence the null check before
    // the name is read.
    bool ofItsKind = false;
    for (const auto& b : weapon->behaviours())
      ofItsKind = ofItsKind || (b->typeInfo() && b->typeInfo()->name == s.kind);
    EXPECT_TRUE(ofItsKind) << s.kind;
  }
}

TEST(WeaponCatalogue, TheFirstRunWeaponsAreTheSmgAndThePistol) {
  const WeaponCatalogue c = WeaponCatalogue::load(WeaponCatalogue::kFile);
  const std::vector<std::pair<std::string, int>> expected = {
      {"selectedWeapon", 13}, {"pistol", 1}, {"smg", 1}, {"smgdamage", 60}, {"smgclip", 40}, {"smgrange", 150}};
  // Vectors compare element by element, so this pins the order of the keys as well as their
  // values. The pistol has only its inventory flag here and no damage, clip or range.
  EXPECT_EQ(c.firstRunKeys(), expected);
}

TEST(WeaponCatalogue, AFaultNamesTheFileAndThePointerOfTheValue) {
  struct Case {
    // JSON pointer to the one value that is changed in a copy of the game's file, for example
    // "/slots/7/kind" for the kind of the eighth slot.
    const char* pointer;
    json value;  // null: the member is removed
    // Only the beginning of the expected message, without the file name; the real text may go on
    // after it.
    const char* message;
  };
  // Each case breaks one thing in an otherwise valid file. Two of them are clashes between derived
  // keys: a weapon named "smgclip" would have an inventory flag equal to the clip key of slot 13,
  // "smg" + "clip".
  const std::vector<Case> cases = {
      {"/slots/7/template", nullptr, "/slots/7/template: missing"},
      {"/slots/7/template", 7, "/slots/7/template: expected a template file path, got 7"},
      {"/slots/7/template", "templates/weapons/nope.json", "/slots/7/template: no usable template"},
      {"/slots/7/template", "../outside.json", "/slots/7/template: template path must be relative"},
      {"/slots/7/kind", "revolver", "/slots/7/kind: templates/weapons/shotgun2.json has no \"revolver\" behaviour"},
      {"/slots/7/kind", nullptr, "/slots/7/kind: missing"},
      {"/slots/7/index", 6, "/slots/7/index: index 6 is taken: /slots/6 has it"},
      {"/slots/7/index", 9, "/slots/7/index: expected index 7"},
      {"/slots/7/index", "7", "/slots/7/index: expected an integer"},
      {"/slots/7/weaponName", "shotgun", "/slots/7/weaponName: weaponName \"shotgun\" is already slot 6's"},
      {"/slots/7/weaponName", "", "/slots/7/weaponName: must not be empty"},
      {"/slots/21/weaponName", "shield",
       "/slots/21/weaponName: its inventory flag \"shield\" is already the store key GameConfiguration::shieldKey"},
      {"/slots/14/weaponName", "smgclip",
       "/slots/14/weaponName: its inventory flag \"smgclip\" is already the clip key of slot 13 (\"smg\")"},
      {"/slots/7/reserve", -2, "/slots/7/reserve: must be -1 (no ammunition text) or more, got -2"},
      {"/slots/7/statKeys", "yes", "/slots/7/statKeys: expected true or false"},
      {"/slots/7/icon", "", "/slots/7/icon: must not be empty"},
      {"/slots/7/price", 100, "/slots/7/price: unknown key \"price\""},
      {"/slots/0/firstRun", json{{"damage", 5}}, "/slots/0/firstRun/damage: this weapon keeps its template's stats"},
      {"/slots/13/firstRun/inventory", 2, "/slots/13/firstRun/inventory: must be 1 (in the switching rotation) or 0"},
      {"/slots/13/firstRun/clip", -1, "/slots/13/firstRun/clip: must be 0 or more"},
      {"/modes/survival", "gatling", "/modes/survival: no slot has weaponName \"gatling\""},
      {"/modes/bonus", nullptr, "/modes/bonus: missing"},
      {"/switchWrapsTo", nullptr, "/switchWrapsTo: missing"},
      {"/firstRun/selectedWeapon", 13, "/firstRun/selectedWeapon: expected a string"},
      {"/slots", json::array(), "/slots: expected a list of slots"},
      {"/slots/3", "crossbow", "/slots/3: expected an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointer);
    // Every case starts from an unedited document, so one case's fault cannot be reported in place
    // of the next one's.
    json doc = gameFile();
    const json::json_pointer at(c.pointer);
    // Null serves as the marker for removal, so a case cannot store a literal null. Removal goes
    // through the parent, which has to be an object because the member is erased by name. The
    // other branch creates a member that is not there yet, which the "price" case needs.
    if (c.value.is_null())
      doc.at(at.parent_pointer()).erase(at.back());
    else
      doc[at] = c.value;
    try {
      WeaponCatalogue::parse(doc, "data/weapons.json");
      // Reached only when parse() did not throw, which means the broken document was taken as
      // good.
      ADD_FAILURE() << "accepted";
    } catch (const engine::DataError& e) {
      // rfind with position 0 can match only at the very start, so this is a "begins with" test
      // that covers the file name, the pointer and the message.
      EXPECT_EQ(std::string(e.what()).rfind(std::string("data/weapons.json: ") + c.message, 0), 0u) << e.what();
    }
  }
  // A fault at the root has no member to point at and is reported as "/". Here the whole message
  // is compared, not just its beginning.
  try {
    WeaponCatalogue::parse(json::array(), "data/weapons.json");
    ADD_FAILURE() << "a list accepted as a catalogue";
  } catch (const engine::DataError& e) {
    EXPECT_STREQ(e.what(), "data/weapons.json: /: expected an object, got []");
  }
}

TEST(WeaponCatalogue, ABrokenOrMissingFileIsReportedAndGivesNoWeapons) {
  struct Case {
    const char* file;
    const char* fault;
  };
  // Two ways to fail: a file that exists but holds something else, stopped at its first unknown
  // key, and a file that does not exist.
  for (const Case c : {Case{"data/sounds.json", "data/sounds.json: /instruments: unknown key"},
                       Case{"data/no_weapons_here.json", "data/no_weapons_here.json: /: no such file"}}) {
    SCOPED_TRACE(c.file);
    engine::LogCapture log;
    const WeaponCatalogue broken = WeaponCatalogue::load(c.file);
    EXPECT_TRUE(broken.empty());
    EXPECT_EQ(broken.error().rfind(c.fault, 0), 0u) << broken.error();
    // One error per failed load, and it has to mention the file; a second report of the same fault
    // would fail this.
    EXPECT_EQ(log.count(engine::LogLevel::Error, c.file), 1);
    EXPECT_EQ(broken.find("smg"), nullptr);
    EXPECT_EQ(broken.slot(0), nullptr);
    // Any negative number means "no such slot", so the test does not tie itself to a particular
    // one.
    EXPECT_LT(broken.survivalSlot(), 0);
    EXPECT_LT(broken.bonusSlot(), 0);
    EXPECT_TRUE(broken.firstRunKeys().empty());
  }
}

TEST(WeaponCatalogue, WithoutACatalogueTheFirstRunWritesEverythingButTheWeapons) {
  std::unique_ptr<engine::Prefs> store = engine::Prefs::inMemory();
  // Only a raw pointer is handed over and the test keeps ownership, so it has to be cleared again
  // before the store goes out of scope at the end.
  engine::Prefs::setCurrent(store.get());
  game::GameConfiguration::instance = nullptr;
  // Installs the empty catalogue for the whole process, which is why reset() has to follow before
  // other tests run.
  WeaponCatalogue::install(WeaponCatalogue::load("data/no_weapons_here.json"));
  {
    // The world lives in its own block so that it and its components are destroyed while the store
    // is still current.
    engine::World world{1};
    // Adding the component is enough to write the first-run defaults; no frame is run before the
    // keys are read.
    world.createObject("GameState")->addComponent<game::GameConfiguration>();
    EXPECT_EQ(store->getInt("dollars"), 300);
    EXPECT_EQ(store->getInt("grenade"), 3);
    for (const char* key : {"selectedWeapon", "smg", "pistol", "smgdamage"}) EXPECT_FALSE(store->hasKey(key)) << key;
  }
  WeaponCatalogue::reset();
  game::GameConfiguration::instance = nullptr;
  engine::Prefs::setCurrent(nullptr);
}
