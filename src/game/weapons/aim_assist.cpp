/*
 * Scores each live head in range by how close it lies to the crosshair, then turns the best score
 * into a slower look and, while aiming, a small pull. awake puts a callback into the world's
 * LookAssistHook, so the look asks for the result and nothing here runs per frame by itself. The
 * callback goes to evaluate, which settles whether help is due at all, and on to assistFor, which
 * does the geometry. Nothing is remembered between calls.
 */
#include "game/weapons/aim_assist.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/player/camera_rotate.h"
#include "game/player/find_player.h"
#include "game/state/comfort_settings.h"
#include "game/zombies/enemy.h"

namespace game {

ROTLINE_BEHAVIOUR(AimAssist) {
  t.field("headRadius", &AimAssist::headRadius).range(0, 10);
  t.field("minCone", &AimAssist::minCone).range(0, 45);
  t.field("maxCone", &AimAssist::maxCone).range(0, 45);
  t.field("range", &AimAssist::range).range(0, 1000);
  t.field("slowest", &AimAssist::slowest).range(0, 1);
  t.field("pullRate", &AimAssist::pullRate).range(0, 180);
}

namespace {

// The live zombie a head part belongs to: the nearest Enemy at or above it.
const Enemy* owner(const engine::GameObject& part) {
  for (const engine::GameObject* o = &part; o; o = o->parent())
    if (const Enemy* e = o->getComponent<Enemy>()) return e;
  return nullptr;
}

}  // namespace

void AimAssist::awake() {
  engine::Handle<AimAssist> self(this);
  // The callback holds a handle instead of this, so a call made after the component has gone
  // yields a plain LookAssist and not a dangling access.
  world().system<LookAssistHook>().compute = [self] {
    const AimAssist* a = self.get();
    return a ? a->evaluate() : LookAssist{};
  };
}

void AimAssist::onDestroy() {
  if (LookAssistHook* hook = world().findSystem<LookAssistHook>()) hook->compute = nullptr;
}

LookAssist AimAssist::evaluate() const {
  const float strength = ComfortSettings::aimAssist();
  // Written as a negated comparison so that a NaN setting also counts as off.
  if (!(strength > 0.0f)) return {};
  const engine::Input& input = world().system<engine::Input>();
  const engine::InputDevice device = input.lastLookDevice();
  if (device != engine::InputDevice::touch && device != engine::InputDevice::gamepad) return {};
  // The last device may be touch or a pad while the mouse moved the look too; that also rules the
  // assist out.
  if (input.lookMovedBy(engine::InputDevice::mouse)) return {};
  const PlayerParts player = findPlayer(world());
  if (!player.pitchLook) return {};
  const engine::GameObject& eye = player.pitchLook->gameObject();
  // An analogue trigger counts as aiming once it is pulled past a tenth.
  const bool aiming = input.getButton(engine::Button::Aim) || input.getButtonValue(engine::Button::Aim) > 0.1f;
  return assistFor(eye.position(), eye.rotation(), strength, aiming, world().time().deltaTime);
}

LookAssist AimAssist::assistFor(const engine::Vec3& eye, const engine::Quat& view, float strength, bool aiming,
                                float dt) const {
  LookAssist out;
  out.active = true;
  // Turns world directions into view space, where +z is straight ahead, so the angle off the
  // crosshair is the arc cosine of z.
  const engine::Quat toView = glm::inverse(view);
  float best = 0.0f;  // closeness of the best head, 0 (edge of its cone) to 1 (dead on)
  engine::Vec3 bestLocal{0.0f};
  for (const engine::GameObject* part : world().findWithTag("head")) {
    if (!part->activeInHierarchy()) continue;
    const Enemy* zombie = owner(*part);
    if (!zombie || zombie->dead()) continue;
    const engine::Vec3 to = part->position() - eye;
    const float distance = glm::length(to);
    // Must come before the division by distance below.
    if (!(distance > 0.01f) || distance > range) continue;
    const engine::Vec3 local = toView * (to / distance);
    if (local.z <= 0.0f) continue;
    // Rounding can carry z just past 1, for which acos gives NaN.
    const float angle = std::acos(std::clamp(local.z, -1.0f, 1.0f)) * engine::kRadToDeg;
    // With the default fields a head at 10 m fills about 3.4 degrees and keeps that; at 60 m its
    // 0.6 degrees are raised to 2.5, and at 2 m its 16.7 are cut to 10.
    const float cone = std::clamp(std::atan2(headRadius, distance) * engine::kRadToDeg, minCone, maxCone);
    if (angle >= cone) continue;
    const float closeness = 1.0f - angle / cone;
    if (closeness > best) {
      best = closeness;
      bestLocal = local;
    }
  }
  // No head in its cone: the result is still marked active but leaves speed and pull at their
  // defaults.
  if (best <= 0.0f) return out;
  // Strength 1, slowest 0.45 and closeness 0.5 give 1 - 0.55 * 0.5 = 0.725 of the normal speed.
  out.speedScale = 1.0f - strength * (1.0f - slowest) * best;
  if (aiming) {
    // The angles still between the crosshair and the head, each pulled at most the frame's share.
    const float yawError = std::atan2(bestLocal.x, bestLocal.z) * engine::kRadToDeg;
    const float pitchError =
        std::atan2(bestLocal.y, std::sqrt(bestLocal.x * bestLocal.x + bestLocal.z * bestLocal.z)) * engine::kRadToDeg;
    // At 12 degrees a second, full strength, closeness 0.5 and a 60th of a second this is 0.1
    // degrees. An error smaller than the step is taken whole, so the pull does not overshoot the
    // head.
    const float step = pullRate * strength * best * dt;
    out.yaw = std::clamp(yawError, -step, step);
    out.pitch = std::clamp(pitchError, -step, step);
  }
  return out;
}

}  // namespace game
