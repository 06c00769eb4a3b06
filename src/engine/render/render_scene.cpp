/*
 * Behaviours list themselves with their world's scene when enabled and leave it when disabled, and
 * the scene's queries pick a camera, sun or atmosphere from those lists on each call. The lists
 * hold plain pointers, and a removal moves the last entry into the gap, so list order is not
 * enabling order. A mesh renderer finds its mesh on first request and keeps the answer, while a
 * camera derives its matrices afresh from its object's pose and its fields. The field tables give
 * each behaviour's members the names and limits they are known by in data.
 */
#include "engine/render/render_scene.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/render/particles.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace engine::render {

RenderScene::RenderScene(World& world) : world_(world) {}

std::vector<Camera*> RenderScene::sortedCameras() const {
  std::vector<Camera*> out;
  for (Camera* c : cameras.items())
    if (c->isActiveAndEnabled()) out.push_back(c);
  // The stable sort leaves cameras of equal depth in list order, which can change after another
  // camera is removed.
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

Camera* RenderScene::mainCamera() const {
  Camera* best = nullptr;
  for (Camera* c : cameras.items()) {
    if (!c->isActiveAndEnabled()) continue;
    // A tagged camera wins at once, whatever its depth. Among untagged ones the strict comparison
    // keeps the first listed of two equal depths.
    if (c->gameObject().compareTag("MainCamera")) return c;
    if (!best || c->depth < best->depth) best = c;
  }
  return best;
}

// The strongest enabled light counts as the sun. Colour is not weighed, and of two equal
// intensities the first listed stays.
Light* RenderScene::sun() const {
  Light* best = nullptr;
  for (Light* l : lights.items())
    if (l->isActiveAndEnabled() && (!best || l->intensity > best->intensity)) best = l;
  return best;
}

Atmosphere* RenderScene::atmosphere() const {
  for (Atmosphere* a : atmospheres.items())
    if (a->isActiveAndEnabled()) return a;
  return nullptr;
}

// Decals and merged groups have no behaviour of their own to take them out of the scene, so they
// are dropped here. The behaviour lists are left alone, as those entries leave through onDisable.
void RenderScene::sceneUnloading() {
  (void)world_;
  decals_.clear();
  staticBatches_.clear();
}

bool visibleInHierarchy(const GameObject& object) {
  for (const GameObject* o = &object; o; o = o->parent())
    if (!o->visible()) return false;
  return true;
}

// ---- MeshRenderer ----

void MeshRenderer::onEnable() { world().system<RenderScene>().meshRenderers.add(this, slot_); }
void MeshRenderer::onDisable() {
  // The scene system may be absent here, and then there is nothing to leave. A slot of -1 is
  // ignored by the registry, so disabling twice does no harm.
  if (auto* rs = world().findSystem<RenderScene>()) rs->meshRenderers.remove(slot_);
}

const MeshData* MeshRenderer::meshData() {
  // A null result is kept too, which limits the warning to one. Changing the mesh, generator or
  // params fields directly after the first call has no effect; setGenerator clears the flag.
  if (resolveTried_) return resolved_;
  resolveTried_ = true;
  if (!mesh.empty())
    resolved_ = MeshLibrary::instance().named(mesh.name);
  else if (!generator.empty())
    resolved_ = MeshLibrary::instance().get(generator.name, params);
  else
    log::warn("render", "MeshRenderer on \"" + gameObject().path() + "\" names no mesh or generator; nothing drawn");
  // A size of (2, 1, 0.5) can be had by scaling the unit box. A zero or negative size would
  // flatten or mirror it, and a varied colour cannot be given by one tint, so those boxes keep
  // their own mesh.
  plainBox_ = resolved_ && mesh.empty() && generator.name == "box" && params.variation <= 0.0f && params.size.x > 0 &&
              params.size.y > 0 && params.size.z > 0;
  return resolved_;
}

// The pointer is stored, not the mesh, so the caller's mesh must outlive its use here. Null draws
// nothing and gives no warning.
void MeshRenderer::setMesh(const MeshData* m) {
  resolved_ = m;
  plainBox_ = false;
  resolveTried_ = true;
}

void MeshRenderer::setGenerator(std::string_view generatorName, const MeshParams& p) {
  // A named mesh takes precedence over the generator in meshData(), so the name has to go.
  mesh = {};
  generator.name = std::string(generatorName);
  params = p;
  resolved_ = nullptr;
  resolveTried_ = false;
  plainBox_ = false;
}

ROTLINE_BEHAVIOUR(MeshRenderer) {
  t.field("mesh", &MeshRenderer::mesh);
  t.field("generator", &MeshRenderer::generator);
  t.field("params", &MeshRenderer::params);
  t.field("color", &MeshRenderer::color);
  t.field("emissive", &MeshRenderer::emissive);
  t.field("unlit", &MeshRenderer::unlit);
  t.field("castsShadow", &MeshRenderer::castsShadow);
}

// ---- Camera ----

void Camera::onEnable() { world().system<RenderScene>().cameras.add(this, slot_); }
void Camera::onDisable() {
  if (auto* rs = world().findSystem<RenderScene>()) rs->cameras.remove(slot_);
}

float Camera::aspect() const {
  const RenderScene* rs = world().findSystem<RenderScene>();
  const Vec2 screen = rs ? rs->screenSize() : Vec2(1560.0f, 720.0f);
  // With the default viewport a 1560 x 720 screen gives 2.17; a viewport of half the width gives
  // 780 / 720, or 1.08.
  const float w = screen.x * viewport.z, h = screen.y * viewport.w;
  return h > 0.0f ? w / h : 1.0f;
}

Mat4 Camera::viewMatrix() const {
  // Our world has +Z forward and +X right; GL's view space looks down -Z, so the inverse of
  // the camera's pose is followed by a flip of Z (which is why front faces wind clockwise).
  const GameObject& o = gameObject();
  // The object's scale is left out on purpose of the pose, so it does not distort the view.
  const Mat4 pose = glm::translate(Mat4(1.0f), o.position()) * glm::mat4_cast(o.rotation());
  return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(pose);
}

Mat4 Camera::projectionMatrix(float aspectRatio) const {
  const float fov = std::clamp(fieldOfView, 1.0f, 179.0f) * kDegToRad;
  const float n = std::max(nearClip, 1e-3f);
  // The far plane is kept beyond the near one: near 0.1 with far 0.05 gives 0.101, where equal
  // planes would divide by zero.
  const float f = std::max(farClip, n * 1.01f);
  return glm::perspective(fov, std::max(aspectRatio, 1e-3f), n, f);
}

Vec3 Camera::worldToViewportPoint(const Vec3& p) const {
  const Vec4 clip = viewProjection() * Vec4(p, 1.0f);
  const float dist = glm::dot(p - gameObject().position(), gameObject().forward());
  // On the plane through the eye the division has no answer, so the centre is returned. Behind the
  // camera w is negative and x and y come out mirrored; check the sign of z before using them.
  if (std::abs(clip.w) < 1e-6f) return {0.5f, 0.5f, dist};
  const Vec3 ndc = Vec3(clip) / clip.w;
  return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, dist};
}

void Camera::viewportPointToRay(const Vec2& point, Vec3& origin, Vec3& direction) const {
  const Mat4 inv = glm::inverse(viewProjection());
  const Vec2 ndc = point * 2.0f - Vec2(1.0f);
  // The same point is taken back from the near plane (-1) and the far plane (1), and the ray runs
  // between the two. A point of (0.5, 0.5) becomes (0, 0), the middle of the view.
  Vec4 a = inv * Vec4(ndc, -1.0f, 1.0f);
  Vec4 b = inv * Vec4(ndc, 1.0f, 1.0f);
  a /= a.w;
  b /= b.w;
  origin = Vec3(a);
  direction = glm::normalize(Vec3(b) - Vec3(a));
}

ROTLINE_BEHAVIOUR(Camera) {
  t.field("fieldOfView", &Camera::fieldOfView).range(1, 179);
  t.field("nearClip", &Camera::nearClip).range(0.001, 1000);
  t.field("farClip", &Camera::farClip).range(0.01, 100000);
  t.field("depth", &Camera::depth);
  t.field("cullingMask", &Camera::cullingMask);
  t.field("clearFlags", &Camera::clearFlags);
  t.field("backgroundColor", &Camera::backgroundColor);
  t.field("viewport", &Camera::viewport);
}

// ---- Light ----

void Light::onEnable() { world().system<RenderScene>().lights.add(this, slot_); }
void Light::onDisable() {
  if (auto* rs = world().findSystem<RenderScene>()) rs->lights.remove(slot_);
}
Vec3 Light::direction() const { return glm::normalize(gameObject().forward()); }

ROTLINE_BEHAVIOUR(Light) {
  t.field("color", &Light::color);
  t.field("intensity", &Light::intensity).range(0, 10);
  t.field("shadows", &Light::shadows);
  t.field("shadowStrength", &Light::shadowStrength).range(0, 1);
}

// ---- Atmosphere ----

void Atmosphere::onEnable() { world().system<RenderScene>().atmospheres.add(this, slot_); }
void Atmosphere::onDisable() {
  if (auto* rs = world().findSystem<RenderScene>()) rs->atmospheres.remove(slot_);
}

ROTLINE_BEHAVIOUR(Atmosphere) {
  t.field("skyTop", &Atmosphere::skyTop);
  t.field("skyHorizon", &Atmosphere::skyHorizon);
  t.field("groundColor", &Atmosphere::groundColor);
  t.field("fogColor", &Atmosphere::fogColor);
  t.field("fogStart", &Atmosphere::fogStart).atLeast(0);
  t.field("fogEnd", &Atmosphere::fogEnd).atLeast(0);
  t.field("ambientSky", &Atmosphere::ambientSky);
  t.field("ambientGround", &Atmosphere::ambientGround);
  t.field("ambientIntensity", &Atmosphere::ambientIntensity).range(0, 10);
  t.field("sunDisc", &Atmosphere::sunDisc);
}

}  // namespace engine::render
