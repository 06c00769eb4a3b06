#pragma once
// The generic single-instance base: Instance() answers the one T of the current world,
// finding it in the loaded scenes or, failing that, making an object named after T to carry
// one. Once the game has asked to quit it answers none, so nothing is made while the scene
// is torn down (and again as normal if the request is withdrawn, as tests do).
//
// A type that should live across scene changes calls singletonAwake() from its awake: a
// second copy then removes itself and the first is kept alive. A type found again in each
// scene (the menu's UIManager) leaves that out.
#include <string>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "engine/scene/type_info.h"
#include "engine/scene/world.h"

namespace game {

template <class T>
class Singleton {
 public:
  // Set while the game has asked to quit.
  static inline bool applicationIsQuitting = false;

  static T* Instance() {
    if (quitting()) {
      engine::log::warn("singleton", typeName() + " asked for while the game quits; answering none");
      return nullptr;
    }
    engine::World* world = engine::World::current();
    if (!world) return nullptr;
    if (T* live = stored(*world)) return live;
    T* found = world->findObjectOfType<T>();
    if (!found) found = world->createObject(typeName())->template addComponent<T>();
    instance_ = found;
    return found;
  }

  static bool HasInstance() {
    engine::World* world = engine::World::current();
    return world && stored(*world) != nullptr;
  }
  static bool IsDestroyed() { return !HasInstance(); }

 protected:
  // The creation step of a type that survives scene changes; false when this copy was
  // surplus and is going away.
  bool singletonAwake() {
    T* self = static_cast<T*>(this);
    if (T* live = stored(self->world()); live && live != self) {
      self->world().destroy(&self->gameObject());
      return false;
    }
    instance_ = self;
    self->world().dontDestroyOnLoad(&self->gameObject());
    return true;
  }

 private:
  // Follows the quit request: the moment it is made the instance is forgotten.
  static bool quitting() {
    const bool quit = engine::services::quitRequested();
    if (quit && !applicationIsQuitting) {
      instance_ = nullptr;
      engine::log::info("singleton", typeName() + ": the game is quitting; no new instance will be made");
    }
    applicationIsQuitting = quit;
    return quit;
  }
  static T* stored(engine::World& world) {
    T* live = instance_.get();
    if (!live || !live->gameObject().alive() || &live->world() != &world) return nullptr;
    return live;
  }
  static std::string typeName() {
    const engine::TypeInfo* info = engine::registeredTypeOf(typeid(T));
    return info ? info->name : std::string("Singleton");
  }

  static inline engine::Handle<T> instance_;
};

}  // namespace game
