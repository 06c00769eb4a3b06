/*
 * Forwards a behaviour's timing, scheduling and routine requests to the world of its game object,
 * keeping only the enabled flag itself. Whatever goes through world() dereferences gameObject_, so
 * the behaviour must be attached first.
 */
#include "engine/scene/behaviour.h"

#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace engine {

World& Behaviour::world() const { return gameObject_->world(); }
const Time& Behaviour::time() const { return world().time(); }
Random& Behaviour::random() const { return world().random(); }

void Behaviour::setEnabled(bool enabled) {
  // Setting the current value again stops here, so the world hears only of real changes, after the
  // flag holds the new value.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before attachment only the flag changes.
  if (gameObject_) world().behaviourEnabledChanged(*this);
}

bool Behaviour::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInHierarchy(); }

// Passes -1 as the period, where invokeRepeating passes the caller's.
void Behaviour::invoke(std::string_view method, float delay) { world().schedule(*this, method, delay, -1.0f); }

void Behaviour::invokeRepeating(std::string_view method, float delay, float period) {
  world().schedule(*this, method, delay, period);
}

void Behaviour::cancelInvoke() { world().cancelScheduled(*this, {}); }
void Behaviour::cancelInvoke(std::string_view method) { world().cancelScheduled(*this, method); }
bool Behaviour::isInvoking(std::string_view method) const { return world().isScheduled(*this, method); }

RoutineId Behaviour::startRoutine(Routine routine) { return world().startRoutine(*this, std::move(routine)); }
void Behaviour::stopRoutine(RoutineId id) { world().stopRoutine(id); }
void Behaviour::stopAllRoutines() { world().stopRoutines(*this); }

// True means the method was found and called, not that it succeeded.
bool Behaviour::callMethod(std::string_view name, const Value& arg) {
  if (!type_) return false;
  const MethodInfo* m = type_->method(name);
  if (!m) return false;
  m->call(*this, arg);
  return true;
}

}  // namespace engine
