#include "engine/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/bullet_backend.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace engine {
namespace {
using physics_detail::Backend;
using physics_detail::finite;

constexpr int kMaxSlides = 4;
constexpr int kMaxDepenetration = 4;
constexpr float kMinMove = 1.0e-5f;
const Vec3 kUp(0.0f, 1.0f, 0.0f);

// One move, in three passes: up (the caller's rise plus the step offset), sideways (sliding
// along walls), down (the caller's fall plus the step offset again, landing on what is
// below). Every sweep reaches skinWidth further than the move and stops skinWidth away from
// what it hits, so resting and sliding contacts are seen without ever touching.
class Mover {
 public:
  Mover(Backend& backend, const CharacterController& cc) : backend_(backend), cc_(cc) {
    const ColliderGeometry g = cc.geometry();
    radius_ = g.radius;
    halfSegment_ = g.halfSegment;
    skin_ = std::max(1.0e-3f, std::isfinite(cc.skinWidth) ? cc.skinWidth : 0.0f);
    const float limit = std::clamp(std::isfinite(cc.slopeLimit) ? cc.slopeLimit : 45.0f, 0.0f, 90.0f) * kDegToRad;
    cosLimit_ = std::cos(limit);
    tanLimit_ = std::tan(std::min(limit, 1.5f));
    stepOffset_ = std::isfinite(cc.stepOffset) ? std::max(0.0f, cc.stepOffset) : 0.0f;
  }

  // The height of the capsule's lowest point when the move began.
  void setStart(const Vec3& centre) { startBottom_ = centre.y - halfSegment_ - radius_; }

  CollisionFlags flags = CollisionFlags::None;
  bool steep = false;  // ended a fall on something too steep to stand on

  // Returns how far it rose.
  float moveUp(Vec3& pos, float distance, bool reportCeiling) {
    if (!(distance > 0.0f)) return 0.0f;
    const Backend::SweepHit h = backend_.sweepController(cc_, pos, kUp, distance + skin_);
    const float travel = h.hit ? approach(h, kUp, distance) : distance;
    pos += kUp * travel;
    if (h.hit && reportCeiling) flags |= CollisionFlags::Above;
    return travel;
  }

  void moveSideways(Vec3& pos, Vec3 motion) {
    Vec3 previous(0.0f);
    bool hasPrevious = false;
    for (int i = 0; i < kMaxSlides; ++i) {
      const float len = glm::length(motion);
      if (len < kMinMove) return;
      const Vec3 dir = motion / len;
      const Backend::SweepHit h = backend_.sweepController(cc_, pos, dir, len + skin_);
      if (!h.hit) {
        pos += motion;
        return;
      }
      const float travel = approach(h, dir, len);
      pos += dir * travel;
      Vec3 n = h.normal;
      if (!(n.y >= cosLimit_ && walkableBeside(pos, h, false))) {
        // A wall, a slope too steep to walk or an edge: slide along it without rising.
        flags |= CollisionFlags::Sides;
        n.y = 0.0f;
        const float nl = glm::length(n);
        if (nl < 1.0e-4f) return;
        n /= nl;
      }
      Vec3 rest = dir * (len - travel);
      rest -= n * glm::dot(rest, n);
      if (hasPrevious && glm::dot(rest, previous) < 0.0f) {
        // Into a corner: only the crease of the two faces is left.
        Vec3 crease = glm::cross(previous, n);
        const float cl = glm::length(crease);
        if (cl < 1.0e-4f) return;
        crease /= cl;
        rest = crease * glm::dot(rest, crease);
      }
      previous = n;
      hasPrevious = true;
      motion = rest;
    }
  }

  // Falls by `distance`, sliding down faces too steep to stand on; true when it lands.
  bool moveDown(Vec3& pos, float distance) {
    Vec3 motion = -kUp * std::max(0.0f, distance);
    for (int i = 0; i < kMaxSlides; ++i) {
      float len = glm::length(motion);
      Vec3 dir = -kUp;
      if (len > kMinMove)
        dir = motion / len;
      else
        len = 0.0f;  // still probe the skin below for ground
      const Backend::SweepHit h = backend_.sweepController(cc_, pos, dir, len + skin_);
      if (!h.hit) {
        pos += dir * len;
        return false;
      }
      const float travel = approach(h, dir, len);
      pos += dir * travel;
      const Vec3& n = h.normal;
      // The edge of a step being climbed: above where the move started but no higher than
      // a step, with level ground beyond it.
      const bool stepEdge = n.y >= 0.25f && h.point.y > startBottom_ + 0.01f &&
                            h.point.y <= startBottom_ + stepOffset_ + 0.01f && walkableBeside(pos, h, true);
      if (n.y >= cosLimit_ || (n.y > 0.01f && walkableBeside(pos, h, false)) || stepEdge) {
        flags |= CollisionFlags::Below;
        return true;
      }
      if (h.normal.y <= 0.0f) return false;
      steep = true;
      flags |= CollisionFlags::Sides;
      Vec3 rest = dir * (len - travel);
      rest -= h.normal * glm::dot(rest, h.normal);
      if (glm::length(rest) <= kMinMove) return false;
      motion = rest;
    }
    return false;
  }

 private:
  // How far to go along dir toward a hit so that skinWidth is left between the capsule and
  // the surface, measured across the surface: a glancing approach stops early and slides.
  float approach(const Backend::SweepHit& h, const Vec3& dir, float len) const {
    const float facing = std::max(-glm::dot(h.normal, dir), 0.05f);
    return std::clamp(h.distance - skin_ / facing, 0.0f, len);
  }

  // Whether the surface the bottom cap touched in hit h can be stood on. An edge or corner gives a slanted normal even
  // where the surface itself is level, so look at the surface just beside the contact: toward the capsule's axis, or
  // into the obstacle for the top of a step being climbed.
  bool walkableBeside(const Vec3& pos, const Backend::SweepHit& h, bool intoObstacle) {
    const Vec3& n = h.normal;
    const Vec3 contact = finite(h.point) ? h.point : pos - kUp * halfSegment_ - n * radius_;
    Vec3 side = intoObstacle ? Vec3(-n.x, 0.0f, -n.z) : Vec3(pos.x - contact.x, 0.0f, pos.z - contact.z);
    const float len = glm::length(side);
    side = len > 1.0e-5f ? side / len : Vec3(0.0f);
    constexpr float kNudge = 0.02f, kRaise = 0.05f;
    // Toward the axis a walkable surface may fall away by the slope; into a step's top it
    // must be level with the contact.
    const float reach = intoObstacle ? kRaise + 0.02f : kRaise + kNudge * std::min(tanLimit_, 5.0f) + 0.02f;
    RaycastHit hit;
    return backend_.controllerRay(cc_, contact + side * kNudge + kUp * kRaise, -kUp, reach, hit) &&
           hit.normal.y >= cosLimit_;
  }

  Backend& backend_;
  const CharacterController& cc_;
  float radius_ = 0.5f;
  float halfSegment_ = 0.5f;
  float skin_ = 0.08f;
  float cosLimit_ = 0.7f;
  float tanLimit_ = 1.0f;
  float startBottom_ = 0.0f;
  float stepOffset_ = 0.0f;
};
}  // namespace

ColliderGeometry CharacterController::geometry() const {
  ColliderGeometry g;
  g.kind = ShapeKind::Capsule;
  g.position = gameObject().position() + center;
  g.radius = std::abs(radius);
  g.halfSegment = std::max(0.0f, 0.5f * std::abs(height) - g.radius);
  return g;
}

Collider::ShapeKey CharacterController::shapeKey() const { return {{center.x, center.y, center.z, radius, height}}; }

CollisionFlags CharacterController::move(const Vec3& motion) {
  Backend& backend = physics(world()).backend();
  backend.sync();
  if (!physicsState() || physicsState()->placement != physics_detail::Placement::Standalone) {
    log::warn("physics", "CharacterController.move on \"" + gameObject().path() +
                             "\", which is not in the physics world (disabled, inactive or with a broken shape)");
    return CollisionFlags::None;
  }
  if (!finite(motion)) {
    log::warn("physics",
              "CharacterController.move on \"" + gameObject().path() + "\" with a motion that is not a number");
    return flags_;
  }
  GameObject& o = gameObject();
  const Vec3 startFeet = o.position();
  Vec3 start = startFeet + center;
  // Something moved into the capsule since the last move: step out of it first.
  for (int i = 0; i < kMaxDepenetration; ++i) {
    Vec3 push;
    if (!backend.controllerPenetration(*this, start, push)) break;
    start += push + glm::normalize(push) * 1.0e-3f;
  }

  const float vertical = motion.y;
  const Vec3 horizontal(motion.x, 0.0f, motion.z);
  auto attempt = [&](float stepUp, CollisionFlags& flags, bool& steep) {
    Mover m(backend, *this);
    m.setStart(start);
    Vec3 pos = start;
    const float rise = std::max(vertical, 0.0f);
    const float climbed = m.moveUp(pos, rise + stepUp, vertical > 0.0f);
    m.moveSideways(pos, horizontal);
    if (vertical <= 0.0f) m.moveDown(pos, std::max(0.0f, climbed - rise) + std::max(-vertical, 0.0f));
    flags = m.flags;
    steep = m.steep;
    return pos;
  };
  // Steps are climbed only from the ground and while not rising, and never above the capsule.
  const float step = std::min(stepOffset, std::abs(height));
  const bool stepping = isGrounded() && vertical <= 0.0f && step > 0.0f && glm::length(horizontal) > kMinMove;
  CollisionFlags flags = CollisionFlags::None;
  bool steep = false;
  Vec3 end = attempt(stepping ? step : 0.0f, flags, steep);
  // The step led onto a slope too steep to stand on: move as if there were no step.
  if (stepping && steep) end = attempt(0.0f, flags, steep);

  const Vec3 feet = end - center;
  o.setPosition(feet);
  backend.controllerMoved(*this);
  const float dt = world().time().deltaTime;
  velocity_ = dt > 0.0f ? (feet - startFeet) / dt : Vec3(0.0f);
  flags_ = flags;
  return flags;
}

ROTLINE_BEHAVIOUR(CharacterController) {
  t.field("center", &CharacterController::center);
  t.field("height", &CharacterController::height).atLeast(0);
  t.field("radius", &CharacterController::radius).atLeast(0);
  t.field("stepOffset", &CharacterController::stepOffset).atLeast(0);
  t.field("slopeLimit", &CharacterController::slopeLimit).range(0, 90);
  t.field("skinWidth", &CharacterController::skinWidth).atLeast(0);
}

}  // namespace engine
