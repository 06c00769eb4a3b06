/*
 * Fades a screen by its canvas group. Show() and Hide() set a target, switch input and raise their
 * event; update() then moves the alpha each frame until it arrives and runs the stored action.
 * awake() has to come first, as it finds or adds the group that fading and input both need.
 * Buttons wired there go to the UIManager, which they look up at the click.
 */
#include "game/frontend/ui_screen.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/time.h"
#include "engine/scene/world.h"
#include "game/frontend/ui_manager.h"

namespace game {

namespace {
// A fade this close to its end is finished.
constexpr float kFadeDone = 0.01f;
}  // namespace

void NavigationPair::describe(engine::Fields<NavigationPair>& f) {
  f.field("button", &NavigationPair::button);
  f.field("screen", &NavigationPair::screen);
}

ROTLINE_BEHAVIOUR(UIScreen) {
  t.field("visibility", &UIScreen::visibility);
  t.field("timeToFade", &UIScreen::timeToFade).range(0.01, 5);
  t.field("screenID", &UIScreen::screenID);
  t.field("ButtonToScreenList", &UIScreen::ButtonToScreenList);
  t.field("backButton", &UIScreen::backButton);
  t.field("OnShow", &UIScreen::OnShow);
  t.field("OnHide", &UIScreen::OnHide);
}

void UIScreen::awake() {
  canvasGroup = gameObject().getComponent<engine::ui::CanvasGroup>();
  if (!canvasGroup) {
    engine::log::warn("ui", "screen \"" + gameObject().path() + "\" has no CanvasGroup; giving it one to fade");
    canvasGroup = gameObject().addComponent<engine::ui::CanvasGroup>();
  }
  // The screen starts as its flag says, whatever the group was saved with.
  targetAlpha = visibility ? 1.0f : 0.0f;
  // Set directly and without isFading, so the first state appears with no fade, event or action.
  canvasGroup->alpha = targetAlpha;
  ToggleInteractivity(visibility);

  for (const NavigationPair& pair : ButtonToScreenList) {
    if (!pair.button) continue;
    const UIScreenType target = pair.screen;
    pair.button->onClick.addListener([target] {
      if (UIManager* ui = UIManager::Instance()) ui->GoToScreen(target);
    });
  }
  if (backButton)
    backButton->onClick.addListener([] {
      if (UIManager* ui = UIManager::Instance()) ui->GoBack();
    });
}

void UIScreen::update() {
  if (!isFading || !canvasGroup) return;
  // currentVelocity carries over between frames and into a reversed fade, so a Hide() during a
  // Show() turns without a jump in speed.
  float alpha = engine::smoothDamp(canvasGroup->alpha, targetAlpha, currentVelocity, timeToFade, time().deltaTime);
  if (!std::isfinite(alpha)) alpha = targetAlpha;
  canvasGroup->alpha = alpha;
  // The damping slows as it nears the target, so the last 0.01 is skipped: fading out, 0.009
  // becomes 0.
  if (std::abs(alpha - targetAlpha) > kFadeDone) return;
  canvasGroup->alpha = targetAlpha;
  // Cleared before the action runs; cleared after it, a fade the action starts here would stop.
  isFading = false;
  // Kept, not cleared: the next Show or Hide replaces it. A copy runs, because the action
  // may start another fade on this screen and so replace what is running.
  if (_postFadeAction) {
    auto action = _postFadeAction;
    action();
  }
}

void UIScreen::Show(std::function<void()> postFadeAction) {
  targetAlpha = 1.0f;
  visibility = true;
  isFading = true;
  ToggleInteractivity(true);
  _postFadeAction = std::move(postFadeAction);
  OnShow.invoke();
}

void UIScreen::Hide(std::function<void()> postFadeAction) {
  targetAlpha = 0.0f;
  visibility = false;
  isFading = true;
  // Input goes off as the fade begins, so a screen on its way out takes no more clicks.
  ToggleInteractivity(false);
  _postFadeAction = std::move(postFadeAction);
  OnHide.invoke();
}

void UIScreen::setIsVisible(bool value) {
  visibility = value;
  targetAlpha = value ? 1.0f : 0.0f;
  isFading = true;
}

void UIScreen::ToggleInteractivity(bool val) {
  if (!canvasGroup) return;
  canvasGroup->blocksRaycasts = val;
  canvasGroup->interactable = val;
}

}  // namespace game
