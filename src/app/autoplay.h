#pragma once
// The autoplay bot: an input source that plays a session the way a person at the controls
// would. Around play it taps through the screens as a player's finger does (through the
// UI's own touch routing, so a covered button does not answer): the consent card, an
// advert's close control, the menu's PLAY and stage card, the outcome panel's Continue
// (Home after a failure), and back home it reads the top bar. A campaign's player (MenuPolicy)
// also shops in the Arsenal and the player upgrades before it plays, and takes the bonus and
// survival rounds once their padlocks are gone. In play it looks at the scene
// (where the zombies stand, what is under the crosshair, what the HUD's ammunition count
// says) and answers only through the virtual controls: the look axes, the movement axes,
// fire, aim, reload, jump, the grenade, the grenade charge, the weapon-switch key and the
// shield key. It never touches game state, so a session it wins is a session a player could
// win.
//
// Deterministic: it draws its small variations from its own seeded random source and reads
// the frame time it is handed, so a fixed frame time and seed give the same game.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/input/input_source.h"
#include "engine/scene/object.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace game {
struct WeaponAttributes;
class weaponselector;
class playercontroller;
}  // namespace game

namespace app {

// How the bot turns its view: toward the wanted direction by a share of the remaining angle
// each frame (so the look behaviours' own easing does not make it overshoot), never faster
// than a hand on a mouse would turn.
struct AimTuning {
  float maxTurnDegPerSecond = 360.0f;
  float settleSeconds = 0.05f;  // time constant of the turn toward the target
};

struct LookStep {
  float yawDeg = 0.0f;    // positive turns right
  float pitchDeg = 0.0f;  // positive looks up
};

// The turn for one frame of dt seconds from looking along `viewForward` toward `wanted`
// (both world directions, need not be unit length). Yaw takes the short way round.
LookStep lookStep(const engine::Vec3& viewForward, const engine::Vec3& wanted, float dt, const AimTuning& tuning = {});

// What the menu's top bar showed once the bot came home from its session.
struct MenuReading {
  int cash = 0;
  int gold = 0;
  int level = 0;
  int dailyClaims = 0;  // daily bonus days and chests the bot claimed on its visit
};

// One thing the bot bought in the menu, as the balance it watched fell by the price.
struct Purchase {
  std::string item;      // "smg upgrade 2", "carbine", "health 3", "shields 1"
  std::string currency;  // "cash" or "gold"
  int price = 0;
};

// A campaign player's habits in the menu: it shops before it plays (the Arsenal, then the
// player upgrades) and launches bonus or survival rounds when their locks are gone.
struct MenuPolicy {
  bool shop = false;
  bool otherModes = false;
  // Survival has no end but the player's: after this long (0: never) the bot stops fighting,
  // so a campaign's round ends (and pays) in reasonable time. Soaks and long runs fight on.
  float survivalRoundSeconds = 0.0f;
  // Play with a good player's hands rather than exact aim (HumanHands); a campaign does, so
  // that what it measures is what a person could do.
  bool humanHands = false;
  // Sessions in a row the campaign's player has gone without a purchase: from
  // kUpgradeWaitSessions on, a player upgrade is bought whenever the panel sells it, past the
  // share of the cash it otherwise keeps to.
  int sessionsWithoutPurchase = 0;
};
constexpr int kUpgradeWaitSessions = 2;
// A player upgrade at this price is bought: the panel sells only below the cash, and the bot
// keeps to a quarter of it (so the next gun stays within reach) until it has gone
// kUpgradeWaitSessions sessions without a purchase and bought nothing yet this visit.
bool upgradeWithinReach(int price, int cash, int sessionsWithoutPurchase, bool boughtThisVisit);

// A good player's hands, as the bot plays with them when its policy asks: a beat before the
// view starts toward a new target, a first aim off by some degrees that shrinks while the
// player tracks it (never quite to nothing), an aim that trails a moving target (a running
// zombie's head is often missed), fire when the crosshair looks on the target rather than
// when the shot would surely hit, and clips topped up at a varied share once it has been
// quiet a moment. Every draw comes from the bot's seeded source, so a run repeats.
struct HumanHands {
  float reactMin = 0.18f, reactMax = 0.38f;      // s before the view turns toward a new target
  float errorMinDeg = 2.0f, errorMaxDeg = 6.0f;  // the first aim's error
  float errorSettle = 0.45f;                     // s: the time constant the error shrinks by
  float floorDeg = 0.6f;                         // the wobble that remains, either way
  float wobbleBeat = 0.15f;                      // s between two wobbles
  float lagMin = 0.08f, lagMax = 0.2f;           // s the aim trails a moving target by
  float fireToleranceDeg = 1.5f;                 // fires once the view is this near its aim
  float settleSeconds = 0.1f;                    // the turn's time constant (exact aim: 0.05)
  float topUpMin = 0.2f, topUpMax = 0.55f;       // share of the clip left when it tops up
  float quietMin = 0.4f, quietMax = 1.5f;        // s of quiet before it does
};

// The campaign's weapon policy, on what the Arsenal shows. The bot plays the automatic
// firearms (a clip of 20 or more). Each such gun is a road: bought (it comes equipped at its
// base stats) or equipped for nothing when owned, then its upgrade steps in turn. A road
// counts from its first point past the strongest gun owned, when everything up to there is
// affordable now; its worth is the best damage a shot gains over that gun (what decides how
// many hits a zombie takes) per price to get there, at any point of it (a gold piece counted
// as 100 cash), so a gun whose base is weaker but whose steps go further is still valued.
// The offer is the first action of the road worth most, unless a road worth more wants the
// same currency and the wallet holds most of its entry already: then the bot saves. A
// stronger gun owned but not carried is equipped first, unless the carried gun is on its way
// past it.
struct WeaponView {
  std::string name, category;
  const game::WeaponAttributes* record = nullptr;  // the store's record: prices and steps
  bool firearm = false;                            // a gun the bot plays (automatic, clip of 20 or more)
  bool owned = false, equipped = false;
  int level = 0;             // upgrade steps bought
  int damage = 0, clip = 0;  // as the stat keys hold them now
};
struct WeaponOffer {
  enum class Kind { Equip, Buy, Upgrade } kind = Kind::Buy;
  std::string weapon, category;
  bool gold = false;
  int price = 0;
  int step = 0;        // an upgrade's step number, from 1
  double worth = 0.0;  // damage a shot gained per cash, at the road's best point
  std::string item() const;
};
constexpr int kCashPerGold = 100;
constexpr double kSaveReach = 1.25;  // saves for a road whose entry is within this times the wallet
std::optional<WeaponOffer> bestWeaponOffer(const std::vector<WeaponView>& weapons, int cash, int gold,
                                           const std::vector<std::string>& refused = {});

// The bot's decisions in play, on what it sees (positions in metres, judged on the ground),
// apart from the controls that carry them out.
// The grenade charge: worth setting off with a group (two or more) within its blast and the
// player clear of that blast by a margin.
bool chargeWorthSettingOff(const engine::Vec3& player, const engine::Vec3& charge, float blastRadius,
                           const std::vector<engine::Vec3>& zombies);
// A thrown grenade: at a target in sight between the throwing distances, with a group of
// three or more (the target among them) about it.
bool grenadeWorthThrowing(float targetDistance, bool targetVisible, const engine::Vec3& target,
                          const std::vector<engine::Vec3>& zombies);
// How the bot moves with zombies about: away when something pushes (zombies too near, or any
// zombie once it has nothing to shoot with), after a target out of sight for a while (one held
// up behind a prop would keep the wave from ending), else side to side as it fights.
enum class Footing { Strafe, Retreat, Hunt };
Footing footing(bool pushed, bool cannotShoot, bool haveTarget, float targetUnseenFor);

class Autoplay final : public engine::InputSource {
 public:
  Autoplay(engine::World& world, std::uint64_t seed);

  // Played a session, came back to the menu and read its top bar.
  bool cameHome() const { return reading_.has_value(); }
  const std::optional<MenuReading>& menuReading() const { return reading_; }

  void contribute(engine::InputFrame& frame) override;
  void reset() override;

  void setPolicy(const MenuPolicy& policy) { policy_ = policy; }
  const MenuPolicy& policy() const { return policy_; }
  const std::vector<Purchase>& purchases() const { return purchases_; }
  // What the bot launched from the mode panel ("stage", "bonus", "survival"; empty before),
  // and the weapon the store had equipped as it did.
  const std::string& launched() const { return launched_; }
  const std::string& equippedAtLaunch() const { return equippedAtLaunch_; }
  // Every firearm carried was dry at once, at some moment of play.
  bool ranDry() const { return ranDry_; }

 private:
  struct Target {
    engine::Handle<engine::GameObject> zombie;
    engine::Vec3 head{0.0f}, chest{0.0f};
    float distance = 0.0f;
    bool headInSight = false, chestInSight = false;
    bool visible = false;
  };

  // The screens around play; true while they keep the bot from playing this frame.
  bool answerScreens(engine::InputFrame& frame, float dt);
  void answerMenu(engine::InputFrame& frame, float dt);
  // Where a claim of the daily bonus will go once the screen can pay it: true when it
  // claimed (and the screen is left as the claim leaves it).
  bool claimDailyBonus(float dt);
  // Puts the finger down on a button, when a tap there would reach it; it lifts next frame.
  bool tap(engine::GameObject* button);
  // The way back on a menu screen: its back button, or Escape.
  void goBack(engine::InputFrame& frame);

  bool pickTarget(const engine::Vec3& eye, Target& out);
  bool lineOfSight(const engine::Vec3& eye, const engine::Vec3& point, const engine::GameObject& zombie) const;
  void move(engine::InputFrame& frame, engine::GameObject& player, const engine::Vec3& viewForward, float dt);
  void manageWeapon(engine::InputFrame& frame, engine::GameObject& player, bool threatNear, float dt);
  // Whether a carried slot is worth switching to: a blade, rounds in it, or never yet held.
  bool slotUsable(const game::weaponselector& inventory, int slot) const;
  // The slot the switch should go to, walking the rotation as the switch key does: a
  // firearm with rounds first, else a blade; -1 when nothing carried is better.
  int switchGoal(const game::weaponselector& inventory) const;
  void throwGrenade(engine::InputFrame& frame, const game::weaponselector& inventory, const Target& t, bool haveTarget);
  // The grenade charge (its key) when a group stands about it and the player does not.
  void setOffCharge(engine::InputFrame& frame, const engine::Vec3& here);
  std::vector<engine::Vec3> livePositions() const;  // where the live zombies stand
  // The menu's store by the campaign policy; true while it keeps the bot from playing.
  bool shop(engine::InputFrame& frame);
  enum class ShopStep;
  std::optional<bool> shopDoor(engine::InputFrame& frame, bool in, const char* button, ShopStep next);
  bool shopArsenal(engine::InputFrame& frame);
  bool shopUpgrades(engine::InputFrame& frame);
  // A finger dragged across a scroll view, a step a frame; true while it is under way.
  bool dragging();
  void startDrag(const engine::Vec2& from, const engine::Vec2& to);
  // What the balance fell by since the last tap that bought, noted as a purchase.
  void notePurchase();
  bool lockShown(const char* mode) const;
  void raiseShield(engine::InputFrame& frame, const game::playercontroller& body);
  // Human hands: a new target's reaction, first error and trail; then, each frame, where the
  // player thinks the target is (the point trailing its motion, off by the error now).
  void startTracking(const engine::GameObject& zombie);
  engine::Vec3 handsAim(const engine::GameObject& zombie, const engine::Vec3& point, const engine::Vec3& from,
                        float dt);

  engine::World& world_;
  engine::Random random_;
  AimTuning aim_;

  engine::Handle<engine::GameObject> target_;
  bool aimHead_ = false;
  float nearestThreat_ = 1e9f;
  engine::Vec3 threatFrom_{0.0f};
  bool hasThreat_ = false;

  engine::Vec3 lastMove_{0.0f};
  float strafeSign_ = 1.0f;
  float strafeTimer_ = 0.0f;
  engine::Vec3 lastPosition_{0.0f};
  float stuckTimer_ = 0.0f;
  float reloadCooldown_ = 0.0f;
  float switchCooldown_ = 0.0f;
  int clipFullSlot_ = -1;
  int clipFull_ = 0;
  // Slots whose empty clip would not fill from the reserve they show (a reload that never
  // comes), with the reserve they showed: dry until that reserve changes.
  std::vector<int> dryAt_;
  int stuckSlot_ = -1;
  float emptyFor_ = 0.0f;
  std::vector<bool> held_;  // slots that have been in the hands
  bool cannotShoot_ = false;
  float grenadeCooldown_ = 0.0f;
  float shieldCooldown_ = 0.0f;

  // Around play.
  bool fingerDown_ = false;
  engine::Vec2 fingerAt_{0.0f};
  float uiWait_ = 0.0f;        // a player's beat before the next tap
  bool played_ = false;        // a session has run
  bool dailyVisited_ = false;  // the daily bonus was looked at before playing
  int dailyClaims_ = 0;
  int dailyTries_ = 0;
  float chestWait_ = 0.0f;  // time spent on a presented chest, so a stuck one is left
  float homeFor_ = 0.0f;
  std::optional<MenuReading> reading_;

  // The campaign's menu habits.
  MenuPolicy policy_;
  enum class ShopStep { Arsenal, Upgrades, Done } shopStep_ = ShopStep::Arsenal;
  bool shopEntered_ = false;  // the current shop step's screen or panel was opened
  int shopTaps_ = 0;          // taps spent shopping this visit, so a shop that never buys is left
  struct Pending {
    std::string item;
    int cash = 0, gold = 0;  // the balances before the tap
    int frames = 0;
  };
  std::optional<Pending> pending_;
  std::vector<Purchase> purchases_;
  std::vector<std::string> refused_;  // items whose tap bought nothing this visit
  int dragStep_ = -1;
  engine::Vec2 dragFrom_{0.0f}, dragTo_{0.0f};
  std::string launched_;
  std::string equippedAtLaunch_;
  bool ranDry_ = false;
  float chargeCooldown_ = 0.0f;
  float unseenFor_ = 0.0f;  // time the target has been out of sight
  float playSeconds_ = 0.0f;

  // Human hands (policy_.humanHands), with a source of their own so they leave the other
  // draws alone.
  HumanHands hands_;
  engine::Random handsRandom_;
  float reactLeft_ = 0.0f;
  float errorYaw_ = 0.0f, errorPitch_ = 0.0f;  // degrees, shrinking while tracking
  float wobbleYaw_ = 0.0f, wobblePitch_ = 0.0f, wobbleFor_ = 0.0f;
  float lag_ = 0.0f;
  engine::Vec3 trackedAt_{0.0f}, trackedVelocity_{0.0f};
  float topUpShare_ = 0.25f, quietNeed_ = 0.0f, quietFor_ = 0.0f;
};

}  // namespace app
