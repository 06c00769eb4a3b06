#pragma once
// The animation phase of the frame. Every enabled Animator and Animation is on the
// system's list (they join in onEnable and leave in onDisable, nothing scans the world);
// after lateUpdate the world calls animate(dt) with the frame's game time, and each one
// advances, writes its bone poses, hands on root motion and fires the events it passed.
// Nothing advances at time scale 0.
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/core/math.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/system.h"

namespace engine {

class World;

// Implemented by a behaviour that moves its object itself when an animator on the same
// object or below it plays root motion (a zombie's agent on the root, its animator on the
// model child). The animator then moves nothing and hands over the frame's motion, in
// world space.
class RootMotionReceiver {
 public:
  virtual ~RootMotionReceiver() = default;
  virtual void onAnimatorMove(Vec3 deltaPosition, Quat deltaRotation) = 0;
};

// What one animated behaviour produced this frame; filled by advance(), delivered by the
// system afterwards so that a receiver or event handler may do anything, even destroy the
// animator, without pulling the ground from under it.
struct AnimationFrame {
  std::vector<const ClipEvent*> events;
  Handle<Behaviour> receiverOwner;
  RootMotionReceiver* receiver = nullptr;
  Vec3 deltaPosition{0.0f};
  Quat deltaRotation{1, 0, 0, 0};
};

// Base of the behaviours the animation system steps.
class AnimatedBehaviour : public Behaviour {
 public:
  void onEnable() override;
  void onDisable() override;
  // One frame of dt seconds of game time (already scaled, > 0).
  virtual void advance(float dt, AnimationFrame& frame) = 0;

 protected:
  // Logs a warning the first time this key is seen in the world (per behaviour, then per
  // world, so a per-frame mistake on 200 zombies gives one line).
  void warnOnce(const std::string& key, const std::string& message) const;

 private:
  friend class AnimationSystem;
  int systemIndex_ = -1;
  mutable std::vector<std::string> warned_;
};

class AnimationSystem : public System {
 public:
  explicit AnimationSystem(World&) {}
  void animate(float dt) override;

  void add(AnimatedBehaviour& b);
  void remove(AnimatedBehaviour& b);
  std::size_t activeCount() const { return list_.size() - removed_; }
  // True the first time the key is seen in this world.
  bool firstTime(const std::string& key) { return warned_.insert(key).second; }

 private:
  void compact();
  std::vector<AnimatedBehaviour*> list_;
  std::size_t removed_ = 0;
  AnimationFrame frame_;
  std::unordered_set<std::string> warned_;
};

}  // namespace engine
