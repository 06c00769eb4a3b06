#include "game/progression/upgrades_panel.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/economy/wallet.h"
#include "game/frontend/find_in_scene.h"
#include "game/frontend/ui_top_bar.h"
#include "game/state/achievements.h"
#include "game/state/game_configuration.h"

namespace game {

namespace {

constexpr const char* kTag = "upgrades";
constexpr const char* kMaxDescription = "Max Level Unlocked";
constexpr const char* kMaxPrice = "Maxed Out";

using GC = GameConfiguration;

struct UpgradeKind {
  const char* levelKey;  // null: the level is derived from the hit points
  const char* prefix;
  const char* suffix;
  bool percent;  // the number is L*10+10 (else L+1)
};

// By upgrade index.
constexpr UpgradeKind kKinds[UpgradesPanel::kUpgradeCount] = {
    {"hat", "Headshot accuracy will be increased by ", "%", true},
    {"rocket", "Rocket Launcher power will be increased by ", "%", true},
    {"bullet", "Bullet damage will be increased by ", "%", true},
    {nullptr, "Health will be increased by ", "%", true},
    {"mask", "Invincibility time will be available ", " times", false},
    {GC::shieldKey, "Shield will be available ", " times", false},
    {"bag", "Ammo of bullets and grenades will be increased by ", "%", true},
    {"jacket", "Bullet proof vest will be available ", " times", false},
};

bool validIndex(int i) { return i >= 0 && i < UpgradesPanel::kUpgradeCount; }

// The gain the description names: of the next level when selected, of the one after that
// once bought (both worked out from the level before the purchase).
int describedNumber(int i, int level, bool afterBuying) {
  const std::int64_t step = afterBuying ? 1 : 0;
  const std::int64_t n = kKinds[i].percent ? std::int64_t{level} * 10 + 10 + step * 10 : std::int64_t{level} + 1 + step;
  return saturatedAmount(n);
}

// A stored count raised by `by`, kept within what the store holds.
void raiseKey(const char* key, std::int64_t by) {
  const std::int64_t now = GC::GetIntegerGameKeyValue(key);
  GC::SetIntegerGameKeyValue(key, saturatedAmount(std::max<std::int64_t>(now, 0) + by));
}

}  // namespace

ROTLINE_BEHAVIOUR(UpgradesPanel) {
  t.field("Upgrade_btn", &UpgradesPanel::Upgrade_btn);
  t.field("upgrade_cash", &UpgradesPanel::upgrade_cash);
  t.field("titles", &UpgradesPanel::titles);
  t.field("prices", &UpgradesPanel::prices);
  t.field("title_txt", &UpgradesPanel::title_txt);
  t.field("desc_txt", &UpgradesPanel::desc_txt);
  t.field("selectedUpgradeIndex", &UpgradesPanel::selectedUpgradeIndex).range(0, UpgradesPanel::kUpgradeCount - 1);
  t.field("pictures", &UpgradesPanel::pictures);
  t.field("tileLevels", &UpgradesPanel::tileLevels);
  t.field("tileFrames", &UpgradesPanel::tileFrames);
  t.field("frameColor", &UpgradesPanel::frameColor);
  t.field("selectedFrameColor", &UpgradesPanel::selectedFrameColor);
  t.field("img_Selected", &UpgradesPanel::img_Selected);
  t.field("txt_Level", &UpgradesPanel::txt_Level);
  t.field("pnl_Pips", &UpgradesPanel::pnl_Pips);
  t.field("pipOn", &UpgradesPanel::pipOn);
  t.field("pipOff", &UpgradesPanel::pipOff);
  t.field("txt_Cash", &UpgradesPanel::txt_Cash);
  t.field("priceColor", &UpgradesPanel::priceColor);
  t.field("shortPriceColor", &UpgradesPanel::shortPriceColor);
  t.field("img_PriceIcon", &UpgradesPanel::img_PriceIcon);
  t.field("txt_ButtonLabel", &UpgradesPanel::txt_ButtonLabel);
  t.method("onItemClick", &UpgradesPanel::onItemClick);
  t.method("UpgradeClick", &UpgradesPanel::UpgradeClick);
}

int UpgradesPanel::storedLevel(int i) {
  if (!validIndex(i)) return 0;
  const char* key = kKinds[i].levelKey;
  const int level = key ? GC::GetIntegerGameKeyValue(key) : GC::GetIntegerGameKeyValue(GC::gameHealthKey) / 100;
  if (level >= 0) return level;
  // A tampered store: the level reads as 0 and, where it has a key of its own, is stored so.
  engine::log::warn(kTag, std::string("stored level of upgrade ") + std::to_string(i) + " (" +
                              (key ? key : GC::gameHealthKey) + ") is negative; it counts as 0");
  if (key) GC::SetIntegerGameKeyValue(key, 0);
  return 0;
}

void UpgradesPanel::start() {
  if (prices.size() < static_cast<std::size_t>(kMaxLevel + 1))
    engine::log::warn(kTag, "upgrades panel \"" + gameObject().path() + "\" has " + std::to_string(prices.size()) +
                                " prices for " + std::to_string(kMaxLevel + 1) +
                                " levels; the levels without one show as maxed out");
  if (title_txt) title_txt->text = titleOf(0);
  engine::Handle<UpgradesPanel> self(this);
  if (Upgrade_btn)
    Upgrade_btn->onClick.addListener([self] {
      if (UpgradesPanel* p = self.get()) p->UpgradeClick();
    });
  upgradeLevel = storedLevel(0);
  showDescription(describedNumber(0, upgradeLevel, false));
  // The first upgrade's price shows from the start, not a placeholder until a tile is tapped.
  if (upgradeLevel >= kMaxLevel || !hasPrice(upgradeLevel))
    showMaximum();
  else
    showPrice(upgradeLevel);
  refreshTiles();
  refreshSelection();
  refreshCash();
}

void UpgradesPanel::onEnable() {
  // Balances and levels may have changed while the panel was closed (a claimed reward).
  refreshTiles();
  refreshCash();
}

void UpgradesPanel::onItemClick(int i) {
  // An index no upgrade has would read past the titles; it selects nothing.
  if (!validIndex(i)) {
    engine::log::warn(kTag, "no upgrade number " + std::to_string(i) + "; the selection stays");
    return;
  }
  GC::PlayButtonSound();
  selectedUpgradeIndex = i;
  upgradeLevel = storedLevel(i);
  showDescription(describedNumber(i, upgradeLevel, false));
  if (title_txt) title_txt->text = titleOf(i);
  // A level at the top, or past the price table (health grows with the hit points), has
  // nothing left to buy.
  if (upgradeLevel >= kMaxLevel || !hasPrice(upgradeLevel)) {
    showMaximum();
  } else {
    leaveMaximum();
    showPrice(upgradeLevel);
  }
  refreshTiles();
  refreshSelection();
  refreshCash();
}

void UpgradesPanel::UpgradeClick() {
  GC::PlayButtonSound();
  const int i = selectedUpgradeIndex;
  if (!validIndex(i) || maxShown_) return;
  const int level = upgradeLevel;
  if (!hasPrice(level)) {
    showMaximum();
    return;
  }
  const int price = prices[static_cast<std::size_t>(level)];
  const int cash = Wallet::balance(Currency::Cash);
  // Equal is not enough.
  if (cash <= price) {
    if (level >= kMaxLevel) showMaximum();
    return;
  }
  if (level > kMaxLevel - 1) {
    showMaximum();
    return;
  }
  if (!Wallet::spend(Currency::Cash, price, "upgrade " + titleOf(i) + " to level " + std::to_string(level + 1))) return;
  Achievements::SetIntegerGameKeyValue(Achievements::upgradedsCountKey,
                                       Achievements::GetIntegerGameKeyValue(Achievements::upgradedsCountKey) + 1);
  const int left = Wallet::balance(Currency::Cash);
  if (UITopBar* bar = findInScene<UITopBar>(world()); bar && bar->txt_UserCashInHand)
    bar->txt_UserCashInHand->text = std::to_string(left);
  if (hasPrice(level + 1))
    showPrice(level + 1);
  else if (upgrade_cash)
    upgrade_cash->text = kMaxPrice;
  if (kKinds[i].levelKey) GC::SetIntegerGameKeyValue(kKinds[i].levelKey, level + 1);
  showDescription(describedNumber(i, level, true));
  applyExtraEffect(level);
  upgradeLevel = level + 1;
  // The price, the level and the extra effect reach the disk together.
  gameStore().commit();
  refreshTiles();
  refreshSelection();
  refreshCash();
}

void UpgradesPanel::applyExtraEffect(int level) {
  switch (selectedUpgradeIndex) {
    case kHealthUpgrade:
      raiseKey(GC::gameHealthKey, std::int64_t{level} * 10 + 10);
      break;
    case 4:
    case kShieldUpgrade:
    case 6:
    case 7:
      raiseKey(GC::shieldKey, 2);
      break;
    default:
      break;
  }
}

void UpgradesPanel::showDescription(int number) {
  const int i = selectedUpgradeIndex;
  if (desc_txt && validIndex(i)) desc_txt->text = kKinds[i].prefix + std::to_string(number) + kKinds[i].suffix;
}

void UpgradesPanel::showPrice(int level) {
  if (upgrade_cash && hasPrice(level)) upgrade_cash->text = std::to_string(prices[static_cast<std::size_t>(level)]);
}

void UpgradesPanel::showMaximum() {
  maxShown_ = true;
  if (desc_txt) desc_txt->text = kMaxDescription;
  if (upgrade_cash) upgrade_cash->text = kMaxPrice;
  if (Upgrade_btn) Upgrade_btn->interactable = false;
  if (txt_ButtonLabel) txt_ButtonLabel->text = "MAXED";
  refreshTiles();
  refreshSelection();
}

void UpgradesPanel::leaveMaximum() {
  maxShown_ = false;
  if (Upgrade_btn) Upgrade_btn->interactable = true;
  if (txt_ButtonLabel) txt_ButtonLabel->text = "UPGRADE";
}

void UpgradesPanel::refreshTiles() {
  for (int i = 0; i < kUpgradeCount; ++i) {
    // The selected tile follows the panel's level, which a health purchase runs ahead of
    // the hit points until the next selection.
    const int level = i == selectedUpgradeIndex ? upgradeLevel : storedLevel(i);
    if (i < static_cast<int>(tileLevels.size()) && tileLevels[static_cast<std::size_t>(i)])
      tileLevels[static_cast<std::size_t>(i)]->text = level >= kMaxLevel ? "MAX" : "LV " + std::to_string(level);
    if (i < static_cast<int>(tileFrames.size()) && tileFrames[static_cast<std::size_t>(i)])
      tileFrames[static_cast<std::size_t>(i)]->color = i == selectedUpgradeIndex ? selectedFrameColor : frameColor;
  }
}

void UpgradesPanel::refreshSelection() {
  const int i = selectedUpgradeIndex;
  if (img_Selected && i < static_cast<int>(pictures.size()))
    img_Selected->sprite = pictures[static_cast<std::size_t>(i)];
  const int shown = std::clamp(upgradeLevel, 0, kMaxLevel);
  if (txt_Level) txt_Level->text = "LEVEL " + std::to_string(shown) + " / " + std::to_string(kMaxLevel);
  if (pnl_Pips) {
    int n = 0;
    for (engine::GameObject* pip : pnl_Pips->children())
      if (auto* image = pip->getComponent<engine::ui::Image>()) image->color = n++ < shown ? pipOn : pipOff;
  }
  if (img_PriceIcon) img_PriceIcon->setActive(!maxShown_);
}

void UpgradesPanel::refreshCash() {
  const int cash = Wallet::balance(Currency::Cash);
  if (txt_Cash) txt_Cash->text = std::to_string(cash);
  // Nothing is said when the cash is short; the price's colour shows it beforehand.
  if (upgrade_cash)
    upgrade_cash->color = maxShown_ || !hasPrice(upgradeLevel) || cash > prices[static_cast<std::size_t>(upgradeLevel)]
                              ? priceColor
                              : shortPriceColor;
}

std::string UpgradesPanel::titleOf(int i) const {
  return i >= 0 && i < static_cast<int>(titles.size()) ? titles[static_cast<std::size_t>(i)] : std::string{};
}

}  // namespace game
