/*
 * Turns the weapon data file into a checked catalogue of slots, game mode weapons, first-run
 * values and store categories, and shares one instance of it. Parsing goes from the slots
 * outwards: they are read and their store keys claimed first, because the modes, the first
 * selection and the store name weapons that are looked up among them. Each reader refuses unknown
 * keys and opens a scope per member, so that an error points at the exact place in the file.
 * Loading is all or nothing: a data error is logged and leaves an empty catalogue that carries the
 * error text.
 */
#include "game/state/weapon_catalogue.h"

#include <algorithm>
#include <initializer_list>
#include <map>

#include "engine/core/log.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/scene_loader.h"
#include "game/state/achievements.h"
#include "game/state/game_configuration.h"

namespace game {
namespace {

using json = nlohmann::json;
using engine::LoadContext;

// The catalogue refers to no scene objects; the context only carries the file and pointer.
class CatalogueContext : public LoadContext {
 public:
  engine::GameObject* resolveObject(const std::string&) override { return nullptr; }
};

// Refuses anything but an object, then any key not in the list, so a misspelt optional key is
// reported instead of being silently ignored. The readers call this before they look up members,
// and rely on it for the type check.
void onlyKeys(const json& j, std::initializer_list<std::string_view> known, LoadContext& ctx) {
  if (!j.is_object()) ctx.fail("expected an object, got " + engine::describeJson(j));
  for (auto it = j.begin(); it != j.end(); ++it)
    if (std::find(known.begin(), known.end(), it.key()) == known.end()) {
      LoadContext::Scope s(ctx, it.key());
      ctx.fail("unknown key \"" + it.key() + "\"");
    }
}

// Only an absent key gives nullopt. A key that is present, even with null, goes to the field
// reader for T, which decides whether the value is acceptable.
template <class T>
std::optional<T> optionalMember(const json& j, const std::string& key, LoadContext& ctx) {
  const auto it = j.find(key);
  if (it == j.end()) return std::nullopt;
  LoadContext::Scope s(ctx, key);
  T out{};
  engine::FieldTraits<T>::read(out, *it, ctx);
  return out;
}

// The dereference at the end counts on fail() not returning when the key is absent; the same holds
// for the other checks in these readers.
template <class T>
T member(const json& j, const std::string& key, LoadContext& ctx) {
  if (!j.contains(key)) {
    LoadContext::Scope s(ctx, key);
    ctx.fail("missing");
  }
  return *optionalMember<T>(j, key, ctx);
}

// For names and paths where an empty string would pass the type check but could not identify
// anything.
std::string nonEmptyString(const json& j, const std::string& key, LoadContext& ctx) {
  std::string s = member<std::string>(j, key, ctx);
  if (s.empty()) {
    LoadContext::Scope scope(ctx, key);
    ctx.fail("must not be empty");
  }
  return s;
}

// The weapon's template exists, is a template, and carries the weapon's kind on its root.
void checkTemplate(const WeaponSlot& slot, LoadContext& ctx) {
  // Declared outside the block so that the document outlives the "template" scope. Errors in
  // loading the file are reported at "template", while a missing behaviour is reported at "kind"
  // below.
  std::shared_ptr<const json> doc;
  {
    LoadContext::Scope s(ctx, "template");
    try {
      // The loader's own error is caught and raised again through the context, so the message
      // names the slot in the catalogue as well as what was wrong with the template.
      doc = engine::loadDataFile(slot.templatePath);
    } catch (const engine::DataError& e) {
      ctx.fail(std::string("no usable template: ") + e.what());
    }
    if (!doc->is_object() || !doc->contains("object") || !(*doc)["object"].is_object())
      ctx.fail(slot.templatePath + " is not a template file (it holds no \"object\")");
  }
  const json& root = (*doc)["object"];
  // One behaviour whose "type" equals the slot's kind is enough. An absent list, or one that is
  // not an array, falls through to the failure below. Only the root object is searched, not its
  // children.
  if (const auto behaviours = root.find("behaviours"); behaviours != root.end() && behaviours->is_array())
    for (const json& b : *behaviours)
      if (b.is_object() && b.value("type", std::string()) == slot.kind) return;
  LoadContext::Scope s(ctx, "kind");
  ctx.fail(slot.templatePath + " has no \"" + slot.kind + "\" behaviour on its root object");
}

// Reads one slot and checks it against its place in the list. The order matters in two spots:
// statKeys is read before firstRun, which may hold stats only if it is true, and the template
// check comes last because it needs both the path and the kind.
WeaponSlot readSlot(const json& j, int position, LoadContext& ctx) {
  onlyKeys(j, {"index", "weaponName", "template", "kind", "icon", "reserve", "statKeys", "firstRun"}, ctx);
  WeaponSlot slot;
  slot.index = member<int>(j, "index", ctx);
  // The index must repeat the list position, since slot() uses it directly as a vector index. At
  // position 2, an index of 1 is reported as taken by /slots/1, and an index of 4 as a gap where 2
  // was expected.
  if (slot.index != position) {
    LoadContext::Scope s(ctx, "index");
    if (slot.index >= 0 && slot.index < position)
      ctx.fail("index " + std::to_string(slot.index) + " is taken: /slots/" + std::to_string(slot.index) + " has it");
    ctx.fail("expected index " + std::to_string(position) + ": slots are listed in order from 0, without gaps");
  }
  slot.weaponName = nonEmptyString(j, "weaponName", ctx);
  slot.templatePath = member<engine::TemplateRef>(j, "template", ctx).path;
  if (slot.templatePath.empty()) {
    LoadContext::Scope s(ctx, "template");
    ctx.fail("every slot names its weapon's template");
  }
  slot.kind = nonEmptyString(j, "kind", ctx);
  slot.icon = nonEmptyString(j, "icon", ctx);
  slot.reserve = member<int>(j, "reserve", ctx);
  if (slot.reserve < -1) {
    LoadContext::Scope s(ctx, "reserve");
    ctx.fail("must be -1 (no ammunition text) or more, got " + std::to_string(slot.reserve));
  }
  slot.statKeys = member<bool>(j, "statKeys", ctx);
  // The whole block is optional, and so is each value in it. What is left out stays unset, and
  // firstRunKeys() then writes no key for it.
  if (const auto first = j.find("firstRun"); first != j.end()) {
    LoadContext::Scope s(ctx, "firstRun");
    onlyKeys(*first, {"inventory", "damage", "clip", "range"}, ctx);
    WeaponSlot::FirstRun& f = slot.firstRun;
    f.inventory = optionalMember<int>(*first, "inventory", ctx);
    if (f.inventory && *f.inventory != 0 && *f.inventory != 1) {
      LoadContext::Scope si(ctx, "inventory");
      ctx.fail("must be 1 (in the switching rotation) or 0, got " + std::to_string(*f.inventory));
    }
    using Stat = std::optional<int> WeaponSlot::FirstRun::*;
    // The three stats share the same checks, so the loop pairs each JSON name with a pointer to
    // the field it fills.
    for (const auto& [stat, field] : {std::pair<const char*, Stat>{"damage", &WeaponSlot::FirstRun::damage},
                                      {"clip", &WeaponSlot::FirstRun::clip},
                                      {"range", &WeaponSlot::FirstRun::range}}) {
      const std::optional<int> value = optionalMember<int>(*first, stat, ctx);
      if (!value) continue;
      LoadContext::Scope ss(ctx, stat);
      if (!slot.statKeys) ctx.fail("this weapon keeps its template's stats (statKeys false): it has no stat keys");
      if (*value < 0) ctx.fail("must be 0 or more, got " + std::to_string(*value));
      f.*field = value;
    }
  }
  checkTemplate(slot, ctx);
  return slot;
}

// Every key a weapon owns is its own: a flag or stat key that is also another weapon's, or
// one of the holders' keys, would read that value instead (the riot shield once counted the
// shield protections as its inventory flag).
class KeyOwners {
 public:
  // Starts the map with the keys that belong to the game itself, before a weapon claims one. A new
  // holder key has to be added to this list by hand, or a clash with it goes unnoticed.
  KeyOwners() {
// Pairs a key's value with its name in the code, so that a clash is reported as, for example, "the
// store key GameConfiguration::shieldKey".
#define ROTLINE_HOLDER_KEY(holder, field) \
  { holder::field, #holder "::" #field }
    const std::pair<const char*, const char*> holderKeys[] = {
        ROTLINE_HOLDER_KEY(GameConfiguration, defaultValueKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, gameCashKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, gameGoldKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, gamePlayerLevelKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, gamePlayerXPKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, gameRankNumKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, gameRankValueKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, gameLevelTypeKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, surviavlcAvailKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, survivalLevelsKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, bonusAvailKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, bonusLevelsKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, shieldKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, gameGrenadeKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, gameHealthKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, gameSelectedWeapon),
        ROTLINE_HOLDER_KEY(GameConfiguration, gamePlayerNameKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, userProfileIcon),
        ROTLINE_HOLDER_KEY(GameConfiguration, gameSoundKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, gameMusicKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, videoKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, gameEnergyKey),
        ROTLINE_HOLDER_KEY(GameConfiguration, heliMission),
        ROTLINE_HOLDER_KEY(GameConfiguration, sceneLoadFromSlot),
        ROTLINE_HOLDER_KEY(Achievements, headshotCountKey),
        ROTLINE_HOLDER_KEY(Achievements, zombiesKilledKey),
        ROTLINE_HOLDER_KEY(Achievements, upgradedGunCountKey),
        ROTLINE_HOLDER_KEY(Achievements, upgradedsCountKey),
        ROTLINE_HOLDER_KEY(Achievements, weaponBoughtyKey),
        ROTLINE_HOLDER_KEY(Achievements, bonusRoundKey),
        ROTLINE_HOLDER_KEY(Achievements, surviaclKey),
        ROTLINE_HOLDER_KEY(Achievements, simpleLevelCountKey),
        ROTLINE_HOLDER_KEY(Achievements, grenadeCountKey),
        ROTLINE_HOLDER_KEY(Achievements, barrelCountKey),
        ROTLINE_HOLDER_KEY(Achievements, rankReachedKey),
        ROTLINE_HOLDER_KEY(Achievements, defaultAchKey),
    };
#undef ROTLINE_HOLDER_KEY
    for (const auto& [key, field] : holderKeys) owners_.emplace(key, std::string("the store key ") + field);
    // Claim flags are made from a number, so they are added by count instead of by name.
    for (int i = 0; i < Achievements::achievementCount; ++i)
      owners_.emplace(Achievements::claimKey(i), "an achievement claim flag");
  }

  // Call once for each slot, in list order. It fails on the first key that is already owned, and
  // otherwise records the slot's keys for the slots that follow.
  void claim(const WeaponSlot& slot, LoadContext& ctx) {
    const std::string& name = slot.weaponName;
    LoadContext::Scope s(ctx, "weaponName");
    // Tested ahead of the keys: a repeated name would also clash on its inventory flag, but this
    // message says plainly which slot has the name.
    if (const auto it = names_.find(name); it != names_.end())
      ctx.fail("weaponName \"" + name + "\" is already slot " + std::to_string(it->second) + "'s");
    // The inventory flag is stored under the bare weapon name, so the name itself must not equal a
    // key used elsewhere. The others are derived from the name by the catalogue's key functions.
    const std::pair<std::string, const char*> keys[] = {{name, "inventory flag"},
                                                        {WeaponCatalogue::damageKey(name), "damage key"},
                                                        {WeaponCatalogue::clipKey(name), "clip key"},
                                                        {WeaponCatalogue::rangeKey(name), "range key"},
                                                        {WeaponCatalogue::purchasedKey(name), "purchased key"},
                                                        {WeaponCatalogue::tempPurchasedKey(name), "temporary key"},
                                                        {WeaponCatalogue::upgradeLevelKey(name), "upgrade level key"}};
    for (const auto& [key, role] : keys)
      if (const auto it = owners_.find(key); it != owners_.end())
        ctx.fail("its " + std::string(role) + " \"" + key + "\" is already " + it->second);
    names_.emplace(name, slot.index);
    for (const auto& [key, role] : keys)
      owners_.emplace(key,
                      "the " + std::string(role) + " of slot " + std::to_string(slot.index) + " (\"" + name + "\")");
  }

 private:
  std::map<std::string, std::string, std::less<>> owners_;
  std::map<std::string, int, std::less<>> names_;
};

// Turns a weapon name in the file into its slot index. It searches the slots read so far, so it
// can be used only once the slot list is complete.
int slotNamed(const WeaponCatalogue& catalogue, const json& j, const std::string& key, LoadContext& ctx) {
  const std::string name = member<std::string>(j, key, ctx);
  const WeaponSlot* slot = catalogue.find(name);
  if (!slot) {
    LoadContext::Scope s(ctx, key);
    ctx.fail("no slot has weaponName \"" + name + "\"");
  }
  return slot->index;
}

// Reads a required whole number with a lower limit; the limit itself is allowed, so a price with a
// limit of 0 may be 0.
int atLeast(const json& j, const std::string& key, int least, LoadContext& ctx) {
  const int v = member<int>(j, key, ctx);
  if (v < least) {
    LoadContext::Scope s(ctx, key);
    ctx.fail("must be " + std::to_string(least) + " or more, got " + std::to_string(v));
  }
  return v;
}

WatchVideoAttributes readVideo(const json& j, LoadContext& ctx) {
  onlyKeys(j, {"isItemAvaiableOnRewardedVideo", "totalVideosCount"}, ctx);
  WatchVideoAttributes v;
  v.isItemAvaiableOnRewardedVideo = optionalMember<bool>(j, "isItemAvaiableOnRewardedVideo", ctx).value_or(false);
  v.totalVideosCount = optionalMember<int>(j, "totalVideosCount", ctx).value_or(0);
  // A video unlock that needs no video would never pay out (the count is tested after a
  // reward lowers it).
  if (v.isItemAvaiableOnRewardedVideo && v.totalVideosCount < 1) {
    LoadContext::Scope s(ctx, "totalVideosCount");
    ctx.fail("a weapon unlocked by videos needs 1 or more, got " + std::to_string(v.totalVideosCount));
  }
  return v;
}

// Type and price are required even for a weapon that is also offered by purchase or video. Those
// two blocks are optional, and leaving one out keeps the defaults of its struct.
WeaponPurchaseable readPurchase(const json& j, LoadContext& ctx) {
  onlyKeys(j, {"purchaseType", "weaponPrice", "iAP", "watchVideo"}, ctx);
  WeaponPurchaseable p;
  p.purchaseType = member<PurchaseType>(j, "purchaseType", ctx);
  p.weaponPrice = atLeast(j, "weaponPrice", 0, ctx);
  if (const auto iap = j.find("iAP"); iap != j.end()) {
    LoadContext::Scope s(ctx, "iAP");
    onlyKeys(*iap, {"isIAP", "itemSKU", "itemIAPPrice"}, ctx);
    p.iAP.isIAP = optionalMember<bool>(*iap, "isIAP", ctx).value_or(false);
    p.iAP.itemSKU = optionalMember<std::string>(*iap, "itemSKU", ctx).value_or("");
    p.iAP.itemIAPPrice = optionalMember<std::string>(*iap, "itemIAPPrice", ctx).value_or("");
  }
  if (const auto video = j.find("watchVideo"); video != j.end()) {
    LoadContext::Scope s(ctx, "watchVideo");
    p.watchVideo = readVideo(*video, ctx);
  }
  return p;
}

// Despite its name, upgradeCount is read as text and may be left out. The price and the three
// stats are required and may be 0 but not negative.
WeaponUpgrades readUpgrade(const json& j, LoadContext& ctx) {
  onlyKeys(j, {"upgradeCount", "purchaseType", "upgradePrice", "weaponDamage", "weaponClipSize", "weaponRange"}, ctx);
  WeaponUpgrades u;
  u.upgradeCount = optionalMember<std::string>(j, "upgradeCount", ctx).value_or("");
  u.purchaseType = member<PurchaseType>(j, "purchaseType", ctx);
  u.upgradePrice = atLeast(j, "upgradePrice", 0, ctx);
  u.weaponDamage = atLeast(j, "weaponDamage", 0, ctx);
  u.weaponClipSize = atLeast(j, "weaponClipSize", 0, ctx);
  u.weaponRange = atLeast(j, "weaponRange", 0, ctx);
  return u;
}

// Reads one store entry and ties it to its slot by name. The slot pointer stays valid throughout,
// because the slot list no longer grows once the store is read.
WeaponAttributes readStoreWeapon(const WeaponCatalogue& catalogue, const json& j, LoadContext& ctx) {
  onlyKeys(j,
           {"weaponName", "weaponIcon", "weaponDamage", "weaponClipSize", "weaponRange", "isWeaponPurchaseable",
            "isWeaponUpgradeable", "purchasingAttributes", "weaponUpgrades"},
           ctx);
  WeaponAttributes w;
  w.weaponName = nonEmptyString(j, "weaponName", ctx);
  const WeaponSlot* slot = catalogue.find(w.weaponName);
  if (!slot) {
    LoadContext::Scope s(ctx, "weaponName");
    ctx.fail("no slot has weaponName \"" + w.weaponName + "\"");
  }
  // The index is taken from the slot and cannot be given in the file, where it would be refused as
  // an unknown key. The icon also falls back to the slot's when the entry has none.
  w.weaponIndex = slot->index;
  w.weaponIcon = optionalMember<std::string>(j, "weaponIcon", ctx).value_or(slot->icon);
  w.weaponDamage = atLeast(j, "weaponDamage", 0, ctx);
  w.weaponClipSize = atLeast(j, "weaponClipSize", 0, ctx);
  w.weaponRange = atLeast(j, "weaponRange", 0, ctx);
  w.isWeaponPurchaseable = member<bool>(j, "isWeaponPurchaseable", ctx);
  w.isWeaponUpgradeable = member<bool>(j, "isWeaponUpgradeable", ctx);
  // The attributes are read and checked whenever they are present, even if the weapon is not
  // purchasable. Only their absence depends on that flag.
  if (const auto p = j.find("purchasingAttributes"); p != j.end()) {
    LoadContext::Scope s(ctx, "purchasingAttributes");
    w.purchasingAttributes = readPurchase(*p, ctx);
  } else if (w.isWeaponPurchaseable) {
    LoadContext::Scope s(ctx, "purchasingAttributes");
    ctx.fail("missing: a purchasable weapon needs its price");
  }
  // As with the price, steps listed for a weapon that is not upgradeable are still checked and
  // kept.
  if (const auto steps = j.find("weaponUpgrades"); steps != j.end()) {
    LoadContext::Scope s(ctx, "weaponUpgrades");
    if (!steps->is_array()) ctx.fail("expected a list of upgrade steps, got " + engine::describeJson(*steps));
    for (std::size_t i = 0; i < steps->size(); ++i) {
      LoadContext::Scope si(ctx, std::to_string(i));
      w.weaponUpgrades.push_back(readUpgrade((*steps)[i], ctx));
    }
  }
  if (w.isWeaponUpgradeable) {
    LoadContext::Scope s(ctx, "isWeaponUpgradeable");
    // Such a weapon reads none of the keys an upgrade writes: the step would be sold for nothing.
    if (!slot->statKeys)
      ctx.fail("\"" + w.weaponName + "\" keeps its template's stats (statKeys false): an upgrade would do nothing");
    if (w.weaponUpgrades.empty()) ctx.fail("an upgradeable weapon needs one upgrade step or more");
  }
  return w;
}

// Reads the categories in file order and keeps that order. Category names must differ, and a
// weapon may stand in one category only, once.
std::vector<WeaponCategory> readStore(const WeaponCatalogue& catalogue, const json& store, LoadContext& ctx) {
  onlyKeys(store, {"categories"}, ctx);
  if (!store.contains("categories")) {
    LoadContext::Scope s(ctx, "categories");
    ctx.fail("missing");
  }
  LoadContext::Scope s(ctx, "categories");
  const json& list = store["categories"];
  if (!list.is_array() || list.empty()) ctx.fail("expected a list of categories, got " + engine::describeJson(list));
  std::vector<WeaponCategory> out;
  // Lives across the category loop, so a weapon repeated in a later category is caught as well as
  // one repeated in the same list.
  std::map<std::string, std::string, std::less<>> placed;  // weapon -> where it already is
  std::map<std::string, int, std::less<>> categoryNames;
  for (std::size_t i = 0; i < list.size(); ++i) {
    LoadContext::Scope si(ctx, std::to_string(i));
    const json& c = list[i];
    onlyKeys(c, {"weaponCategory", "tabSprite", "max_WeaponDamage", "max_WeaponClip", "max_WeaponRange", "weapons"},
             ctx);
    WeaponCategory cat;
    cat.weaponCategory = nonEmptyString(c, "weaponCategory", ctx);
    if (const auto it = categoryNames.find(cat.weaponCategory); it != categoryNames.end()) {
      LoadContext::Scope sn(ctx, "weaponCategory");
      ctx.fail("category \"" + cat.weaponCategory + "\" is already /store/categories/" + std::to_string(it->second));
    }
    categoryNames.emplace(cat.weaponCategory, static_cast<int>(i));
    cat.tabSprite = optionalMember<std::string>(c, "tabSprite", ctx).value_or("");
    // These three maxima must be at least 1, unlike the weapon stats, which may be 0.
    cat.max_WeaponDamage = atLeast(c, "max_WeaponDamage", 1, ctx);
    cat.max_WeaponClip = atLeast(c, "max_WeaponClip", 1, ctx);
    cat.max_WeaponRange = atLeast(c, "max_WeaponRange", 1, ctx);
    if (!c.contains("weapons")) {
      LoadContext::Scope sw(ctx, "weapons");
      ctx.fail("missing");
    }
    LoadContext::Scope sw(ctx, "weapons");
    const json& weapons = c["weapons"];
    if (!weapons.is_array() || weapons.empty())
      ctx.fail("expected a list of one weapon or more, got " + engine::describeJson(weapons));
    for (std::size_t k = 0; k < weapons.size(); ++k) {
      LoadContext::Scope sk(ctx, std::to_string(k));
      WeaponAttributes w = readStoreWeapon(catalogue, weapons[k], ctx);
      // The path is kept for a later clash: a second entry for the first weapon of the second
      // category is reported as already at /store/categories/1/weapons/0.
      const std::string here = "/store/categories/" + std::to_string(i) + "/weapons/" + std::to_string(k);
      if (const auto it = placed.find(w.weaponName); it != placed.end()) {
        LoadContext::Scope sn(ctx, "weaponName");
        ctx.fail("\"" + w.weaponName + "\" is already in the store at " + it->second);
      }
      placed.emplace(w.weaponName, here);
      cat.weapons.push_back(std::move(w));
    }
    out.push_back(std::move(cat));
  }
  return out;
}

// A static inside the function is made at the first call, so it is ready even if that call comes
// during the start-up of another file.
std::optional<WeaponCatalogue>& shared() {
  static std::optional<WeaponCatalogue> catalogue;
  return catalogue;
}

}  // namespace

// Loads at the first use and keeps the result, including the empty catalogue of a failed load, so
// a bad file is not read again on each call. The reference must not be kept across reset(), which
// destroys the catalogue.
const WeaponCatalogue& WeaponCatalogue::instance() {
  std::optional<WeaponCatalogue>& catalogue = shared();
  if (!catalogue) catalogue = load(kFile);
  return *catalogue;
}

// Replaces the shared catalogue, or sets it before the first use so that the file is not loaded.
// Slot pointers taken from the old one must be dropped.
void WeaponCatalogue::install(WeaponCatalogue catalogue) { shared() = std::move(catalogue); }

// Leaves nothing shared, so the next instance() loads the file again.
void WeaponCatalogue::reset() { shared().reset(); }

// Builds the catalogue without touching the shared one; the file name serves only the error
// messages. The top level "comment" key is allowed but not read.
WeaponCatalogue WeaponCatalogue::parse(const json& doc, const std::string& file) {
  CatalogueContext ctx;
  ctx.file = file;
  onlyKeys(doc, {"comment", "modes", "switchWrapsTo", "firstRun", "slots", "store"}, ctx);
  WeaponCatalogue out;
  {
    if (!doc.contains("slots")) {
      LoadContext::Scope s(ctx, "slots");
      ctx.fail("missing");
    }
    LoadContext::Scope s(ctx, "slots");
    const json& list = doc["slots"];
    if (!list.is_array() || list.empty()) ctx.fail("expected a list of slots, got " + engine::describeJson(list));
    // One owner map serves the whole list, since a clash can lie between any two slots.
    KeyOwners keys;
    for (std::size_t i = 0; i < list.size(); ++i) {
      LoadContext::Scope si(ctx, std::to_string(i));
      WeaponSlot slot = readSlot(list[i], static_cast<int>(i), ctx);
      keys.claim(slot, ctx);
      out.slots_.push_back(std::move(slot));
    }
  }
  {
    if (!doc.contains("modes")) {
      LoadContext::Scope s(ctx, "modes");
      ctx.fail("missing");
    }
    LoadContext::Scope s(ctx, "modes");
    const json& modes = doc["modes"];
    onlyKeys(modes, {"survival", "bonus", "survivalWaveReserve"}, ctx);
    // From here on names are looked up in the slots just read, so these sections must stay below
    // the slot loop.
    out.survivalSlot_ = slotNamed(out, modes, "survival", ctx);
    out.bonusSlot_ = slotNamed(out, modes, "bonus", ctx);
    if (modes.contains("survivalWaveReserve")) out.survivalWaveReserve_ = atLeast(modes, "survivalWaveReserve", 0, ctx);
  }
  out.wrapSlot_ = slotNamed(out, doc, "switchWrapsTo", ctx);
  {
    if (!doc.contains("firstRun")) {
      LoadContext::Scope s(ctx, "firstRun");
      ctx.fail("missing");
    }
    LoadContext::Scope s(ctx, "firstRun");
    const json& first = doc["firstRun"];
    onlyKeys(first, {"selectedWeapon"}, ctx);
    out.firstRunSelection_ = slotNamed(out, first, "selectedWeapon", ctx);
  }
  // Without a store section the catalogue still arms sessions; the Arsenal is then empty.
  if (const auto store = doc.find("store"); store != doc.end()) {
    LoadContext::Scope s(ctx, "store");
    out.storeCategories_ = readStore(out, *store, ctx);
  }
  return out;
}

// A single bad entry costs the whole catalogue, as nothing parsed before the error is kept. Only
// data errors are caught here; other exceptions go on to the caller.
WeaponCatalogue WeaponCatalogue::load(const std::string& relativePath) {
  try {
    return parse(*engine::loadDataFile(relativePath), relativePath);
  } catch (const engine::DataError& e) {
    engine::log::error("weapons", std::string(e.what()) + " (the session carries no weapons)");
    WeaponCatalogue empty;
    empty.error_ = e.what();
    return empty;
  }
}

// Gives null for an index out of range, which includes every index of an empty catalogue. The
// pointer leads into this catalogue's own list and lasts no longer than that.
const WeaponSlot* WeaponCatalogue::slot(int index) const {
  if (index < 0 || index >= size()) return nullptr;
  return &slots_[static_cast<std::size_t>(index)];
}

// The match is exact, including case. Parsing refuses repeated names, so the first match is the
// only one.
const WeaponSlot* WeaponCatalogue::find(std::string_view weaponName) const {
  for (const WeaponSlot& s : slots_)
    if (s.weaponName == weaponName) return &s;
  return nullptr;
}

// Lists the store keys and values for a first run: the selected weapon first, then the slots in
// order. It only builds the list and writes nothing to the store.
std::vector<std::pair<std::string, int>> WeaponCatalogue::firstRunKeys() const {
  std::vector<std::pair<std::string, int>> out;
  if (firstRunSelection_ >= 0) out.emplace_back(GameConfiguration::gameSelectedWeapon, firstRunSelection_);
  for (const WeaponSlot& s : slots_) {
    // The test is whether a value was given, not whether it is non-zero: "inventory": 0 yields a
    // pair with 0, while a missing entry yields none.
    if (s.firstRun.inventory) out.emplace_back(s.weaponName, *s.firstRun.inventory);
    if (s.firstRun.damage) out.emplace_back(damageKey(s.weaponName), *s.firstRun.damage);
    if (s.firstRun.clip) out.emplace_back(clipKey(s.weaponName), *s.firstRun.clip);
    if (s.firstRun.range) out.emplace_back(rangeKey(s.weaponName), *s.firstRun.range);
  }
  return out;
}

}  // namespace game
