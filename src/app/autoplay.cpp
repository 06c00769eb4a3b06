#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/geometric.hpp>
#include <utility>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_system.h"
#include "game/frontend/ui_manager.h"
#include "game/frontend/ui_popup.h"
#include "game/frontend/ui_screen.h"
#include "game/frontend/ui_top_bar.h"
#include "game/player/camera_rotate.h"
#include "game/player/find_player.h"
#include "game/player/player_controller.h"
#include "game/player/player_rotate.h"
#include "game/progression/daily_rewards.h"
#include "game/progression/upgrades_panel.h"
#include "game/session/wave_manager.h"
#include "game/session/zombie_ui_manager.h"
#include "game/state/game_configuration.h"
#include "game/state/weapon_catalogue.h"
#include "game/store/weapon_store_manager.h"
#include "game/weapons/explosive.h"
#include "game/weapons/generic_shooter.h"
#include "game/weapons/raycast_fire.h"
#include "game/weapons/special_weapon.h"
#include "game/weapons/weapon_selector.h"
#include "game/zombies/enemy.h"

namespace app {
namespace {

// Play style, in metres and seconds. A zombie strikes from 2 m (a brute from 4 m): the bot
// gives ground well before that. It looks down the sights at anything not right on top of it
// (the spread is four times tighter) and holds fire while a target is too far for the spread
// to keep most shots on the body, so the clips last the mission.
constexpr float kBackOffDistance = 8.0f;
constexpr float kAimDistance = 3.0f;
constexpr float kHipFireRange = 6.0f;
constexpr float kAimedFireRange = 12.0f;
constexpr float kQuietDistance = 12.0f;  // no zombie this close: time to top up the clip
constexpr float kHeadChance = 0.4f;
constexpr float kKeepTargetBias = 0.7f;  // the current target counts as this much nearer
constexpr float kHiddenPenalty = 30.0f;  // metres added to a zombie out of sight
constexpr float kLookAhead = 5.0f;       // how far the bot judges the room around it
constexpr float kMinRoom = 1.2f;         // a heading with less room than this is a wall
constexpr float kRoomHeight = 0.8f;      // height of the room check above the feet
constexpr int kHeadings = 16;
// Weapons: an empty clip that has not filled this long after the reload the game starts by
// itself will not fill (the reload never comes); the switch is pressed no oftener than the
// switch takes, with a margin.
constexpr float kReloadPatience = 4.0f;
constexpr float kSwitchBeat = 0.8f;
// A grenade goes at a group: this many zombies within kGroupRadius of the target, which
// stands between the two throwing distances.
constexpr int kGroupSize = 3;
constexpr float kGroupRadius = 5.0f;
constexpr float kThrowMin = 5.0f;
constexpr float kThrowMax = 22.0f;
constexpr float kGrenadeBeat = 2.5f;
// The shield goes up below this much health, and not again while a raised one lasts.
constexpr float kShieldHealth = 40.0f;
constexpr float kShieldBeat = 12.0f;
// The grenade charge goes off with this many zombies about it and the player clear of its
// blast by a margin; it rearms in 3 s.
constexpr int kChargeGroup = 2;
constexpr float kChargeMargin = 2.0f;
constexpr float kChargeBeat = 3.5f;
// A target out of sight this long is gone after (one held up behind a prop would keep the
// wave from ending).
constexpr float kHuntAfter = 3.0f;
// Shopping: a visit gives up after this many taps; a player upgrade is bought only when its
// price is at most this share of the cash, so the next gun stays within reach.
constexpr int kShopTapLimit = 40;
constexpr float kUpgradeShare = 0.25f;
// The player upgrades that reach play, by the panel's index, with the names purchases carry.
constexpr std::pair<int, const char*> kPlayerUpgrades[] = {{game::UpgradesPanel::kHealthUpgrade, "health"},
                                                           {4, "invincibility"},
                                                           {game::UpgradesPanel::kShieldUpgrade, "shields"},
                                                           {6, "ammunition"},
                                                           {7, "vest"}};
constexpr int kPurchasePatience = 30;  // frames for a tap's price to leave the balance
constexpr int kDragSteps = 8;
constexpr int kFirearmClip = 20;

// Around play: the bot's finger (an id no real finger or the mouse uses), the beat it takes
// before each tap, as a player reads a screen, and how long it looks at the menu after
// coming home before it reads the top bar (which comes back a quarter second after Main).
constexpr int kFinger = 7301;
constexpr float kTapBeat = 0.6f;
// How long the bot waits on a presented chest for its buttons before it leaves.
constexpr float kChestPatience = 5.0f;
constexpr float kHomeLook = 1.0f;
constexpr int kDailyTries = 5;
constexpr int kMenuScene = 1;
constexpr int kPlayScene = 2;

engine::Vec3 flat(const engine::Vec3& v) { return {v.x, 0.0f, v.z}; }

float yawOf(const engine::Vec3& v) { return std::atan2(v.x, v.z) * engine::kRadToDeg; }
float pitchUpOf(const engine::Vec3& v) {
  const float len = glm::length(v);
  return len > 1e-6f ? std::asin(std::clamp(v.y / len, -1.0f, 1.0f)) * engine::kRadToDeg : 0.0f;
}

// The head and chest of a zombie, from its hit colliders: the one tagged "head" and the one
// on the "Chest" bone. Zombies without them are aimed at by height.
void aimPoints(const engine::GameObject& zombie, engine::Vec3& head, engine::Vec3& chest) {
  bool haveHead = false, haveChest = false;
  auto visit = [&](auto& self, const engine::GameObject& o) -> void {
    if (haveHead && haveChest) return;
    if (const engine::Collider* c = o.getComponent<engine::Collider>(); c && c->enabled()) {
      if (!haveHead && o.tag() == "head") {
        head = o.transformPoint(c->center);
        haveHead = true;
      } else if (!haveChest && o.name() == "Chest") {
        chest = o.transformPoint(c->center);
        haveChest = true;
      }
    }
    for (const engine::GameObject* child : o.children())
      if (child->activeInHierarchy()) self(self, *child);
  };
  visit(visit, zombie);
  const engine::Vec3 base = zombie.position();
  if (!haveHead) head = base + engine::Vec3(0.0f, 1.65f, 0.0f);
  if (!haveChest) chest = base + engine::Vec3(0.0f, 1.3f, 0.0f);
}

int storedInt(const std::string& key) { return game::GameConfiguration::GetIntegerGameKeyValue(key.c_str()); }
int cashNow() { return storedInt(game::GameConfiguration::gameCashKey); }
int goldNow() { return storedInt(game::GameConfiguration::gameGoldKey); }

// The Arsenal as the bot sees it: each weapon's record, whether it is owned and equipped,
// its upgrade steps and its stats.
std::vector<WeaponView> viewArsenal(game::WeaponStoreManager& store) {
  using WC = game::WeaponCatalogue;
  std::vector<WeaponView> out;
  for (const game::WeaponCategory& c : store.weaponCategories)
    for (const game::WeaponAttributes& w : c.weapons) {
      WeaponView v;
      v.name = w.weaponName;
      v.category = c.weaponCategory;
      v.record = &w;
      const game::WeaponSlot* slot = WC::instance().find(w.weaponName);
      v.firearm = slot && slot->kind == "genericShooter" && w.weaponClipSize >= kFirearmClip;
      v.owned = game::WeaponStoreManager::isOwned(w);
      v.equipped = game::WeaponStoreManager::isEquipped(w);
      v.level = std::clamp(storedInt(WC::upgradeLevelKey(w.weaponName)), 0, static_cast<int>(w.weaponUpgrades.size()));
      v.damage = storedInt(WC::damageKey(w.weaponName));
      v.clip = storedInt(WC::clipKey(w.weaponName));
      if (v.damage <= 0 || v.clip <= 0) {
        v.damage = w.weaponDamage;
        v.clip = w.weaponClipSize;
      }
      out.push_back(std::move(v));
    }
  return out;
}

const game::Enemy* liveZombieAt(const engine::GameObject* hit) {
  if (!hit) return nullptr;
  const game::Enemy* e = hit->getComponentInParent<game::Enemy>();
  return e && !e->dead() ? e : nullptr;
}

}  // namespace

LookStep lookStep(const engine::Vec3& viewForward, const engine::Vec3& wanted, float dt, const AimTuning& tuning) {
  LookStep step;
  if (!(glm::length(wanted) > 1e-6f) || !(glm::length(viewForward) > 1e-6f) || !(dt > 0.0f)) return step;
  // Straight up or down the yaw is undefined: pitch first, turn once there is a heading.
  const float yawErr = glm::length(flat(wanted)) > 1e-4f && glm::length(flat(viewForward)) > 1e-4f
                           ? engine::deltaAngle(yawOf(viewForward), yawOf(wanted))
                           : 0.0f;
  const float pitchErr = pitchUpOf(wanted) - pitchUpOf(viewForward);
  const float share = 1.0f - std::exp(-dt / std::max(tuning.settleSeconds, 1e-4f));
  const float maxStep = tuning.maxTurnDegPerSecond * dt;
  step.yawDeg = std::clamp(yawErr * share, -maxStep, maxStep);
  step.pitchDeg = std::clamp(pitchErr * share, -maxStep, maxStep);
  return step;
}

std::string WeaponOffer::item() const {
  switch (kind) {
    case Kind::Equip:
      return weapon + " equipped";
    case Kind::Buy:
      return weapon;
    case Kind::Upgrade:
      break;
  }
  return weapon + " upgrade " + std::to_string(step);
}

bool upgradeWithinReach(int price, int cash, int sessionsWithoutPurchase, bool boughtThisVisit) {
  if (cash <= price) return false;
  if (static_cast<float>(price) <= kUpgradeShare * static_cast<float>(cash)) return true;
  return sessionsWithoutPurchase >= kUpgradeWaitSessions && !boughtThisVisit;
}

std::optional<WeaponOffer> bestWeaponOffer(const std::vector<WeaponView>& weapons, int cash, int gold,
                                           const std::vector<std::string>& refused) {
  // The gun to beat: the strongest firearm owned, carried or not.
  long long carried = 0, power = 0;
  const WeaponView* strongest = nullptr;
  for (const WeaponView& w : weapons) {
    if (!w.firearm || !(w.owned || w.equipped)) continue;
    if (w.equipped) carried = w.damage;
    if (!strongest || w.damage > strongest->damage) strongest = &w;
  }
  if (strongest) power = strongest->damage;
  auto isRefused = [&](const WeaponOffer& o) {
    return std::find(refused.begin(), refused.end(), o.item()) != refused.end();
  };
  std::optional<WeaponOffer> best, onCarried;
  bool bestCash = false, bestGold = false;
  struct Saving {
    double worth;
    bool cash, gold;
  };
  std::vector<Saving> saving;
  for (const WeaponView& w : weapons) {
    if (!w.firearm || !w.record) continue;
    const game::WeaponAttributes& r = *w.record;
    WeaponOffer first;
    first.weapon = w.name;
    first.category = w.category;
    long long reach = w.damage, cashSum = 0, goldSum = 0;
    std::size_t next = static_cast<std::size_t>(std::max(0, w.level));
    if (w.equipped) {
      first.kind = WeaponOffer::Kind::Upgrade;
    } else if (w.owned) {
      first.kind = WeaponOffer::Kind::Equip;
    } else {
      const game::PurchaseType type = r.purchasingAttributes.purchaseType;
      if (type != game::PurchaseType::Cash && type != game::PurchaseType::Gold) continue;
      first.kind = WeaponOffer::Kind::Buy;
      first.gold = type == game::PurchaseType::Gold;
      first.price = r.purchasingAttributes.weaponPrice;
      (first.gold ? goldSum : cashSum) += first.price;
      reach = r.weaponDamage;
      next = 0;
    }
    // Walk the gun's road: the first action, then each step in turn. It counts from the first
    // point that passes the gun to beat (no gun is bought to be carried weaker than the one it
    // replaces); what it takes to get there is its entry, and its worth is the best gain per
    // price over any point of it.
    bool counted = false;
    long long entryCash = 0, entryGold = 0;
    double worth = 0.0;
    auto point = [&]() {
      if (reach <= power) return;
      if (!counted) {
        counted = true;
        entryCash = cashSum;
        entryGold = goldSum;
      }
      const double cost = std::max(1.0, static_cast<double>(cashSum + goldSum * kCashPerGold));
      worth = std::max(worth, static_cast<double>(reach - power) / cost);
    };
    if (first.kind != WeaponOffer::Kind::Upgrade) point();
    if (r.isWeaponUpgradeable)
      for (std::size_t s = next; s < r.weaponUpgrades.size(); ++s) {
        const game::WeaponUpgrades& step = r.weaponUpgrades[s];
        if (step.purchaseType == game::PurchaseType::IAP) break;
        const bool inGold = step.purchaseType == game::PurchaseType::Gold;
        if (s == next && first.kind == WeaponOffer::Kind::Upgrade) {
          first.step = static_cast<int>(s) + 1;
          first.gold = inGold;
          first.price = step.upgradePrice;
        }
        (inGold ? goldSum : cashSum) += step.upgradePrice;
        reach = step.weaponDamage;
        point();
      }
    if (!counted || (first.kind == WeaponOffer::Kind::Upgrade && first.step == 0) || isRefused(first)) continue;
    first.worth = worth;
    if (entryCash > cash || entryGold > gold) {
      // Not yet: worth saving for when the wallet holds most of its entry already.
      if (static_cast<double>(entryCash) <= kSaveReach * cash && static_cast<double>(entryGold) <= kSaveReach * gold)
        saving.push_back({worth, entryCash > 0, entryGold > 0});
      continue;
    }
    if (w.equipped) onCarried = first;
    if (!best || first.worth > best->worth) {
      best = first;
      bestCash = entryCash > 0;
      bestGold = entryGold > 0;
    }
  }
  // A stronger gun owned but not carried: carried for nothing, unless the carried one is on
  // its way past it (bought in this visit with the steps that take it there).
  if (strongest && carried < power) {
    if (onCarried) return onCarried;
    WeaponOffer equip;
    equip.kind = WeaponOffer::Kind::Equip;
    equip.weapon = strongest->name;
    equip.category = strongest->category;
    equip.worth = 1e12;
    if (!isRefused(equip)) return equip;
  }
  // A player saving for a road worth more keeps the money that road needs.
  if (best)
    for (const Saving& s : saving)
      if (s.worth > best->worth && ((s.cash && bestCash) || (s.gold && bestGold))) return std::nullopt;
  return best;
}

bool chargeWorthSettingOff(const engine::Vec3& player, const engine::Vec3& charge, float blastRadius,
                           const std::vector<engine::Vec3>& zombies) {
  if (glm::length(flat(player - charge)) < blastRadius + kChargeMargin) return false;
  int near = 0;
  for (const engine::Vec3& z : zombies)
    if (glm::length(flat(z - charge)) < blastRadius) ++near;
  return near >= kChargeGroup;
}

bool grenadeWorthThrowing(float targetDistance, bool targetVisible, const engine::Vec3& target,
                          const std::vector<engine::Vec3>& zombies) {
  if (!targetVisible || targetDistance < kThrowMin || targetDistance > kThrowMax) return false;
  int group = 0;
  for (const engine::Vec3& z : zombies)
    if (glm::length(flat(z - target)) < kGroupRadius) ++group;
  return group >= kGroupSize;
}

Footing footing(bool pushed, bool cannotShoot, bool haveTarget, float targetUnseenFor) {
  if (pushed) return Footing::Retreat;
  if (!cannotShoot && haveTarget && targetUnseenFor > kHuntAfter) return Footing::Hunt;
  return Footing::Strafe;
}

Autoplay::Autoplay(engine::World& world, std::uint64_t seed)
    : world_(world), random_(seed ^ 0x5eedb07ULL), handsRandom_(seed ^ 0x4a4d5e11ULL) {}

void Autoplay::reset() {
  target_ = {};
  stuckTimer_ = 0.0f;
}

bool Autoplay::lineOfSight(const engine::Vec3& eye, const engine::Vec3& point, const engine::GameObject& zombie) const {
  const engine::Vec3 to = point - eye;
  const float distance = glm::length(to);
  if (!(distance > 1e-3f)) return true;
  engine::RaycastHit hit;
  if (!engine::physics(world_).raycast(eye, to, distance + 0.5f, hit)) return true;
  if (const game::Enemy* e = liveZombieAt(hit.gameObject)) return &e->gameObject() == &zombie;
  return hit.distance >= distance - 0.2f;
}

bool Autoplay::pickTarget(const engine::Vec3& eye, Target& out) {
  float best = 1e9f;
  bool found = false;
  nearestThreat_ = 1e9f;
  hasThreat_ = false;
  threatFrom_ = engine::Vec3(0.0f);
  for (game::Enemy* e : world_.findObjectsOfType<game::Enemy>()) {
    if (e->dead()) continue;
    engine::GameObject& zombie = e->gameObject();
    Target t;
    t.zombie = &zombie;
    aimPoints(zombie, t.head, t.chest);
    t.distance = glm::length(t.chest - eye);
    const float ground = glm::length(flat(zombie.position() - eye));
    if (ground < nearestThreat_) nearestThreat_ = ground;
    // Every zombie close by pushes: the nearer, the harder.
    if (ground < kBackOffDistance && ground > 1e-3f) {
      threatFrom_ += flat(zombie.position() - eye) / (ground * ground);
      hasThreat_ = true;
    }
    t.chestInSight = lineOfSight(eye, t.chest, zombie);
    t.headInSight = lineOfSight(eye, t.head, zombie);
    t.visible = t.chestInSight || t.headInSight;
    float score = t.distance + (t.visible ? 0.0f : kHiddenPenalty);
    if (target_.get() == &zombie) score *= kKeepTargetBias;
    if (score < best) {
      best = score;
      out = t;
      found = true;
    }
  }
  return found;
}

void Autoplay::contribute(engine::InputFrame& frame) {
  const float dt = frame.dt > 0.0f ? frame.dt : 1.0f / 60.0f;
  switchCooldown_ = std::max(0.0f, switchCooldown_ - dt);
  reloadCooldown_ = std::max(0.0f, reloadCooldown_ - dt);
  grenadeCooldown_ = std::max(0.0f, grenadeCooldown_ - dt);
  shieldCooldown_ = std::max(0.0f, shieldCooldown_ - dt);
  chargeCooldown_ = std::max(0.0f, chargeCooldown_ - dt);

  if (answerScreens(frame, dt)) return;

  const game::PlayerParts me = game::findPlayer(world_);
  game::playercontroller* pc = me.body;
  if (!pc || pc->hitpoints <= 0.0f) return;
  engine::GameObject& player = pc->gameObject();
  engine::GameObject* camera = pc->mycamera.get();
  if (!camera) return;
  const engine::Vec3 eye = camera->position();
  const engine::Vec3 view = camera->forward();

  // Where the shot leaves: the carried weapon's ray origin, beside the camera when the gun
  // is raised to the eye. The view is pointed so that this ray, not the camera's, meets the
  // target.
  const game::raycastfire* firer = player.getComponentInChildren<game::raycastfire>();
  const engine::Vec3 muzzle = firer ? firer->gameObject().position() : eye;

  Target t;
  const bool haveTarget = pickTarget(eye, t);
  if (haveTarget && target_.get() != t.zombie.get()) {
    target_ = t.zombie;
    aimHead_ = random_.value() < kHeadChance;
    if (policy_.humanHands) startTracking(*t.zombie.get());
  } else if (!haveTarget) {
    target_ = {};
  }
  unseenFor_ = haveTarget && !t.visible ? unseenFor_ + dt : 0.0f;

  // Survival's end: the bot calls it a day and walks into the horde, holding its fire.
  playSeconds_ += dt;
  const game::WaveManager* waves = game::WaveManager::instance.get();
  if (waves && waves->levelType == game::LevelType::Survival && policy_.survivalRoundSeconds > 0.0f &&
      playSeconds_ > policy_.survivalRoundSeconds) {
    if (haveTarget) {
      const LookStep turn = lookStep(view, t.chest - eye, dt, aim_);
      if (me.yawLook && me.yawLook->normalSens > 1e-3f)
        frame.addAnalog(engine::Axis::MouseX, turn.yawDeg / me.yawLook->normalSens);
      frame.addAnalog(engine::Axis::Vertical, 1.0f);
    }
    return;
  }

  const bool aim = haveTarget && t.visible && t.distance > kAimDistance;
  if (aim) frame.holdButton(engine::Button::Aim);

  // Look.
  engine::Vec3 wanted = flat(view);
  if (haveTarget) {
    const bool head = t.headInSight && (aimHead_ || !t.chestInSight);
    const engine::Vec3 point = head ? t.head : t.chest;
    wanted = policy_.humanHands ? handsAim(*t.zombie.get(), point, muzzle, dt) : point - muzzle;
  }
  const AimTuning tuning = policy_.humanHands ? AimTuning{aim_.maxTurnDegPerSecond, hands_.settleSeconds} : aim_;
  LookStep step = lookStep(view, wanted, dt, tuning);
  // A new target takes a moment to see: the view holds meanwhile.
  const bool reacting = policy_.humanHands && reactLeft_ > 0.0f;
  if (reacting) {
    reactLeft_ -= dt;
    step = {};
  }
  const game::playerrotate* yawLook = me.yawLook;
  const game::camerarotate* pitchLook = me.pitchLook;
  const float yawSens = yawLook ? (aim ? yawLook->aimSens : yawLook->normalSens) : 0.0f;
  const float pitchSens = pitchLook ? (aim ? pitchLook->aimSens : pitchLook->normalSens) : 0.0f;
  if (yawSens > 1e-3f) frame.addAnalog(engine::Axis::MouseX, step.yawDeg / yawSens);
  if (pitchSens > 1e-3f) frame.addAnalog(engine::Axis::MouseY, step.pitchDeg / pitchSens);

  // Fire when the shot's own line meets a live zombie near enough to be worth the round.
  // A weapon without a ray origin (a launcher, a bow) is judged by the crosshair.
  const engine::Vec3 shotAlong = firer ? firer->gameObject().forward() : view;
  engine::RaycastHit hit;
  const float reach = aim ? kAimedFireRange : kHipFireRange;
  if (policy_.humanHands) {
    // A person fires once the crosshair looks on the target, wherever the shot then goes.
    if (haveTarget && t.visible && !reacting && t.distance <= reach && glm::length(wanted) > 1e-4f &&
        glm::dot(glm::normalize(shotAlong), glm::normalize(wanted)) >=
            std::cos(hands_.fireToleranceDeg * engine::kDegToRad))
      frame.holdButton(engine::Button::Fire1);
  } else if (engine::physics(world_).raycast(muzzle, shotAlong, reach, hit) && liveZombieAt(hit.gameObject)) {
    frame.holdButton(engine::Button::Fire1);
  }

  manageWeapon(frame, player, nearestThreat_ < kQuietDistance, dt);
  if (const game::weaponselector* inventory = player.getComponent<game::weaponselector>())
    throwGrenade(frame, *inventory, t, haveTarget);
  setOffCharge(frame, player.position());
  raiseShield(frame, *pc);
  move(frame, player, view, dt);
}

void Autoplay::startTracking(const engine::GameObject& zombie) {
  reactLeft_ = handsRandom_.range(hands_.reactMin, hands_.reactMax);
  const float error = handsRandom_.range(hands_.errorMinDeg, hands_.errorMaxDeg);
  const float way = handsRandom_.range(0.0f, 360.0f) * engine::kDegToRad;
  // Sideways errors are the larger: the view sweeps across to a target more than up to it.
  errorYaw_ = error * std::cos(way);
  errorPitch_ = 0.6f * error * std::sin(way);
  lag_ = handsRandom_.range(hands_.lagMin, hands_.lagMax);
  trackedAt_ = zombie.position();
  trackedVelocity_ = engine::Vec3(0.0f);
}

engine::Vec3 Autoplay::handsAim(const engine::GameObject& zombie, const engine::Vec3& point, const engine::Vec3& from,
                                float dt) {
  const engine::Vec3 at = zombie.position();
  // The motion as an eye follows it: smoothed over a few frames.
  trackedVelocity_ += ((at - trackedAt_) / dt - trackedVelocity_) * (1.0f - std::exp(-dt / 0.15f));
  trackedAt_ = at;
  const float shrink = std::exp(-dt / std::max(hands_.errorSettle, 1e-3f));
  errorYaw_ *= shrink;
  errorPitch_ *= shrink;
  wobbleFor_ -= dt;
  if (wobbleFor_ <= 0.0f) {
    wobbleYaw_ = handsRandom_.range(-hands_.floorDeg, hands_.floorDeg);
    wobblePitch_ = 0.6f * handsRandom_.range(-hands_.floorDeg, hands_.floorDeg);
    wobbleFor_ = hands_.wobbleBeat;
  }
  const engine::Vec3 to = point - trackedVelocity_ * lag_ - from;
  const float yaw = (yawOf(to) + errorYaw_ + wobbleYaw_) * engine::kDegToRad;
  const float pitch = (pitchUpOf(to) + errorPitch_ + wobblePitch_) * engine::kDegToRad;
  return engine::Vec3(std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)) *
         glm::length(to);
}

std::vector<engine::Vec3> Autoplay::livePositions() const {
  std::vector<engine::Vec3> out;
  for (const game::Enemy* e : world_.findObjectsOfType<game::Enemy>())
    if (!e->dead()) out.push_back(e->gameObject().position());
  return out;
}

bool Autoplay::tap(engine::GameObject* o) {
  auto* button = o ? o->getComponent<engine::ui::Button>() : nullptr;
  if (!button || !button->isInteractable()) return false;
  auto& ui = world_.system<engine::ui::UiSystem>();
  ui.layout();
  const engine::ui::LaidOut* n = ui.laidOut(*o);
  if (!n) return false;
  const engine::ui::Rect seen = n->clipped ? n->screenRect.intersect(n->screenClip) : n->screenRect;
  if (seen.empty()) return false;
  // Where a finger would land: only if the button is what takes a touch there.
  const engine::Vec2 at = seen.center();
  if (engine::ui::findPressHandler(ui.hitTest(at)) != button) return false;
  world_.system<engine::ui::UiInput>().pointerDown(kFinger, at);
  fingerDown_ = true;
  fingerAt_ = at;
  return true;
}

void Autoplay::goBack(engine::InputFrame& frame) {
  if (const game::UIManager* menu = game::UIManager::Instance())
    if (const game::UIScreen* screen = menu->activeScreen.get())
      if (engine::ui::Button* back = screen->backButton.get(); back && tap(&back->gameObject())) return;
  frame.holdKey(engine::Key::Escape);
}

// What a player takes on the daily bonus screen: a chest on show (opened, then collected once
// its button comes), the day that is due, the free chest when it is ready. False when nothing
// is left to take, so the bot goes back.
bool Autoplay::claimDailyBonus(float dt) {
  if (engine::GameObject* chest = world_.find("UIRoot/ChestBoxScreen"); chest && chest->activeInHierarchy()) {
    if (tap(world_.find("UIRoot/ChestBoxScreen/TapToOpen"))) return true;
    if (tap(world_.find("UIRoot/ChestBoxScreen/Collect"))) {
      ++dailyClaims_;
      chestWait_ = 0.0f;
      return true;
    }
    chestWait_ += dt;
    if (chestWait_ < kChestPatience) return true;
    return false;
  }
  chestWait_ = 0.0f;
  if (const auto* daily = world_.findObjectOfType<game::DailyRewards>(); daily && daily->availableReward > 0)
    if (tap(world_.find("UIRoot/DailyBonusScreen/Days/Day" + std::to_string(daily->availableReward) + "/Claim"))) {
      ++dailyClaims_;
      return true;
    }
  return tap(world_.find("UIRoot/DailyBonusScreen/TimedReward/Open"));
}

bool Autoplay::answerScreens(engine::InputFrame& frame, float dt) {
  if (fingerDown_) {
    world_.system<engine::ui::UiInput>().pointerUp(kFinger, fingerAt_);
    fingerDown_ = false;
    uiWait_ = kTapBeat;
    return true;
  }
  // A person first answers the consent card: nothing plays until they do.
  if (engine::GameObject* yes = world_.find("AdsManager/ConsentPanel/Card/Yes"))
    if (auto* b = yes->getComponent<engine::ui::Button>(); b && b->isInteractable()) {
      tap(yes);
      return true;
    }
  // An advert: closed as soon as it can be; nothing else answers meanwhile.
  if (world_.find("AdsManager/AdOverlay")) {
    if (engine::GameObject* close = world_.find("AdsManager/AdOverlay/Close")) tap(close);
    return true;
  }
  const int scene = world_.scenes().activeSceneIndex();
  if (scene == kMenuScene) {
    uiWait_ = std::max(0.0f, uiWait_ - dt);
    answerMenu(frame, dt);
    return true;
  }
  if (scene != kPlayScene) return false;
  // The outcome panel: a look at what was paid, then Continue (Home after a failure).
  for (const char* panel : {"CompletePanel", "BonusCompletePanel", "FailPanel"}) {
    engine::GameObject* p = world_.find(panel);
    if (!p) continue;
    played_ = true;
    engine::GameObject* go = p->findChild(std::string(panel) == "FailPanel" ? "Box/Home" : "Box/Continue");
    if (!go || !go->activeInHierarchy()) continue;
    uiWait_ = std::max(0.0f, uiWait_ - dt);
    if (uiWait_ <= 0.0f && !tap(go)) uiWait_ = kTapBeat;
    return true;
  }
  uiWait_ = kTapBeat;
  return false;
}

void Autoplay::answerMenu(engine::InputFrame& frame, float dt) {
  game::UIManager* menu = game::UIManager::Instance();
  if (!menu || reading_) return;
  if (dragging()) return;
  // Nothing while a screen fades, the popup grows or a scene loads behind the bar.
  for (const auto& screen : menu->screenRefs)
    if (screen && screen->isFading) return;
  if (menu->popup && menu->popup->isScaling) return;
  if (menu->loadingScrn && menu->loadingScrn->activeInHierarchy()) return;
  if (uiWait_ > 0.0f) return;

  // A popup (the rating request, a notice): its last shown button, where "Later", "No" and
  // "OK" sit.
  if (game::UIPopup* popup = menu->popup.get(); popup && popup->isOpen()) {
    for (const engine::Handle<engine::ui::Button>& b : {popup->button3, popup->button2, popup->button1})
      if (b && b->isInteractable() && tap(&b->gameObject())) return;
    uiWait_ = kTapBeat;
    return;
  }
  const game::UIScreenType active = menu->GetActiveScreenType();
  if (!played_ && dailyVisited_ && policy_.shop && shopStep_ != ShopStep::Done &&
      (active == game::UIScreenType::Main || active == game::UIScreenType::Arsenal)) {
    if (shop(frame)) return;
  }
  if (active == game::UIScreenType::DailyBonus) {
    dailyVisited_ = true;
    if (claimDailyBonus(dt)) {
      uiWait_ = kTapBeat;
      return;
    }
    goBack(frame);
    uiWait_ = kTapBeat;
    return;
  }
  if (active != game::UIScreenType::Main) {
    goBack(frame);
    uiWait_ = kTapBeat;
    return;
  }
  if (played_) {
    // Home: a look at the menu, then what the top bar shows.
    homeFor_ += dt;
    if (homeFor_ < kHomeLook) return;
    if (const game::UITopBar* bar = world_.findObjectOfType<game::UITopBar>()) {
      auto number = [](const engine::Handle<engine::ui::Text>& t) { return t ? std::atoi(t->text.c_str()) : -1; };
      reading_ = MenuReading{number(bar->txt_UserCashInHand), number(bar->txt_UserGoldInHand),
                             number(bar->txt_UserLevelValue), dailyClaims_};
    }
    return;
  }
  // A look at the daily bonus first, as a player coming back takes what it offers.
  // (A start-up prompt may take the tap: the bot answers it and taps again.)
  if (!dailyVisited_) {
    if (++dailyTries_ <= kDailyTries) {
      if (!tap(world_.find("UIRoot/MainScreen/DailyBonusButton"))) uiWait_ = kTapBeat;
      return;
    }
    dailyVisited_ = true;
  }
  // Off to a session: PLAY, then the stage card (a campaign player takes a bonus or
  // survival round whose lock is gone).
  if (engine::GameObject* stage = world_.find("UIRoot/ModePanel/Box/Stage"); stage && stage->activeInHierarchy()) {
    std::string mode = "stage";
    if (policy_.otherModes && !lockShown("Bonus"))
      mode = "bonus";
    else if (policy_.otherModes && !lockShown("Survival"))
      mode = "survival";
    engine::GameObject* card =
        mode == "stage" ? stage
                        : world_.find(std::string("UIRoot/ModePanel/Box/") + (mode == "bonus" ? "Bonus" : "Survival"));
    if (tap(card)) {
      launched_ = mode;
      const game::WeaponCatalogue& catalogue = game::WeaponCatalogue::instance();
      const int slot = mode == "bonus"      ? catalogue.bonusSlot()
                       : mode == "survival" ? catalogue.survivalSlot()
                                            : storedInt(game::GameConfiguration::gameSelectedWeapon);
      const game::WeaponSlot* carried = catalogue.slot(slot);
      equippedAtLaunch_ = carried ? carried->weaponName : "none";
    } else {
      uiWait_ = kTapBeat;
    }
    return;
  }
  if (!tap(world_.find("UIRoot/MainScreen/PlayButton"))) uiWait_ = kTapBeat;
}

void Autoplay::move(engine::InputFrame& frame, engine::GameObject& player, const engine::Vec3& viewForward, float dt) {
  const engine::Vec3 here = player.position();
  const float moved = glm::length(flat(here - lastPosition_));
  lastPosition_ = here;

  const bool zombiesAbout = nearestThreat_ < 1e8f;
  if (!zombiesAbout) {
    stuckTimer_ = 0.0f;
    return;
  }
  engine::Vec3 forward = flat(viewForward);
  if (!(glm::length(forward) > 1e-4f)) return;
  forward = glm::normalize(forward);
  const engine::Vec3 right(forward.z, 0.0f, -forward.x);

  strafeTimer_ -= dt;
  if (strafeTimer_ <= 0.0f) {
    strafeSign_ = random_.value() < 0.5f ? -1.0f : 1.0f;
    strafeTimer_ = random_.range(0.8f, 2.5f);
  }
  // With nothing to shoot, every zombie in the arena is one to keep away from.
  if (cannotShoot_) {
    threatFrom_ = engine::Vec3(0.0f);
    for (game::Enemy* e : world_.findObjectsOfType<game::Enemy>()) {
      if (e->dead()) continue;
      const engine::Vec3 to = flat(e->gameObject().position() - here);
      const float ground = glm::length(to);
      if (ground > 1e-3f) threatFrom_ += to / (ground * ground);
    }
  }
  const engine::GameObject* hunted = target_.get();
  const Footing how =
      footing((hasThreat_ || cannotShoot_) && glm::length(threatFrom_) > 1e-6f, cannotShoot_, hunted, unseenFor_);
  const bool retreat = how == Footing::Retreat;
  const bool hunt = how == Footing::Hunt;
  const engine::Vec3 away = retreat ? -glm::normalize(threatFrom_) : engine::Vec3(0.0f);
  engine::Vec3 want = right * strafeSign_ + away * 2.0f;
  if (hunt) {
    const engine::Vec3 to = flat(hunted->position() - here);
    if (glm::length(to) > 1e-3f) want = glm::normalize(to) * 2.0f + right * strafeSign_ * 0.3f;
  }
  if (!(glm::length(want) > 1e-4f)) return;
  want = glm::normalize(want);

  // Look round for room, as a player glances at the walls: of the headings with room to
  // move, the one nearest what is wanted, favouring open ground over a corner.
  const engine::Vec3 from = here + engine::Vec3(0.0f, kRoomHeight, 0.0f);
  engine::Vec3 best = want;
  float bestScore = -1e9f;
  for (int i = 0; i < kHeadings; ++i) {
    const float a = static_cast<float>(i) * (360.0f / kHeadings) * engine::kDegToRad;
    const engine::Vec3 d(std::sin(a), 0.0f, std::cos(a));
    engine::RaycastHit hit;
    const float room = engine::physics(world_).raycast(from, d, kLookAhead, hit) ? hit.distance : kLookAhead;
    if (room < kMinRoom) continue;
    const float score = glm::dot(d, want) * 2.0f + room / kLookAhead + glm::dot(d, lastMove_) * 0.3f;
    if (score > bestScore) {
      bestScore = score;
      best = d;
    }
  }
  lastMove_ = best;

  // Pushing and going nowhere (boxed in, or a low prop): hop and try the other side.
  stuckTimer_ = moved < 1.0f * dt ? stuckTimer_ + dt : 0.0f;
  if (stuckTimer_ > 0.6f) {
    frame.holdButton(engine::Button::Jump);
    strafeSign_ = -strafeSign_;
    strafeTimer_ = random_.range(0.8f, 2.0f);
    stuckTimer_ = 0.0f;
  }

  const float speed = retreat || hunt ? 1.0f : 0.5f;
  frame.addAnalog(engine::Axis::Vertical, std::clamp(glm::dot(best, forward) * speed, -1.0f, 1.0f));
  frame.addAnalog(engine::Axis::Horizontal, std::clamp(glm::dot(best, right) * speed, -1.0f, 1.0f));
}

bool Autoplay::slotUsable(const game::weaponselector& inventory, int slot) const {
  if (slot < 0 || slot >= static_cast<int>(inventory.HaveWeapons.size()) ||
      !inventory.HaveWeapons[static_cast<std::size_t>(slot)])
    return false;
  const std::size_t i = static_cast<std::size_t>(slot);
  const int reserve = i < inventory.WeaponsAmmo.size() ? inventory.WeaponsAmmo[i] : 0;
  if (i < dryAt_.size() && dryAt_[i] >= 0 && dryAt_[i] == reserve) return false;
  if (reserve < 0) return true;  // a blade: never out of rounds
  if (i >= held_.size() || !held_[i]) return true;
  int clip = 0;
  if (i < inventory.Weapons.size())
    if (const engine::GameObject* w = inventory.Weapons[i].get()) {
      if (const auto* gun = w->getComponentInChildren<game::genericShooter>())
        clip = gun->currentammo;
      else if (const auto* special = w->getComponentInChildren<game::specialWeapon>())
        clip = special->currentammo;
    }
  return clip > 0 || reserve > 0;
}

int Autoplay::switchGoal(const game::weaponselector& inventory) const {
  const int count = static_cast<int>(inventory.HaveWeapons.size());
  int blade = -1;
  int slot = inventory.weaponIndex;
  for (int step = 0; step < count; ++step) {
    slot = inventory.nextInRotation(slot);
    if (slot < 0 || slot == inventory.inHand) break;
    if (!slotUsable(inventory, slot)) continue;
    const std::size_t i = static_cast<std::size_t>(slot);
    if (i < inventory.WeaponsAmmo.size() && inventory.WeaponsAmmo[i] < 0) {
      if (blade < 0) blade = slot;
      continue;
    }
    return slot;
  }
  return blade;
}

void Autoplay::manageWeapon(engine::InputFrame& frame, engine::GameObject& player, bool threatNear, float dt) {
  const game::weaponselector* inventory = player.getComponent<game::weaponselector>();
  cannotShoot_ = false;
  if (!inventory) return;
  // What the HUD's ammunition text shows: the clip and the reserve (none for a blade).
  const int clip = inventory->currentammo;
  const int reserve = inventory->reserveInHand();
  const int slot = inventory->inHand;
  const std::size_t slots = inventory->HaveWeapons.size();
  if (dryAt_.size() != slots) dryAt_.assign(slots, -1);
  if (held_.size() != slots) held_.assign(slots, false);
  if (slot >= 0 && static_cast<std::size_t>(slot) < slots) held_[static_cast<std::size_t>(slot)] = true;
  if (inventory->weaponIndex != clipFullSlot_) {
    clipFullSlot_ = inventory->weaponIndex;
    clipFull_ = clip;
  }
  clipFull_ = std::max(clipFull_, clip);

  // An empty clip over a reserve fills by itself; one that stays empty never will.
  const bool settled = inventory->canswitch && slot == inventory->weaponIndex;
  if (settled && clip <= 0 && reserve > 0) {
    emptyFor_ = stuckSlot_ == slot ? emptyFor_ + dt : 0.0f;
    stuckSlot_ = slot;
    if (emptyFor_ > kReloadPatience && slot >= 0 && static_cast<std::size_t>(slot) < slots)
      dryAt_[static_cast<std::size_t>(slot)] = reserve;
  } else {
    stuckSlot_ = -1;
    emptyFor_ = 0.0f;
  }

  const bool inHandUsable = reserve < 0 || clip > 0 || (reserve > 0 && slotUsable(*inventory, slot));
  if (!inHandUsable) {
    // Dry: to a firearm with rounds, else a blade; with neither, keep away and look again.
    cannotShoot_ = true;
    {
      const int goal = switchGoal(*inventory);
      const std::size_t g = static_cast<std::size_t>(goal);
      if (goal < 0 || (g < inventory->WeaponsAmmo.size() && inventory->WeaponsAmmo[g] < 0)) ranDry_ = true;
    }
    if (switchCooldown_ <= 0.0f && inventory->canswitch) {
      const int goal = switchGoal(*inventory);
      if (goal >= 0) frame.holdKey(engine::Key::LeftBracket);
      switchCooldown_ = goal >= 0 ? kSwitchBeat : 3.0f;
    }
    return;
  }
  if (reserve <= 0) return;  // a blade, or the last clip: nothing to reload from
  // A reload drops what is left in the clip, so the bot tops up only a nearly spent clip,
  // and only with nothing close enough to need shooting meanwhile.
  const bool empty = clip <= 0;
  bool topUp = !threatNear && clip * 4 <= clipFull_;
  if (policy_.humanHands) {
    quietFor_ = threatNear ? 0.0f : quietFor_ + dt;
    topUp = quietFor_ >= quietNeed_ && static_cast<float>(clip) <= topUpShare_ * static_cast<float>(clipFull_);
  }
  if ((empty || topUp) && reloadCooldown_ <= 0.0f) {
    frame.holdButton(engine::Button::Reload);
    reloadCooldown_ = 1.0f;
    if (policy_.humanHands) {
      topUpShare_ = handsRandom_.range(hands_.topUpMin, hands_.topUpMax);
      quietNeed_ = handsRandom_.range(hands_.quietMin, hands_.quietMax);
    }
  }
}

// A grenade at a group in the open, while the gun in the hands can still fire (the throw
// goes from a weapon that is ready).
void Autoplay::throwGrenade(engine::InputFrame& frame, const game::weaponselector& inventory, const Target& t,
                            bool haveTarget) {
  if (grenadeCooldown_ > 0.0f || inventory.grenade <= 0 || cannotShoot_ || !haveTarget) return;
  const engine::GameObject* aimed = t.zombie.get();
  if (!aimed || !grenadeWorthThrowing(t.distance, t.visible, aimed->position(), livePositions())) return;
  frame.holdButton(engine::Button::ThrowGrenade);
  grenadeCooldown_ = kGrenadeBeat;
}

// The shield (its key) when health runs low and the HUD still counts shields left.
void Autoplay::raiseShield(engine::InputFrame& frame, const game::playercontroller& body) {
  if (shieldCooldown_ > 0.0f || body.hitpoints >= kShieldHealth) return;
  const game::ZombieUIManager* hud = world_.findObjectOfType<game::ZombieUIManager>();
  if (!hud || !hud->shield || !hud->shield->isInteractable() || !hud->shieldNum_txt) return;
  const std::string& shown = hud->shieldNum_txt->text;  // "x2"
  const int left = shown.size() > 1 && shown[0] == 'x' ? std::atoi(shown.c_str() + 1) : 0;
  if (left <= 0) return;
  frame.holdKey(engine::Key::H);
  shieldCooldown_ = kShieldBeat;
}

bool Autoplay::lockShown(const char* mode) const {
  const engine::GameObject* lock = world_.find(std::string("UIRoot/ModePanel/Box/") + mode + "/Footer/Lock");
  const auto* picture = lock ? lock->getComponent<engine::ui::Image>() : nullptr;
  return !picture || picture->enabled();
}

bool Autoplay::dragging() {
  if (dragStep_ < 0) return false;
  auto& input = world_.system<engine::ui::UiInput>();
  if (dragStep_ == 0) {
    input.pointerDown(kFinger, dragFrom_);
  } else if (dragStep_ <= kDragSteps) {
    input.pointerMove(kFinger, dragFrom_ + (dragTo_ - dragFrom_) * (static_cast<float>(dragStep_) / kDragSteps));
  } else {
    input.pointerUp(kFinger, dragTo_);
    dragStep_ = -1;
    uiWait_ = 1.0f;  // the view flings on and settles
    return true;
  }
  ++dragStep_;
  return true;
}

void Autoplay::startDrag(const engine::Vec2& from, const engine::Vec2& to) {
  dragFrom_ = from;
  dragTo_ = to;
  dragStep_ = 0;
}

void Autoplay::notePurchase() {
  if (!pending_) return;
  const int cash = cashNow(), gold = goldNow();
  if (cash < pending_->cash || gold < pending_->gold) {
    const bool inGold = gold < pending_->gold;
    purchases_.push_back(
        {pending_->item, inGold ? "gold" : "cash", inGold ? pending_->gold - gold : pending_->cash - cash});
    pending_.reset();
    uiWait_ = kTapBeat;
    return;
  }
  if (++pending_->frames > kPurchasePatience) {
    refused_.push_back(pending_->item);
    pending_.reset();
  }
}

bool Autoplay::shop(engine::InputFrame& frame) {
  if (dragging()) return true;
  if (uiWait_ > 0.0f) return true;
  if (shopStep_ == ShopStep::Arsenal && shopArsenal(frame)) return true;
  if (shopStep_ == ShopStep::Upgrades && shopUpgrades(frame)) return true;
  return shopStep_ != ShopStep::Done;
}

// A shop step's way in and out, the same for the Arsenal and the upgrades panel: outside
// it (`in` false), the step's button on the main screen (from any other screen, Back first)
// until it has been entered, then on to `next`; inside it, a pending purchase watched until
// the balance shows it. A value is what shop()'s step returns this frame; none: shop on.
std::optional<bool> Autoplay::shopDoor(engine::InputFrame& frame, bool in, const char* button, ShopStep next) {
  if (!in) {
    if (shopEntered_ || shopTaps_ > kShopTapLimit) {
      shopStep_ = next;
      shopEntered_ = false;
      return next != ShopStep::Done;
    }
    if (game::UIManager* menu = game::UIManager::Instance();
        menu && menu->GetActiveScreenType() != game::UIScreenType::Main) {
      goBack(frame);
      uiWait_ = kTapBeat;
      return true;
    }
    ++shopTaps_;
    if (tap(world_.find(button))) shopEntered_ = true;
    uiWait_ = kTapBeat;
    return true;
  }
  shopEntered_ = true;
  if (pending_) {
    notePurchase();
    return true;
  }
  return std::nullopt;
}

// The Arsenal: the best affordable weapon option, bought through its tab, its tile (dragged
// into view when it is past the showcase's edge) and the tile's or the stat panel's button;
// back to the main screen once nothing is left worth buying.
bool Autoplay::shopArsenal(engine::InputFrame& frame) {
  game::UIManager* menu = game::UIManager::Instance();
  const bool in = menu && menu->GetActiveScreenType() != game::UIScreenType::Main;
  if (const std::optional<bool> busy = shopDoor(frame, in, "UIRoot/MainScreen/ArsenalButton", ShopStep::Upgrades))
    return *busy;
  game::WeaponStoreManager* store = world_.findObjectOfType<game::WeaponStoreManager>();
  std::optional<WeaponOffer> offer;
  if (store && shopTaps_ <= kShopTapLimit) offer = bestWeaponOffer(viewArsenal(*store), cashNow(), goldNow(), refused_);
  if (!offer) {
    goBack(frame);
    uiWait_ = kTapBeat;
    return true;
  }
  ++shopTaps_;
  uiWait_ = kTapBeat;
  const std::string screen = "UIRoot/ArsenalScreen/";
  engine::GameObject* showcase = world_.find(screen + "Showcases/" + offer->category);
  if (!showcase || !showcase->activeInHierarchy()) {
    if (!tap(world_.find(screen + "Tabs/" + offer->category))) refused_.push_back(offer->item());
    return true;
  }
  const std::string tile = screen + "Showcases/" + offer->category + "/Content/" + offer->weapon;
  const bool onPanel = store->currentWeaponAttributes && store->currentWeaponAttributes->weaponName == offer->weapon;
  std::string target = tile + "/Select/Button";
  if (offer->kind == WeaponOffer::Kind::Upgrade) target = onPanel ? screen + "Stats/Upgrade" : tile;
  if (tap(world_.find(target))) {
    if (offer->kind == WeaponOffer::Kind::Equip)
      refused_.push_back(offer->item());  // looked at again only if the equip did not take
    else if (target != tile)
      pending_ = Pending{offer->item(), cashNow(), goldNow(), 0};
    return true;
  }
  // Not where a finger can reach it: drag the showcase to bring the tile in.
  auto& ui = world_.system<engine::ui::UiSystem>();
  ui.layout();
  const engine::GameObject* tileObject = world_.find(tile);
  const engine::ui::LaidOut* view = ui.laidOut(*showcase);
  const engine::ui::LaidOut* at = tileObject ? ui.laidOut(*tileObject) : nullptr;
  if (!view || !at || (offer->kind == WeaponOffer::Kind::Upgrade && target != tile)) {
    refused_.push_back(offer->item());
    return true;
  }
  const engine::Vec2 centre = view->screenRect.center();
  const float width = view->screenRect.size().x;
  const float off = at->screenRect.center().x - centre.x;
  if (std::abs(off) < 1.0f) {
    refused_.push_back(offer->item());
    return true;
  }
  const float by = std::clamp(-off, -0.6f * width, 0.6f * width);
  startDrag(centre - engine::Vec2(by * 0.5f, 0.0f), centre + engine::Vec2(by * 0.5f, 0.0f));
  return true;
}

// The player upgrades panel: one level a visit of health or of an upgrade that adds shields,
// the lowest first, while the cash is more than the price and the price within its share.
bool Autoplay::shopUpgrades(engine::InputFrame& frame) {
  constexpr const char* kPanel = "UIRoot/UpgradesPanel";
  engine::GameObject* panelObject = world_.find(kPanel);
  const bool open = panelObject && panelObject->activeInHierarchy();
  if (const std::optional<bool> busy = shopDoor(frame, open, "UIRoot/MainScreen/UpgradesButton", ShopStep::Done))
    return *busy;
  uiWait_ = kTapBeat;
  const game::UpgradesPanel* panel = panelObject->getComponent<game::UpgradesPanel>();
  // One level a visit, so the panel lasts the game, of the upgrades that reach play: health, and
  // the four that each add shields (invincibility, shield, ammunition, vest). The one at the
  // lowest level first (the panel's order on a tie), when its price is within a quarter of
  // the cash (or at any price the panel takes once the player has gone kUpgradeWaitSessions
  // sessions without a purchase, and the Arsenal sold nothing this visit); else the next.
  bool boughtHere = false;
  for (const Purchase& p : purchases_)
    for (const auto& [index, name] : kPlayerUpgrades)
      if (p.item.rfind(std::string(name) + " ", 0) == 0) boughtHere = true;
  const int cash = cashNow();
  // The level the panel prices from: its own once the upgrade is selected.
  auto levelOf = [&](int i) {
    return panel && panel->selectedUpgradeIndex == i ? panel->upgradeLevel : game::UpgradesPanel::storedLevel(i);
  };
  int pick = -1, level = 0;
  std::string name;
  for (const auto& [index, what] : kPlayerUpgrades) {
    if (!panel || boughtHere) break;
    const int at = levelOf(index);
    if (at >= game::UpgradesPanel::kMaxLevel || at >= static_cast<int>(panel->prices.size())) continue;
    const int cost = panel->prices[static_cast<std::size_t>(at)];
    if (!upgradeWithinReach(cost, cash, policy_.sessionsWithoutPurchase, !purchases_.empty())) continue;
    if (pick >= 0 && at >= level) continue;
    pick = index;
    level = at;
    name = what;
  }
  const std::string item = name + " " + std::to_string(level + 1);
  const bool buy =
      pick >= 0 && shopTaps_ <= kShopTapLimit && std::find(refused_.begin(), refused_.end(), item) == refused_.end();
  ++shopTaps_;
  if (!buy) {
    if (!tap(world_.find("UIRoot/UpgradesPanel/Box/Close"))) shopStep_ = ShopStep::Done;
    return true;
  }
  if (panel->selectedUpgradeIndex != pick) {
    if (!tap(world_.find("UIRoot/UpgradesPanel/Box/Tiles/Tile" + std::to_string(pick)))) refused_.push_back(item);
    return true;
  }
  if (tap(world_.find("UIRoot/UpgradesPanel/Box/Detail/Upgrade")))
    pending_ = Pending{item, cash, goldNow(), 0};
  else
    refused_.push_back(item);
  return true;
}

// The grenade charge, when a group stands within its blast and the player stands clear.
void Autoplay::setOffCharge(engine::InputFrame& frame, const engine::Vec3& here) {
  if (chargeCooldown_ > 0.0f) return;
  const game::ZombieUIManager* hud = game::ZombieUIManager::instance.get();
  if (!hud || !hud->grenadeText || std::atoi(hud->grenadeText->text.c_str()) <= 0) return;
  for (const game::explosive* charge : world_.findObjectsOfType<game::explosive>()) {
    if (!charge->grenadeBarrel || !charge->waitOver || !charge->gameObject().activeInHierarchy()) continue;
    if (!chargeWorthSettingOff(here, charge->gameObject().position(), charge->radius, livePositions())) continue;
    frame.holdKey(engine::Key::K);
    chargeCooldown_ = kChargeBeat;
    return;
  }
}

}  // namespace app
