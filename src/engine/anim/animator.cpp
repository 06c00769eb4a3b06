/*
 * Runs a state machine over named parameters and turns it into bone poses, events and root motion.
 * The controller asset is loaded lazily by ensureLoaded(), which the public calls go through
 * before they touch states or parameters. In advance() time moves first for the current state and,
 * in a cross-fade, the one being left; then transitions are tested, the bones are posed and the
 * root motion is applied or handed over. During a fade current_ is already the state being entered
 * and source_ the one being left.
 */
#include "engine/anim/animator.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace engine {

ROTLINE_BEHAVIOUR(Animator) {
  t.field("controller", &Animator::controller);
  t.field("applyRootMotion", &Animator::applyRootMotion);
  t.field("speed", &Animator::speed).range(0, 100);
  t.field("keepStateOnDisable", &Animator::keepStateOnDisable);
}

namespace {
// The name getters return references, so the empty answer needs an object that outlives the call.
const std::string kNoName;

const char* typeWord(ParameterType t) {
  switch (t) {
    case ParameterType::Int:
      return "an int";
    case ParameterType::Float:
      return "a float";
    case ParameterType::Bool:
      return "a bool";
    default:
      return "a trigger";
  }
}
}  // namespace

// ---- loading ----

void Animator::setController(const std::string& path) {
  controller = path;
  // Forces a fresh load even when the path is unchanged, which also puts state and parameters back
  // to the defaults.
  loadTried_ = false;
  ensureLoaded();
}

const ControllerAsset* Animator::controllerAsset() const { return ensureLoaded() ? asset_.get() : nullptr; }

bool Animator::ensureLoaded() const {
  // A failed load is remembered as well, so a broken file is not tried again on every call, only
  // once the field names another path or setController() is used.
  if (loadTried_ && loadedPath_ == controller) return asset_ != nullptr;
  loadTried_ = true;
  loadedPath_ = controller;
  asset_.reset();
  // Parameters and play states hold indices into the old asset, so they are dropped before the new
  // one is loaded; if that load fails, nothing stale remains.
  params_.clear();
  current_ = {};
  source_ = {};
  inTransition_ = false;
  needsBind_ = true;
  if (controller.empty()) return false;
  try {
    asset_ = loadController(controller);
  } catch (const DataError& e) {
    // A broken file is one error line however many animators name it; they stay still.
    if (world().system<AnimationSystem>().firstTime("controller:" + controller))
      log::error("anim", std::string("Animator on \"") + gameObject().path() + "\": " + e.what());
    return false;
  }
  resetToDefaults();
  return true;
}

void Animator::resetToDefaults() const {
  // The parameters have to be filled before enter(), because entering a state weighs its blend at
  // once and reads params_. Triggers start unset whatever default the asset gives them.
  params_.assign(asset_->parameters.size(), Parameter{});
  for (std::size_t i = 0; i < params_.size(); ++i)
    params_[i].value = asset_->parameters[i].type == ParameterType::Trigger ? 0.0f : asset_->parameters[i].defaultValue;
  enter(current_, asset_->defaultState, 0.0f);
  source_ = {};
  inTransition_ = false;
}

// ---- parameters ----

int Animator::param(std::string_view name, ParameterType type, const char* use) const {
  // Turns a name into an index into params_, or -1 after a warning. The accessors all go through
  // here, so a wrong name or type makes a setter do nothing and a getter return 0 or false.
  if (!ensureLoaded()) {
    warnOnce("noController:" + std::string(name), "Animator on \"" + gameObject().path() +
                                                      "\" has no controller; parameter \"" + std::string(name) +
                                                      "\" ignored");
    return -1;
  }
  const int i = asset_->parameterIndex(name);
  if (i < 0) {
    warnOnce(asset_->path + ":" + std::string(name), "no parameter \"" + std::string(name) + "\" in " + asset_->path +
                                                         " (Animator on \"" + gameObject().path() + "\"); ignored");
    return -1;
  }
  const ParameterType actual = asset_->parameters[static_cast<std::size_t>(i)].type;
  if (actual != type) {
    // The key includes the calling method, so the same parameter misused by a getter and by a
    // setter gives one warning for each.
    warnOnce(asset_->path + ":" + std::string(name) + ":" + use,
             "parameter \"" + std::string(name) + "\" of " + asset_->path + " is " + typeWord(actual) + ", not " +
                 typeWord(type) + " (" + use + "); ignored");
    return -1;
  }
  return i;
}

bool Animator::hasParameter(std::string_view name) const { return ensureLoaded() && asset_->parameterIndex(name) >= 0; }

void Animator::setInteger(std::string_view name, int value) {
  if (int i = param(name, ParameterType::Int, "setInteger"); i >= 0) params_[i].value = static_cast<float>(value);
}
int Animator::getInteger(std::string_view name) const {
  const int i = param(name, ParameterType::Int, "getInteger");
  return i >= 0 ? static_cast<int>(params_[i].value) : 0;
}
void Animator::setFloat(std::string_view name, float value) {
  if (int i = param(name, ParameterType::Float, "setFloat"); i >= 0) {
    params_[i].value = value;
    // A direct set jumps, so the speed left over from earlier damping is cleared; otherwise the
    // next damped call would start with it.
    params_[i].velocity = 0.0f;
  }
}
void Animator::setFloat(std::string_view name, float value, float dampTime, float dt) {
  const int i = param(name, ParameterType::Float, "setFloat");
  if (i < 0) return;
  Parameter& p = params_[i];
  // No damping time means a plain jump. With a damping time but a dt of zero or less, the value is
  // left as it is.
  if (dampTime <= 0.0f) {
    p.value = value;
    p.velocity = 0.0f;
  } else if (dt > 0.0f) {
    p.value = smoothDamp(p.value, value, p.velocity, dampTime, dt);
  }
}
float Animator::getFloat(std::string_view name) const {
  const int i = param(name, ParameterType::Float, "getFloat");
  return i >= 0 ? params_[i].value : 0.0f;
}
void Animator::setBool(std::string_view name, bool value) {
  if (int i = param(name, ParameterType::Bool, "setBool"); i >= 0) params_[i].value = value ? 1.0f : 0.0f;
}
bool Animator::getBool(std::string_view name) const {
  const int i = param(name, ParameterType::Bool, "getBool");
  return i >= 0 && params_[i].value != 0.0f;
}
void Animator::setTrigger(std::string_view name) {
  if (int i = param(name, ParameterType::Trigger, "setTrigger"); i >= 0) params_[i].value = 1.0f;
}
void Animator::resetTrigger(std::string_view name) {
  if (int i = param(name, ParameterType::Trigger, "resetTrigger"); i >= 0) params_[i].value = 0.0f;
}
bool Animator::getTrigger(std::string_view name) const {
  const int i = param(name, ParameterType::Trigger, "getTrigger");
  return i >= 0 && params_[i].value != 0.0f;
}

// ---- states ----

const std::string& Animator::currentStateName() const {
  if (!ensureLoaded()) return kNoName;
  return asset_->states[static_cast<std::size_t>((inTransition_ ? source_ : current_).state)].name;
}

const std::string& Animator::nextStateName() const {
  if (!ensureLoaded() || !inTransition_) return kNoName;
  return asset_->states[static_cast<std::size_t>(current_.state)].name;
}

double Animator::normalizedTime() const {
  if (!ensureLoaded()) return 0.0;
  return (inTransition_ ? source_ : current_).norm;
}

bool Animator::isInTransition() const { return ensureLoaded() && inTransition_; }

float Animator::transitionProgress() const {
  // The duration check keeps the division from running on zero; outside a fade the answer is 0.
  return isInTransition() && fadeDuration_ > 0.0f ? clamp01(fadeElapsed_ / fadeDuration_) : 0.0f;
}

bool Animator::hasState(std::string_view name) const { return ensureLoaded() && asset_->stateIndex(name) >= 0; }

void Animator::play(std::string_view state, float normalizedTime) {
  if (!ensureLoaded()) return;
  const int s = asset_->stateIndex(state);
  if (s < 0) {
    warnOnce(asset_->path + ":state:" + std::string(state),
             "no state \"" + std::string(state) + "\" in " + asset_->path + "; play ignored");
    return;
  }
  // Negative start times are raised to 0; values above 1 are kept and count as passes already
  // made.
  enter(current_, s, std::max(0.0f, normalizedTime));
  source_ = {};
  inTransition_ = false;
}

void Animator::crossFade(std::string_view state, float duration) {
  if (!ensureLoaded()) return;
  const int s = asset_->stateIndex(state);
  if (s < 0) {
    warnOnce(asset_->path + ":state:" + std::string(state),
             "no state \"" + std::string(state) + "\" in " + asset_->path + "; crossFade ignored");
    return;
  }
  beginCrossFade(s, duration, 0.0f);
}

void Animator::enter(PlayState& ps, int state, float normalizedTime) const {
  // Starting from a new PlayState sets fresh again, so events lying exactly at the start time can
  // fire. Weighing right away gives pose() valid motions even when the state is entered after this
  // frame's steps.
  ps = PlayState{};
  ps.state = state;
  ps.norm = ps.prevNorm = normalizedTime;
  weigh(ps);
}

// Which clips of the state play and how much: a blend takes the two around the parameter.
void Animator::weigh(PlayState& ps) const {
  const StateDef& s = asset_->states[static_cast<std::size_t>(ps.state)];
  const std::size_t n = s.motions.size();
  ps.motions = 1;
  ps.motion[0] = 0;
  ps.weight[0] = 1.0f;
  ps.weight[1] = 0.0f;
  // A single motion, or a state without a blend parameter, plays its first motion at full weight.
  if (n == 1 || s.blendParameter < 0) return;
  const float v = params_[static_cast<std::size_t>(s.blendParameter)].value;
  // Outside the thresholds the nearest end motion plays alone, which also keeps the search below
  // within the list.
  if (v <= s.motions.front().threshold) return;
  if (v >= s.motions.back().threshold) {
    ps.motion[0] = static_cast<int>(n) - 1;
    return;
  }
  // Finds the pair of motions around v, counting on rising thresholds. With thresholds 0, 2 and 6
  // and v = 3, i stops at 1 and f = (3 - 2) / (6 - 2) = 0.25, so motion 1 gets 0.75 and motion 2
  // gets 0.25.
  std::size_t i = 0;
  while (i + 2 < n && v >= s.motions[i + 1].threshold) ++i;
  const float f = (v - s.motions[i].threshold) / (s.motions[i + 1].threshold - s.motions[i].threshold);
  ps.motions = 2;
  ps.motion[0] = static_cast<int>(i);
  ps.motion[1] = static_cast<int>(i) + 1;
  ps.weight[0] = 1.0f - f;
  ps.weight[1] = f;
}

// Advances one state: its time, the events its leading clip passed, its share of root motion.
void Animator::step(PlayState& ps, float dt, float weight, AnimationFrame& frame, Vec3& root, float& yaw) const {
  // Game code may have changed the blend parameter since the last frame, so the weights are taken
  // anew before time moves.
  weigh(ps);
  const StateDef& s = asset_->states[static_cast<std::size_t>(ps.state)];
  // Blended clips share one normalized time, so its rate comes from the weighted mean of their
  // lengths. Clips of 1.0 s and 0.6 s at weights 0.75 and 0.25 give 0.9 s, and a step of 0.09 s at
  // rate 1 adds 0.1 to norm.
  double length = 0.0;
  for (int k = 0; k < ps.motions; ++k)
    length += ps.weight[k] * asset_->clips[static_cast<std::size_t>(s.motions[ps.motion[k]].clip)]->length;
  length = std::max(length, 0.01);
  float rate = s.speed;
  // A negative speed parameter counts as 0 and holds the state where it is.
  if (s.speedParameter >= 0) rate *= std::max(0.0f, params_[static_cast<std::size_t>(s.speedParameter)].value);
  ps.prevNorm = ps.norm;
  ps.norm += static_cast<double>(dt) * rate / length;
  // Without forward progress there are no events and no root motion, and fresh stays set, so start
  // events still fire once time begins to move.
  if (!(ps.norm > ps.prevNorm)) return;
  // On equal weights the lower motion leads.
  const int lead = ps.motions == 2 && ps.weight[1] > ps.weight[0] ? 1 : 0;
  for (int k = 0; k < ps.motions; ++k) {
    const Clip& c = *asset_->clips[static_cast<std::size_t>(s.motions[ps.motion[k]].clip)];
    // The shared normalized time becomes seconds of this clip, so clips of different lengths stay
    // at the same point of their pass.
    const double t0 = ps.prevNorm * c.length, t1 = ps.norm * c.length;
    // In a blend only the leading clip's events fire, or two walk cycles would step twice.
    if (k == lead) c.collectEvents(t0, t1, s.loop, ps.fresh, frame.events);
    if (!c.root.empty()) {
      Vec3 dp;
      float dy;
      c.rootDelta(t0, t1, s.loop, dp, dy);
      // Scaled by the state's share of the cross-fade and the clip's share of the blend, so the
      // contributions of a frame add up to a weighted mean and not to a double stride.
      root += dp * (weight * ps.weight[k]);
      yaw += dy * weight * ps.weight[k];
    }
  }
  ps.fresh = false;
}

bool Animator::exitReached(const PlayState& ps, float exitTime) const {
  if (ps.norm < exitTime) return false;
  // norm keeps counting past 1, so here the plain comparison above is enough: an exit time of 2
  // means after two full passes.
  if (!asset_->states[static_cast<std::size_t>(ps.state)].loop || exitTime >= 1.0f) return true;
  // A looping state below 1 exits on any pass, once past the exit point of that pass.
  const double frac = ps.norm - std::floor(ps.norm);
  // The second test catches a frame that jumps over the exit point and into the next pass. With
  // exitTime 0.8 and norm going from 0.75 to 1.05, the fraction is only 0.05, but floor(0.25) = 0
  // is above floor(-0.05) = -1, so the exit counts.
  return frac >= exitTime || std::floor(ps.norm - exitTime) > std::floor(ps.prevNorm - exitTime);
}

bool Animator::holds(const Condition& c) const {
  // Ints and flags are stored as floats, so one value serves every mode; flags are 0 or 1 and are
  // tested against 0.
  const float v = params_[static_cast<std::size_t>(c.parameter)].value;
  switch (c.mode) {
    case ConditionMode::Equals:
      return v == c.value;
    case ConditionMode::NotEquals:
      return v != c.value;
    case ConditionMode::Greater:
      return v > c.value;
    case ConditionMode::Less:
      return v < c.value;
    case ConditionMode::IsFalse:
      return v == 0.0f;
    case ConditionMode::IsTrue:
    case ConditionMode::TriggerSet:
      return v != 0.0f;
  }
  return false;
}

bool Animator::tryTransitions() {
  // All conditions must hold, and a transition with neither conditions nor an exit time passes at
  // once.
  auto passes = [&](const TransitionDef& t) {
    if (t.hasExitTime && !exitReached(current_, t.exitTime)) return false;
    for (const Condition& c : t.conditions)
      if (!holds(c)) return false;
    return true;
  };
  // Any-state transitions go before the state's own, and within each list the first that passes
  // wins, so the order in the asset is the priority. At most one starts per call.
  for (const TransitionDef& t : asset_->anyState) {
    // Without this, a condition that stays true would restart the state it has just led to.
    if (t.to == current_.state && !t.toSelf) continue;
    if (passes(t)) {
      startTransition(t);
      return true;
    }
  }
  for (const TransitionDef& t : asset_->fromState[static_cast<std::size_t>(current_.state)])
    if (passes(t)) {
      startTransition(t);
      return true;
    }
  return false;
}

void Animator::startTransition(const TransitionDef& t) {
  // Only the triggers of the transition taken are used up, and only now that it is taken. Others
  // stay set until a transition uses them, resetTrigger() is called or the defaults come back.
  for (const Condition& c : t.conditions)
    if (c.mode == ConditionMode::TriggerSet) params_[static_cast<std::size_t>(c.parameter)].value = 0.0f;
  beginCrossFade(t.to, t.duration, t.offset);
}

void Animator::beginCrossFade(int state, float duration, float offset) {
  // A fade of no length becomes a jump. This keeps fadeDuration_ above 0 whenever inTransition_ is
  // set, which advance() and pose() rely on when they divide by it.
  if (duration <= 0.0f) {
    enter(current_, state, offset);
    source_ = {};
    inTransition_ = false;
    return;
  }
  // The copy has to come before enter() overwrites current_. When a fade is started during
  // another, the state that was coming in becomes the source at full weight and the older source
  // is dropped.
  source_ = current_;
  enter(current_, state, offset);
  inTransition_ = true;
  fadeElapsed_ = 0.0f;
  fadeDuration_ = duration;
}

// ---- the frame ----

void Animator::rebind() {
  needsBind_ = true;
  receiverResolved_ = false;
}

void Animator::onEnable() {
  AnimatedBehaviour::onEnable();
  // The receiver is searched for again at the next advance that applies root motion, since the
  // object may have gained one or been moved under another parent.
  receiverResolved_ = false;
}

void Animator::onDisable() {
  AnimatedBehaviour::onDisable();
  // Resets only what has been loaded: an animator that never ran does not load its controller just
  // to be switched off.
  if (!keepStateOnDisable && loadTried_ && asset_) resetToDefaults();
}

void Animator::advance(float dt, AnimationFrame& frame) {
  if (!ensureLoaded()) return;
  if (needsBind_) {
    // Cleared before binding, so missing bones are looked for once and not every frame; a new
    // controller or rebind() sets it again.
    needsBind_ = false;
    std::vector<std::string> missing;
    binding_.bind(gameObject(), asset_->layout, missing);
    for (const auto& bone : missing)
      warnOnce(asset_->path + ":bone:" + bone, "bone \"" + bone + "\" of " + asset_->path + " not found below \"" +
                                                   gameObject().path() + "\"; its tracks are skipped");
  }
  const float sdt = dt * std::max(0.0f, speed);
  // A stopped animator ends here, so no transition is tested and no bone is written; set triggers
  // wait until it runs again.
  if (!(sdt > 0.0f)) return;

  Vec3 root(0.0f);
  float yaw = 0.0f;
  float w = 1.0f;
  if (inTransition_) {
    // The fade runs in the animator's scaled time: at speed 2 a fade of 0.4 s is over after 0.2 s
    // of game time.
    fadeElapsed_ += sdt;
    w = clamp01(fadeElapsed_ / fadeDuration_);
  }
  // Both states keep advancing through a fade, so the one being left still moves, fires its events
  // and adds its shrinking share of root motion.
  step(current_, sdt, w, frame, root, yaw);
  if (inTransition_) step(source_, sdt, 1.0f - w, frame, root, yaw);
  // The fade is closed after both steps and before the transitions are tested, so the next one can
  // start in the same frame. While a fade runs, none is tested.
  if (inTransition_ && w >= 1.0f) {
    inTransition_ = false;
    source_ = {};
  }
  // A fade started here has an elapsed time of 0, so pose() still shows the old state in full and
  // the new one first steps next frame. A transition of no length shows the new state at once.
  if (!inTransition_) tryTransitions();
  pose();
  moveRoot(root, yaw, frame);
}

void Animator::pose() {
  auto addState = [&](const PlayState& ps, float weight) {
    const StateDef& s = asset_->states[static_cast<std::size_t>(ps.state)];
    for (int k = 0; k < ps.motions; ++k) {
      const int ci = s.motions[ps.motion[k]].clip;
      const Clip& c = *asset_->clips[static_cast<std::size_t>(ci)];
      binding_.add(c, asset_->layout.slotOfClipBone[static_cast<std::size_t>(ci)], ps.norm * c.length, s.loop,
                   weight * ps.weight[k]);
    }
  };
  binding_.begin();
  // Worked out again instead of taken from advance(), because a transition may have started or
  // ended since. The weights of the two states add up to 1.
  const float w = inTransition_ ? clamp01(fadeElapsed_ / fadeDuration_) : 1.0f;
  addState(current_, w);
  if (inTransition_) addState(source_, 1.0f - w);
  binding_.apply(true);
}

void Animator::moveRoot(const Vec3& local, float yaw, AnimationFrame& frame) {
  GameObject& self = gameObject();
  // The clip's metres are the animator object's local units: a scaled-up brute strides further.
  deltaPosition_ = Vec3(self.localToWorld() * Vec4(local, 0.0f));
  // Yaw is in degrees, about the Y axis.
  deltaRotation_ = yaw != 0.0f ? glm::angleAxis(yaw * kDegToRad, Vec3(0, 1, 0)) : Quat(1, 0, 0, 0);
  if (!applyRootMotion) return;
  // The search result is kept, even when nothing was found, until rebind(), enabling or the loss
  // of the owner calls for a new one.
  if (!receiverResolved_ || receiverOwner_.stale()) {
    receiverResolved_ = true;
    receiver_ = nullptr;
    receiverOwner_ = nullptr;
    // Walks from this object up through its parents; the nearest receiver wins, and on one object
    // the first in its behaviour list.
    for (GameObject* o = &self; o && !receiver_; o = o->parent())
      for (const auto& b : o->behaviours())
        if (auto* r = dynamic_cast<RootMotionReceiver*>(b.get())) {
          receiver_ = r;
          // The raw interface pointer cannot tell that its behaviour is gone, so the owner's
          // handle is kept beside it and checked before use.
          receiverOwner_ = b.get();
          break;
        }
  }
  if (receiver_) {
    // The receiver owns the motion; a disabled one simply takes none this frame.
    if (!receiverOwner_ || !receiverOwner_->isActiveAndEnabled()) return;
    // Only recorded here; the system calls the receiver after advance() has returned.
    frame.receiver = receiver_;
    frame.receiverOwner = receiverOwner_;
    frame.deltaPosition = deltaPosition_;
    frame.deltaRotation = deltaRotation_;
    return;
  }
  if (local != Vec3(0.0f)) self.setPosition(self.position() + deltaPosition_);
  // Multiplied from the left, so the turn is about the world's up axis even when the object is
  // tilted.
  if (yaw != 0.0f) self.setRotation(deltaRotation_ * self.rotation());
}

}  // namespace engine
