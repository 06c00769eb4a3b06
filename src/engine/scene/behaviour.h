#pragma once
// A behaviour: a piece of game logic attached to a scene object. Lifecycle, in order:
// awake (creation, once the object is first active) -> onEnable -> start (before its first
// frame) -> update / fixedUpdate / lateUpdate -> onDisable -> onDestroy.
#include <string>
#include <string_view>

#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "engine/scene/type_info.h"
#include "engine/scene/value.h"

namespace engine {

class GameObject;
class World;
struct Time;
class Random;

class Behaviour : public Object {
 public:
  ~Behaviour() override = default;

  GameObject& gameObject() const { return *gameObject_; }
  World& world() const;
  const Time& time() const;
  Random& random() const;
  const TypeInfo* typeInfo() const { return type_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  // Lifecycle hooks; override what the behaviour needs. Only overridden per-frame hooks run.
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void fixedUpdate() {}
  virtual void lateUpdate() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  // The app went to the background (true) or came back (false).
  virtual void onApplicationPause(bool paused) { (void)paused; }

  // Scheduled calls of this behaviour's own registered methods, on game time.
  void invoke(std::string_view method, float delay);
  void invokeRepeating(std::string_view method, float delay, float period);
  void cancelInvoke();
  void cancelInvoke(std::string_view method);
  bool isInvoking(std::string_view method) const;

  // Routines run by the world on this behaviour's behalf; they end with its object.
  RoutineId startRoutine(Routine routine);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();

  // Calls a method registered under this name; false when the type has none.
  bool callMethod(std::string_view name, const Value& arg = {});

 private:
  friend class GameObject;
  friend class World;
  GameObject* gameObject_ = nullptr;
  const TypeInfo* type_ = nullptr;
  std::uint32_t hooks_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
  int listIndex_[3] = {-1, -1, -1};
};

}  // namespace engine
