/*
 * Runs particle effects without stepping their motion: spawning records only a start state, and
 * evaluate() works out position, size and colour from a particle's age whenever asked. Play() and
 * Emit() thin their counts by the scene's density before spawning, while update() retires the
 * dead, turns the rate into whole particles and repeats or ends the cycle. Enabling registers the
 * emitter with RenderScene and disabling removes it and drops its particles. RenderScene also
 * supplies the density and the random source.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/render/render_scene.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace engine::render {
namespace {
constexpr float kGravity = 9.81f;

// Stops are evenly spaced over 0..1: {0, 1, 0} at t = 0.75 gives x = 1.5 and a result of 0.5.
// Capping the index at size - 2 keeps i + 1 valid at t = 1. An empty list gives 1, which leaves
// the size unchanged.
float sampleCurve(const std::vector<float>& stops, float t) {
  if (stops.empty()) return 1.0f;
  if (stops.size() == 1) return stops[0];
  const float x = clamp01(t) * static_cast<float>(stops.size() - 1);
  const std::size_t i = std::min(static_cast<std::size_t>(x), stops.size() - 2);
  return lerp(stops[i], stops[i + 1], x - static_cast<float>(i));
}

Color sampleGradient(const std::vector<Color>& stops, float t) {
  if (stops.empty()) return {1, 1, 1, 1};
  if (stops.size() == 1) return stops[0];
  const float x = clamp01(t) * static_cast<float>(stops.size() - 1);
  const std::size_t i = std::min(static_cast<std::size_t>(x), stops.size() - 2);
  const float f = x - static_cast<float>(i);
  const Color& a = stops[i];
  const Color& b = stops[i + 1];
  return {lerp(a.r, b.r, f), lerp(a.g, b.g, f), lerp(a.b, b.b, f), lerp(a.a, b.a, f)};
}
}  // namespace

// A negative limit counts as zero; cast directly to size_t it would become an enormous
// reservation.
void ParticleEmitter::awake() { particles_.reserve(static_cast<std::size_t>(std::max(maxParticles, 0))); }

void ParticleEmitter::onEnable() {
  world().system<RenderScene>().emitters.add(this, slot_);
  if (playOnAwake) Play();
}

void ParticleEmitter::onDisable() {
  // The scene is looked up with a null check here, so disabling still works when there is none.
  if (auto* rs = world().findSystem<RenderScene>()) rs->emitters.remove(slot_);
  playing_ = false;
  particles_.clear();
}

// Restarts the cycle and drops the leftover emission fraction, but keeps living particles; the new
// burst joins them.
void ParticleEmitter::Play() {
  playing_ = true;
  cycleTime_ = 0.0f;
  emitDebt_ = 0.0f;
  spawn(thinned(burst));
}

// Ends emission only; living particles run out their lifetimes.
void ParticleEmitter::Stop() { playing_ = false; }

void ParticleEmitter::Emit(int count) { spawn(thinned(count)); }

int ParticleEmitter::thinned(int count) const {
  const float density = world().system<RenderScene>().particleDensity();
  if (count <= 0 || density >= 1.0f) return count;
  // A thinned burst keeps at least one particle, so small effects do not vanish: 3 at density 0.1
  // rounds to 0 and becomes 1.
  return std::max(1, static_cast<int>(std::lround(static_cast<float>(count) * density)));
}

void ParticleEmitter::Clear() { particles_.clear(); }

void ParticleEmitter::spawn(int count) {
  // Particles over the limit are dropped, not queued: with 95 of 100 alive, a request for 20 adds
  // 5.
  const int room = std::max(maxParticles, 0) - static_cast<int>(particles_.size());
  count = std::min(count, room);
  if (count <= 0) return;
  Random& rnd = world().system<RenderScene>().effectsRandom();
  const GameObject& o = gameObject();
  // Local-space particles are stored untransformed, because evaluate() applies the object's matrix
  // later; using it here too would apply it twice.
  const Quat rot = worldSpace ? o.rotation() : Quat(1, 0, 0, 0);
  const Vec3 base = worldSpace ? o.position() : Vec3(0.0f);
  const double now = time().time;
  const float cosA = std::cos(std::clamp(coneAngle, 0.0f, 180.0f) * kDegToRad);
  for (int i = 0; i < count; ++i) {
    Vec3 dir;
    const float u = rnd.value(), phi = rnd.range(0.0f, 6.2831853f);
    float z = 0.0f;
    switch (shape) {
      case ParticleShape::Sphere:
        z = 2.0f * u - 1.0f;
        break;
      case ParticleShape::Hemisphere:
        z = u;
        break;
      case ParticleShape::Cone:
        // Picking z evenly between cosA and 1 spreads directions evenly over the cone's cap around
        // +Z. The angle is measured from the axis, so 180 covers the full sphere.
        z = 1.0f - u * (1.0f - cosA);
        break;
    }
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    dir = rot * Vec3(r * std::cos(phi), r * std::sin(phi), z);
    Vec3 offset(0.0f);
    if (radius > 0.0f) {
      const float zz = rnd.range(-1.0f, 1.0f), pp = rnd.range(0.0f, 6.2831853f);
      const float rr = std::sqrt(std::max(0.0f, 1.0f - zz * zz));
      // The cube root spreads points evenly through the ball's volume; a plain random radius would
      // crowd them at the centre.
      offset = Vec3(rr * std::cos(pp), rr * std::sin(pp), zz) * (radius * std::cbrt(rnd.value()));
    }
    Particle p;
    p.origin = base + offset;
    p.velocity = dir * rnd.range(speed.x, speed.y);
    p.birth = now;
    // The minimum keeps the division by lifetime in evaluate() finite.
    p.lifetime = std::max(rnd.range(lifetime.x, lifetime.y), 1e-3f);
    p.size = rnd.range(size.x, size.y);
    particles_.push_back(p);
  }
}

void ParticleEmitter::update() {
  const double now = time().time;
  // Retire the dead; order does not matter (alpha particles are sorted when drawn).
  for (std::size_t i = 0; i < particles_.size();) {
    if (now - particles_[i].birth >= particles_[i].lifetime) {
      // The last particle fills the hole and i stays put, because the moved one has not been
      // checked yet.
      particles_[i] = particles_.back();
      particles_.pop_back();
    } else {
      ++i;
    }
  }
  const float dt = time().deltaTime;
  if (playing_ && dt > 0.0f) {
    if (rate > 0.0f) {
      // Carries the fraction between frames so low rates still emit: 30 per second at 0.016 s adds
      // 0.48 a frame, so the third frame reaches 1.44, emits one and keeps 0.44.
      emitDebt_ += rate * world().system<RenderScene>().particleDensity() * dt;
      const int n = static_cast<int>(emitDebt_);
      emitDebt_ -= static_cast<float>(n);
      spawn(n);
    }
    cycleTime_ += dt;
    if (cycleTime_ >= duration) {
      if (loop) {
        // Keeps the overshoot so loops do not drift: 2.05 with a duration of 2 continues at 0.05.
        // A long frame that spans several cycles still gives one burst.
        cycleTime_ = std::fmod(cycleTime_, std::max(duration, 1e-3f));
        spawn(thinned(burst));
      } else {
        playing_ = false;
      }
    }
  }
  if (destroyWhenDone && !isAlive()) world().destroy(&gameObject());
}

ParticleState ParticleEmitter::evaluate(const Particle& p, double now) const {
  const float t = static_cast<float>(std::max(0.0, now - p.birth));
  const Vec3 g(0.0f, -kGravity * gravity, 0.0f);
  Vec3 pos, vel;
  // The drag solution divides by drag, so values near zero use the plain ballistic formula.
  if (drag < 1e-4f) {
    pos = p.origin + p.velocity * t + 0.5f * g * t * t;
    vel = p.velocity + g * t;
  } else {
    // v' = g - k v  =>  v = (v0 - g/k) e^{-kt} + g/k
    const float e = std::exp(-drag * t);
    // The speed at which drag balances gravity: gravity 1 and drag 2 give 4.905 downward. Velocity
    // decays toward it, and the position below is the exact integral.
    const Vec3 terminal = g / drag;
    vel = (p.velocity - terminal) * e + terminal;
    pos = p.origin + terminal * t + (p.velocity - terminal) * ((1.0f - e) / drag);
  }
  if (!worldSpace) {
    // Gravity was added before this matrix, so in local space it turns and scales with the object.
    // The w of 0 keeps the object's position out of the velocity.
    const Mat4& m = gameObject().localToWorld();
    pos = Vec3(m * Vec4(pos, 1.0f));
    vel = Vec3(m * Vec4(vel, 0.0f));
  }
  ParticleState s;
  s.life = clamp01(t / p.lifetime);
  s.position = pos;
  s.velocity = vel;
  s.size = p.size * sampleCurve(sizeOverLife, s.life);
  s.color = sampleGradient(colorOverLife, s.life);
  return s;
}

// The code above does not lean on these ranges: it guards against a zero duration or a negative
// particle limit itself.
ROTLINE_BEHAVIOUR(ParticleEmitter) {
  t.field("playOnAwake", &ParticleEmitter::playOnAwake);
  t.field("loop", &ParticleEmitter::loop);
  t.field("duration", &ParticleEmitter::duration).range(0.001, 3600);
  t.field("rate", &ParticleEmitter::rate).range(0, 10000);
  t.field("burst", &ParticleEmitter::burst).range(0, 10000);
  t.field("maxParticles", &ParticleEmitter::maxParticles).range(0, 10000);
  t.field("lifetime", &ParticleEmitter::lifetime);
  t.field("speed", &ParticleEmitter::speed);
  t.field("size", &ParticleEmitter::size);
  t.field("sizeOverLife", &ParticleEmitter::sizeOverLife);
  t.field("colorOverLife", &ParticleEmitter::colorOverLife);
  t.field("gravity", &ParticleEmitter::gravity).range(-100, 100);
  t.field("drag", &ParticleEmitter::drag).range(0, 100);
  t.field("shape", &ParticleEmitter::shape);
  t.field("coneAngle", &ParticleEmitter::coneAngle).range(0, 180);
  t.field("radius", &ParticleEmitter::radius).range(0, 100);
  t.field("blend", &ParticleEmitter::blend);
  t.field("worldSpace", &ParticleEmitter::worldSpace);
  t.field("stretch", &ParticleEmitter::stretch).range(0, 10);
  t.field("softness", &ParticleEmitter::softness).range(0, 1);
  t.field("destroyWhenDone", &ParticleEmitter::destroyWhenDone);
  t.method("Play", &ParticleEmitter::Play);
  t.method("Stop", &ParticleEmitter::Stop);
  t.method("Emit", &ParticleEmitter::Emit);
  t.method("Clear", &ParticleEmitter::Clear);
}

}  // namespace engine::render
