#pragma once
// An engine service stepped by the world at fixed points of the frame (input, physics,
// animation, audio). Scene code never depends on which systems exist; a layer adds its
// system to a world on first use through World::system<S>().
namespace engine {

class World;

class System {
 public:
  virtual ~System() = default;
  // Lower runs first within a phase.
  virtual int order() const { return 0; }
  // After platform events, before anything else (input).
  virtual void beginFrame() {}
  // Once per physics step, after the behaviours' fixedUpdate.
  virtual void fixedStep(float dt) { (void)dt; }
  // After lateUpdate: animation events and root motion.
  virtual void animate(float dt) { (void)dt; }
  // After destruction at the end of the frame.
  virtual void endFrame() {}
  // Every object of the scene being left is about to go.
  virtual void sceneUnloading() {}
};

}  // namespace engine
