#pragma once
// The reward chest: an overlay that slides a silver or golden chest in, opens it on a tap
// with a burst, reveals a gift of cash or gold with its amount counting up, and pays the
// gift through the wallet on collect. Nothing is paid before collect: presenting another
// chest, or leaving, forfeits an uncollected gift.
#include <string>
#include <utility>

#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/object.h"
#include "engine/scene/value.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace engine {
class Random;
}

namespace game {

enum class ChestType { None = 0, Silver = 1, Golden = 2 };

// The chest's own motion: a slow bob while it waits, and on the "Open" trigger the lid
// flies open (the open picture) with a pop.
class ChestBoxAnimator : public engine::Behaviour {
 public:
  std::string openSprite;  // the opened chest of the kind on show
  bool opened = false;

  void onEnable() override;
  void update() override;
  void SetTrigger(const std::string& trigger);

 private:
  float phase_ = 0.0f;
};

class UIChestBoxScreen : public engine::Behaviour {
 public:
  // --- scene ---
  engine::Handle<engine::GameObject> chestBox;
  engine::Handle<engine::ui::Image> img_gift;
  engine::Handle<engine::ui::Image> img_Ribbon;
  engine::Handle<engine::ui::Image> img_Tittle;
  engine::Handle<engine::ui::Image> img_StarBurst;
  engine::Handle<engine::ui::Image> img_BgCount;
  engine::Handle<engine::ui::Text> txt_RewardCount;
  engine::Handle<engine::ui::Text> txt_Tittle;  // the kind's name over the title picture
  engine::Handle<engine::ui::Button> btn_TapToOpenBox;
  engine::Handle<engine::ui::Button> btn_CollectReward;
  // The opened chest of each kind: what the chest's "Open" trigger shows.
  std::string anim_Silver = "chest_silver_open";
  std::string anim_Golden = "chest_golden_open";
  std::string spr_GoldenChest = "chest_golden";
  std::string spr_SilverChest = "chest_silver";
  std::string spr_GoldenChestTittle = "chest_title_golden";
  std::string spr_SilverChestTittle = "chest_title_silver";
  std::string spr_Cash = "cash";
  std::string spr_Gold = "gold";
  std::string spr_CashBg = "amount_bg_cash";
  std::string spr_GoldBg = "amount_bg_gold";
  // --- found at creation ---
  engine::Handle<engine::ui::Image> img_ChestBox;
  engine::Handle<ChestBoxAnimator> animatorBox;
  // --- state ---
  std::pair<std::string, int> giftReward{"empty", 0};
  bool isOpened = false;
  ChestType currentChestType = ChestType::None;

  void awake() override;
  void start() override;

  void InitChestScreen(ChestType chest);
  // The scene's bindings name the chest: "Silver", "Golden" or its number.
  void InitChestScreenNamed(const engine::Value& chest);
  void OnOpenBox();
  void OnCollectReward();
  void ResetScreen();
  // Switches the chest's motion on (a second after the chest is presented).
  void Enable();

  // A gift drawn for a chest: the currency key and the amount; ("empty", 0) for no chest.
  static std::pair<std::string, int> GetRandomGift(ChestType chest, engine::Random& random);

 private:
  engine::Routine reveal();
  void setShown(const engine::Handle<engine::ui::Image>& image, bool on);
  engine::RoutineId revealRoutine_ = 0;
};

}  // namespace game

namespace engine {
template <>
struct EnumNames<game::ChestType> {
  static constexpr std::pair<const char*, game::ChestType> values[] = {
      {"None", game::ChestType::None}, {"Silver", game::ChestType::Silver}, {"Golden", game::ChestType::Golden}};
};
}  // namespace engine
