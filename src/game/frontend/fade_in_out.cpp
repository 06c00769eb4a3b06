/*
 * Eases a CanvasGroup's alpha toward a target set by SetAlpha, one step per update until isFading
 * clears. At the end it also switches whether the group catches input.
 */
#include "game/frontend/fade_in_out.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/time.h"
#include "engine/scene/registry.h"

namespace game {

namespace {
constexpr float kFadeDone = 0.01f;
}  // namespace

ROTLINE_BEHAVIOUR(FadeInOut) {
  t.field("useStart", &FadeInOut::useStart);
  t.field("timeToFade", &FadeInOut::timeToFade).range(0.01, 5);
}

void FadeInOut::awake() {
  canvasGroup = gameObject().getComponent<engine::ui::CanvasGroup>();
  if (!canvasGroup) {
    engine::log::warn("ui", "backdrop \"" + gameObject().path() + "\" has no CanvasGroup; giving it one to fade");
    canvasGroup = gameObject().addComponent<engine::ui::CanvasGroup>();
  }
}

void FadeInOut::start() {
  if (!useStart || !canvasGroup) return;
  // Begins at the target with no fade.
  canvasGroup->alpha = targetAlpha;
  canvasGroup->blocksRaycasts = false;
}

void FadeInOut::SetAlpha(float val, float tVal) {
  targetAlpha = std::isfinite(val) ? val : 0.0f;
  // A zero, negative or non-finite time falls back to 0.15.
  timeToFade = std::isfinite(tVal) && tVal > 0.0f ? tVal : 0.15f;
  isFading = true;
}

void FadeInOut::update() {
  if (!isFading || !canvasGroup) return;
  float alpha = engine::smoothDamp(canvasGroup->alpha, targetAlpha, currentVelocity, timeToFade, time().deltaTime);
  if (!std::isfinite(alpha)) alpha = targetAlpha;
  canvasGroup->alpha = alpha;
  if (std::abs(alpha - targetAlpha) > kFadeDone) return;
  // Snapping gives the exact 1 or 0 that the equality tests below need: 0.995 on the way to 1
  // becomes 1. A target such as 0.5 leaves blocksRaycasts as it was.
  canvasGroup->alpha = targetAlpha;
  isFading = false;
  // Only a backdrop that is fully there, or fully gone, changes what it catches.
  if (targetAlpha == 1.0f) canvasGroup->blocksRaycasts = true;
  if (targetAlpha == 0.0f) canvasGroup->blocksRaycasts = false;
}

}  // namespace game
