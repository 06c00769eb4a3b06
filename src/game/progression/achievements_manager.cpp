#include "game/progression/achievements_manager.h"

#include <cstddef>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/progression/achievements_item.h"
#include "game/state/achievements.h"

namespace game {

namespace {
constexpr const char* kTag = "achievements";
}

ROTLINE_BEHAVIOUR(AchievementsManager) {
  t.field("item_achievement", &AchievementsManager::item_achievement);
  t.field("achievements", &AchievementsManager::achievements);
  t.field("content", &AchievementsManager::content);
  t.field("achievementsFile", &AchievementsManager::achievementsFile);
  t.field("typeIcons", &AchievementsManager::typeIcons);
  t.field("pnl_Empty", &AchievementsManager::pnl_Empty);
}

void AchievementsManager::awake() {
  if (!achievementsFile.empty()) achievements = loadAchievementList(achievementsFile);
}

void AchievementsManager::start() { InitAchievementScreen(); }

void AchievementsManager::InitAchievementScreen() {
  for (const AchievementSingle& a : achievements) {
    engine::GameObject* row =
        engine::instantiate(world(), item_achievement, engine::Vec3(0.0f), engine::Quat(1, 0, 0, 0), content.get());
    AchievementItem* item = row ? row->getComponent<AchievementItem>() : nullptr;
    if (!item) {
      // The loader has said what is wrong with the file; a row without its item is no row.
      if (row) {
        engine::log::error(kTag, item_achievement.path + " has no AchievementItem; the list stops");
        world().destroy(row);
      }
      break;
    }
    row->setName("Row" + std::to_string(j));  // rows are found by position
    if (item->achievmt_txt) item->achievmt_txt->text = a.achievementTxt;
    if (item->rewardImg)
      item->rewardImg->sprite = a.type == AchievementRewardType::Cash ? item->cashImage : item->goldImage;
    if (item->totalTxt) item->totalTxt->text = std::to_string(a.totalCount);
    const auto typeIndex = static_cast<std::size_t>(static_cast<std::int32_t>(a.achievemnetType));
    if (item->img_Icon && typeIndex < typeIcons.size()) item->img_Icon->sprite = typeIcons[typeIndex];
    // A type outside the eleven shows its texts and reward but no progress.
    if (const char* key = counterKeyOf(a.achievemnetType)) SetValues(*item, key, a);
    item->Init(a.type, a.achievemnetType, a.reward, j, a.totalCount);
    rows_.emplace_back(item);
    ++j;
  }
  if (pnl_Empty) pnl_Empty->setActive(rows_.empty());
}

void AchievementsManager::SetValues(AchievementItem& item, const char* key, const AchievementSingle& achievement) {
  const int progress = Achievements::GetIntegerGameKeyValue(key);
  const int total = achievement.totalCount;
  // Greater, not greater or equal: at the target the bar is full but there is nothing to claim yet.
  if (progress > total) {
    if (item.countTxt) item.countTxt->text = std::to_string(total);
    if (item.sldr) item.sldr->setValue(1.0f);
    if (item.claimReward)
      item.claimReward->interactable = Achievements::GetIntegerGameKeyValue(Achievements::claimKey(j)) == 0;
    return;
  }
  if (item.countTxt) item.countTxt->text = std::to_string(progress);
  // A target below 1 cannot come from the data file; the scene's own list is guarded too.
  if (item.sldr) item.sldr->setValue(total > 0 ? static_cast<float>(progress) / static_cast<float>(total) : 0.0f);
}

}  // namespace game
