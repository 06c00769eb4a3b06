#pragma once
// The world: every scene object, the clock, the random source, the engine's systems, the
// scheduled calls and routines, and the frame that steps them all in a fixed order.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/game_object.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/system.h"

namespace engine {

class World {
 public:
  explicit World(std::uint64_t seed = 1);
  ~World();
  // The world game-wide static calls reach (the button click, single-instance lookups):
  // the most recently created one that is still alive.
  static World* current();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  SceneManager& scenes() { return *scenes_; }

  // --- objects ---
  // A new active root object; its behaviours wake as they are added.
  GameObject* createObject(std::string name, GameObject* parent = nullptr);
  // Created inactive: nothing wakes until setActive(true) (loaders fill it first).
  GameObject* createInactiveObject(std::string name, GameObject* parent = nullptr);
  // Destroys at the end of this frame, or after delay seconds of game time.
  void destroy(GameObject* object, float delay = 0.0f);
  void destroy(Behaviour* behaviour);
  // Destroys at once, running onDisable/onDestroy; not from inside that object's own hooks.
  void destroyImmediate(GameObject* object);
  // Keeps the object (a root) across scene loads.
  void dontDestroyOnLoad(GameObject* object);

  const std::vector<GameObject*>& objects() const { return objects_; }
  // An active object by name, or by "Root/Child" path; objects being destroyed are skipped.
  GameObject* find(std::string_view nameOrPath) const;
  std::vector<GameObject*> findWithTag(std::string_view tag) const;
  template <class T>
  T* findObjectOfType() const;
  template <class T>
  std::vector<T*> findObjectsOfType() const;

  // --- systems ---
  template <class S>
  S& system();
  template <class S>
  S* findSystem() const;

  // --- frame ---
  // One frame of realDt seconds of real time.
  void step(float realDt);
  // Steps n frames of the fixed frame time (headless).
  void run(int frames, float dt = 1.0f / 60.0f);
  bool inFrame() const { return inFrame_; }
  // Hooks run at the end of each frame (the store's commit) and before a scene change.
  void onFrameEnd(std::function<void()> hook) { frameEndHooks_.push_back(std::move(hook)); }
  void onSceneChange(std::function<void()> hook) { sceneChangeHooks_.push_back(std::move(hook)); }
  void notifySceneChange();
  // Tells every awake behaviour that the app was paused or resumed.
  void setApplicationPaused(bool paused);
  bool applicationPaused() const { return appPaused_; }

  // --- scheduled calls and routines (Behaviour's methods forward here) ---
  void schedule(Behaviour& b, std::string_view method, float delay, float period);
  void cancelScheduled(const Behaviour& b, std::string_view method);  // empty: all
  bool isScheduled(const Behaviour& b, std::string_view method) const;
  RoutineId startRoutine(Behaviour& b, Routine routine);
  void stopRoutine(RoutineId id);
  void stopRoutines(const Behaviour& b);
  std::size_t routineCount() const { return routines_.size(); }

  // --- lifecycle plumbing used by GameObject and the loaders ---
  void behaviourAttached(Behaviour& b);
  void behaviourEnabledChanged(Behaviour& b);
  void objectActivated(GameObject& o);
  void objectDeactivated(GameObject& o);
  // Destroys every non-persistent object now (scene unload).
  void unloadSceneObjects();

 private:
  struct Scheduled {
    ObjectId behaviour;
    std::string method;
    double due;
    float period;  // < 0 once
    std::uint64_t seq;
  };
  struct Task {
    RoutineId id;
    ObjectId owner;
    Routine::CoHandle top;
    Routine::CoHandle leaf;
    Routine::WaitRequest::Kind waitKind = Routine::WaitRequest::Kind::None;
    Clock clock = Clock::Game;
    double wakeAt = 0.0;
    std::function<bool()> until;
    long long frameStarted = 0;
    bool stopped = false;
    bool running = false;
  };
  struct TimedDestroy {
    ObjectId object;
    double due;
  };

  GameObject* makeObject(std::string name, GameObject* parent, bool active);
  void wake(Behaviour& b);
  void enableBehaviour(Behaviour& b);
  void disableBehaviour(Behaviour& b);
  void addToLists(Behaviour& b);
  void removeFromLists(Behaviour& b);
  void flushStarts();
  void runList(int list);
  void runScheduled();
  void runRoutines();
  void resumeTask(Task& t);
  void destroyDue();
  void destroyNow(GameObject* o);
  void runRoutinesCleanupFor(ObjectId owner);
  void teardown(GameObject* o);
  void compactLists();
  template <class F>
  void forEachSystem(F f);
  void sortSystems();

  Time time_;
  Random random_;
  std::unique_ptr<SceneManager> scenes_;
  std::vector<GameObject*> objects_;  // owned; deleted in destroyNow
  std::vector<ObjectId> startQueue_;  // ids: a queued behaviour may be destroyed first
  std::vector<Behaviour*> lists_[3];
  bool listsDirty_ = false;
  std::vector<Scheduled> scheduled_;
  std::uint64_t scheduleSeq_ = 0;
  std::vector<std::unique_ptr<Task>> routines_;
  RoutineId nextRoutineId_ = 1;
  std::vector<ObjectId> pendingDestroy_;
  std::vector<TimedDestroy> timedDestroy_;
  std::vector<std::unique_ptr<System>> systems_;
  std::unordered_map<std::type_index, System*> systemByType_;
  std::vector<std::function<void()>> frameEndHooks_;
  std::vector<std::function<void()>> sceneChangeHooks_;
  float fixedAccumulator_ = 0.0f;
  bool inFrame_ = false;
  bool appPaused_ = false;
  int systemsWalking_ = 0;
  bool systemsUnsorted_ = false;
};

// ---- templates ----

template <class S>
S& World::system() {
  if (auto it = systemByType_.find(typeid(S)); it != systemByType_.end()) return *static_cast<S*>(it->second);
  auto owned = std::make_unique<S>(*this);
  S* raw = owned.get();
  systemByType_[typeid(S)] = raw;
  systems_.push_back(std::move(owned));
  // While the frame walks the systems the list must not move under it: a system made then
  // runs after the others in that phase and takes its place from the next frame on.
  if (systemsWalking_ > 0)
    systemsUnsorted_ = true;
  else
    sortSystems();
  return *raw;
}

template <class S>
S* World::findSystem() const {
  auto it = systemByType_.find(typeid(S));
  return it == systemByType_.end() ? nullptr : static_cast<S*>(it->second);
}

template <class T>
T* World::findObjectOfType() const {
  for (GameObject* o : objects_)
    if (o->activeInHierarchy() && o->alive())
      if (T* c = o->getComponent<T>()) return c;
  return nullptr;
}

template <class T>
std::vector<T*> World::findObjectsOfType() const {
  std::vector<T*> out;
  for (GameObject* o : objects_)
    if (o->activeInHierarchy() && o->alive())
      for (auto& b : o->behaviours())
        if (auto* c = dynamic_cast<T*>(b.get())) out.push_back(c);
  return out;
}

}  // namespace engine
