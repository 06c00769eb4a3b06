#pragma once
// The achievements screen's list: at start one row (AchievementItem, from the row template)
// per achievement, in list order, under the scroll view's content. The list comes from
// data/achievements.json. Progress is not counted here: each row reads the counter it watches
// when the list is built, and a row whose counter has passed its target can be claimed once.
#include <string>
#include <vector>

#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "game/progression/achievements_list.h"

namespace game {

class AchievementItem;

class AchievementsManager : public engine::Behaviour {
 public:
  using AchievementRewardType = game::AchievementRewardType;
  using AchievementType = game::AchievementType;
  using AchievementSingle = game::AchievementSingle;

  int j = 0;  // the running row index
  engine::TemplateRef item_achievement;
  std::vector<AchievementSingle> achievements;
  engine::Handle<engine::GameObject> content;
  // --- scene: where the list comes from, and presentation ---
  std::string achievementsFile = "data/achievements.json";  // empty: the scene's own list
  std::vector<std::string> typeIcons;                       // the counter's picture, by type
  engine::Handle<engine::GameObject> pnl_Empty;             // shown when there is nothing to list

  void awake() override;
  void start() override;

  void InitAchievementScreen();
  // Shows a row's progress from the counter `key`: the count and bar, and the claim button for
  // a counter past the target whose row is not claimed.
  void SetValues(AchievementItem& item, const char* key, const AchievementSingle& achievement);

  // The rows built, in list order.
  const std::vector<engine::Handle<AchievementItem>>& rows() const { return rows_; }

 private:
  std::vector<engine::Handle<AchievementItem>> rows_;
};

}  // namespace game
