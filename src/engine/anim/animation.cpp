/*
 * Plays named clips on an object's bones and blends those that overlap. The clips list becomes one
 * ClipState per clip on first use, and again whenever the list changes; play, crossFade and stop
 * only edit those states. advance() does the moving: it steps each playing state, gathers the
 * events passed, eases the weight and adds the clip to the binding, which is applied once after
 * the loop.
 */
#include "engine/anim/animation.h"

#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace engine {

ROTLINE_BEHAVIOUR(Animation) {
  t.field("clips", &Animation::clips);
  t.field("clip", &Animation::clip);
  t.field("playAutomatically", &Animation::playAutomatically);
}

// Compares the whole list with the copy last loaded, so changing clips at run time rebuilds every
// state: playback stops and speeds set earlier are lost. The copy is taken before loading, so an
// entry that fails is not tried again on each call.
void Animation::ensureLoaded() const {
  if (loaded_ && loadedList_ == clips) return;
  loaded_ = true;
  loadedList_ = clips;
  states_.clear();
  needsBind_ = true;
  for (const auto& entry : clips) {
    std::vector<std::shared_ptr<const Clip>> got;
    try {
      // An entry with '#' yields a single clip; one without it brings in a whole library.
      if (entry.find('#') != std::string::npos)
        got.push_back(loadClip(entry));
      else
        got = loadClipLibrary(entry);
    } catch (const DataError& e) {
      // The other entries still play; this one is reported once per world.
      if (world().system<AnimationSystem>().firstTime("clips:" + entry))
        log::error("anim", "Animation on \"" + gameObject().path() + "\": " + e.what());
      continue;
    }
    for (auto& c : got) {
      bool taken = false;
      // Names must be unique across all entries, since find() returns the first match and a later
      // namesake could not be reached.
      for (const auto& s : states_) taken = taken || s.clip->name == c->name;
      if (taken) {
        warnOnce("duplicate:" + c->name, "Animation on \"" + gameObject().path() + "\": two clips named \"" + c->name +
                                             "\"; the first is kept");
        continue;
      }
      ClipState s;
      s.clip = std::move(c);
      states_.push_back(std::move(s));
    }
  }
  // Built in the order of states_, because advance() uses one index for both states_ and
  // layout_.slotOfClipBone.
  std::vector<std::shared_ptr<const Clip>> list;
  for (const auto& s : states_) list.push_back(s.clip);
  layout_ = BoneLayout::of(list);
}

// `use` names the caller's action for the warning; null makes a silent query. An index stays good
// only until the list is next reloaded.
int Animation::find(std::string_view name, const char* use) const {
  ensureLoaded();
  for (std::size_t i = 0; i < states_.size(); ++i)
    if (states_[i].clip->name == name) return static_cast<int>(i);
  if (use)
    warnOnce("clip:" + std::string(name), "Animation on \"" + gameObject().path() + "\" has no clip \"" +
                                              std::string(name) + "\"; " + use + " ignored");
  return -1;
}

// Leaves speed alone: play(name, speed) sets it before coming here, and it persists into later
// plays.
void Animation::start(ClipState& s) {
  s.time = 0.0;
  s.playing = true;
  s.fresh = true;
  s.weight = 1.0f;
  s.target = 1.0f;
  s.fadeRate = 0.0f;
}

bool Animation::play(std::string_view name) {
  // Looked up before anything is stopped, so an unknown name leaves the current clips playing.
  const int i = find(name, "play");
  if (i < 0) return false;
  for (auto& s : states_) {
    s.playing = false;
    s.weight = s.target = s.fadeRate = 0.0f;
  }
  start(states_[static_cast<std::size_t>(i)]);
  return true;
}

bool Animation::play(std::string_view name, float speed) {
  const int i = find(name, "play");
  if (i < 0) return false;
  states_[static_cast<std::size_t>(i)].speed = std::max(0.0f, speed);
  return play(name);
}

// A target that is already playing keeps its time and weight and only turns back towards 1. With a
// fade of 0.25 the rate is 4 per second, so a step of 0.05 s moves a weight by 0.2 and a full fade
// takes five steps.
bool Animation::crossFade(std::string_view name, float fade) {
  if (fade <= 0.0f) return play(name);
  const int i = find(name, "crossFade");
  if (i < 0) return false;
  for (std::size_t k = 0; k < states_.size(); ++k) {
    ClipState& s = states_[k];
    if (static_cast<int>(k) == i) {
      if (!s.playing) {
        start(s);
        s.weight = 0.0f;
      }
      s.target = 1.0f;
    } else if (s.playing) {
      s.target = 0.0f;
    }
    // Idle states get the rate too, without effect: advance() skips them and start() clears it.
    s.fadeRate = 1.0f / fade;
  }
  return true;
}

void Animation::stop() {
  ensureLoaded();
  for (auto& s : states_) {
    s.playing = false;
    s.weight = s.target = s.fadeRate = 0.0f;
  }
}

void Animation::stop(std::string_view name) {
  const int i = find(name, "stop");
  if (i < 0) return;
  ClipState& s = states_[static_cast<std::size_t>(i)];
  s.playing = false;
  s.weight = s.target = s.fadeRate = 0.0f;
}

bool Animation::isPlaying() const {
  ensureLoaded();
  for (const auto& s : states_)
    if (s.playing) return true;
  return false;
}

bool Animation::isPlaying(std::string_view name) const {
  const int i = find(name, nullptr);
  return i >= 0 && states_[static_cast<std::size_t>(i)].playing;
}

bool Animation::hasClip(std::string_view name) const { return find(name, nullptr) >= 0; }

float Animation::clipLength(std::string_view name) const {
  const int i = find(name, "clipLength");
  return i >= 0 ? states_[static_cast<std::size_t>(i)].clip->length : 0.0f;
}

void Animation::setSpeed(std::string_view name, float speed) {
  const int i = find(name, "setSpeed");
  if (i >= 0) states_[static_cast<std::size_t>(i)].speed = std::max(0.0f, speed);
}

float Animation::speedOf(std::string_view name) const {
  const int i = find(name, "speedOf");
  return i >= 0 ? states_[static_cast<std::size_t>(i)].speed : 0.0f;
}

// A clip that has ended reports 0, not its length, as only playing states count.
double Animation::time(std::string_view name) const {
  const int i = find(name, nullptr);
  return i >= 0 && states_[static_cast<std::size_t>(i)].playing ? states_[static_cast<std::size_t>(i)].time : 0.0;
}

std::vector<std::string> Animation::clipNames() const {
  ensureLoaded();
  std::vector<std::string> out;
  for (const auto& s : states_) out.push_back(s.clip->name);
  return out;
}

void Animation::onEnable() {
  AnimatedBehaviour::onEnable();
  if (playAutomatically && !clip.empty()) play(clip);
}

void Animation::advance(float dt, AnimationFrame& frame) {
  ensureLoaded();
  bool any = false;
  for (const auto& s : states_) any = any || s.playing;
  // With nothing playing the bones are not written, so the last pose stays.
  if (!any) return;
  // Binding waits until a clip first plays, and is redone after a reload because the layout has
  // changed.
  if (needsBind_) {
    needsBind_ = false;
    std::vector<std::string> missing;
    binding_.bind(gameObject(), layout_, missing);
    for (const auto& bone : missing)
      warnOnce("bone:" + bone, "Animation on \"" + gameObject().path() + "\": bone \"" + bone +
                                   "\" not found below it; its tracks are skipped");
  }
  binding_.begin();
  for (std::size_t i = 0; i < states_.size(); ++i) {
    ClipState& s = states_[i];
    if (!s.playing) continue;
    const Clip& c = *s.clip;
    const double t0 = s.time;
    // A looping clip's time is not wrapped here; it keeps growing, and the loop flag goes along
    // with it to collectEvents and add.
    s.time += static_cast<double>(dt) * s.speed;
    bool ended = false;
    if (!c.loop && s.time >= c.length) {
      s.time = c.length;  // the last pose is held once the clip stops
      ended = true;
    }
    // With dt or speed at zero no time passes: no events are collected, and the state stays fresh
    // until its first real step.
    if (s.time > t0) {
      c.collectEvents(t0, s.time, c.loop, s.fresh, frame.events);
      s.fresh = false;
    }
    if (s.fadeRate > 0.0f) {
      s.weight = moveTowards(s.weight, s.target, s.fadeRate * dt);
      if (s.weight == s.target) s.fadeRate = 0.0f;
    }
    binding_.add(c, layout_.slotOfClipBone[i], s.time, c.loop, s.weight);
    // Comes after add(), so an ending clip still contributes its final pose this frame. Testing
    // the target as well spares a clip that is fading in from weight 0.
    if (ended || (s.target <= 0.0f && s.weight <= 0.0f)) {
      s.playing = false;
      s.weight = 0.0f;
    }
  }
  binding_.apply(false);
}

}  // namespace engine
