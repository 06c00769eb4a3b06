/*
 * Turns the achievements data file into rows and maps each achievement type to the counter it
 * watches. loadAchievementList() reads the file and hands the document to parseAchievementList(),
 * which checks the top-level members, reads the rows through the fields declared in describe(),
 * then makes a second pass for what the field reader does not settle. Loading is all or nothing:
 * one faulty row leaves the list empty, while a type without a counter only earns a warning.
 */
#include "game/progression/achievements_list.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/scene/data_file.h"
#include "engine/scene/registry.h"
#include "game/state/achievements.h"

namespace game {

namespace {

// Fits a 32-bit int, whose largest value is 2,147,483,647.
constexpr int kMaxAmount = 1'000'000'000;

// The file holds no object references.
class ListContext : public engine::LoadContext {
 public:
  engine::GameObject* resolveObject(const std::string&) override { return nullptr; }
};

}  // namespace

const char* counterKeyOf(AchievementType type) {
  switch (type) {
    case AchievementType::Headshot:
      return Achievements::headshotCountKey;
    case AchievementType::WeaponUpgrade:
      return Achievements::upgradedGunCountKey;
    case AchievementType::WeaponBuy:
      return Achievements::weaponBoughtyKey;
    case AchievementType::SimpleUpgrades:
      return Achievements::upgradedsCountKey;
    case AchievementType::SimpleLevel:
      return Achievements::simpleLevelCountKey;
    case AchievementType::BonusLevel:
      return Achievements::bonusRoundKey;
    case AchievementType::SurvivalLevel:
      return Achievements::surviaclKey;
    case AchievementType::Barrel:
      return Achievements::barrelCountKey;
    case AchievementType::Grenade:
      return Achievements::grenadeCountKey;
    case AchievementType::ZombieKilled:
      return Achievements::zombiesKilledKey;
    case AchievementType::Rank:
      return Achievements::rankReachedKey;
  }
  // Reached when the enum holds a number with no enumerator, such as 11, which its fixed
  // underlying type allows. Callers must test for null before using the key.
  return nullptr;
}

void AchievementSingle::describe(engine::Fields<AchievementSingle, AchievementSingle>& f) {
  f.field("achievementTxt", &AchievementSingle::achievementTxt);
  f.field("type", &AchievementSingle::type);
  f.field("achievemnetType", &AchievementSingle::achievemnetType);
  f.field("reward", &AchievementSingle::reward).range(0, kMaxAmount);
  // A target of 0 would make the bar a division by zero.
  f.field("totalCount", &AchievementSingle::totalCount).range(1, kMaxAmount);
}

std::vector<AchievementSingle> parseAchievementList(const nlohmann::json& doc, const std::string& file) {
  ListContext ctx;
  ctx.file = file;
  if (!doc.is_object()) ctx.fail("expected an object with an \"achievements\" list, got " + engine::describeJson(doc));
  // A "comment" member is allowed and ignored; any other extra name is reported, so a misspelt key
  // does not go unnoticed.
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "achievements" && it.key() != "comment") {
      engine::LoadContext::Scope s(ctx, it.key());
      ctx.fail("unknown member \"" + it.key() + "\"");
    }
  engine::LoadContext::Scope s(ctx, "achievements");
  // Checked before at(), which would otherwise throw the JSON library's own exception instead of a
  // fault located in the file.
  if (!doc.contains("achievements")) ctx.fail("missing");
  const nlohmann::json& rows = doc.at("achievements");
  std::vector<AchievementSingle> out;
  engine::FieldTraits<std::vector<AchievementSingle>>::read(out, rows, ctx);
  // No member has a fallback in code: a row says everything.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    engine::LoadContext::Scope r(ctx, std::to_string(i));
    for (const engine::FieldInfo& field : engine::FieldTraits<AchievementSingle>::fields())
      if (!rows[i].contains(field.name)) {
        engine::LoadContext::Scope m(ctx, field.name);
        ctx.fail("missing");
      }
    const auto currency = static_cast<std::int32_t>(out[i].type);
    // A number other than 0 or 1 is refused here, since the claim code would pay it as gold.
    if (currency != 0 && currency != 1) {
      engine::LoadContext::Scope m(ctx, "type");
      ctx.fail("reward currency " + std::to_string(currency) + " is neither Gold (0) nor Cash (1)");
    }
  }
  return out;
}

std::vector<AchievementSingle> loadAchievementList(const std::string& relativePath) {
  try {
    const std::shared_ptr<const nlohmann::json> doc = engine::loadDataFile(relativePath);
    std::vector<AchievementSingle> rows = parseAchievementList(*doc, relativePath);
    // These rows are kept, not dropped: a row's position identifies its claimed flag, so removing
    // one would shift those after it.
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (!counterKeyOf(rows[i].achievemnetType))
        engine::log::warn("achievements", relativePath + ": /achievements/" + std::to_string(i) +
                                              "/achievemnetType: watches no counter; the row shows no progress");
    return rows;
  } catch (const engine::DataError& e) {
    engine::log::error("achievements",
                       std::string(e.what()) + " (the achievements screen lists nothing until the file is mended)");
    // An empty list lets the screen open without rows; only DataError is handled, and other
    // exceptions pass to the caller.
    return {};
  }
}

}  // namespace game
