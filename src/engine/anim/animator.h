#pragma once
// Animator: plays a controller from data (see controller.h) on the bones below its object.
// Game code drives it through named parameters; the controller's transitions pick the
// state, the state's clips pose the bones, and the clips' events call registered methods
// of the behaviours on the animator's object by name.
//
//   {"type": "Animator", "fields": {"controller": "data/anim/zombie.json", "applyRootMotion": false}}
//
// Parameters unknown to the controller (or of another type) log one warning per name and
// are ignored. With applyRootMotion on, the state's root motion moves the animator's
// object, or is handed to a RootMotionReceiver on that object or a parent when one exists.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/anim/controller.h"
#include "engine/anim/pose.h"

namespace engine {

class Animator : public AnimatedBehaviour {
 public:
  // --- data fields ---
  std::string controller;  // a controller file, "data/anim/zombie.json"
  bool applyRootMotion = false;
  float speed = 1.0f;  // playback speed of every state
  // When false (the default), switching the animator or its object off returns it to the
  // default state with default parameters, so a chest closed and shown again starts closed.
  bool keepStateOnDisable = false;

  // Switches to another controller now; parameters go back to its defaults.
  void setController(const std::string& path);
  // The loaded controller, or null (none named, or its file is broken: logged once).
  const ControllerAsset* controllerAsset() const;

  // --- parameters ---
  bool hasParameter(std::string_view name) const;
  void setInteger(std::string_view name, int value);
  int getInteger(std::string_view name) const;
  void setFloat(std::string_view name, float value);
  // Moves the parameter toward value, critically damped over about dampTime seconds, by a
  // step of dt (callers pass their own step, e.g. a fixed 0.1).
  void setFloat(std::string_view name, float value, float dampTime, float dt);
  float getFloat(std::string_view name) const;
  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool getTrigger(std::string_view name) const;

  // --- states ---
  // During a cross-fade: the state being left (nextStateName() is the one being entered).
  const std::string& currentStateName() const;
  const std::string& nextStateName() const;  // "" when not in a cross-fade
  // Of the current state: 1 per pass of its clip, counting on past 1 (loops and held ends).
  double normalizedTime() const;
  bool isInTransition() const;
  float transitionProgress() const;  // 0..1 of the running cross-fade
  bool hasState(std::string_view name) const;
  // Jumps to a state at once (no cross-fade), at a normalized time.
  void play(std::string_view state, float normalizedTime = 0.0f);
  // Cross-fades into a state over duration seconds.
  void crossFade(std::string_view state, float duration);

  // Root motion of the last animated frame, in world space (also when not applied).
  Vec3 deltaPosition() const { return deltaPosition_; }
  Quat deltaRotation() const { return deltaRotation_; }

  // Looks the bones and the root motion receiver up again (after the rig changed).
  void rebind();

  void onEnable() override;
  void onDisable() override;
  void advance(float dt, AnimationFrame& frame) override;

 private:
  struct Parameter {
    float value = 0.0f;  // ints (exact to 2^24) and flags as numbers
    float velocity = 0.0f;
  };
  struct PlayState {
    int state = -1;
    double norm = 0.0;
    double prevNorm = 0.0;
    bool fresh = true;  // nothing played yet: events at the start time fire
    int motion[2] = {0, 0};
    float weight[2] = {1.0f, 0.0f};
    int motions = 1;
  };

  // The controller is loaded on first use (a behaviour made in code gets its field after
  // onEnable), and again whenever the field names another file.
  bool ensureLoaded() const;
  void resetToDefaults() const;
  int param(std::string_view name, ParameterType type, const char* use) const;
  void enter(PlayState& ps, int state, float normalizedTime) const;
  void weigh(PlayState& ps) const;
  void step(PlayState& ps, float dt, float weight, AnimationFrame& frame, Vec3& root, float& yaw) const;
  bool exitReached(const PlayState& ps, float exitTime) const;
  bool holds(const Condition& c) const;
  bool tryTransitions();
  void startTransition(const TransitionDef& t);
  void beginCrossFade(int state, float duration, float offset);
  void pose();
  void moveRoot(const Vec3& local, float yaw, AnimationFrame& frame);

  mutable std::shared_ptr<const ControllerAsset> asset_;
  mutable std::string loadedPath_;
  mutable bool loadTried_ = false;
  mutable bool needsBind_ = true;
  mutable std::vector<Parameter> params_;
  mutable PlayState current_;  // during a cross-fade, the state being entered
  mutable PlayState source_;   // and the one being left
  mutable bool inTransition_ = false;
  float fadeElapsed_ = 0.0f;
  float fadeDuration_ = 0.0f;

  PoseBinding binding_;
  Handle<Behaviour> receiverOwner_;
  RootMotionReceiver* receiver_ = nullptr;
  bool receiverResolved_ = false;

  Vec3 deltaPosition_{0.0f};
  Quat deltaRotation_{1, 0, 0, 0};
};

}  // namespace engine
