/*
 * Keeps the list of animated behaviours and steps it once per animate(). Each entry's advance()
 * fills one shared frame record, from which the system then delivers the root motion and, after
 * it, the events. Removing an entry only blanks its slot, so indices stay valid during the walk
 * until compact() closes the gaps before and after it. A std::exception from one behaviour or
 * handler is logged and the walk goes on.
 */
#include "engine/anim/animation_system.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace engine {
namespace {
std::string describe(const Behaviour& b) {
  return (b.typeInfo() ? b.typeInfo()->name : std::string("animation")) + " on \"" + b.gameObject().path() + "\"";
}
}  // namespace

void AnimatedBehaviour::onEnable() { world().system<AnimationSystem>().add(*this); }

void AnimatedBehaviour::onDisable() {
  if (auto* s = world().findSystem<AnimationSystem>()) s->remove(*this);
}

void AnimatedBehaviour::warnOnce(const std::string& key, const std::string& message) const {
  if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
  warned_.push_back(key);
  if (world().system<AnimationSystem>().firstTime(key)) log::warn("anim", message);
}

void AnimationSystem::add(AnimatedBehaviour& b) {
  if (b.systemIndex_ >= 0) return;
  b.systemIndex_ = static_cast<int>(list_.size());
  list_.push_back(&b);
}

void AnimationSystem::remove(AnimatedBehaviour& b) {
  if (b.systemIndex_ < 0) return;
  list_[static_cast<std::size_t>(b.systemIndex_)] = nullptr;
  b.systemIndex_ = -1;
  ++removed_;
}

void AnimationSystem::compact() {
  if (removed_ == 0) return;
  list_.erase(std::remove(list_.begin(), list_.end(), nullptr), list_.end());
  // remove() finds its slot through this index, so it has to follow every shift of the list.
  for (std::size_t i = 0; i < list_.size(); ++i) list_[i]->systemIndex_ = static_cast<int>(i);
  removed_ = 0;
}

void AnimationSystem::animate(float dt) {
  compact();
  // Written as a negation so that a NaN step is turned away along with zero and negative ones.
  if (!(dt > 0.0f)) return;
  // Ones enabled by an event handler this frame start next frame.
  const std::size_t n = list_.size();
  for (std::size_t i = 0; i < n; ++i) {
    AnimatedBehaviour* b = list_[i];
    if (!b || !b->gameObject().alive()) continue;
    frame_.events.clear();
    frame_.receiver = nullptr;
    frame_.receiverOwner = nullptr;
    // A handle, not a pointer: onAnimatorMove or an event handler may destroy the object, so it is
    // looked up again before each event.
    const Handle<GameObject> target(&b->gameObject());
    try {
      b->advance(dt, frame_);
    } catch (const std::exception& e) {
      log::error("anim", describe(*b) + " failed: " + e.what());
      // Events and motion gathered before the failure are dropped, not delivered half complete.
      continue;
    }
    if (frame_.receiver && frame_.receiverOwner) {
      try {
        frame_.receiver->onAnimatorMove(frame_.deltaPosition, frame_.deltaRotation);
      } catch (const std::exception& e) {
        log::error("anim", "onAnimatorMove of " + describe(*frame_.receiverOwner) + " failed: " + e.what());
      }
    }
    for (const ClipEvent* ev : frame_.events) {
      GameObject* o = target.get();
      if (!o || !o->alive()) break;
      try {
        o->sendMessage(ev->method, ev->arg);
      } catch (const std::exception& e) {
        log::error("anim", "animation event " + ev->method + " on \"" + o->path() + "\" failed: " + e.what());
      }
    }
  }
  compact();
}

}  // namespace engine
