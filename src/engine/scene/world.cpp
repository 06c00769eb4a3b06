/*
 * Steps a world of game objects and runs their life cycle, from awake to deletion. step() drives a
 * frame in a fixed order: starts, physics steps, update, scheduled calls, routines, lateUpdate,
 * system animation, destruction, scene loads. Hooks may create, disable or destroy objects while
 * lists are being walked, so list slots are nulled first and compacted later, and queues hold
 * object ids that are looked up again just before use. Per-behaviour flags (awoken, enabled
 * called, started) keep hooks from running twice or out of order. Destruction first runs hooks
 * over the whole subtree, then frees it from the leaves up.
 */
#include "engine/scene/world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/scene_manager.h"

namespace engine {
namespace {
// These index lists_, each behaviour's listIndex_ and kListBits alike, so the order here and in
// kListBits must stay the same.
constexpr int kUpdate = 0, kFixed = 1, kLate = 2;
constexpr std::uint32_t kListBits[3] = {kHookUpdate, kHookFixedUpdate, kHookLateUpdate};
constexpr int kMaxFixedStepsPerFrame = 8;
// Slack for rounding when summed times are compared: 0.1 added ten times as a double gives
// 0.9999999999999999, which would otherwise miss a due time of 1.0 by a frame.
constexpr double kTimeEpsilon = 1e-6;

std::string typeName(const Behaviour& b) { return b.typeInfo() ? b.typeInfo()->name : std::string("behaviour"); }

// How many behaviour hooks are running right now. A destroy asked for from inside one is
// always deferred, so an object never disappears under the hook that is running on it.
int hookDepth = 0;

// A fault in one behaviour's hook is logged and the frame goes on.
template <class F>
void guarded(const Behaviour& b, const char* hook, F f) {
  // Counting in a constructor and destructor restores the depth even when an exception leaves the
  // hook; a count left too high would make destroy() defer outside frames too.
  struct Depth {
    Depth() { ++hookDepth; }
    ~Depth() { --hookDepth; }
  } depth;
  try {
    f();
  } catch (const std::exception& e) {
    log::error("scene", typeName(b) + "." + hook + " on \"" + b.gameObject().name() + "\" failed: " + e.what());
  }
}
}  // namespace

namespace {
std::vector<World*>& liveWorlds() {
  static std::vector<World*> v;
  return v;
}
}  // namespace

// The most recently made world that still lives; when it goes, the one made before it becomes
// current again.
World* World::current() { return liveWorlds().empty() ? nullptr : liveWorlds().back(); }

// The scene manager gets a reference to a world still under construction, which works because its
// constructor does no more than store it.
World::World(std::uint64_t seed) : random_(seed), scenes_(std::make_unique<SceneManager>(*this)) {
  liveWorlds().push_back(this);
}

World::~World() {
  std::erase(liveWorlds(), this);
  // Everything goes, persistent objects too; hooks run as on any destruction.
  inFrame_ = false;
  // destroyNow removes a whole tree, so each pass starts from a root. The list is read afresh each
  // time because onDestroy hooks may add or remove objects.
  while (!objects_.empty()) {
    GameObject* o = objects_.back()->root();
    destroyNow(o);
  }
  for (auto& t : routines_)
    if (t->top) t->top.destroy();
  routines_.clear();
  // Systems go after the objects, so they still exist while the onDisable and onDestroy hooks
  // above run.
  systems_.clear();
}

// The world owns the object through this raw pointer until destroyNow deletes it. worldIndex_ must
// always equal its position in objects_, since removal relies on it. Activity is worked out last,
// once the parent link is in place.
GameObject* World::makeObject(std::string name, GameObject* parent, bool active) {
  auto* o = new GameObject(*this, std::move(name));
  o->activeSelf_ = active;
  o->worldIndex_ = objects_.size();
  objects_.push_back(o);
  o->inWorld_ = true;
  if (parent) {
    o->parent_ = parent;
    parent->addChild(o);
  }
  o->refreshActive(parent ? parent->activeInHierarchy_ : true);
  return o;
}

GameObject* World::createObject(std::string name, GameObject* parent) {
  return makeObject(std::move(name), parent, true);
}

GameObject* World::createInactiveObject(std::string name, GameObject* parent) {
  return makeObject(std::move(name), parent, false);
}

// On an inactive object nothing runs yet; objectActivated catches up later. On an active one awake
// runs even if the behaviour itself is disabled, but onEnable does not.
void World::behaviourAttached(Behaviour& b) {
  if (!b.gameObject().activeInHierarchy()) return;
  wake(b);
  if (b.enabled_) enableBehaviour(b);
}

void World::wake(Behaviour& b) {
  if (b.awoken_) return;
  // Set before the hook runs, so an awake that switches its own object or behaviour on again
  // cannot enter awake a second time.
  b.awoken_ = true;
  guarded(b, "awake", [&] { b.awake(); });
}

// enabledCalled_ pairs each onEnable with one onDisable, whatever the order of switches. The
// behaviour is listed before the hook, so an onEnable that disables it again finds its slots to
// clear. start is queued by id and at most once, even if the behaviour is toggled before the queue
// is flushed.
void World::enableBehaviour(Behaviour& b) {
  if (b.enabledCalled_) return;
  b.enabledCalled_ = true;
  addToLists(b);
  guarded(b, "onEnable", [&] { b.onEnable(); });
  if (!b.started_ && !b.startQueued_) {
    b.startQueued_ = true;
    startQueue_.push_back(b.id());
  }
}

void World::disableBehaviour(Behaviour& b) {
  if (!b.enabledCalled_) return;
  b.enabledCalled_ = false;
  removeFromLists(b);
  guarded(b, "onDisable", [&] { b.onDisable(); });
}

void World::behaviourEnabledChanged(Behaviour& b) {
  if (!b.gameObject().activeInHierarchy()) return;
  if (b.enabled_) {
    wake(b);
    enableBehaviour(b);
  } else {
    disableBehaviour(b);
  }
}

void World::objectActivated(GameObject& o) {
  // Walked by index because awake may attach further behaviours and grow the vector. Activity is
  // checked again after wake, since awake may have switched the object off.
  for (std::size_t i = 0; i < o.behaviours_.size(); ++i) {
    Behaviour& b = *o.behaviours_[i];
    wake(b);
    if (b.enabled_ && o.activeInHierarchy_) enableBehaviour(b);
  }
}

void World::objectDeactivated(GameObject& o) {
  for (std::size_t i = 0; i < o.behaviours_.size(); ++i) {
    Behaviour& b = *o.behaviours_[i];
    disableBehaviour(b);
    // Routines end when their object is switched off, as they would in a paused tree.
    stopRoutines(b);
  }
}

void World::addToLists(Behaviour& b) {
  for (int k = 0; k < 3; ++k)
    if ((b.hooks_ & kListBits[k]) && b.listIndex_[k] < 0) {
      b.listIndex_[k] = static_cast<int>(lists_[k].size());
      lists_[k].push_back(&b);
    }
}

void World::removeFromLists(Behaviour& b) {
  for (int k = 0; k < 3; ++k)
    if (b.listIndex_[k] >= 0) {
      // The slot is nulled rather than erased, because runList may be walking this list and
      // erasing would shift the behaviours behind it.
      lists_[k][static_cast<std::size_t>(b.listIndex_[k])] = nullptr;
      b.listIndex_[k] = -1;
      listsDirty_ = true;
    }
}

void World::compactLists() {
  if (!listsDirty_) return;
  for (int k = 0; k < 3; ++k) {
    auto& l = lists_[k];
    l.erase(std::remove(l.begin(), l.end(), nullptr), l.end());
    // Positions moved when the gaps closed, so each stored index is rewritten; a stale one would
    // make removeFromLists clear another behaviour's slot.
    for (std::size_t i = 0; i < l.size(); ++i) l[i]->listIndex_[k] = static_cast<int>(i);
  }
  listsDirty_ = false;
}

void World::flushStarts() {
  // Starts queued by a start hook run in this same flush, as the loop goes on until the queue is
  // empty.
  while (!startQueue_.empty()) {
    std::vector<ObjectId> batch = std::move(startQueue_);
    startQueue_.clear();
    for (ObjectId id : batch) {
      auto* b = static_cast<Behaviour*>(lookupObject(id));
      if (!b) continue;
      // Cleared before the checks: a behaviour skipped here because it is disabled can then be
      // queued again by its next onEnable.
      b->startQueued_ = false;
      if (b->started_ || !b->isActiveAndEnabled() || !b->gameObject().alive()) continue;
      b->started_ = true;
      guarded(*b, "start", [&] { b->start(); });
    }
  }
}

void World::runList(int k) {
  // The size is taken once, so behaviours listed during the walk wait for the next run. Those not
  // yet started are skipped, which keeps update from coming before start.
  const std::size_t n = lists_[k].size();
  for (std::size_t i = 0; i < n; ++i) {
    Behaviour* b = lists_[k][i];
    if (!b || !b->started_) continue;
    switch (k) {
      case kUpdate:
        guarded(*b, "update", [&] { b->update(); });
        break;
      case kFixed:
        guarded(*b, "fixedUpdate", [&] { b->fixedUpdate(); });
        break;
      default:
        guarded(*b, "lateUpdate", [&] { b->lateUpdate(); });
        break;
    }
  }
  compactLists();
}

template <class F>
void World::forEachSystem(F f) {
  ++systemsWalking_;
  for (std::size_t i = 0; i < systems_.size(); ++i) f(*systems_[i]);
  --systemsWalking_;
}

void World::sortSystems() {
  // Stable, so systems of equal order keep the sequence in which they were added.
  std::stable_sort(systems_.begin(), systems_.end(),
                   [](const auto& a, const auto& b) { return a->order() < b->order(); });
  systemsUnsorted_ = false;
}

void World::step(float realDt) {
  inFrame_ = true;
  realDt = std::max(0.0f, realDt);
  time_.unscaledDeltaTime = realDt;
  time_.unscaledTime += realDt;
  const float scale = std::max(0.0f, time_.timeScale);
  // The long-frame limit applies before the scale: 0.5 s real time with a maximum of 0.1 and a
  // scale of 0.5 gives dt 0.05, while unscaledDeltaTime stays 0.5.
  const float dt = std::min(realDt, time_.maximumDeltaTime) * scale;
  time_.deltaTime = dt;
  time_.time += dt;
  ++time_.frameCount;
  if (systemsUnsorted_) sortSystems();

  forEachSystem([](System& s) { s.beginFrame(); });
  flushStarts();

  const float fixedDt = std::max(0.001f, time_.fixedDeltaTime);
  fixedAccumulator_ += dt;
  int steps = 0;
  // With a fixed step of 0.02, a dt of 0.05 on an empty accumulator gives two steps and carries
  // 0.01 over. deltaTime holds the fixed step inside the loop and is put back to dt after it.
  while (fixedAccumulator_ + kTimeEpsilon >= fixedDt && steps < kMaxFixedStepsPerFrame) {
    fixedAccumulator_ -= fixedDt;
    ++steps;
    time_.deltaTime = fixedDt;
    runList(kFixed);
    forEachSystem([&](System& s) { s.fixedStep(fixedDt); });
    flushStarts();
  }
  // After a capped frame the backlog is dropped down to one step at most: 0.25 at a step of 0.02
  // runs eight steps, leaves 0.09 and keeps 0.02. Otherwise slow frames would pile up ever more
  // physics work.
  if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = std::min(fixedAccumulator_, fixedDt);
  time_.deltaTime = dt;

  flushStarts();
  runList(kUpdate);
  runScheduled();
  runRoutines();
  runList(kLate);
  forEachSystem([&](System& s) { s.animate(dt); });
  destroyDue();
  // Scene swaps come after the behaviour lists, scheduled calls and routines have been run, so
  // unloading does not pull objects from under those walks.
  scenes_->endOfFrame();
  forEachSystem([](System& s) { s.endFrame(); });
  for (auto& hook : frameEndHooks_) hook();
  inFrame_ = false;
}

void World::run(int frames, float dt) {
  for (int i = 0; i < frames; ++i) step(dt);
}

void World::setApplicationPaused(bool paused) {
  if (appPaused_ == paused) return;
  appPaused_ = paused;
  // Ids are collected first because a pause hook may destroy objects or create new ones, which
  // changes objects_.
  std::vector<ObjectId> ids;
  for (GameObject* o : objects_) ids.push_back(o->id());
  for (ObjectId id : ids) {
    auto* o = static_cast<GameObject*>(lookupObject(id));
    if (!o) continue;
    for (std::size_t i = 0; i < o->behaviours_.size(); ++i) {
      Behaviour& b = *o->behaviours_[i];
      if (b.awoken_) guarded(b, "onApplicationPause", [&] { b.onApplicationPause(paused); });
    }
  }
}

// The scene manager calls this once the new scene is built and before the old one is unloaded, so
// both exist while the hooks run; a file that fails to build does not get this far.
void World::notifySceneChange() {
  for (auto& hook : sceneChangeHooks_) hook();
}

// ---- scheduled calls ----

void World::schedule(Behaviour& b, std::string_view method, float delay, float period) {
  if (!b.typeInfo() || !b.typeInfo()->method(method)) {
    log::warn("scene",
              "scheduled call of " + typeName(b) + "." + std::string(method) + ": no such method registered; ignored");
    return;
  }
  // A negative period means a single call. With delay 0, a call scheduled in update runs later in
  // the same frame, but one scheduled from another scheduled call waits for the next frame.
  scheduled_.push_back(
      Scheduled{b.id(), std::string(method), time_.time + std::max(0.0f, delay), period, ++scheduleSeq_});
}

void World::cancelScheduled(const Behaviour& b, std::string_view method) {
  std::erase_if(scheduled_,
                [&](const Scheduled& s) { return s.behaviour == b.id() && (method.empty() || s.method == method); });
}

bool World::isScheduled(const Behaviour& b, std::string_view method) const {
  return std::any_of(scheduled_.begin(), scheduled_.end(), [&](const Scheduled& s) {
    return s.behaviour == b.id() && (method.empty() || s.method == method);
  });
}

void World::runScheduled() {
  const double now = time_.time + kTimeEpsilon;
  std::vector<std::pair<double, std::uint64_t>> due;
  for (const auto& s : scheduled_)
    if (s.due <= now) due.emplace_back(s.due, s.seq);
  // Ordered by due time, then by sequence number, so calls due at the same moment run in the order
  // they were scheduled.
  std::sort(due.begin(), due.end());
  for (const auto& entry : due) {
    // Not a structured binding: clang before 16 (the phone's compiler too) cannot capture one.
    const std::uint64_t seq = entry.second;
    auto it = std::find_if(scheduled_.begin(), scheduled_.end(), [&](const Scheduled& s) { return s.seq == seq; });
    if (it == scheduled_.end()) continue;  // cancelled by an earlier call this frame
    const ObjectId target = it->behaviour;
    const std::string method = it->method;
    if (it->period < 0.0f) {
      scheduled_.erase(it);
    } else {
      // A period of 0 repeats once a frame; a long frame fires once and catches up next frame.
      it->due = it->period > 0.0f ? it->due + it->period : time_.time;
    }
    auto* b = static_cast<Behaviour*>(lookupObject(target));
    if (!b || !b->gameObject().alive()) {
      std::erase_if(scheduled_, [&](const Scheduled& s) { return s.behaviour == target; });
      continue;
    }
    guarded(*b, method.c_str(), [&] { b->callMethod(method); });
  }
}

// ---- routines ----

RoutineId World::startRoutine(Behaviour& b, Routine routine) {
  // Ownership of the coroutine frame passes to the world here, so each path below must either
  // store the handle or destroy it. An id of 0 means nothing was started.
  Routine::CoHandle h = routine.release();
  if (!h) return 0;
  if (!b.gameObject().activeInHierarchy() || !b.gameObject().alive()) {
    log::warn("scene", "routine of " + typeName(b) + " on inactive \"" + b.gameObject().name() + "\" not started");
    h.destroy();
    return 0;
  }
  auto task = std::make_unique<Task>();
  task->id = nextRoutineId_++;
  task->owner = b.id();
  task->top = h;
  task->leaf = h;
  Task* raw = task.get();
  routines_.push_back(std::move(task));
  // Runs at once up to its first wait, as a call would.
  resumeTask(*raw);
  return raw->id;
}

void World::stopRoutine(RoutineId id) {
  // Just a flag: a routine may stop itself while it runs, and its frame must not be destroyed
  // before it has suspended.
  for (auto& t : routines_)
    if (t->id == id) t->stopped = true;
}

void World::stopRoutines(const Behaviour& b) {
  for (auto& t : routines_)
    if (t->owner == b.id()) t->stopped = true;
}

void World::resumeTask(Task& t) {
  using Kind = Routine::WaitRequest::Kind;
  t.running = true;
  // leaf is the innermost coroutine. If A waits on B and B waits two seconds, leaf moves from A to
  // B and the task parks there; when B ends, leaf returns to A, which goes on in the same frame.
  // An error in either ends the whole routine and is not passed to the parent.
  while (!t.stopped) {
    Routine::CoHandle leaf = t.leaf;
    leaf.resume();
    if (auto err = leaf.promise().error) {
      leaf.promise().error = nullptr;
      auto* owner = static_cast<Behaviour*>(lookupObject(t.owner));
      std::string what = "unknown error";
      try {
        std::rethrow_exception(err);
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
      }
      log::error("scene", "routine of " + (owner ? typeName(*owner) : std::string("a destroyed behaviour")) +
                              " failed: " + what);
      t.stopped = true;
      break;
    }
    if (leaf.done()) {
      if (leaf == t.top) {
        t.stopped = true;  // finished
        break;
      }
      t.leaf = leaf.promise().continuation;  // the parent resumes at once
      t.leaf.promise().child = {};
      continue;
    }
    auto& req = leaf.promise().request;
    if (req.kind == Kind::Child) {
      t.leaf = leaf.promise().child;
      continue;
    }
    t.waitKind = req.kind == Kind::None ? Kind::Frame : req.kind;
    t.clock = req.clock;
    t.frameStarted = time_.frameCount;
    t.until = std::move(req.until);
    if (req.kind == Kind::Seconds)
      t.wakeAt = (req.clock == Clock::Game ? time_.time : time_.unscaledTime) + req.seconds;
    req = {};
    break;
  }
  t.running = false;
}

void World::runRoutines() {
  using Kind = Routine::WaitRequest::Kind;
  const std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Task& t = *routines_[i];
    if (t.stopped || t.running) continue;
    auto* owner = static_cast<Behaviour*>(lookupObject(t.owner));
    if (!owner || !owner->gameObject().alive()) {
      t.stopped = true;
      continue;
    }
    if (time_.frameCount <= t.frameStarted) continue;  // never twice in the frame it waited
    bool ready = false;
    switch (t.waitKind) {
      case Kind::Seconds:
        ready = (t.clock == Clock::Game ? time_.time : time_.unscaledTime) + kTimeEpsilon >= t.wakeAt;
        break;
      case Kind::Until:
        ready = !t.until || t.until();
        break;
      default:
        ready = true;
        break;
    }
    if (ready) resumeTask(t);
  }
  // Frames of finished and stopped routines go now (never while one is running).
  for (auto& t : routines_)
    if (t->stopped && !t->running && t->top) {
      t->top.destroy();
      t->top = {};
    }
  std::erase_if(routines_, [](const std::unique_ptr<Task>& t) { return !t->top && !t->running; });
}

// ---- destruction ----

void World::destroy(GameObject* o, float delay) {
  if (!o || !o->alive()) return;
  if (delay > 0.0f) {
    timedDestroy_.push_back({o->id(), time_.time + delay});
    return;
  }
  std::vector<GameObject*> stack{o};
  while (!stack.empty()) {
    GameObject* x = stack.back();
    stack.pop_back();
    // The whole subtree is marked at once, so it counts as going before the deletion itself, and a
    // second destroy of any part returns early.
    x->destroying_ = true;
    for (GameObject* c : x->children_) stack.push_back(c);
  }
  pendingDestroy_.push_back(o->id());
  // Inside a frame or a hook the request stays queued until destroyDue next runs.
  if (!inFrame_ && hookDepth == 0) destroyDue();
}

void World::destroy(Behaviour* b) {
  if (!b) return;
  GameObject& o = b->gameObject();
  disableBehaviour(*b);
  stopRoutines(*b);
  cancelScheduled(*b, {});
  if (b->awoken_) guarded(*b, "onDestroy", [&] { b->onDestroy(); });
  auto& list = o.behaviours_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == b) {
      // Routine frames may still refer to it; they were stopped above and go before it.
      runRoutinesCleanupFor(b->id());
      list.erase(it);
      break;
    }
}

void World::destroyImmediate(GameObject* o) {
  if (!o) return;
  destroyNow(o);
}

void World::destroyDue() {
  const double now = time_.time + kTimeEpsilon;
  for (auto it = timedDestroy_.begin(); it != timedDestroy_.end();) {
    if (it->due <= now) {
      if (auto* o = static_cast<GameObject*>(lookupObject(it->object))) destroy(o, 0.0f);
      it = timedDestroy_.erase(it);
    } else {
      ++it;
    }
  }
  // onDestroy hooks may ask for more destruction, so batches repeat until none is left. The lookup
  // skips an object already deleted along with its parent.
  while (!pendingDestroy_.empty()) {
    auto batch = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (ObjectId id : batch)
      if (auto* o = static_cast<GameObject*>(lookupObject(id))) destroyNow(o);
  }
}

void World::teardown(GameObject* o) {
  o->destroying_ = true;
  // All behaviours of the object are disabled before the first onDestroy, and a parent is torn
  // down before its children. Nothing is freed yet, so hooks can still reach the rest of the tree.
  for (auto& b : o->behaviours_) disableBehaviour(*b);
  for (auto& b : o->behaviours_) {
    stopRoutines(*b);
    cancelScheduled(*b, {});
    if (b->awoken_) guarded(*b, "onDestroy", [&] { b->onDestroy(); });
  }
  const auto kids = o->children_;
  for (GameObject* c : kids) teardown(c);
}

void World::runRoutinesCleanupFor(ObjectId owner) {
  // A running coroutine is left out, since destroying one that is not suspended is undefined
  // behaviour. Clearing top marks the task as ready to be erased.
  for (auto& t : routines_)
    if (t->owner == owner && !t->running && t->top) {
      t->top.destroy();
      t->top = {};
    }
}

void World::destroyNow(GameObject* o) {
  if (!o || !o->inWorld_) return;
  teardown(o);
  if (o->parent_) {
    o->parent_->removeChild(o);
    o->parent_ = nullptr;
  }
  // Delete the subtree bottom-up; routine frames of its behaviours go first.
  std::vector<GameObject*> order{o};
  // The vector grows while it is walked, listing parents before their children; going through it
  // backwards then deletes children first.
  for (std::size_t i = 0; i < order.size(); ++i)
    for (GameObject* c : order[i]->children_) order.push_back(c);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    GameObject* x = *it;
    for (auto& b : x->behaviours_) runRoutinesCleanupFor(b->id());
    const std::size_t idx = x->worldIndex_;
    // The last object fills the gap, so removal needs no shifting: taking out index 2 of 5 moves
    // the object at 4 to 2 and updates its worldIndex_. The list therefore does not stay in order
    // of creation.
    objects_[idx] = objects_.back();
    objects_[idx]->worldIndex_ = idx;
    objects_.pop_back();
    x->inWorld_ = false;
    delete x;
  }
  std::erase_if(routines_, [](const std::unique_ptr<Task>& t) { return !t->top && !t->running; });
}

void World::dontDestroyOnLoad(GameObject* o) {
  if (!o) return;
  // The mark goes on the root because unloading looks at roots alone; the whole tree around the
  // object survives with it.
  o->root()->persistent_ = true;
}

void World::unloadSceneObjects() {
  forEachSystem([](System& s) { s.sceneUnloading(); });
  std::vector<GameObject*> roots;
  for (GameObject* o : objects_)
    if (!o->parent_ && !o->persistent_) roots.push_back(o);
  std::vector<ObjectId> ids;
  for (GameObject* r : roots) ids.push_back(r->id());
  // Looked up by id because an onDestroy hook of one root may already have destroyed another.
  for (ObjectId id : ids)
    if (auto* o = static_cast<GameObject*>(lookupObject(id))) destroyNow(o);
  // Timers of objects that are gone are dropped; those of surviving objects keep running.
  timedDestroy_.erase(std::remove_if(timedDestroy_.begin(), timedDestroy_.end(),
                                     [](const TimedDestroy& t) { return !lookupObject(t.object); }),
                      timedDestroy_.end());
}

GameObject* World::find(std::string_view nameOrPath) const {
  const auto slash = nameOrPath.find('/');
  if (slash == std::string_view::npos) {
    for (GameObject* o : objects_)
      if (o->activeInHierarchy_ && !o->destroying_ && o->name_ == nameOrPath) return o;
    return nullptr;
  }
  const std::string_view rootName = nameOrPath.substr(0, slash);
  // For "Hud/Panel/Text" the root must be named "Hud" and findChild gets "Panel/Text". If one root
  // has no active match, the next root of that name is tried.
  for (GameObject* o : objects_)
    if (!o->parent_ && o->name_ == rootName)
      if (GameObject* found = o->findChild(nameOrPath.substr(slash + 1)))
        if (found->activeInHierarchy_ && !found->destroying_) return found;
  return nullptr;
}

std::vector<GameObject*> World::findWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (GameObject* o : objects_)
    if (o->activeInHierarchy_ && !o->destroying_ && o->tag_ == tag) out.push_back(o);
  return out;
}

}  // namespace engine
