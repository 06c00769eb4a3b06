/*
 * Reads the reward amounts from a JSON document and refuses any that is incomplete or out of
 * range. load fetches the file and hands it to parse, which first rejects unknown sections and
 * then reads the known ones one by one. The describe functions give each section's member names
 * and limits, and the FieldTraits specialisation teaches the shared reader the [min, max] form. A
 * data error anywhere stops the whole parse, so callers get either a full set of tables or a null
 * pointer.
 */
#include "game/economy/reward_tables.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"

// Amounts stay far enough below the int limit that a range's exclusive end and a few wins'
// sums are still ordinary numbers; the wallet saturates anything larger anyway.
namespace {
// Two amounts at this limit add up to 2,000,000,000, still under the int maximum of 2,147,483,647;
// three do not fit, so longer sums need a wider type.
constexpr int kMaxAmount = 1'000'000'000;
}

namespace engine {

// [min, max], two whole amounts with min no larger than max.
template <>
struct FieldTraits<game::RewardRange> {
  static const char* kind() { return "[min, max]"; }
  static void read(game::RewardRange& out, const nlohmann::json& j, LoadContext& ctx) {
    // The lines below index both elements without checking again, so they rely on ctx.fail not
    // returning. A number written as 2.0 is refused too, since the JSON library holds it as a
    // floating-point value.
    if (!j.is_array() || j.size() != 2 || !j[0].is_number_integer() || !j[1].is_number_integer())
      ctx.fail("expected a range [min, max] of two whole amounts, got " + describeJson(j));
    for (std::size_t i = 0; i < 2; ++i) {
      // Read as a wide integer first, so that 3,000,000,000 is refused by the range check instead
      // of being cut down to some other int.
      const long long v = j[i].get<long long>();
      if (v < 0 || v > kMaxAmount) {
        // Adds the element's index to the error's location, so the message tells which of the two
        // amounts is wrong.
        LoadContext::Scope s(ctx, std::to_string(i));
        ctx.fail("amount " + std::to_string(v) + " is outside [0, " + std::to_string(kMaxAmount) + "]");
      }
    }
    out.min = j[0].get<int>();
    out.max = j[1].get<int>();
    // Equal ends are allowed: [50, 50] is a fixed amount.
    if (out.min > out.max) ctx.fail("min " + std::to_string(out.min) + " is above max " + std::to_string(out.max));
  }
};

}  // namespace engine

namespace game {

using engine::FieldTraits;
using engine::LoadContext;
using nlohmann::json;

void StageRewardTable::describe(engine::Fields<StageRewardTable, StageRewardTable>& f) {
  f.field("headshotCash", &StageRewardTable::headshotCash);
  f.field("healthCash", &StageRewardTable::healthCash);
  f.field("gold", &StageRewardTable::gold);
}

void DoubleRewardTable::describe(engine::Fields<DoubleRewardTable, DoubleRewardTable>& f) {
  f.field("multiplier", &DoubleRewardTable::multiplier).range(1, 10);
}

void RankTable::describe(engine::Fields<RankTable, RankTable>& f) {
  // The lower limit of 1 matters: at 0 the counter would reach its goal on any win, and each win
  // would bring a rank.
  f.field("winsPerRank", &RankTable::winsPerRank).range(1, 1000);
  // Only the amount per rank is limited here. Its product with the rank can still pass the int
  // range, which is why Progression multiplies with saturation.
  f.field("cashPerRank", &RankTable::cashPerRank).range(0, kMaxAmount);
  f.field("gold", &RankTable::gold);
}

void BonusRoundTable::describe(engine::Fields<BonusRoundTable, BonusRoundTable>& f) {
  f.field("cashPerKill", &BonusRoundTable::cashPerKill).range(0, kMaxAmount);
  f.field("gold", &BonusRoundTable::gold);
}

void FailedTable::describe(engine::Fields<FailedTable, FailedTable>& f) {
  f.field("headshotCash", &FailedTable::headshotCash);
  f.field("healthCash", &FailedTable::healthCash);
}

void UnlockTable::describe(engine::Fields<UnlockTable, UnlockTable>& f) {
  // As with ranks, at least one stage has to be counted before a mode unlocks.
  f.field("bonusAfterStages", &UnlockTable::bonusAfterStages).range(1, 1000);
  f.field("survivalAfterStages", &UnlockTable::survivalAfterStages).range(1, 1000);
}

namespace {

// The file holds no object references.
class EconomyContext : public LoadContext {
 public:
  engine::GameObject* resolveObject(const std::string&) override { return nullptr; }
};

// A section: the scene loader's record reader (unknown members, kinds and ranges), and
// then every member must be there, since no number has a fallback in code.
template <class R>
void readSection(R& out, const json& doc, const char* name, LoadContext& ctx) {
  // The scope puts the section's name into the location of errors, and the inner one below adds
  // the member, so a gap is reported by section and member.
  LoadContext::Scope s(ctx, name);
  if (!doc.contains(name)) ctx.fail("missing");
  const json& j = doc.at(name);
  FieldTraits<R>::read(out, j, ctx);
  // The list of members comes from the section's describe function, so a field added there becomes
  // required in the file without a change here.
  for (const engine::FieldInfo& field : FieldTraits<R>::fields())
    if (!j.contains(field.name)) {
      LoadContext::Scope m(ctx, field.name);
      ctx.fail("missing");
    }
}

}  // namespace

RewardTables RewardTables::parse(const json& doc, const std::string& file) {
  EconomyContext ctx;
  ctx.file = file;
  if (!doc.is_object()) ctx.fail("expected an object of reward sections, got " + engine::describeJson(doc));
  // Has to name the same sections as the readSection calls below. One that is read but not listed
  // could never load: present it is unknown, absent it is missing.
  static constexpr const char* kSections[] = {"stage", "doubleReward", "rank", "bonus", "failed", "unlocks"};
  // Unknown names are errors, so a misspelt section is reported under the name it has in the file.
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    bool known = false;
    for (const char* s : kSections) known = known || it.key() == s;
    if (!known) {
      LoadContext::Scope s(ctx, it.key());
      ctx.fail("unknown section \"" + it.key() + "\"");
    }
  }
  RewardTables t;
  readSection(t.stage, doc, "stage", ctx);
  readSection(t.doubleReward, doc, "doubleReward", ctx);
  readSection(t.rank, doc, "rank", ctx);
  readSection(t.bonus, doc, "bonus", ctx);
  readSection(t.failed, doc, "failed", ctx);
  readSection(t.unlocks, doc, "unlocks", ctx);
  return t;
}

std::shared_ptr<const RewardTables> RewardTables::load(const std::string& relativePath) {
  // Only DataError is turned into a null result; other exceptions pass through to the caller.
  // Progression takes the null pointer as having no tables and pays nothing.
  try {
    const std::shared_ptr<const json> doc = engine::loadDataFile(relativePath);
    return std::make_shared<const RewardTables>(parse(*doc, relativePath));
  } catch (const engine::DataError& e) {
    engine::log::error("economy", std::string(e.what()) + " (no rewards are paid until the file is mended)");
    return nullptr;
  }
}

}  // namespace game
