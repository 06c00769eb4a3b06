/*
 * Runs a scale tween between onEnable and onDisable, one round at a time: pulse starts a round and
 * its completion starts the next.
 */
#include "game/frontend/scale_anim.h"

#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace game {

namespace {
constexpr int kSwings = 4;  // there, back, there, back: it ends where it started
}  // namespace

ROTLINE_BEHAVIOUR(ScaleAnim) {
  t.field("scaleTarget", &ScaleAnim::scaleTarget);
  t.field("time", &ScaleAnim::time).range(0.01, 60);
  t.field("loop", &ScaleAnim::loop);
}

void ScaleAnim::onEnable() {
  // Taken afresh at each enabling, as onDisable puts this scale back.
  rest_ = gameObject().localScale();
  pulse();
}

void ScaleAnim::onDisable() {
  // Killed first, so the tween cannot write over the restored scale.
  if (auto* tweener = world().findSystem<engine::ui::Tweener>()) tweener->kill(tween_);
  tween_ = 0;
  gameObject().setLocalScale(rest_);
}

void ScaleAnim::pulse() {
  // A handle, not a bare pointer, as the callback may outlive this behaviour.
  engine::Handle<ScaleAnim> self(this);
  tween_ = world()
               .system<engine::ui::Tweener>()
               .scaleTo(gameObject(), scaleTarget, time)
               .ease(engine::ui::Ease::InOutBack)
               .loops(kSwings, engine::ui::LoopType::Yoyo)
               .onComplete([self] {
                 if (ScaleAnim* s = self.get(); s && s->loop && s->isActiveAndEnabled()) s->pulse();
               })
               .id();
}

}  // namespace game
