/*
 * Builds a timeline of input changes and plays it into the frame. InputScript keeps a cursor, at a
 * frame or at a time, and files each change in a step at that point. Direct calls on ScriptedInput
 * and script steps that fall due write the same axis, button and key state. contribute() applies
 * the due steps first, then copies that state into the frame and drops the one-frame presses.
 */
#include "engine/input/scripted_input.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

// Without this slack a step at 0.3 s would miss a frame whose summed time comes to 0.2999999 and
// land one frame late.
constexpr double kTimeEpsilon = 1e-6;  // frame times are summed in floats

std::optional<Axis> axisNamed(std::string_view name) {
  auto a = axisFromName(name);
  if (!a) log::error("input", "scripted input: no axis named \"" + std::string(name) + "\"");
  return a;
}

std::optional<Button> buttonNamed(std::string_view name) {
  auto b = buttonFromName(name);
  if (!b) log::error("input", "scripted input: no button named \"" + std::string(name) + "\"");
  return b;
}

// std::bitset::set throws on an index out of range, so a bad key is stopped before it is stored or
// set.
bool validKey(Key k) {
  if (k != Key::Unknown && index(k) < kKeyCount) return true;
  log::error("input", "scripted input: not a key");
  return false;
}

}  // namespace

// ---- InputScript ----

InputScript& InputScript::at(int frame) {
  cursorByTime_ = false;
  cursorFrame_ = std::max(0, frame);
  return *this;
}

InputScript& InputScript::atTime(double seconds) {
  cursorByTime_ = true;
  cursorTime_ = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
  return *this;
}

InputScript& InputScript::after(int frames) {
  if (cursorByTime_) {
    // The cursor stays where it was, so the changes that follow still land at the earlier time
    // point.
    log::error("input", "input script: after(frames) follows a time point; use afterTime");
    return *this;
  }
  // A negative count moves back, but not past the first frame: at(10).after(-15) gives 0.
  cursorFrame_ = std::max(0, cursorFrame_ + frames);
  return *this;
}

InputScript& InputScript::afterTime(double seconds) {
  if (!cursorByTime_) {
    log::error("input", "input script: afterTime(seconds) follows a frame point; use after");
    return *this;
  }
  if (std::isfinite(seconds)) cursorTime_ = std::max(0.0, cursorTime_ + seconds);
  return *this;
}

// Only the last step is compared, so going back to an earlier point starts a new step: changes at
// frames 5, 2 and 5 make three steps, kept in that order. The reference holds only until the next
// push_back, so it must be used at once.
InputScript::Step& InputScript::current() {
  if (!steps_.empty()) {
    Step& last = steps_.back();
    if (last.byTime == cursorByTime_ && (cursorByTime_ ? last.time == cursorTime_ : last.frame == cursorFrame_))
      return last;
  }
  Step s;
  s.byTime = cursorByTime_;
  s.frame = cursorFrame_;
  s.time = cursorTime_;
  steps_.push_back(std::move(s));
  return steps_.back();
}

InputScript& InputScript::add(Op op, std::size_t target, float value) {
  // The target is narrowed to eight bits, so axis, button and key indices have to stay below 256.
  current().changes.push_back({op, static_cast<std::uint8_t>(target), value});
  return *this;
}

InputScript& InputScript::axis(std::string_view name, float value) {
  if (auto a = axisNamed(name)) add(Op::Axis, index(*a), std::isfinite(value) ? value : 0.0f);
  return *this;
}
InputScript& InputScript::hold(std::string_view button) {
  if (auto b = buttonNamed(button)) add(Op::Hold, index(*b));
  return *this;
}
InputScript& InputScript::release(std::string_view button) {
  if (auto b = buttonNamed(button)) add(Op::Release, index(*b));
  return *this;
}
InputScript& InputScript::press(std::string_view button) {
  if (auto b = buttonNamed(button)) add(Op::Press, index(*b));
  return *this;
}
InputScript& InputScript::holdKey(Key key) { return validKey(key) ? add(Op::HoldKey, index(key)) : *this; }
InputScript& InputScript::releaseKey(Key key) { return validKey(key) ? add(Op::ReleaseKey, index(key)) : *this; }
InputScript& InputScript::pressKey(Key key) { return validKey(key) ? add(Op::PressKey, index(key)) : *this; }
InputScript& InputScript::releaseAll() { return add(Op::ReleaseAll, 0); }

// Takes the maximum instead of the last entry, because at() may move backwards.
int InputScript::lastFrame() const {
  int last = -1;
  for (const auto& s : steps_)
    if (!s.byTime) last = std::max(last, s.frame);
  return last;
}

// ---- ScriptedInput ----

void ScriptedInput::setAxis(std::string_view name, float value) {
  if (auto a = axisNamed(name)) setAxis(*a, value);
}
void ScriptedInput::setAxis(Axis axis, float value) { axes_[index(axis)] = std::isfinite(value) ? value : 0.0f; }

void ScriptedInput::hold(std::string_view button) {
  if (auto b = buttonNamed(button)) hold(*b);
}
void ScriptedInput::release(std::string_view button) {
  if (auto b = buttonNamed(button)) release(*b);
}
void ScriptedInput::press(std::string_view button) {
  if (auto b = buttonNamed(button)) press(*b);
}
void ScriptedInput::hold(Button b) { held_.set(index(b)); }
void ScriptedInput::release(Button b) { held_.reset(index(b)); }
// Kept apart from held_, so that dropping the press after its frame does not end a hold on the
// same button.
void ScriptedInput::press(Button b) { pressOnce_.set(index(b)); }

void ScriptedInput::holdKey(Key key) {
  if (validKey(key)) keys_.set(index(key));
}
void ScriptedInput::releaseKey(Key key) {
  if (validKey(key)) keys_.reset(index(key));
}
void ScriptedInput::pressKey(Key key) {
  if (validKey(key)) keyOnce_.set(index(key));
}

void ScriptedInput::releaseAll() {
  axes_.fill(0.0f);
  held_.reset();
  pressOnce_.reset();
  keys_.reset();
  keyOnce_.reset();
}

void ScriptedInput::play(InputScript script) {
  script_ = std::move(script);
  applied_.assign(script_.steps_.size(), false);
  hasScript_ = true;
  // contribute() counts up before it looks for due steps, so the first frame played is 0.
  frame_ = -1;
  elapsed_ = 0.0;
}

// Whatever the script has set stays set; reset() is the call that also lets go.
void ScriptedInput::stop() {
  hasScript_ = false;
  applied_.clear();
}

// An empty script is never playing, as it has no step left to apply.
bool ScriptedInput::playing() const {
  return hasScript_ && std::find(applied_.begin(), applied_.end(), false) != applied_.end();
}

void ScriptedInput::apply(const InputScript::Change& c) {
  using Op = InputScript::Op;
  switch (c.op) {
    case Op::Axis:
      axes_[c.target] = c.value;
      break;
    case Op::Hold:
      held_.set(c.target);
      break;
    case Op::Release:
      held_.reset(c.target);
      break;
    case Op::Press:
      pressOnce_.set(c.target);
      break;
    case Op::HoldKey:
      keys_.set(c.target);
      break;
    case Op::ReleaseKey:
      keys_.reset(c.target);
      break;
    case Op::PressKey:
      keyOnce_.set(c.target);
      break;
    case Op::ReleaseAll:
      // Changes listed after this one in the same step still take effect.
      releaseAll();
      break;
  }
}

void ScriptedInput::contribute(InputFrame& frame) {
  if (hasScript_) {
    // The first frame adds no time, so time 0 and frame 0 coincide: with a dt of 0.02 the first
    // three frames see 0, 0.02 and 0.04.
    if (frame_ >= 0) elapsed_ += frame.dt;
    ++frame_;
    // Steps in the order they were written, each once it is due.
    for (std::size_t i = 0; i < script_.steps_.size(); ++i) {
      const auto& s = script_.steps_[i];
      if (applied_[i]) continue;
      // A long frame can make several steps due together. They all apply before the state is
      // copied, so a hold and its release may cancel out unseen.
      if (s.byTime ? elapsed_ + kTimeEpsilon < s.time : frame_ < s.frame) continue;
      for (const auto& c : s.changes) apply(c);
      applied_[i] = true;
    }
  }

  for (std::size_t a = 0; a < kAxisCount; ++a) frame.analog[a] += axes_[a];
  const auto buttons = held_ | pressOnce_;
  for (std::size_t b = 0; b < kButtonCount; ++b)
    if (buttons.test(b)) frame.holdButton(static_cast<Button>(b));
  frame.keys |= keys_ | keyOnce_;
  pressOnce_.reset();
  keyOnce_.reset();
}

void ScriptedInput::reset() {
  releaseAll();
  stop();
}

}  // namespace engine
