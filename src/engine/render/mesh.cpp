/*
 * Builds triangle meshes from named generators and keeps them for reuse. A request to MeshLibrary
 * becomes a text key of generator and parameters; on a miss buildMesh runs the generator, computes
 * the bounds and gives the mesh an id. MeshBuilder supplies the shapes: each one passes through
 * the current transform, loses its degenerate triangles and is wound to face outward before its
 * corners are appended. Named meshes are a table of generator and parameters on top of that cache,
 * filled by code or from a JSON file.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/gtc/matrix_inverse.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/scene/data_file.h"
#include "engine/scene/registry.h"

namespace engine::render {

namespace {
// Counting starts at 1 because an id of 0 marks a mesh that has none yet, which adopt() tests for.
std::uint32_t nextMeshId() {
  static std::uint32_t next = 1;
  return next++;
}

std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0f)); }

// Integer hash used for deterministic per-face jitter.
std::uint32_t hash32(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// A triangle whose corners meet or (nearly) line up has no side of its own: its cross product
// is rounding noise, and the noise's sign depends on the processor (a fused multiply-add keeps
// what a separate multiply rounds away), so such a triangle would face one way on a desktop
// and the other on a phone. Measured against the two edges, so it does not depend on scale:
// the bound is about the sine of the angle at `a`, well above float noise and far below any
// corner a generator means to make.
bool degenerate(const Vec3& a, const Vec3& b, const Vec3& c) {
  if (a == b || b == c || a == c) return true;
  const Vec3 e1 = b - a, e2 = c - a;
  const Vec3 n = glm::cross(e1, e2);
  constexpr float kMinSine = 1e-5f;
  // Both sides are squares: the cross product's length is |e1| * |e2| * sine, so comparing squares
  // avoids the roots and a division.
  return glm::dot(n, n) <= kMinSine * kMinSine * glm::dot(e1, e1) * glm::dot(e2, e2);
}

// Mesh parameters are read outside any scene, so an object reference resolves to null.
class ParamsContext : public LoadContext {
 public:
  GameObject* resolveObject(const std::string&) override { return nullptr; }
};
}  // namespace

// Each channel is clamped and rounded to a byte: (1, 0.5, 0, 1) gives ff, 80, 00, ff from the low
// byte up, or 0xff0080ff.
std::uint32_t packColor(const Color& c) {
  return static_cast<std::uint32_t>(toByte(c.r)) | (static_cast<std::uint32_t>(toByte(c.g)) << 8) |
         (static_cast<std::uint32_t>(toByte(c.b)) << 16) | (static_cast<std::uint32_t>(toByte(c.a)) << 24);
}

Color unpackColor(std::uint32_t c) {
  return {static_cast<float>(c & 0xff) / 255.0f, static_cast<float>((c >> 8) & 0xff) / 255.0f,
          static_cast<float>((c >> 16) & 0xff) / 255.0f, static_cast<float>((c >> 24) & 0xff) / 255.0f};
}

void MeshData::computeBounds() {
  if (vertices.empty()) {
    boundsMin = boundsMax = Vec3(0.0f);
    radius = 0.0f;
    return;
  }
  boundsMin = boundsMax = vertices.front().position;
  for (const Vertex& v : vertices) {
    boundsMin = glm::min(boundsMin, v.position);
    boundsMax = glm::max(boundsMax, v.position);
  }
  // The radius comes from the farthest vertex rather than the box's half diagonal, which can be
  // much larger: an octahedron with corners at distance 1 gets 1, not 1.73.
  const Vec3 c = centre();
  float r2 = 0.0f;
  for (const Vertex& v : vertices) {
    const Vec3 d = v.position - c;
    r2 = std::max(r2, glm::dot(d, d));
  }
  radius = std::sqrt(r2);
}

void MeshParams::describe(Fields<MeshParams, MeshParams>& f) {
  f.field("size", &MeshParams::size);
  f.field("radius", &MeshParams::radius).range(0.001, 1000);
  f.field("height", &MeshParams::height).range(0.001, 1000);
  f.field("segments", &MeshParams::segments).range(3, 64);
  f.field("subdivisions", &MeshParams::subdivisions).range(0, 16);
  f.field("count", &MeshParams::count).range(0, 64);
  f.field("bevel", &MeshParams::bevel).range(0, 10);
  f.field("variation", &MeshParams::variation).range(0, 1);
  f.field("seed", &MeshParams::seed);
  f.field("smooth", &MeshParams::smooth);
  f.field("color", &MeshParams::color);
  f.field("color2", &MeshParams::color2);
  f.field("color3", &MeshParams::color3);
}

std::string MeshParams::key() const {
  char buf[512];
  std::snprintf(buf, sizeof buf, "s%.4g,%.4g,%.4g r%.4g h%.4g g%d d%d n%d b%.4g v%.4g e%d m%d c%08x,%08x,%08x", size.x,
                size.y, size.z, radius, height, segments, subdivisions, count, bevel, variation, seed, smooth ? 1 : 0,
                packColor(color), packColor(color2), packColor(color3));
  return buf;
}

// ---- builder ----

void MeshBuilder::setTransform(const Mat4& m) {
  transform_ = m;
  // The inverse transpose keeps normals perpendicular to their surface under uneven scale:
  // stretching x by 2 turns (1, 1, 0) into (0.5, 1, 0), to be normalised later.
  normalMatrix_ = glm::inverseTranspose(glm::mat3(m));
  identity_ = (m == Mat4(1.0f));
}

// Corners are never shared between triangles, so three consecutive vertices are one face.
// jitterFaces() depends on that layout.
void MeshBuilder::emit(const Vec3& p, const Vec3& n, std::uint32_t color) {
  out_.indices.push_back(static_cast<std::uint32_t>(out_.vertices.size()));
  out_.vertices.push_back({p, n, color});
}

// The hint needs to point to the right side only roughly, and its length does not matter. It is
// transformed with the corners, so the facing test happens after the transform and also holds for
// one that mirrors.
void MeshBuilder::triangle(Vec3 a, Vec3 b, Vec3 c, const Color& color, const Vec3& outwardHint) {
  Vec3 hint = outwardHint;
  if (!identity_) {
    a = Vec3(transform_ * Vec4(a, 1.0f));
    b = Vec3(transform_ * Vec4(b, 1.0f));
    c = Vec3(transform_ * Vec4(c, 1.0f));
    hint = normalMatrix_ * hint;
  }
  if (degenerate(a, b, c)) return;  // a zero-size part, a quad folded onto a line
  Vec3 n = glm::normalize(glm::cross(b - a, c - a));
  // Swapping two corners reverses the winding, and the normal is negated to match. Corners
  // (0,0,0), (1,0,0), (0,1,0) give +Z; with a hint of -Z they are stored as a, c, b.
  if (glm::dot(n, hint) < 0.0f) {
    std::swap(b, c);
    n = -n;
  }
  const std::uint32_t col = packColor(color);
  emit(a, n, col);
  emit(b, n, col);
  emit(c, n, col);
}

// Split along the a-c diagonal, so the corners must go round the outline in order, either way.
// Each half gets its own normal, and if two corners meet, the collapsed half is dropped by
// triangle().
void MeshBuilder::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Color& color, const Vec3& outwardHint) {
  triangle(a, b, c, color, outwardHint);
  triangle(a, c, d, color, outwardHint);
}

void MeshBuilder::box(const Vec3& centre, const Vec3& size, const Color& color) {
  const Vec3 h = size * 0.5f;
  const Vec3 c = centre;
  // Picks a corner by sign. The faces below need not agree on a direction round, as the hint
  // settles the winding.
  auto P = [&](float sx, float sy, float sz) { return c + Vec3(sx * h.x, sy * h.y, sz * h.z); };
  quad(P(1, -1, -1), P(1, 1, -1), P(1, 1, 1), P(1, -1, 1), color, {1, 0, 0});
  quad(P(-1, -1, -1), P(-1, 1, -1), P(-1, 1, 1), P(-1, -1, 1), color, {-1, 0, 0});
  quad(P(-1, 1, -1), P(1, 1, -1), P(1, 1, 1), P(-1, 1, 1), color, {0, 1, 0});
  quad(P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), P(-1, -1, 1), color, {0, -1, 0});
  quad(P(-1, -1, 1), P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1), color, {0, 0, 1});
  quad(P(-1, -1, -1), P(1, -1, -1), P(1, 1, -1), P(-1, 1, -1), color, {0, 0, -1});
}

void MeshBuilder::bevelBox(const Vec3& centre, const Vec3& size, float bevel, const Color& color) {
  const Vec3 h = size * 0.5f;
  // The cap leaves some flat face on the thinnest side: for size (1, 0.2, 1) a bevel of 0.3
  // becomes 0.09, and the inner half extent there is 0.1 - 0.09 = 0.01.
  const float b = std::min(bevel, 0.45f * std::min({size.x, size.y, size.z}));
  // Also catches a zero or negative bevel and a box with a flat side, where strips and corners
  // would have no area or turn inside out.
  if (b <= 1e-4f) {
    box(centre, size, color);
    return;
  }
  const Vec3 i = h - Vec3(b);  // inner half extents
  const Vec3& c = centre;
  // Faces, inset by the bevel on every edge.
  for (int axis = 0; axis < 3; ++axis)
    for (int s = -1; s <= 1; s += 2) {
      // The other two axes in cyclic order: for axis 1 (Y), u is 2 (Z) and v is 0 (X).
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      Vec3 corner[4];
      // Read in pairs, the signs go round the face: (-1,-1), (1,-1), (1,1), (-1,1).
      const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
      for (int k = 0; k < 4; ++k) {
        Vec3 p(0.0f);
        p[axis] = s * h[axis];
        p[u] = su[k] * i[u];
        p[v] = sv[k] * i[v];
        corner[k] = c + p;
      }
      Vec3 n(0.0f);
      n[axis] = static_cast<float>(s);
      quad(corner[0], corner[1], corner[2], corner[3], color, n);
    }
  // Edge strips between two faces.
  for (int along = 0; along < 3; ++along) {
    const int a1 = (along + 1) % 3, a2 = (along + 2) % 3;
    for (int s1 = -1; s1 <= 1; s1 += 2)
      for (int s2 = -1; s2 <= 1; s2 += 2) {
        Vec3 p[4];
        for (int k = 0; k < 4; ++k) {
          Vec3 q(0.0f);
          q[along] = (k < 2 ? -1.0f : 1.0f) * i[along];
          // Corners 0 and 3 lie on the a1 face, 1 and 2 on the a2 face, while k < 2 picks the near
          // end of the edge. The four therefore go round the strip, and each coincides with a
          // corner of an inset face, which leaves no gap.
          const bool onFirst = (k == 0 || k == 3);
          q[a1] = s1 * (onFirst ? h[a1] : i[a1]);
          q[a2] = s2 * (onFirst ? i[a2] : h[a2]);
          p[k] = c + q;
        }
        Vec3 n(0.0f);
        n[a1] = static_cast<float>(s1);
        n[a2] = static_cast<float>(s2);
        quad(p[0], p[1], p[2], p[3], color, n);
      }
  }
  // Corner triangles.
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sy = -1; sy <= 1; sy += 2)
      for (int sz = -1; sz <= 1; sz += 2) {
        // One corner from each of the three faces that meet here; the sign vector doubles as the
        // outward hint. With these, a full bevelled box has 12 + 24 + 8 = 44 triangles, against 12
        // for box().
        const Vec3 s(static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sz));
        triangle(c + s * Vec3(h.x, i.y, i.z), c + s * Vec3(i.x, h.y, i.z), c + s * Vec3(i.x, i.y, h.z), color, s);
      }
}

void MeshBuilder::cylinder(const Vec3& centre, float radiusBottom, float radiusTop, float height, int segments,
                           const Color& side, const Color& caps, bool smooth) {
  segments = std::clamp(segments, 3, 64);
  const float y0 = centre.y - height * 0.5f, y1 = centre.y + height * 0.5f;
  // How far the side normal tips up as the shape narrows: radii 0.5 to 0.25 over height 1 give
  // 0.25, while a wider top gives a negative value and tips it down. The floor on height avoids
  // dividing by zero.
  const float slope = (radiusBottom - radiusTop) / std::max(height, 1e-6f);
  const std::uint32_t sideCol = packColor(side);
  for (int k = 0; k < segments; ++k) {
    const float a0 = 6.2831853f * static_cast<float>(k) / static_cast<float>(segments);
    const float a1 = 6.2831853f * static_cast<float>(k + 1) / static_cast<float>(segments);
    // Angle 0 points along +Z and the steps go towards +X.
    const Vec3 d0(std::sin(a0), 0.0f, std::cos(a0)), d1(std::sin(a1), 0.0f, std::cos(a1));
    const Vec3 b0 = centre + d0 * radiusBottom + Vec3(0, y0 - centre.y, 0);
    const Vec3 b1 = centre + d1 * radiusBottom + Vec3(0, y0 - centre.y, 0);
    const Vec3 t0 = centre + d0 * radiusTop + Vec3(0, y1 - centre.y, 0);
    const Vec3 t1 = centre + d1 * radiusTop + Vec3(0, y1 - centre.y, 0);
    if (smooth) {
      // Radial normals tilted by the taper; corners ordered by hand (outward = radial).
      auto n = [&](const Vec3& d) {
        Vec3 nn = d + Vec3(0, slope, 0);
        // Normalising comes last because the normal matrix can change the length.
        nn = identity_ ? nn : normalMatrix_ * nn;
        return glm::normalize(nn);
      };
      auto tr = [&](const Vec3& p) { return identity_ ? p : Vec3(transform_ * Vec4(p, 1.0f)); };
      // Does the work of triangle() again for smooth shading, which needs a normal per corner
      // instead of one for the face.
      auto emitTri = [&](const Vec3& p0, const Vec3& n0, const Vec3& p1, const Vec3& n1, const Vec3& p2,
                         const Vec3& n2) {
        Vec3 q0 = tr(p0), q1 = tr(p1), q2 = tr(p2);
        Vec3 m0 = n0, m1 = n1, m2 = n2;
        if (degenerate(q0, q1, q2)) return;
        const Vec3 g = glm::cross(q1 - q0, q2 - q0);
        // The summed corner normals serve as the outward hint. Positions and normals are swapped
        // together so each corner keeps its own.
        if (glm::dot(g, m0 + m1 + m2) < 0.0f) {
          std::swap(q1, q2);
          std::swap(m1, m2);
        }
        emit(q0, m0, sideCol);
        emit(q1, m1, sideCol);
        emit(q2, m2, sideCol);
      };
      // A pointed end (radius 0) is one triangle, not a quad with two corners in one place.
      if (radiusBottom > 0.0f) emitTri(b0, n(d0), b1, n(d1), t1, n(d1));
      // The two triangles share the b0-t1 diagonal. A cone with its point on top keeps only the
      // first, one with its point at the bottom only this one.
      if (radiusTop > 0.0f) emitTri(b0, n(d0), t1, n(d1), t0, n(d0));
    } else {
      // Midway between the two edge directions, with the same tilt as the smooth normals.
      const Vec3 outward = (d0 + d1) * 0.5f + Vec3(0, slope, 0);
      if (radiusTop <= 0.0f)
        triangle(b0, b1, t0, side, outward);
      else if (radiusBottom <= 0.0f)
        triangle(b0, t1, t0, side, outward);
      else
        quad(b0, b1, t1, t0, side, outward);
    }
    // Caps are fans around the axis with flat normals even on a smooth cylinder. A pointed end has
    // none.
    if (radiusBottom > 0.0f) triangle(Vec3(centre.x, y0, centre.z), b0, b1, caps, {0, -1, 0});
    if (radiusTop > 0.0f) triangle(Vec3(centre.x, y1, centre.z), t0, t1, caps, {0, 1, 0});
  }
}

void MeshBuilder::sphere(const Vec3& centre, float radius, int subdivisions, const Color& color, bool smooth,
                         float jitter, std::uint32_t seed) {
  // Each round multiplies the 20 starting faces by four, so the limit of 4 means 5120 triangles,
  // even though the parameter itself may be larger.
  subdivisions = std::clamp(subdivisions, 0, 4);
  // The golden ratio, which places the twelve corners below as a regular icosahedron.
  const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
  std::vector<Vec3> verts = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                             {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  std::vector<glm::ivec3> faces = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                                   {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                                   {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  for (Vec3& v : verts) v = glm::normalize(v);
  for (int s = 0; s < subdivisions; ++s) {
    std::unordered_map<std::uint64_t, int> mid;
    // Returns the vertex halfway along an edge, pushed out to the unit sphere. The smaller index
    // goes in the key's high half, so edge 3-9 and edge 9-3 find the same vertex; without that,
    // neighbouring faces would get separate copies and jitter would tear them apart.
    auto midpoint = [&](int a, int b) {
      const std::uint64_t key =
          (static_cast<std::uint64_t>(std::min(a, b)) << 32) | static_cast<std::uint32_t>(std::max(a, b));
      if (auto it = mid.find(key); it != mid.end()) return it->second;
      verts.push_back(glm::normalize((verts[a] + verts[b]) * 0.5f));
      const int idx = static_cast<int>(verts.size()) - 1;
      mid[key] = idx;
      return idx;
    };
    std::vector<glm::ivec3> next;
    next.reserve(faces.size() * 4);
    for (const auto& f : faces) {
      const int ab = midpoint(f.x, f.y), bc = midpoint(f.y, f.z), ca = midpoint(f.z, f.x);
      // Three faces at the old corners and one in the middle replace the parent.
      next.push_back({f.x, ab, ca});
      next.push_back({f.y, bc, ab});
      next.push_back({f.z, ca, bc});
      next.push_back({ab, bc, ca});
    }
    faces = std::move(next);
  }
  // Shared corners get the same jitter, so a rock stays closed.
  std::vector<float> scale(verts.size(), 1.0f);
  // The low 16 bits of the hash are mapped to -1..1, so jitter 0.2 scales a corner's distance by
  // 0.8 to 1.2. It depends only on vertex index and seed, so the same inputs repeat the same rock.
  if (jitter > 0.0f)
    for (std::size_t k = 0; k < verts.size(); ++k)
      scale[k] =
          1.0f + jitter * ((static_cast<float>(hash32(static_cast<std::uint32_t>(k) * 747796405u + seed) & 0xffff) /
                            65535.0f) *
                               2.0f -
                           1.0f);
  const std::uint32_t col = packColor(color);
  for (const auto& f : faces) {
    const Vec3 a = centre + verts[f.x] * radius * scale[f.x];
    const Vec3 b = centre + verts[f.y] * radius * scale[f.y];
    const Vec3 c = centre + verts[f.z] * radius * scale[f.z];
    if (!smooth) {
      // The hint runs from the sphere's centre to the middle of the face.
      triangle(a, b, c, color, (a + b + c) / 3.0f - centre);
      continue;
    }
    auto tr = [&](const Vec3& p) { return identity_ ? p : Vec3(transform_ * Vec4(p, 1.0f)); };
    auto tn = [&](const Vec3& n) { return identity_ ? n : glm::normalize(normalMatrix_ * n); };
    Vec3 q0 = tr(a), q1 = tr(b), q2 = tr(c);
    if (degenerate(q0, q1, q2)) continue;  // a zero-size part
    // Normals are the unit directions from the centre; jitter moves the corners but does not bend
    // these.
    Vec3 n0 = tn(verts[f.x]), n1 = tn(verts[f.y]), n2 = tn(verts[f.z]);
    if (glm::dot(glm::cross(q1 - q0, q2 - q0), n0 + n1 + n2) < 0.0f) {
      std::swap(q1, q2);
      std::swap(n1, n2);
    }
    emit(q0, n0, col);
    emit(q1, n1, col);
    emit(q2, n2, col);
  }
}

void MeshBuilder::jitterFaces(std::size_t firstVertex, float amount, std::uint32_t seed) {
  if (amount <= 0.0f) return;
  // `firstVertex` must fall on a triangle boundary, as a vertexCount() taken between shapes does.
  // The hash uses the face's index in the whole mesh, so a shape added earlier changes the pattern
  // of those after it.
  for (std::size_t v = firstVertex; v + 2 < out_.vertices.size(); v += 3) {
    const float r =
        static_cast<float>(hash32(static_cast<std::uint32_t>(v / 3) * 2654435761u ^ seed) & 0xffff) / 65535.0f;
    // Amount 0.2 gives a factor from 0.9 to 1.1, shared by all three corners to keep the face one
    // colour. Alpha is untouched, and packColor() clamps what goes above 1.
    const float k = 1.0f + (r * 2.0f - 1.0f) * amount * 0.5f;
    for (std::size_t j = 0; j < 3; ++j) {
      Color c = unpackColor(out_.vertices[v + j].color);
      c.r *= k;
      c.g *= k;
      c.b *= k;
      out_.vertices[v + j].color = packColor(c);
    }
  }
}

// ---- library ----

MeshLibrary& MeshLibrary::instance() {
  static MeshLibrary lib;
  return lib;
}

std::unique_ptr<MeshData> buildMesh(std::string_view generator, const MeshParams& params) {
  const MeshGeneratorInfo* g = findMeshGenerator(generator);
  if (!g) return nullptr;
  auto mesh = std::make_unique<MeshData>();
  g->build(params, *mesh);
  // The builders append shape by shape, so the vectors grew by doubling; the mesh is kept
  // for the whole run (to merge still props again), at its own size.
  mesh->vertices.shrink_to_fit();
  mesh->indices.shrink_to_fit();
  mesh->computeBounds();
  // Same form as the lookup key in get().
  mesh->key = std::string(generator) + ":" + params.key();
  mesh->id = nextMeshId();
  return mesh;
}

const MeshData* MeshLibrary::get(std::string_view generator, const MeshParams& params) {
  std::string key = std::string(generator) + ":" + params.key();
  if (auto it = byKey_.find(key); it != byKey_.end()) return it->second.get();
  auto mesh = buildMesh(generator, params);
  if (!mesh) {
    // The flag is kept per generator, so other parameters with the same bad name do not log again.
    if (!reported_[std::string(generator)])
      log::error("render", "unknown mesh generator \"" + std::string(generator) + "\"");
    reported_[std::string(generator)] = true;
    return nullptr;
  }
  // Taken before the move below. The map owns the mesh through a unique_ptr, so the pointer stays
  // valid as the map grows, until clear().
  const MeshData* raw = mesh.get();
  byKey_.emplace(std::move(key), std::move(mesh));
  return raw;
}

const MeshData* MeshLibrary::named(std::string_view name) {
  if (!tableTried_) {
    // The game's mesh table, if it has one, is read the first time a name is asked for.
    tableTried_ = true;
    // Read at the first lookup rather than at startup, so an entry in the file replaces one of the
    // same name set earlier through define(). A bad file is logged and not tried again until
    // clear().
    if (dataFileExists(kMeshTableFile)) {
      try {
        loadDefinitions(*loadDataFile(kMeshTableFile), kMeshTableFile);
      } catch (const DataError& e) {
        log::error("render", e.what());
      }
    }
  }
  auto it = definitions_.find(std::string(name));
  if (it == definitions_.end()) {
    // The prefix keeps mesh names apart from generator names, which use the same map.
    const std::string k = "name:" + std::string(name);
    if (!reported_[k]) log::error("render", "no mesh named \"" + std::string(name) + "\" in the mesh table");
    reported_[k] = true;
    return nullptr;
  }
  return get(it->second.generator, it->second.params);
}

// Looks only at what is already loaded and does not trigger reading the table file.
bool MeshLibrary::hasName(std::string_view name) const { return definitions_.count(std::string(name)) > 0; }

bool MeshLibrary::define(std::string name, std::string generator, const MeshParams& params) {
  if (!findMeshGenerator(generator)) {
    log::error("render", "mesh \"" + name + "\" names an unknown generator \"" + generator + "\"");
    return false;
  }
  // Redefining a name changes what named() returns next; a mesh built from the old definition
  // stays cached under its own key.
  definitions_[std::move(name)] = {std::move(generator), params};
  return true;
}

void MeshLibrary::loadDefinitions(const nlohmann::json& doc, const std::string& file) {
  ParamsContext ctx;
  ctx.file = file;
  if (!doc.is_object() || !doc.contains("meshes") || !doc["meshes"].is_object())
    ctx.fail("expected an object with a \"meshes\" object");
  // Scopes nest with the JSON, so a failure can name the place it happened.
  LoadContext::Scope top(ctx, "meshes");
  std::vector<std::pair<std::string, Definition>> read;
  for (const auto& [name, entry] : doc["meshes"].items()) {
    LoadContext::Scope s(ctx, name);
    if (!entry.is_object()) ctx.fail("expected an object with \"generator\" and \"params\"");
    Definition d;
    // Unknown members are refused so that a misspelt "params" is reported instead of silently
    // leaving the defaults.
    for (const auto& [member, value] : entry.items())
      if (member != "generator" && member != "params") ctx.fail("unknown member \"" + member + "\"");
    if (!entry.contains("generator")) ctx.fail("missing \"generator\"");
    {
      LoadContext::Scope g(ctx, "generator");
      MeshGeneratorName gen;
      FieldTraits<MeshGeneratorName>::read(gen, entry["generator"], ctx);
      // A null generator reads as an empty name without failing, so it has to be refused here.
      if (gen.empty()) ctx.fail("expected a mesh generator name");
      d.generator = gen.name;
    }
    if (entry.contains("params")) {
      LoadContext::Scope p(ctx, "params");
      FieldTraits<MeshParams>::read(d.params, entry["params"], ctx);
    }
    read.emplace_back(name, std::move(d));
  }
  // Only a file that read cleanly changes the table.
  for (auto& [name, d] : read) definitions_[name] = std::move(d);
}

const MeshData* MeshLibrary::adopt(std::unique_ptr<MeshData> mesh) {
  if (!mesh) return nullptr;
  // A mesh from buildMesh() already has an id and keeps it.
  if (mesh->id == 0) mesh->id = nextMeshId();
  // A radius of 0 is taken as bounds not computed yet.
  if (mesh->radius == 0.0f) mesh->computeBounds();
  // Adopted meshes are not entered under their key, so get() never returns them. Growing the
  // vector moves only the owning pointers, not the meshes.
  adopted_.push_back(std::move(mesh));
  return adopted_.back().get();
}

std::size_t MeshLibrary::size() const { return byKey_.size() + adopted_.size(); }

// Frees every mesh, so pointers handed out earlier must no longer be used. The id counter is not
// reset, so later meshes do not reuse old ids.
void MeshLibrary::clear() {
  tableTried_ = false;
  byKey_.clear();
  adopted_.clear();
  definitions_.clear();
  reported_.clear();
}

const MeshGeneratorInfo* findMeshGenerator(std::string_view name) {
  for (const auto& g : meshGenerators())
    if (name == g.name) return &g;
  return nullptr;
}

}  // namespace engine::render

namespace engine {
void FieldTraits<render::MeshGeneratorName>::read(render::MeshGeneratorName& out, const nlohmann::json& j,
                                                  LoadContext& ctx) {
  // Null means no generator chosen and clears the name; an empty string, by contrast, is looked up
  // like any other.
  if (j.is_null()) {
    out = {};
    return;
  }
  if (!j.is_string()) ctx.fail("expected a mesh generator name, got " + describeJson(j));
  const std::string name = j.get<std::string>();
  if (!render::findMeshGenerator(name)) {
    // The message lists the valid names so a typo can be corrected from it alone.
    std::string known;
    for (const auto& g : render::meshGenerators()) known += std::string(known.empty() ? "" : ", ") + g.name;
    ctx.fail("unknown mesh generator \"" + name + "\" (known: " + known + ")");
  }
  out.name = name;
}
}  // namespace engine
