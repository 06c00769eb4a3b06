/*
 * Keeps impact marks in a fixed ring of slots inside the world's RenderScene. Enabling a Decal
 * turns its fields into a style and passes it to spawnDecal, which adds a unit normal, a random
 * turn and the birth time before the pool copies the mark in. Nothing removes a mark when its time
 * runs out: opacity is worked out from birth time whenever it is asked for.
 */
#include "engine/render/decals.h"

#include <algorithm>

#include "engine/render/render_scene.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace engine::render {

void DecalPool::setCapacity(int capacity) {
  // One slot at least, since add() takes the index modulo the ring size.
  ring_.assign(static_cast<std::size_t>(std::max(capacity, 1)), DecalInstance{});
  next_ = 0;
}

void DecalPool::add(const DecalInstance& d) {
  ring_[next_] = d;
  ring_[next_].live = true;
  next_ = (next_ + 1) % ring_.size();
}

float DecalPool::opacity(const DecalInstance& d, double now) {
  if (!d.live) return 0.0f;
  if (d.style.lifetime <= 0.0f) return 1.0f;
  const double left = d.birth + d.style.lifetime - now;
  // With lifetime 10 and fadeTime 2, a mark born at 100 has 1 second left at 109 and gets 0.5.
  if (left <= 0.0) return 0.0f;
  if (d.style.fadeTime <= 0.0f || left >= d.style.fadeTime) return 1.0f;
  return static_cast<float>(left / d.style.fadeTime);
}

int DecalPool::liveCount(double now) const {
  int n = 0;
  for (const auto& d : ring_)
    if (opacity(d, now) > 0.0f) ++n;
  return n;
}

void DecalPool::clear() {
  for (auto& d : ring_) d.live = false;
  next_ = 0;
}

void spawnDecal(World& world, const Vec3& position, const Vec3& normal, const DecalStyle& style, int layer) {
  RenderScene& rs = world.system<RenderScene>();
  DecalInstance d;
  d.position = position;
  const float len = glm::length(normal);
  // Dividing by a near-zero length would give a useless normal, so such marks face up.
  d.normal = len > 1e-6f ? normal / len : Vec3(0, 1, 0);
  d.rotation = rs.effectsRandom().range(0.0f, 6.2831853f);
  d.style = style;
  d.birth = world.time().time;
  d.layer = layer;
  rs.decals().add(d);
}

void Decal::onEnable() {
  DecalStyle style;
  Random& rnd = world().system<RenderScene>().effectsRandom();
  const float k = 1.0f + rnd.range(-sizeJitter, sizeJitter);
  style.size = size * std::max(k, 0.05f);
  style.color = color;
  style.shape = shape;
  style.lifetime = lifetime;
  style.fadeTime = fadeTime;
  spawnDecal(world(), gameObject().position(), gameObject().forward(), style, gameObject().layer());
}

ROTLINE_BEHAVIOUR(Decal) {
  t.field("size", &Decal::size);
  t.field("color", &Decal::color);
  t.field("shape", &Decal::shape);
  t.field("lifetime", &Decal::lifetime).atLeast(0);
  t.field("fadeTime", &Decal::fadeTime).atLeast(0);
  t.field("sizeJitter", &Decal::sizeJitter).range(0, 0.9);
}

}  // namespace engine::render
