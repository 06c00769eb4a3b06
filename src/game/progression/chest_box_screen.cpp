/*
 * Runs one chest at a time from presentation to payout. InitChestScreen clears the overlay and
 * dresses it for the kind, a tap starts the reveal() coroutine, which draws the gift and shows it
 * in timed steps, and OnCollectReward pays it. These steps share giftReward, isOpened and
 * currentChestType, and ResetScreen returns all three to empty at both ends of the cycle. The
 * animator on the chest object has to be enabled before it is told to open, because enabling it
 * clears its opened state.
 */
#include "game/progression/chest_box_screen.h"

#include <cmath>
#include <variant>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/ui/tween.h"
#include "game/economy/wallet.h"
#include "game/frontend/find_in_scene.h"
#include "game/frontend/ui_element_animation_controller.h"
#include "game/frontend/ui_top_bar.h"
#include "game/state/game_configuration.h"
#include "game/state/game_keys.h"

namespace game {

namespace {
constexpr const char* kTag = "chest";
using GC = GameConfiguration;

void setSlide(const engine::GameObject* o, bool on) {
  if (!o) return;
  if (auto* slide = o->getComponent<UIElementAnimationController>()) slide->setEnabled(on);
}
void showButton(const engine::Handle<engine::ui::Button>& b, bool on) {
  if (b) b->gameObject().setActive(on);
}
}  // namespace

ROTLINE_BEHAVIOUR(ChestBoxAnimator) {
  t.field("openSprite", &ChestBoxAnimator::openSprite);
  t.method("SetTrigger", &ChestBoxAnimator::SetTrigger);
}

ROTLINE_BEHAVIOUR(UIChestBoxScreen) {
  t.field("chestBox", &UIChestBoxScreen::chestBox);
  t.field("img_gift", &UIChestBoxScreen::img_gift);
  t.field("img_Ribbon", &UIChestBoxScreen::img_Ribbon);
  t.field("img_Tittle", &UIChestBoxScreen::img_Tittle);
  t.field("img_StarBurst", &UIChestBoxScreen::img_StarBurst);
  t.field("img_BgCount", &UIChestBoxScreen::img_BgCount);
  t.field("txt_RewardCount", &UIChestBoxScreen::txt_RewardCount);
  t.field("txt_Tittle", &UIChestBoxScreen::txt_Tittle);
  t.field("btn_TapToOpenBox", &UIChestBoxScreen::btn_TapToOpenBox);
  t.field("btn_CollectReward", &UIChestBoxScreen::btn_CollectReward);
  t.field("anim_Silver", &UIChestBoxScreen::anim_Silver);
  t.field("anim_Golden", &UIChestBoxScreen::anim_Golden);
  t.field("spr_GoldenChest", &UIChestBoxScreen::spr_GoldenChest);
  t.field("spr_SilverChest", &UIChestBoxScreen::spr_SilverChest);
  t.field("spr_GoldenChestTittle", &UIChestBoxScreen::spr_GoldenChestTittle);
  t.field("spr_SilverChestTittle", &UIChestBoxScreen::spr_SilverChestTittle);
  t.field("spr_Cash", &UIChestBoxScreen::spr_Cash);
  t.field("spr_Gold", &UIChestBoxScreen::spr_Gold);
  t.field("spr_CashBg", &UIChestBoxScreen::spr_CashBg);
  t.field("spr_GoldBg", &UIChestBoxScreen::spr_GoldBg);
  t.method("InitChestScreen", &UIChestBoxScreen::InitChestScreenNamed);
  t.method("OnOpenBox", &UIChestBoxScreen::OnOpenBox);
  t.method("OnCollectReward", &UIChestBoxScreen::OnCollectReward);
  t.method("ResetScreen", &UIChestBoxScreen::ResetScreen);
  t.method("Enable", &UIChestBoxScreen::Enable);
}

// ---- ChestBoxAnimator ----

void ChestBoxAnimator::onEnable() {
  phase_ = 0.0f;
  // Without this, update() would stay idle for the next chest after one had been opened.
  opened = false;
}

void ChestBoxAnimator::update() {
  if (opened) return;
  phase_ += time().deltaTime;
  // A slow breath, so a waiting chest asks to be tapped.
  const float s = 1.0f + 0.045f * std::sin(phase_ * 5.0f);
  // Height mirrors width around 1, so the chest squashes and stretches: at s = 1.045 it is 0.955
  // high. With the phase times 5, one full breath takes 2π/5, about 1.26 seconds.
  gameObject().setLocalScale(engine::Vec3(s, 2.0f - s, 1.0f));
}

void ChestBoxAnimator::SetTrigger(const std::string& trigger) {
  if (trigger != "Open") return;
  // Set before the tween starts, since update() would otherwise write its own scale over the tween
  // in each frame.
  opened = true;
  if (auto* image = gameObject().getComponent<engine::ui::Image>(); image && !openSprite.empty())
    image->sprite = openSprite;
  gameObject().setLocalScale(engine::Vec3(1.25f));
  world().system<engine::ui::Tweener>().scaleTo(gameObject(), engine::Vec3(1.0f), 0.3f).ease(engine::ui::Ease::OutBack);
}

// ---- UIChestBoxScreen ----

std::pair<std::string, int> UIChestBoxScreen::GetRandomGift(ChestType chest, engine::Random& random) {
  // The amount 0 matters: OnCollectReward pays only amounts above zero.
  if (chest != ChestType::Silver && chest != ChestType::Golden) return {"empty", 0};
  // Draws 0 to 5 give cash and higher ones give gold. The conditional then makes just one further
  // draw, for the amount in the chosen currency.
  const bool cash = random.range(0, 8) < 6;
  if (chest == ChestType::Silver)
    return cash ? std::pair<std::string, int>{GC::gameCashKey, random.range(100, 200)}
                : std::pair<std::string, int>{GC::gameGoldKey, random.range(5, 13)};
  return cash ? std::pair<std::string, int>{GC::gameCashKey, random.range(3000, 5000)}
              : std::pair<std::string, int>{GC::gameGoldKey, random.range(50, 100)};
}

void UIChestBoxScreen::awake() {
  if (chestBox) {
    img_ChestBox = chestBox->getComponent<engine::ui::Image>();
    animatorBox = chestBox->getComponent<ChestBoxAnimator>();
  }
  // The listeners hold a handle and look it up at each click, so a click after this screen is gone
  // does nothing.
  engine::Handle<UIChestBoxScreen> self(this);
  if (btn_TapToOpenBox)
    btn_TapToOpenBox->onClick.addListener([self] {
      if (auto* s = self.get()) s->OnOpenBox();
    });
  if (btn_CollectReward)
    btn_CollectReward->onClick.addListener([self] {
      if (auto* s = self.get()) s->OnCollectReward();
    });
}

// The overlay starts switched off and is switched on by the first chest it presents, which
// must not be reset by the start that follows.
void UIChestBoxScreen::start() {
  if (currentChestType == ChestType::None) ResetScreen();
}

void UIChestBoxScreen::setShown(const engine::Handle<engine::ui::Image>& image, bool on) {
  if (image) image->gameObject().setActive(on);
}

void UIChestBoxScreen::ResetScreen() {
  // A reveal still waiting would go on to show the burst, gift and collect button over the cleared
  // screen.
  if (revealRoutine_) stopRoutine(revealRoutine_);
  revealRoutine_ = 0;
  // The string must match the one given to invoke() in InitChestScreen, or a late call would start
  // the motion on a chest that has been cleared.
  cancelInvoke("Enable");
  if (animatorBox) animatorBox->setEnabled(false);
  setSlide(chestBox.get(), false);
  if (auto* bg = gameObject().getComponent<engine::ui::Image>()) bg->setEnabled(false);
  setShown(img_Ribbon, false);
  setShown(img_ChestBox, false);
  setShown(img_gift, false);
  if (img_gift) setSlide(&img_gift->gameObject(), false);
  setShown(img_Tittle, false);
  setShown(img_StarBurst, false);
  setShown(img_BgCount, false);
  if (txt_RewardCount) txt_RewardCount->gameObject().setActive(false);
  showButton(btn_TapToOpenBox, false);
  showButton(btn_CollectReward, false);
  currentChestType = ChestType::None;
  isOpened = false;
  // A gift drawn but not collected is lost here, and amount 0 blocks any later payment.
  giftReward = {"empty", 0};
}

void UIChestBoxScreen::InitChestScreenNamed(const engine::Value& chest) {
  // A number is cast directly and a string must equal an enum name exactly: 2 and "Golden" both
  // present the golden chest, while "golden" ends at the warning.
  if (const int* n = std::get_if<int>(&chest)) return InitChestScreen(static_cast<ChestType>(*n));
  if (const std::string* name = std::get_if<std::string>(&chest)) {
    for (const auto& [text, type] : engine::EnumNames<ChestType>::values)
      if (*name == text) return InitChestScreen(type);
  }
  engine::log::warn(kTag, "InitChestScreen: no chest kind in the binding's argument; nothing is shown");
}

void UIChestBoxScreen::InitChestScreen(ChestType chest) {
  if (!gameObject().activeSelf()) gameObject().setActive(true);
  ResetScreen();
  // This has to follow ResetScreen, which sets the type to None. It also tells start() that a
  // chest is already on show.
  currentChestType = chest;
  if (chest == ChestType::Silver || chest == ChestType::Golden) {
    const bool silver = chest == ChestType::Silver;
    if (img_Tittle) img_Tittle->sprite = silver ? spr_SilverChestTittle : spr_GoldenChestTittle;
    if (txt_Tittle) txt_Tittle->text = silver ? "SILVER CHEST" : "GOLDEN CHEST";
    if (animatorBox) animatorBox->openSprite = silver ? anim_Silver : anim_Golden;
    if (img_ChestBox) img_ChestBox->sprite = silver ? spr_SilverChest : spr_GoldenChest;
  }
  if (auto* bg = gameObject().getComponent<engine::ui::Image>()) bg->setEnabled(true);
  setShown(img_Ribbon, true);
  setShown(img_Tittle, true);
  setSlide(chestBox.get(), true);
  setShown(img_ChestBox, true);
  // The bob waits a second while the chest slides in. A tap within that second enables the
  // animator from reveal() instead.
  invoke("Enable", 1.0f);
  showButton(btn_TapToOpenBox, true);
}

void UIChestBoxScreen::Enable() {
  if (animatorBox) animatorBox->setEnabled(true);
}

// Hiding the button keeps a second tap from drawing another gift. A binding can still call this
// directly, so a running reveal is stopped before a new one begins.
void UIChestBoxScreen::OnOpenBox() {
  showButton(btn_TapToOpenBox, false);
  if (revealRoutine_) stopRoutine(revealRoutine_);
  revealRoutine_ = startRoutine(reveal());
}

engine::Routine UIChestBoxScreen::reveal() {
  // The gift is settled before the first wait, so a collect that arrives midway through the reveal
  // finds a complete reward and pays it once.
  isOpened = true;
  giftReward = GetRandomGift(currentChestType, random());
  if (animatorBox) {
    // Tapped before the chest's motion was due: it opens all the same.
    animatorBox->setEnabled(true);
    animatorBox->SetTrigger("Open");
  }
  // Counted from the tap, the burst comes at about 0.2 seconds, the gift at 0.5 and the amount at
  // 0.6.
  co_await engine::wait(0.2f);
  setShown(img_StarBurst, true);
  if (img_StarBurst) {
    engine::GameObject& burst = img_StarBurst->gameObject();
    burst.setLocalScale(engine::Vec3(0.3f));
    world().system<engine::ui::Tweener>().scaleTo(burst, engine::Vec3(1.0f), 0.35f).ease(engine::ui::Ease::OutBack);
  }
  co_await engine::wait(0.3f);
  if (giftReward.first == GC::gameCashKey) {
    if (img_gift) img_gift->sprite = spr_Cash;
    if (img_BgCount) img_BgCount->sprite = spr_CashBg;
  } else if (giftReward.first == GC::gameGoldKey) {
    if (img_gift) img_gift->sprite = spr_Gold;
    if (img_BgCount) img_BgCount->sprite = spr_GoldBg;
  }
  setShown(img_gift, true);
  setShown(img_BgCount, true);
  if (img_gift) setSlide(&img_gift->gameObject(), true);
  co_await engine::wait(0.1f);
  if (txt_RewardCount) {
    // The top bar counts while it is shown; on the screens that hide it (whose frames it
    // misses) the chest counts the same way itself.
    UITopBar* bar = findInScene<UITopBar>(world());
    if (bar && bar->isActiveAndEnabled()) {
      bar->UpdateValue(0, giftReward.second, txt_RewardCount);
    } else {
      const float seconds = bar ? bar->offset : 0.3f;
      // The tween runs on after this coroutine ends, so it keeps its own handle to the label and
      // tests it at each step. Rounding keeps the text whole: 149.6 shows as 150.
      engine::Handle<engine::ui::Text> label = txt_RewardCount;
      world().system<engine::ui::Tweener>().value(gameObject(), 0.0f, static_cast<float>(giftReward.second), seconds,
                                                  [label](float v) {
                                                    if (label)
                                                      label->text = std::to_string(static_cast<int>(std::lround(v)));
                                                  });
    }
  }
  showButton(btn_CollectReward, true);
  if (txt_RewardCount) txt_RewardCount->gameObject().setActive(true);
  // Zero marks that no reveal is running, so ResetScreen and OnOpenBox do not try to stop a
  // finished routine.
  revealRoutine_ = 0;
}

void UIChestBoxScreen::OnCollectReward() {
  // Collect shows only after the reveal; a binding calling in earlier pays nothing twice.
  if (isOpened && giftReward.second > 0) {
    if (giftReward.first == GC::gameCashKey)
      Wallet::pay(Currency::Cash, giftReward.second, "reward chest");
    else if (giftReward.first == GC::gameGoldKey)
      Wallet::pay(Currency::Gold, giftReward.second, "reward chest");
    gameStore().commit();
  }
  if (UITopBar* bar = findInScene<UITopBar>(world())) bar->Init();
  // Clears isOpened and the amount, so calling collect again for the same gift pays nothing.
  ResetScreen();
  // Out of the way of the menu until the next chest.
  gameObject().setActive(false);
}

}  // namespace game
