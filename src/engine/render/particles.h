#pragma once
// A small CPU particle system for effects (muzzle flash, smoke, blood, sparks, explosion).
// A particle stores only how it was born; where it is, how big and what colour follow
// from its age in closed form (gravity and drag integrate exactly), so nothing is stepped
// per particle per frame and a paused game (time scale 0) freezes every effect.
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"

namespace engine::render {

enum class ParticleShape { Sphere, Hemisphere, Cone };
enum class ParticleBlend { Alpha, Additive };

struct Particle {
  Vec3 origin;    // world space, or the emitter's local space when not worldSpace
  Vec3 velocity;  // at birth
  double birth = 0.0;
  float lifetime = 1.0f;
  float size = 1.0f;  // start size; multiplied by sizeOverLife
};

struct ParticleState {
  Vec3 position;
  Vec3 velocity;
  float size = 0.0f;
  Color color;
  float life = 0.0f;  // 0 at birth, 1 at death
};

class ParticleEmitter : public Behaviour {
 public:
  bool playOnAwake = true;  // plays whenever the object becomes active
  bool loop = false;
  float duration = 1.0f;  // one cycle: the rate emits over it, the burst fires at its start
  float rate = 0.0f;      // particles per second while playing
  int burst = 10;
  int maxParticles = 64;
  Vec2 lifetime{0.5f, 1.0f};  // random range, seconds
  Vec2 speed{1.0f, 3.0f};
  Vec2 size{0.2f, 0.4f};
  std::vector<float> sizeOverLife{1.0f, 1.0f};  // multipliers spaced evenly over the life
  std::vector<Color> colorOverLife{{1, 1, 1, 1}, {1, 1, 1, 0}};
  float gravity = 0.0f;  // times 9.81 m/s^2 downward
  float drag = 0.0f;     // 1/s
  ParticleShape shape = ParticleShape::Sphere;
  float coneAngle = 25.0f;  // degrees around the object's forward (+Z)
  float radius = 0.0f;      // spawn volume
  ParticleBlend blend = ParticleBlend::Alpha;
  bool worldSpace = true;  // false: particles ride along with the emitter
  float stretch = 0.0f;    // > 0 draws streaks along the velocity (sparks, blood)
  float softness = 0.6f;   // 0 hard disc, 1 soft puff
  bool destroyWhenDone = false;

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;

  void Play();
  void Stop();  // no new particles; the living ones finish
  void Emit(int count);
  void Clear();

  bool isPlaying() const { return playing_; }
  // Playing or with particles left.
  bool isAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  // Where a particle is at a game time, in world space.
  ParticleState evaluate(const Particle& p, double now) const;

 private:
  void spawn(int count);
  // A burst of `count` as the world's particle density has it.
  int thinned(int count) const;
  std::vector<Particle> particles_;
  bool playing_ = false;
  float cycleTime_ = 0.0f;
  float emitDebt_ = 0.0f;
  int slot_ = -1;
  friend class RenderScene;
};

}  // namespace engine::render

namespace engine {
template <>
struct EnumNames<render::ParticleShape> {
  static constexpr std::pair<const char*, render::ParticleShape> values[] = {
      {"Sphere", render::ParticleShape::Sphere},
      {"Hemisphere", render::ParticleShape::Hemisphere},
      {"Cone", render::ParticleShape::Cone}};
};
template <>
struct EnumNames<render::ParticleBlend> {
  static constexpr std::pair<const char*, render::ParticleBlend> values[] = {
      {"Alpha", render::ParticleBlend::Alpha}, {"Additive", render::ParticleBlend::Additive}};
};
}  // namespace engine
