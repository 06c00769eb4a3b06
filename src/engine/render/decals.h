#pragma once
// Impact marks: small quads lying on a surface (bullet holes, blood, scorch). They live in
// a fixed-size ring per world, so a long fight recycles the oldest marks instead of growing
// without end, and a mark outlives the effect object that stamped it.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"

namespace engine {
class World;
}

namespace engine::render {

enum class DecalShape { BulletHole, Splat, Scorch, Round };

struct DecalStyle {
  Vec2 size{0.15f, 0.15f};
  Color color{0.08f, 0.07f, 0.06f, 0.9f};
  DecalShape shape = DecalShape::BulletHole;
  float lifetime = 0.0f;  // seconds of game time; 0 keeps it until recycled
  float fadeTime = 1.0f;  // fades out over the end of its life
};

struct DecalInstance {
  Vec3 position;
  Vec3 normal;
  float rotation = 0.0f;  // radians about the normal
  DecalStyle style;
  double birth = 0.0;
  int layer = 0;
  bool live = false;
};

class DecalPool {
 public:
  explicit DecalPool(int capacity = 128) { setCapacity(capacity); }
  // Drops every mark (a smaller pool cannot keep its old order).
  void setCapacity(int capacity);
  int capacity() const { return static_cast<int>(ring_.size()); }
  // Overwrites the oldest mark once full.
  void add(const DecalInstance& d);
  // Marks alive at the given game time: lifetime not over.
  int liveCount(double now) const;
  // Opacity of a mark at a time: 1, fading to 0 over the last fadeTime of its life.
  static float opacity(const DecalInstance& d, double now);
  const std::vector<DecalInstance>& slots() const { return ring_; }
  void clear();

 private:
  std::vector<DecalInstance> ring_;
  std::size_t next_ = 0;
};

// Stamps a mark at a surface point facing along the normal (drawn by cameras that see the
// layer).
void spawnDecal(World& world, const Vec3& position, const Vec3& normal, const DecalStyle& style, int layer = 0);

// Stamps its mark once, when enabled, at its object's position facing the object's forward
// (+Z); effect templates carry one next to their particles. Destroying the object later
// leaves the mark.
class Decal : public Behaviour {
 public:
  Vec2 size{0.15f, 0.15f};
  Color color{0.08f, 0.07f, 0.06f, 0.9f};
  DecalShape shape = DecalShape::BulletHole;
  float lifetime = 0.0f;
  float fadeTime = 1.0f;
  // Random spread of the size (0.2 = up to 20% larger or smaller).
  float sizeJitter = 0.2f;

  void onEnable() override;
};

}  // namespace engine::render

namespace engine {
template <>
struct EnumNames<render::DecalShape> {
  static constexpr std::pair<const char*, render::DecalShape> values[] = {
      {"BulletHole", render::DecalShape::BulletHole},
      {"Splat", render::DecalShape::Splat},
      {"Scorch", render::DecalShape::Scorch},
      {"Round", render::DecalShape::Round}};
};
}  // namespace engine
