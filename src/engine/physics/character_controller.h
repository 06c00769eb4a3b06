#pragma once
// The player's capsule: an upright capsule moved only by move(), which sweeps it through the
// world, slides it along what it hits, lifts it over steps up to stepOffset and keeps it off
// slopes steeper than slopeLimit. Gravity is the caller's: move() goes exactly where it is
// asked unless something is in the way. The capsule ignores its object's rotation and scale.
//
// The capsule keeps skinWidth of space between itself and what it rests on or slides along,
// so it floats that much above the ground; contacts within the skin count as touching.
#include <cstdint>

#include "engine/physics/collider.h"

namespace engine {

enum class CollisionFlags : std::uint32_t {
  None = 0,
  Sides = 1u << 0,
  Above = 1u << 1,
  Below = 1u << 2,
};
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
constexpr bool hasFlag(CollisionFlags set, CollisionFlags f) {
  return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(f)) != 0;
}

class CharacterController : public Collider {
 public:
  float height = 2.0f;  // end to end, caps included
  float radius = 0.5f;
  float stepOffset = 0.3f;
  float slopeLimit = 45.0f;  // degrees from level ground
  float skinWidth = 0.08f;

  // Moves by `motion` (world units, not per second) and reports what the capsule touched.
  CollisionFlags move(const Vec3& motion);
  // From the last move.
  bool isGrounded() const { return hasFlag(flags_, CollisionFlags::Below); }
  CollisionFlags collisionFlags() const { return flags_; }
  // Distance actually moved by the last move over that frame's time.
  Vec3 velocity() const { return velocity_; }

  ShapeKind shapeKind() const override { return ShapeKind::Capsule; }
  ColliderGeometry geometry() const override;

 protected:
  ShapeKey shapeKey() const override;
  bool isCharacterController() const override { return true; }

 private:
  CollisionFlags flags_ = CollisionFlags::None;
  Vec3 velocity_{0.0f};
};

}  // namespace engine
