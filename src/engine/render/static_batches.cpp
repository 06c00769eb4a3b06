#include "engine/render/static_batches.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/render/render_scene.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/game_object.h"

namespace engine::render {

namespace {

std::vector<std::uint32_t>& retired() {
  static std::vector<std::uint32_t> ids;
  return ids;
}

bool sameColor(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// A tint inside 0..1 goes into the vertex colours, so differently tinted props still share a
// group; a brighter one stays the group's own, as the shader's instance colour.
bool bakesTint(const Color& c) {
  return c.r >= 0 && c.r <= 1 && c.g >= 0 && c.g <= 1 && c.b >= 0 && c.b <= 1 && c.a >= 0 && c.a <= 1;
}
Color groupTint(const Color& c) { return bakesTint(c) ? Color{1, 1, 1, 1} : c; }

bool sameMaterial(const StaticGroup& g, const StaticGroup::Member& m) {
  return sameColor(g.color, groupTint(m.color)) && sameColor(g.emissive, m.emissive) && g.unlit == m.unlit &&
         g.castsShadow == m.castsShadow && g.layer == m.layer;
}

std::uint32_t tinted(std::uint32_t vertexColor, const Color& tint) {
  if (tint.r == 1 && tint.g == 1 && tint.b == 1 && tint.a == 1) return vertexColor;
  const Color v = unpackColor(vertexColor);
  return packColor({v.r * tint.r, v.g * tint.g, v.b * tint.b, v.a * tint.a});
}

StaticGroup::Member snapshot(MeshRenderer& mr, const MeshData* mesh) {
  StaticGroup::Member m;
  m.renderer = &mr;
  m.source = mesh;
  m.pose = mr.gameObject().localToWorld();
  m.color = mr.color;
  m.emissive = mr.emissive;
  m.unlit = mr.unlit;
  m.castsShadow = mr.castsShadow;
  m.layer = mr.gameObject().layer();
  return m;
}

// Still drawn as it was when it joined: same pose, mesh and material, shown and enabled.
bool unchanged(const StaticGroup::Member& m, MeshRenderer* mr) {
  if (!mr || !mr->isActiveAndEnabled() || !visibleInHierarchy(mr->gameObject())) return false;
  if (mr->meshData() != m.source || mr->gameObject().layer() != m.layer) return false;
  if (!sameColor(mr->color, m.color) || !sameColor(mr->emissive, m.emissive) || mr->unlit != m.unlit ||
      mr->castsShadow != m.castsShadow)
    return false;
  return std::memcmp(&mr->gameObject().localToWorld(), &m.pose, sizeof(Mat4)) == 0;
}

}  // namespace

StaticBatches::~StaticBatches() { clear(); }

std::uint32_t StaticBatches::newMeshId() {
  // From the top bit up; the library counts from 1.
  static std::uint32_t next = 0x8000'0001u;
  return next++;
}

bool StaticBatches::stillKind(const GameObject& object) {
  // Behaviours that hold still: anything else (a body, a controller, an animation, a game
  // script) might move its object or a child, so the object is drawn on its own.
  static constexpr std::string_view kStill[] = {"MeshRenderer", "BoxCollider", "SphereCollider", "CapsuleCollider",
                                                "MeshCollider", "NavGeometry", "NavMeshSurface", "Atmosphere",
                                                "Light",        "AudioSource"};
  for (const GameObject* o = &object; o; o = o->parent())
    for (const auto& b : o->behaviours()) {
      const TypeInfo* type = b->typeInfo();
      if (!type || std::find(std::begin(kStill), std::end(kStill), type->name) == std::end(kStill)) return false;
    }
  return true;
}

bool StaticBatches::batched(const MeshRenderer& renderer) { return renderer.batchGroup_ >= 0; }

void StaticBatches::clear() {
  for (StaticGroup& g : groups_) {
    for (const StaticGroup::Member& m : g.members)
      if (MeshRenderer* mr = m.renderer.get()) mr->batchGroup_ = -1;
    if (g.mesh) retired().push_back(g.mesh->id);
  }
  groups_.clear();
}

std::vector<std::uint32_t> StaticBatches::takeRetiredMeshes() {
  std::vector<std::uint32_t> out;
  out.swap(retired());
  return out;
}

void StaticBatches::update(RenderScene& scene) {
  // Members that changed leave for good; their groups are rebuilt without them.
  for (StaticGroup& g : groups_) {
    const auto gone = std::remove_if(g.members.begin(), g.members.end(), [](const StaticGroup::Member& m) {
      MeshRenderer* mr = m.renderer.get();
      if (unchanged(m, mr)) return false;
      if (mr) {
        mr->batchGroup_ = -1;
        mr->batchNever_ = true;
      }
      return true;
    });
    if (gone != g.members.end()) {
      g.members.erase(gone, g.members.end());
      g.dirty = true;
    }
  }

  // New still props join the group of their material and patch of ground.
  for (MeshRenderer* mr : scene.meshRenderers.items()) {
    if (mr->batchGroup_ >= 0 || mr->batchNever_) continue;
    GameObject& o = mr->gameObject();
    if (!stillKind(o)) {
      mr->batchNever_ = true;
      continue;
    }
    // Hidden or see-through ones wait (they may be shown later); they are drawn on their own.
    if (!mr->isActiveAndEnabled() || mr->color.a < 0.999f || !visibleInHierarchy(o)) continue;
    const MeshData* mesh = mr->meshData();
    if (!mesh || mesh->indices.empty()) continue;
    StaticGroup::Member m = snapshot(*mr, mesh);
    const Vec3 centre = Vec3(m.pose * Vec4(mesh->centre(), 1.0f));
    const int cx = static_cast<int>(std::floor(centre.x / kCellSize));
    const int cz = static_cast<int>(std::floor(centre.z / kCellSize));
    auto it = std::find_if(groups_.begin(), groups_.end(),
                           [&](const StaticGroup& g) { return g.cellX == cx && g.cellZ == cz && sameMaterial(g, m); });
    if (it == groups_.end()) {
      StaticGroup g;
      g.color = groupTint(m.color);
      g.emissive = m.emissive;
      g.unlit = m.unlit;
      g.castsShadow = m.castsShadow;
      g.layer = m.layer;
      g.cellX = cx;
      g.cellZ = cz;
      groups_.push_back(std::move(g));
      it = groups_.end() - 1;
    }
    mr->batchGroup_ = static_cast<int>(it - groups_.begin());
    it->members.push_back(m);
    it->dirty = true;
  }

  for (StaticGroup& g : groups_)
    if (g.dirty) rebuild(g);
}

void StaticBatches::rebuild(StaticGroup& g) {
  g.dirty = false;
  ++builds_;
  if (g.mesh) retired().push_back(g.mesh->id);
  g.mesh.reset();
  if (g.members.empty()) return;
  auto mesh = std::make_unique<MeshData>();
  std::size_t vertices = 0, indices = 0;
  for (const StaticGroup::Member& m : g.members) {
    vertices += m.source->vertices.size();
    indices += m.source->indices.size();
  }
  mesh->vertices.reserve(vertices);
  mesh->indices.reserve(indices);
  for (const StaticGroup::Member& m : g.members) {
    // As the mesh shader places an instance: the pose on the position, and on the normal
    // the rotation with the inverse of the squared scale (the shader normalises it after).
    const glm::mat3 m3(m.pose);
    const Vec3 inv(1.0f / std::max(glm::dot(m3[0], m3[0]), 1e-12f), 1.0f / std::max(glm::dot(m3[1], m3[1]), 1e-12f),
                   1.0f / std::max(glm::dot(m3[2], m3[2]), 1e-12f));
    const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
    const Color tint = bakesTint(m.color) ? m.color : Color{1, 1, 1, 1};
    for (const Vertex& v : m.source->vertices)
      mesh->vertices.push_back({Vec3(m.pose * Vec4(v.position, 1.0f)), m3 * (v.normal * inv), tinted(v.color, tint)});
    for (std::uint32_t i : m.source->indices) mesh->indices.push_back(base + i);
  }
  mesh->computeBounds();
  mesh->key = "static group";
  mesh->id = newMeshId();
  g.mesh = std::move(mesh);
}

}  // namespace engine::render
