/*
 * Builds the Arsenal's tabs and weapon tiles, shows the chosen weapon's stats, and carries out
 * selecting, buying, video unlocks and upgrades. Two pieces of state link the methods:
 * currentCategory supplies the maxima that scale the bars, and currentWeapon with its attributes
 * is what the buttons act on. Ownership, selection and upgrade levels live in the saved keys and
 * are read again at each redraw. Each purchase therefore writes its keys, commits them, and then
 * redraws from them.
 */
#include "game/store/weapon_store_manager.h"

#include <algorithm>
#include <optional>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/economy/wallet.h"
#include "game/frontend/find_in_scene.h"
#include "game/frontend/ui_manager.h"
#include "game/frontend/ui_top_bar.h"
#include "game/state/achievements.h"
#include "game/state/ads_manager.h"
#include "game/state/game_configuration.h"
#include "game/store/category_item.h"
#include "game/store/weapon_item.h"

namespace game {

namespace {
constexpr const char* kTag = "store";
using GC = GameConfiguration;
using WC = WeaponCatalogue;

engine::GameObject* childAt(engine::GameObject* o, std::size_t i) {
  return o && i < o->children().size() ? o->children()[i] : nullptr;
}
template <class T>
T* componentOf(engine::GameObject* o) {
  return o ? o->getComponent<T>() : nullptr;
}
// Clamping keeps a stat above its category's maximum inside the bar: 120 of 100 gives 1.2 and is
// drawn as 1.
void setFill(const engine::Handle<engine::ui::Image>& bar, float fill) {
  if (bar) bar->fillAmount = std::clamp(fill, 0.0f, 1.0f);
}
// A maximum of zero or less yields an empty bar instead of a division by zero.
float ratio(int value, int max) { return max > 0 ? static_cast<float>(value) / static_cast<float>(max) : 0.0f; }

// Every button of the store's popups closes the popup first.
std::function<void()> dismissThen(std::function<void()> then = {}) {
  // The popup is dismissed before the action runs, because the action may open a popup of its own,
  // which a later dismissal would close instead.
  return [then = std::move(then)] {
    GC::PlayButtonSound();
    if (UIManager* ui = UIManager::Instance()) ui->DismissPopup();
    if (then) then();
  };
}
void oneButtonPopup(const std::string& title, const std::string& text, const std::string& button) {
  if (UIManager* ui = UIManager::Instance())
    ui->ShowPopup(UIPopupType::OneButtonPopup, title, text, {{button, dismissThen()}});
}
// A purchase is one commit of the store: the price and what it bought reach the disk
// together, so a kill at any moment leaves both or neither.
void commitPurchase() {
  if (engine::Prefs* prefs = engine::Prefs::current()) prefs->commit();
}
// The level counts the steps already bought, so it is also the index of the next step. With 3
// steps the range is 0 to 3, and 3 means fully upgraded; a stored 9 reads as 3 and a stored -1 as
// 0. Callers must compare the level with the number of steps before using it as an index.
int upgradeLevel(const WeaponAttributes& w) {
  // A tampered level is read within the steps there are.
  return std::clamp(GC::GetIntegerGameKeyValue(WC::upgradeLevelKey(w.weaponName)), 0,
                    static_cast<int>(w.weaponUpgrades.size()));
}
}  // namespace

ROTLINE_BEHAVIOUR(WeaponStoreManager) {
  t.field("spr_Cash", &WeaponStoreManager::spr_Cash);
  t.field("spr_Gold", &WeaponStoreManager::spr_Gold);
  t.field("spr_selectedCategoryBG", &WeaponStoreManager::spr_selectedCategoryBG);
  t.field("item_WeaponCategory", &WeaponStoreManager::item_WeaponCategory);
  t.field("item_WeaponShowcase", &WeaponStoreManager::item_WeaponShowcase);
  t.field("item_Weapon", &WeaponStoreManager::item_Weapon);
  t.field("pnl_WeaponCategory", &WeaponStoreManager::pnl_WeaponCategory);
  t.field("pnl_WeaponShowcase", &WeaponStoreManager::pnl_WeaponShowcase);
  t.field("pnl_WeaponDamage", &WeaponStoreManager::pnl_WeaponDamage);
  t.field("pnl_WeaponClip", &WeaponStoreManager::pnl_WeaponClip);
  t.field("pnl_WeaponRange", &WeaponStoreManager::pnl_WeaponRange);
  t.field("btn_SelectWeapon", &WeaponStoreManager::btn_SelectWeapon);
  t.field("btn_UpgradeWeapon", &WeaponStoreManager::btn_UpgradeWeapon);
  t.field("btn_Back", &WeaponStoreManager::btn_Back);
  t.field("txt_WeaponName", &WeaponStoreManager::txt_WeaponName);
  t.field("selectedTabColor", &WeaponStoreManager::selectedTabColor);
  t.field("tabColor", &WeaponStoreManager::tabColor);
  t.method("SelectWeapon", &WeaponStoreManager::SelectWeapon);
  t.method("BuyWeapon", &WeaponStoreManager::BuyWeapon);
  t.method("OnUpgradeWeapon", &WeaponStoreManager::OnUpgradeWeapon);
  t.method("OnBack", &WeaponStoreManager::OnBack);
}

void WeaponStoreManager::awake() {
  weaponCategories = WeaponCatalogue::instance().storeCategories();
  if (btn_SelectWeapon) txt_SelectWeapon = componentOf<engine::ui::Text>(childAt(&btn_SelectWeapon->gameObject(), 0));
  // In each stat row the upgrade preview is child 0 and the current value is child 1. A row
  // without these images leaves empty handles, which setFill skips.
  auto bars = [](const engine::Handle<engine::GameObject>& row, engine::Handle<engine::ui::Image>& preview,
                 engine::Handle<engine::ui::Image>& current) {
    preview = componentOf<engine::ui::Image>(childAt(row.get(), 0));
    current = componentOf<engine::ui::Image>(childAt(row.get(), 1));
  };
  bars(pnl_WeaponDamage, img_WeaponUpgradeDamageBar, img_WeaponCurrentDamageBar);
  bars(pnl_WeaponClip, img_WeaponUpgradeClipBar, img_WeaponCurrentClipBar);
  bars(pnl_WeaponRange, img_WeaponUpgradeRangeBar, img_WeaponCurrentRangeBar);
  if (btn_UpgradeWeapon) {
    engine::GameObject* upgrade = &btn_UpgradeWeapon->gameObject();
    txt_UpgradeBtn = componentOf<engine::ui::Text>(childAt(upgrade, 0));
    pnl_UpgradePrice = childAt(upgrade, 1);
    txt_CurrentUpgradePrice = componentOf<engine::ui::Text>(childAt(pnl_UpgradePrice.get(), 0));
    img_CurrentUpgradePriceIcon = componentOf<engine::ui::Image>(childAt(pnl_UpgradePrice.get(), 1));
  }
  // The lookups above may be repeated, but a second set of listeners would make one press pay for
  // two upgrades.
  if (wired_) return;
  wired_ = true;
  engine::Handle<WeaponStoreManager> self(this);
  if (btn_UpgradeWeapon)
    btn_UpgradeWeapon->onClick.addListener([self] {
      if (WeaponStoreManager* m = self.get()) m->OnUpgradeWeapon();
    });
  if (btn_Back)
    btn_Back->onClick.addListener([self] {
      if (WeaponStoreManager* m = self.get()) m->OnBack();
    });
}

void WeaponStoreManager::start() {
  // The reset comes first so that lapsed unlocks are cleared before the tiles read ownership. The
  // tiles have to exist before a category can be shown, since switching looks for the showcase
  // through them.
  ResetWeaponCounter();
  InitWeaponStore();
  if (!ref_WeaponCategories.empty()) SwitchBetweenWeaponCategories(ref_WeaponCategories.front().get());
}

// Makes a tab for each category, but a showcase only for a category that has weapons. The two
// lists can therefore differ in length, and an index into one must not be used for the other.
void WeaponStoreManager::InitWeaponStore() {
  engine::World& w = world();
  engine::Handle<WeaponStoreManager> self(this);
  for (std::size_t i = 0; i < weaponCategories.size(); ++i) {
    WeaponCategory& category = weaponCategories[i];
    engine::GameObject* tabObject = engine::instantiate(w, item_WeaponCategory, engine::Vec3(0.0f),
                                                        engine::Quat(1, 0, 0, 0), pnl_WeaponCategory.get());
    if (tabObject) tabObject->setName(category.weaponCategory);
    if (CategoryItem* tab = componentOf<CategoryItem>(tabObject)) {
      ref_WeaponCategories.emplace_back(tab);
      // A category beyond the end of the picture list uses its own tab sprite.
      const std::string& picture = i < spr_selectedCategoryBG.size() ? spr_selectedCategoryBG[i] : category.tabSprite;
      tab->InitCategory(picture, category.weaponCategory);
      if (tab->txt_CategoryName) tab->txt_CategoryName->text = category.weaponCategory;
      tab->onCategory.push_back([self](CategoryItem* t) {
        if (WeaponStoreManager* m = self.get()) m->OnCategory(t);
      });
    } else {
      engine::log::error(kTag, "the Arsenal's tab template \"" + item_WeaponCategory.path + "\" gave no CategoryItem");
    }
    if (category.weapons.empty()) continue;
    engine::GameObject* showcaseObject = engine::instantiate(w, item_WeaponShowcase, engine::Vec3(0.0f),
                                                             engine::Quat(1, 0, 0, 0), pnl_WeaponShowcase.get());
    auto* showcase = componentOf<engine::ui::ScrollRect>(showcaseObject);
    // Tiles are parented to the scroll view's content, so without one the category is skipped,
    // while its tab remains.
    if (!showcase || !showcase->content) {
      engine::log::error(kTag, "the Arsenal's showcase template \"" + item_WeaponShowcase.path +
                                   "\" gave no scroll view with a content; category \"" + category.weaponCategory +
                                   "\" has no tiles");
      continue;
    }
    showcaseObject->setName(category.weaponCategory);
    ref_WeaponShowcases.emplace_back(showcase);
    // Iterated by reference because each tile keeps the address of its record in weaponCategories.
    // Adding or removing elements there while tiles exist could leave those pointers dangling.
    // Sharing the record also lets an upgrade or a watched video show in the tile at its next
    // Init.
    for (WeaponAttributes& weapon : category.weapons) {
      engine::GameObject* tileObject =
          engine::instantiate(w, item_Weapon, engine::Vec3(0.0f), engine::Quat(1, 0, 0, 0), showcase->content.get());
      if (!tileObject) continue;
      tileObject->setName(weapon.weaponName);
      if (WeaponItem* tile = tileObject->getComponent<WeaponItem>()) tile->Init(category.weaponCategory, &weapon, this);
    }
  }
}

// Reads the tiles from the scene at each call, in child order, so no separate list has to be kept
// in step. Dead children are passed over, and a null showcase gives an empty list.
std::vector<WeaponItem*> WeaponStoreManager::tilesOf(const engine::ui::ScrollRect* showcase) {
  std::vector<WeaponItem*> out;
  if (!showcase || !showcase->content) return out;
  for (engine::GameObject* child : showcase->content->children())
    if (child->alive())
      if (WeaponItem* tile = child->getComponent<WeaponItem>()) out.push_back(tile);
  return out;
}

WeaponItem* WeaponStoreManager::tileOf(std::string_view weaponName) const {
  for (const auto& showcase : ref_WeaponShowcases)
    for (WeaponItem* tile : tilesOf(showcase.get()))
      if (tile->weaponAttributes && tile->weaponAttributes->weaponName == weaponName) return tile;
  return nullptr;
}

// A weapon counts as owned in any of three ways: it was never for sale, it was bought for good, or
// a video unlock holds for this session. Code that must tell the last two apart has to read the
// keys itself, as ResetWeaponCounter does.
bool WeaponStoreManager::isOwned(const WeaponAttributes& w) {
  return !w.isWeaponPurchaseable || GC::GetIntegerGameKeyValue(WC::purchasedKey(w.weaponName)) == 1 ||
         GC::GetIntegerGameKeyValue(WC::tempPurchasedKey(w.weaponName)) == 1;
}

// Selection is stored as a weapon index, so writing another index unequips the previous weapon
// without touching its record.
bool WeaponStoreManager::isEquipped(const WeaponAttributes& w) {
  return GC::GetIntegerGameKeyValue(GC::gameSelectedWeapon) == w.weaponIndex;
}

void WeaponStoreManager::OnBack() {
  GC::PlayButtonSound();
  if (UIManager* ui = UIManager::Instance()) ui->GoToScreen(UIScreenType::Main);
}

void WeaponStoreManager::OnCategory(CategoryItem* tab) {
  // Going to the screen already shown would fade the whole Arsenal out and in at every tab.
  if (UIManager* ui = UIManager::Instance())
    if (ui->GetActiveScreenType() != UIScreenType::Arsenal) ui->GoToScreen(UIScreenType::Arsenal);
  GC::PlayButtonSound();
  SwitchBetweenWeaponCategories(tab);
}

// Identifies a showcase by the category of its first tile, so one without tiles cannot match. An
// unknown category gives 0, the first showcase, which keeps the result usable as an index whenever
// the list is not empty.
int WeaponStoreManager::GetIndexOfCategory(const std::string& category) const {
  for (std::size_t i = 0; i < ref_WeaponShowcases.size(); ++i) {
    const std::vector<WeaponItem*> tiles = tilesOf(ref_WeaponShowcases[i].get());
    if (!tiles.empty() && tiles.front()->weaponCategory == category) return static_cast<int>(i);
  }
  return 0;
}

// Shows one showcase, marks its tab and makes its first weapon current. A tab whose category has
// no showcase falls back to the first one, and the highlight follows the category actually shown,
// not the tab pressed.
void WeaponStoreManager::SwitchBetweenWeaponCategories(CategoryItem* tab) {
  if (!tab || ref_WeaponShowcases.empty()) return;
  const int index = GetIndexOfCategory(tab->GetCategory());
  // The showcase's own category: showcases skip empty categories, so their index is not
  // always the category's.
  const std::vector<WeaponItem*> tiles = tilesOf(ref_WeaponShowcases[static_cast<std::size_t>(index)].get());
  // Set before InitWeapon below, because the stat bars are scaled by this category's maxima and
  // are not drawn without it.
  currentCategory = nullptr;
  for (WeaponCategory& c : weaponCategories)
    if (!tiles.empty() && c.weaponCategory == tiles.front()->weaponCategory) currentCategory = &c;
  // All showcases are hidden before one is shown, so it does not matter which was visible before.
  for (const auto& showcase : ref_WeaponShowcases)
    if (showcase) showcase->gameObject().setActive(false);
  if (auto& shown = ref_WeaponShowcases[static_cast<std::size_t>(index)]) shown->gameObject().setActive(true);
  for (std::size_t i = 0; i < ref_WeaponCategories.size(); ++i)
    if (ref_WeaponCategories[i] && currentCategory &&
        ref_WeaponCategories[i]->GetCategory() == currentCategory->weaponCategory)
      highlightTab(static_cast<int>(i));
  if (!tiles.empty()) InitWeapon({}, tiles.front());
}

void WeaponStoreManager::highlightTab(int index) {
  for (std::size_t i = 0; i < ref_WeaponCategories.size(); ++i)
    if (CategoryItem* tab = ref_WeaponCategories[i].get())
      if (auto* plate = tab->gameObject().getComponent<engine::ui::Image>())
        plate->color = static_cast<int>(i) == index ? selectedTabColor : tabColor;
}

// Also forgets the current weapon, so after a failed InitWeapon the buttons have nothing to act on
// instead of the previous weapon.
void WeaponStoreManager::ResetWeaponPanel() {
  for (auto* bar : {&img_WeaponCurrentDamageBar, &img_WeaponCurrentClipBar, &img_WeaponCurrentRangeBar,
                    &img_WeaponUpgradeDamageBar, &img_WeaponUpgradeClipBar, &img_WeaponUpgradeRangeBar})
    setFill(*bar, 0.0f);
  currentWeapon = nullptr;
  currentWeaponAttributes = nullptr;
}

// Makes a tile's weapon the one that the buttons act on. The order matters: InitWeaponStatValues
// puts the bought level's stats into the record, and InitWeaponStatsPanel then draws from that
// record. The other way round, an upgraded weapon could show its base stats at first.
void WeaponStoreManager::InitWeapon(const std::string&, WeaponItem* weapon) {
  ResetWeaponPanel();
  if (!weapon || !weapon->weaponAttributes) return;
  currentWeapon = weapon;
  currentWeaponAttributes = weapon->weaponAttributes;
  if (txt_WeaponName) txt_WeaponName->text = currentWeaponAttributes->weaponName;
  InitSelectWeaponButtonPanel();
  InitWeaponStatValues();
  InitWeaponStatsPanel();
}

void WeaponStoreManager::InitWeaponStatsPanel() {
  const WeaponAttributes* w = currentWeaponAttributes;
  if (!w || !currentCategory) return;
  setFill(img_WeaponCurrentDamageBar, ratio(w->weaponDamage, currentCategory->max_WeaponDamage));
  setFill(img_WeaponCurrentClipBar, ratio(w->weaponClipSize, currentCategory->max_WeaponClip));
  setFill(img_WeaponCurrentRangeBar, ratio(w->weaponRange, currentCategory->max_WeaponRange));
  // Upgrades are previewed only for a weapon the player can improve now. For others the preview
  // bars stay at the zero that ResetWeaponPanel gave them.
  const bool preview = isOwned(*w) && w->isWeaponUpgradeable;
  if (preview) InitWeaponUpgradeImageBar();
  // The numbers beside the bars: the stat, and what the next step adds.
  const int level = upgradeLevel(*w);
  // The level is the index of the next step: at level 1 of 3 this is weaponUpgrades[1], the second
  // step. At level 3 there is none, and only the current numbers are written.
  const WeaponUpgrades* next = preview && level < static_cast<int>(w->weaponUpgrades.size())
                                   ? &w->weaponUpgrades[static_cast<std::size_t>(level)]
                                   : nullptr;
  auto value = [](const engine::Handle<engine::GameObject>& row, int now, std::optional<int> after) {
    if (!row) return;
    engine::GameObject* label = row->findChild("Value");
    auto* text = componentOf<engine::ui::Text>(label);
    if (!text) return;
    text->text = std::to_string(now);
    // A step that does not raise a stat adds no suffix. Going from 40 to 55 reads "40  +15", while
    // 40 to 40 reads just "40".
    if (after && *after > now) text->text += "  +" + std::to_string(*after - now);
  };
  value(pnl_WeaponDamage, w->weaponDamage, next ? std::optional(next->weaponDamage) : std::nullopt);
  value(pnl_WeaponClip, w->weaponClipSize, next ? std::optional(next->weaponClipSize) : std::nullopt);
  value(pnl_WeaponRange, w->weaponRange, next ? std::optional(next->weaponRange) : std::nullopt);
}

// Redraws the tiles of every showcase, hidden ones too, because the weapon that just lost its
// selection may belong to another category.
void WeaponStoreManager::InitCategoryWeaponSelectButton() {
  for (const auto& showcase : ref_WeaponShowcases)
    for (WeaponItem* tile : tilesOf(showcase.get())) tile->Init(tile->weaponCategory, tile->weaponAttributes, this);
}

// --- purchase and selection ---

void WeaponStoreManager::ResetWeaponCounter() {
  const std::string selectedName = [] {
    const WeaponSlot* s = WeaponCatalogue::instance().slot(GC::GetIntegerGameKeyValue(GC::gameSelectedWeapon));
    return s ? s->weaponName : std::string();
  }();
  bool selectedLapsed = false;
  for (const WeaponCategory& category : weaponCategories)
    for (const WeaponAttributes& w : category.weapons) {
      if (!w.isWeaponPurchaseable) {
        GC::SetIntegerGameKeyValue(WC::purchasedKey(w.weaponName), 1);
        GC::SetIntegerGameKeyValue(WC::tempPurchasedKey(w.weaponName), 1);
      } else if (GC::GetIntegerGameKeyValue(WC::purchasedKey(w.weaponName)) == 0) {
        // The old temporary key has to be read before the next statement clears it; afterwards
        // nothing would show that the selected weapon had been held through a video.
        if (w.weaponName == selectedName && GC::GetIntegerGameKeyValue(WC::tempPurchasedKey(w.weaponName)) == 1)
          selectedLapsed = true;
        GC::SetIntegerGameKeyValue(WC::tempPurchasedKey(w.weaponName), 0);
      }
      // An owned weapon never goes into a session without stats: a weapon the store has not
      // shown yet (a new player's pistol) gets its base stats, and what a gift or an
      // upgrade wrote stays.
      const WeaponSlot* slot = WeaponCatalogue::instance().slot(w.weaponIndex);
      // Only level 0 is filled in, since OnUpgradeWeapon writes the stats together with any higher
      // level. HasKey below keeps values that are already stored.
      if (slot && slot->statKeys && isOwned(w) && upgradeLevel(w) == 0)
        for (const auto& [key, value] : {std::pair{WC::damageKey(w.weaponName), w.weaponDamage},
                                         {WC::clipKey(w.weaponName), w.weaponClipSize},
                                         {WC::rangeKey(w.weaponName), w.weaponRange}})
          if (!GC::HasKey(key)) GC::SetIntegerGameKeyValue(key, value);
    }
  // A video unlock lasts one session: once it has lapsed, the session must not arm it.
  if (selectedLapsed)
    for (const WeaponCategory& category : weaponCategories)
      for (const WeaponAttributes& w : category.weapons)
        if (isOwned(w)) {
          engine::log::info(
              kTag, "the video unlock of \"" + selectedName + "\" has lapsed; equipping \"" + w.weaponName + "\"");
          GC::SetIntegerGameKeyValue(GC::gameSelectedWeapon, w.weaponIndex);
          commitPurchase();
          return;
        }
}

// Serves as both "Buy" and "Select": an unowned weapon goes to BuyWeapon, which returns here
// through purchase once it is paid for. By then the weapon is owned, so the second call takes the
// equip path and does not loop.
void WeaponStoreManager::SelectWeapon() {
  WeaponAttributes* w = currentWeaponAttributes;
  if (!w) return;
  if (!isOwned(*w)) {
    BuyWeapon();
    return;
  }
  GC::SetIntegerGameKeyValue(GC::gameSelectedWeapon, w->weaponIndex);
  commitPurchase();
  // Redraws all tiles so that the previously equipped one changes from "Equipped" back to
  // "Select".
  InitCategoryWeaponSelectButton();
  InitSelectWeaponButtonPanel();
}

void WeaponStoreManager::BuyWeapon() {
  if (!currentWeaponAttributes) return;
  switch (currentWeaponAttributes->purchasingAttributes.purchaseType) {
    case PurchaseType::Cash:
      PurchaseWeaponByCash();
      break;
    case PurchaseType::Gold:
      PurchaseWeaponByGold();
      break;
    case PurchaseType::IAP:
      break;  // real money: not sold here
  }
}

void WeaponStoreManager::PurchaseWeaponByCash() { purchase(false); }
void WeaponStoreManager::PurchaseWeaponByGold() { purchase(true); }

// Charges for the current weapon, records it as bought and equips it. The order is spend, write
// the keys, commit, redraw; a refused payment returns before any of the purchase's keys are
// written.
void WeaponStoreManager::purchase(bool gold) {
  WeaponAttributes* w = currentWeaponAttributes;
  WeaponItem* tile = currentWeapon.get();
  if (!w || !tile) return;
  const Currency currency = gold ? Currency::Gold : Currency::Cash;
  // The payment is the gate for everything below, so nothing may be granted above this call.
  if (!Wallet::spend(currency, w->purchasingAttributes.weaponPrice, "weapon " + w->weaponName)) {
    if (gold)
      oneButtonPopup("Out Of Gold", "Sorry you dont have enough gold for this purchase!", "Okay");
    else
      oneButtonPopup("Out Of Cash", "Sorry you dont have enough cash for this purchase!", "Okay");
    return;
  }
  Achievements::SetIntegerGameKeyValue(Achievements::weaponBoughtyKey,
                                       Achievements::GetIntegerGameKeyValue(Achievements::weaponBoughtyKey) + 1);
  GC::SetIntegerGameKeyValue(WC::purchasedKey(w->weaponName), 1);
  // Equipping here too keeps the purchase and its selection in the same commit.
  GC::SetIntegerGameKeyValue(GC::gameSelectedWeapon, w->weaponIndex);
  commitPurchase();
  // The tile and the panel read ownership from the keys, so they are redrawn only after the keys
  // are set. The tile then drops its price, and the upgrade button can appear.
  tile->Init(tile->weaponCategory, w, this);
  InitWeapon({}, tile);
  refreshTopBar();
  // The weapon is owned by now, so this equips it again with the same index and, more usefully,
  // refreshes the other tiles.
  SelectWeapon();
}

// Makes the weapon current and asks for confirmation. The video starts only from the popup's first
// button, and cancelling changes no count.
void WeaponStoreManager::PurchaseByVideo(WeaponItem* item) {
  if (!item || !item->weaponAttributes) return;
  InitWeapon({}, item);
  UIManager* ui = UIManager::Instance();
  if (!ui) return;
  // The popup's callback may run after the store or the tile has gone, so both are held as handles
  // and resolved when it is pressed.
  engine::Handle<WeaponStoreManager> self(this);
  engine::Handle<WeaponItem> tile(item);
  const int left = item->weaponAttributes->purchasingAttributes.watchVideo.totalVideosCount;
  ui->ShowPopup(
      UIPopupType::TwoButtonPopup, "Watch AD",
      "Do you want to watch AD to unlock this weapon ?  Number of Ads left to watch '" + std::to_string(left) + "'.",
      {{"Watch AD", dismissThen([self, tile] {
          if (WeaponStoreManager* m = self.get()) m->WatchVideo(tile.get());
        })},
       {"Cancel", dismissThen()}});
}

// Covers a missing tile, a missing ads manager and no video being ready with the same message. The
// count is untouched here; it drops only in the reward callback.
void WeaponStoreManager::WatchVideo(WeaponItem* item) {
  AdsManager* ads = AdsManager::Instance.get();
  if (!item || !ads || !ads->HasRewardedVideo()) {
    oneButtonPopup("Sorry", "AD is not available right now. ", "OK");
    return;
  }
  engine::Handle<WeaponStoreManager> self(this);
  engine::Handle<WeaponItem> tile(item);
  ads->ShowRewardedVideo([self, tile] {
    if (WeaponStoreManager* m = self.get()) m->RewardedWatched(tile.get());
  });
}

void WeaponStoreManager::RewardedWatched(WeaponItem* item) {
  if (!item || !item->weaponAttributes) return;
  WeaponAttributes& w = *item->weaponAttributes;
  // A reference into the shared record, so the decrement below is what the next popup and tile
  // redraw show. The number is not written to the saved keys here.
  int& count = w.purchasingAttributes.watchVideo.totalVideosCount;
  // A reward arriving after the unlock (a late callback) counts nothing more.
  if (count <= 0) return;
  --count;
  if (engine::ui::Text* label = item->videoCountLabel()) label->text = "x " + std::to_string(count);
  // With 2 videos left, the first reward shows "x 1" and stops here; the second reaches 0 and goes
  // on to the unlock.
  if (count != 0) return;
  oneButtonPopup("Congrats",
                 "Congratulations. This weapon has been unlocked but only for one gameplay session. Watch Ads again "
                 "next time to unlock weapon for another gameplay session.",
                 "OK");
  // Only the temporary key is set, which makes isOwned true now and lets ResetWeaponCounter take
  // the weapon back at the next start of the store. The purchased key must stay 0 for that.
  GC::SetIntegerGameKeyValue(WC::tempPurchasedKey(w.weaponName), 1);
  GC::SetIntegerGameKeyValue(GC::gameSelectedWeapon, w.weaponIndex);
  commitPurchase();
  // Drawn after the keys are written, so the tile switches to its owned look and hides the video
  // button.
  item->Init(item->weaponCategory, &w, this);
  InitWeapon({}, item);
  SelectWeapon();
}

// Decides whether the upgrade button is visible: the weapon must be both owned and upgradeable.
// Its price and text are filled in before it is shown.
void WeaponStoreManager::InitSelectWeaponButtonPanel() {
  const WeaponAttributes* w = currentWeaponAttributes;
  if (!w || !btn_UpgradeWeapon) return;
  engine::GameObject& upgrade = btn_UpgradeWeapon->gameObject();
  if (!isOwned(*w)) {
    upgrade.setActive(false);
    return;
  }
  if (w->isWeaponUpgradeable) {
    InitWeaponUpgradeButton();
    upgrade.setActive(true);
  } else {
    upgrade.setActive(false);
  }
}

void WeaponStoreManager::refreshTopBar() {
  if (UITopBar* bar = findInScene<UITopBar>(world())) bar->Init();
}

// --- upgrades ---

void WeaponStoreManager::InitWeaponStatValues() {
  WeaponAttributes* w = currentWeaponAttributes;
  if (!w) return;
  const int level = upgradeLevel(*w);
  if (level == 0) {
    GC::SetIntegerGameKeyValue(WC::damageKey(w->weaponName), w->weaponDamage);
    GC::SetIntegerGameKeyValue(WC::clipKey(w->weaponName), w->weaponClipSize);
    GC::SetIntegerGameKeyValue(WC::rangeKey(w->weaponName), w->weaponRange);
    return;
  }
  // The last bought step is one below the level: level 2 reads weaponUpgrades[1]. Level 0 has
  // returned above, so the index cannot be negative, and upgradeLevel keeps it below the size.
  const WeaponUpgrades& step = w->weaponUpgrades[static_cast<std::size_t>(level - 1)];
  w->weaponDamage = step.weaponDamage;
  w->weaponClipSize = step.weaponClipSize;
  w->weaponRange = step.weaponRange;
}

void WeaponStoreManager::InitWeaponUpgradeButton() {
  const WeaponAttributes* w = currentWeaponAttributes;
  if (!w) return;
  const int level = upgradeLevel(*w);
  // Once every step is bought there is no price to show, so the else branch hides it and disables
  // the button. A weapon with an empty step list goes straight to "Max".
  if (level < static_cast<int>(w->weaponUpgrades.size())) {
    const WeaponUpgrades& step = w->weaponUpgrades[static_cast<std::size_t>(level)];
    if (txt_CurrentUpgradePrice) txt_CurrentUpgradePrice->text = std::to_string(step.upgradePrice);
    if (img_CurrentUpgradePriceIcon)
      img_CurrentUpgradePriceIcon->sprite = step.purchaseType == PurchaseType::Cash ? spr_Cash : spr_Gold;
    if (pnl_UpgradePrice) pnl_UpgradePrice->setActive(true);
    if (btn_UpgradeWeapon) btn_UpgradeWeapon->interactable = true;
    if (txt_UpgradeBtn) txt_UpgradeBtn->text = "Upgrade";
  } else {
    if (pnl_UpgradePrice) pnl_UpgradePrice->setActive(false);
    if (btn_UpgradeWeapon) btn_UpgradeWeapon->interactable = false;
    if (txt_UpgradeBtn) txt_UpgradeBtn->text = "Max";
  }
}

void WeaponStoreManager::InitWeaponUpgradeImageBar() {
  const WeaponAttributes* w = currentWeaponAttributes;
  if (!w || !currentCategory) return;
  const int level = upgradeLevel(*w);
  // At the last level the preview bars keep their fill. Right after the final upgrade they still
  // hold that step's stats, which the current bars now match.
  if (level >= static_cast<int>(w->weaponUpgrades.size())) return;
  const WeaponUpgrades& step = w->weaponUpgrades[static_cast<std::size_t>(level)];
  setFill(img_WeaponUpgradeDamageBar, ratio(step.weaponDamage, currentCategory->max_WeaponDamage));
  setFill(img_WeaponUpgradeClipBar, ratio(step.weaponClipSize, currentCategory->max_WeaponClip));
  setFill(img_WeaponUpgradeRangeBar, ratio(step.weaponRange, currentCategory->max_WeaponRange));
}

// Buys the next step for the current weapon and redraws the panel. For example, at level 1 it
// charges for weaponUpgrades[1], stores that step's stats and saves level 2; InitWeaponStatValues
// then reads index 2 - 1, the same step.
void WeaponStoreManager::OnUpgradeWeapon() {
  GC::PlayButtonSound();
  WeaponAttributes* w = currentWeaponAttributes;
  if (!w || !w->isWeaponUpgradeable) return;
  // Only a weapon the player has can be improved (the button is hidden otherwise).
  if (!isOwned(*w)) return;
  const int level = upgradeLevel(*w);
  if (level >= static_cast<int>(w->weaponUpgrades.size())) return;
  const WeaponUpgrades& step = w->weaponUpgrades[static_cast<std::size_t>(level)];
  // A step priced as IAP is not charged or granted here; the code only redraws the unchanged
  // state.
  if (step.purchaseType != PurchaseType::IAP) {
    const bool gold = step.purchaseType == PurchaseType::Gold;
    if (Wallet::spend(gold ? Currency::Gold : Currency::Cash, step.upgradePrice,
                      "upgrade " + std::to_string(level + 1) + " of " + w->weaponName)) {
      Achievements::SetIntegerGameKeyValue(Achievements::upgradedGunCountKey,
                                           Achievements::GetIntegerGameKeyValue(Achievements::upgradedGunCountKey) + 1);
      // The steps hold absolute stats, not increments, so the new values replace the old ones.
      // Stats and level are written before the one commit, so a saved level does not go without
      // its stats.
      GC::SetIntegerGameKeyValue(WC::damageKey(w->weaponName), step.weaponDamage);
      GC::SetIntegerGameKeyValue(WC::clipKey(w->weaponName), step.weaponClipSize);
      GC::SetIntegerGameKeyValue(WC::rangeKey(w->weaponName), step.weaponRange);
      GC::SetIntegerGameKeyValue(WC::upgradeLevelKey(w->weaponName), level + 1);
      commitPurchase();
      refreshTopBar();
    } else {
      oneButtonPopup("Failed",
                     gold ? "You don't have enough gold to upgrade this weapon."
                          : "You don't have enough cash to upgrade this weapon.",
                     "OK");
    }
  }
  // Runs after success and failure alike. The button reads the new level first, then the record is
  // updated, and the bars are drawn last because they use that record.
  InitWeaponUpgradeButton();
  InitWeaponStatValues();
  InitWeaponStatsPanel();
}

}  // namespace game
