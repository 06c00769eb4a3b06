#pragma once
// The player upgrades panel of the menu: eight upgrades bought level by level with cash, one
// selected at a time. It shows the selected upgrade's title, a description naming the gain of
// the next level and that level's price; the upgrade button buys it when the cash is more than
// the price. Each upgrade's level lives in its own key; health is derived from the hit points,
// and four of the upgrades also add two shields. Around those it keeps its tiles, picture,
// level pips and its own cash readout in step.
#include <string>
#include <vector>

#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace game {

class UpgradesPanel : public engine::Behaviour {
 public:
  static constexpr int kUpgradeCount = 8;
  // The level from which the next tap shows the maximum state instead of buying.
  static constexpr int kMaxLevel = 14;
  static constexpr int kHealthUpgrade = 3;
  static constexpr int kShieldUpgrade = 5;

  // --- scene ---
  engine::Handle<engine::ui::Button> Upgrade_btn;
  engine::Handle<engine::ui::Text> upgrade_cash;
  std::vector<std::string> titles;  // by upgrade index
  std::vector<int> prices;          // by level: the next level of an upgrade at level L costs prices[L]
  engine::Handle<engine::ui::Text> title_txt;
  engine::Handle<engine::ui::Text> desc_txt;
  int selectedUpgradeIndex = 0;
  int upgradeLevel = 0;
  // --- scene: presentation ---
  std::vector<std::string> pictures;                          // by upgrade index
  std::vector<engine::Handle<engine::ui::Text>> tileLevels;   // each tile's level label
  std::vector<engine::Handle<engine::ui::Image>> tileFrames;  // each tile's frame, lit when selected
  engine::Color frameColor{1, 1, 1, 0.08f};
  engine::Color selectedFrameColor{0.35f, 0.84f, 0.35f, 1};
  engine::Handle<engine::ui::Image> img_Selected;  // the selected upgrade's large picture
  engine::Handle<engine::ui::Text> txt_Level;      // "LEVEL n / 14"
  engine::Handle<engine::GameObject> pnl_Pips;     // one Image child per level
  engine::Color pipOn{0.35f, 0.84f, 0.35f, 1};
  engine::Color pipOff{1, 1, 1, 0.14f};
  engine::Handle<engine::ui::Text> txt_Cash;          // the panel's own cash readout
  engine::Color priceColor{1, 0.89f, 0.48f, 1};       // the price while the cash is more
  engine::Color shortPriceColor{1, 0.42f, 0.36f, 1};  // the price while it is not
  engine::Handle<engine::GameObject> img_PriceIcon;   // the cash icon by the price, hidden in the maximum state
  engine::Handle<engine::ui::Text> txt_ButtonLabel;   // "UPGRADE", "MAXED" in the maximum state

  void start() override;
  void onEnable() override;

  // Selects upgrade i (0 to 7): loads its level and shows its title, description and price.
  void onItemClick(int i);
  // Buys the selected upgrade's next level when the cash is more than its price.
  void UpgradeClick();

  // The stored level of upgrade i as a selection loads it (health: hit points / 100).
  static int storedLevel(int i);
  bool maxShown() const { return maxShown_; }

 private:
  void showDescription(int number);
  void showPrice(int level);
  void showMaximum();
  void leaveMaximum();
  void applyExtraEffect(int level);
  void refreshTiles();
  void refreshSelection();
  void refreshCash();
  bool hasPrice(int level) const { return level >= 0 && level < static_cast<int>(prices.size()); }
  std::string titleOf(int i) const;

  bool maxShown_ = false;
};

}  // namespace game
