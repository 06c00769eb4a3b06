/*
 * Collects triangles and boxes, and turns them into a Detour navigation mesh through Recast's
 * voxel pipeline. The add calls check their input and append to plain arrays; axis-aligned boxes
 * are kept whole, and other boxes become triangles. build() then sizes the grid, marks walkable
 * surfaces, rasterises, filters, erodes by the agent radius, and traces regions into polygons. The
 * polygons are packed for Detour, and their vertices are lowered back onto the source geometry
 * before the query object is created. A failed step logs its reason and returns null, leaving the
 * collected geometry as it was.
 */
#include "engine/nav/nav_mesh_builder.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

#include "engine/core/log.h"
#include "engine/nav/nav_internal.h"

namespace engine {

namespace {

constexpr const char* kTag = "nav";
// Past this many voxel columns the build would take seconds and hundreds of megabytes:
// the geometry is far bigger than an arena or the cell size is far too small.
constexpr long long kMaxGridCells = 4000LL * 4000LL;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string vecText(const Vec3& v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
  return buf;
}

// Recast reports its failures through the context; keep the errors for the build's message.
class BuildContext : public rcContext {
 public:
  // The base class is started with logging on, since doLog is the only source of Recast's error
  // text; timers are not read here.
  BuildContext() : rcContext(true) { enableTimer(false); }
  std::string errors;

 protected:
  // Warnings and progress messages are dropped; several errors are joined with semicolons into one
  // line.
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category != RC_LOG_ERROR) return;
    if (!errors.empty()) errors += "; ";
    errors.append(msg, static_cast<std::size_t>(std::max(0, len)));
  }
};

template <class T, void (*Free)(T*)>
struct Freer {
  // The free function is a template argument, so the deleter holds no state, and an early return
  // from build() releases whatever Recast objects exist by then.
  void operator()(T* p) const { Free(p); }
};
using HeightfieldPtr = std::unique_ptr<rcHeightfield, Freer<rcHeightfield, rcFreeHeightField>>;
using CompactPtr = std::unique_ptr<rcCompactHeightfield, Freer<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContoursPtr = std::unique_ptr<rcContourSet, Freer<rcContourSet, rcFreeContourSet>>;
using PolyMeshPtr = std::unique_ptr<rcPolyMesh, Freer<rcPolyMesh, rcFreePolyMesh>>;
using DetailPtr = std::unique_ptr<rcPolyMeshDetail, Freer<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// Recast puts every surface at the top of the voxel it falls in, up to two cells above the
// real floor: agents would hover. Each mesh vertex is put back on the highest walkable
// source triangle just below it. A coarse grid of triangles keeps this linear in practice.
class SourceSurface {
 public:
  struct Top {
    float minX, maxX, minZ, maxZ, y;
  };

  // verts and tris are kept by reference and must outlive this object; areas is only read here,
  // and tops is taken over.
  SourceSurface(const std::vector<float>& verts, const std::vector<int>& tris, const std::vector<unsigned char>& areas,
                std::vector<Top> tops, const float* bmin, const float* bmax)
      : verts_(verts), tris_(tris), tops_(std::move(tops)), minX_(bmin[0]), minZ_(bmin[2]) {
    // Cells are 2 units wide, so a 30 unit span gives 30 / 2 + 1 = 16 of them. Past the cap of
    // 512, the last cell takes everything further out; cellX and cellZ clamp the same way for
    // filling and lookup, so both still agree.
    nx_ = std::clamp(static_cast<int>((bmax[0] - bmin[0]) / kCell) + 1, 1, 512);
    nz_ = std::clamp(static_cast<int>((bmax[2] - bmin[2]) / kCell) + 1, 1, 512);
    cells_.resize(static_cast<std::size_t>(nx_ * nz_));
    for (std::size_t t = 0; t < areas.size(); ++t) {
      // Steep and blocking triangles stay out, so a mesh vertex is never pulled down onto one.
      if (areas[t] != RC_WALKABLE_AREA) continue;
      float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
      for (int k = 0; k < 3; ++k) {
        const float* v = vertex(static_cast<int>(t), k);
        lo[0] = std::min(lo[0], v[0]), hi[0] = std::max(hi[0], v[0]);
        lo[1] = std::min(lo[1], v[2]), hi[1] = std::max(hi[1], v[2]);
      }
      // A triangle is listed in each cell its bounding rectangle touches, which lets a lookup read
      // just the one cell under its point.
      for (int z = cellZ(lo[1]); z <= cellZ(hi[1]); ++z)
        for (int x = cellX(lo[0]); x <= cellX(hi[0]); ++x)
          cells_[static_cast<std::size_t>(z * nx_ + x)].push_back(static_cast<int>(t));
    }
    // Box tops go in the same cells as negative numbers.
    for (std::size_t i = 0; i < tops_.size(); ++i) {
      const Top& top = tops_[i];
      for (int z = cellZ(top.minZ); z <= cellZ(top.maxZ); ++z)
        for (int x = cellX(top.minX); x <= cellX(top.maxX); ++x)
          cells_[static_cast<std::size_t>(z * nx_ + x)].push_back(-1 - static_cast<int>(i));
    }
  }

  // The height of the highest walkable triangle under (x, z) within [y - below, y + above].
  bool heightNear(float x, float y, float z, float below, float above, float& out) const {
    bool found = false;
    auto consider = [&](float h) {
      if (h < y - below || h > y + above) return;
      // The found test comes first because out holds no real height until the first hit.
      if (!found || h > out) out = h;
      found = true;
    };
    for (int t : cells_[static_cast<std::size_t>(cellZ(z) * nx_ + cellX(x))]) {
      if (t < 0) {
        const Top& top = tops_[static_cast<std::size_t>(-1 - t)];
        // Mesh vertices can land right on a box's edge, where rounding could put them just
        // outside, hence the thin margin.
        constexpr float kRim = 1e-3f;
        if (x >= top.minX - kRim && x <= top.maxX + kRim && z >= top.minZ - kRim && z <= top.maxZ + kRim)
          consider(top.y);
        continue;
      }
      const float* a = vertex(t, 0);
      const float* b = vertex(t, 1);
      const float* c = vertex(t, 2);
      // Barycentric coordinates in the horizontal plane, with a little slack on the rims.
      const float d = (b[2] - c[2]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[2] - c[2]);
      // d is twice the triangle's signed area seen from above. It is near zero for a triangle
      // standing on edge, which has no single height at a point and would make the divisions blow
      // up.
      if (std::abs(d) < 1e-12f) continue;
      const float u = ((b[2] - c[2]) * (x - c[0]) + (c[0] - b[0]) * (z - c[2])) / d;
      const float v = ((c[2] - a[2]) * (x - c[0]) + (a[0] - c[0]) * (z - c[2])) / d;
      const float w = 1.0f - u - v;
      constexpr float kSlack = -1e-3f;
      if (u < kSlack || v < kSlack || w < kSlack) continue;
      // The weights sum to 1, so this is the height of the triangle's plane at (x, z).
      consider(u * a[1] + v * b[1] + w * c[1]);
    }
    return found;
  }

 private:
  static constexpr float kCell = 2.0f;
  const float* vertex(int t, int k) const {
    return &verts_[static_cast<std::size_t>(tris_[static_cast<std::size_t>(t * 3 + k)]) * 3];
  }
  // The clamp also covers points slightly outside the bounds, which would otherwise index past the
  // grid.
  int cellX(float x) const { return std::clamp(static_cast<int>((x - minX_) / kCell), 0, nx_ - 1); }
  int cellZ(float z) const { return std::clamp(static_cast<int>((z - minZ_) / kCell), 0, nz_ - 1); }

  const std::vector<float>& verts_;
  const std::vector<int>& tris_;
  std::vector<Top> tops_;
  float minX_, minZ_;
  int nx_ = 1, nz_ = 1;
  std::vector<std::vector<int>> cells_;
};

// Moves polygon and detail vertices vertically only, leaving the outline as Recast made it. A
// vertex with no walkable surface in its window keeps its voxel height.
void snapToSource(const dtNavMesh& mesh, const SourceSurface& source, float cellHeight) {
  // The window reaches mostly downward because voxel tops sit above the real floor. With a cell
  // height of 0.1 it runs from 0.25 below the vertex to 0.05 above.
  const float below = cellHeight * 2.5f, above = cellHeight * 0.5f;
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    // The tile's data was allocated by this build and is owned by this mesh; Detour only
    // hands it out as const.
    dtMeshTile* tile = const_cast<dtMeshTile*>(mesh.getTile(t));
    // Tile slots that hold no data have no header.
    if (!tile || !tile->header) continue;
    auto snap = [&](float* v, int count) {
      for (int i = 0; i < count; ++i) {
        float* p = &v[i * 3];
        float h = p[1];
        if (source.heightNear(p[0], p[1], p[2], below, above, h)) p[1] = h;
      }
    };
    // Detail vertices are stored apart from the polygon corners, and surface heights are read from
    // both, so both need lowering.
    snap(tile->verts, tile->header->vertCount);
    snap(tile->detailVerts, tile->header->detailVertCount);
    // Lowered vertices may sit under their polygons' quantised boxes; open the boxes
    // downward so vertical queries still find them.
    for (int i = 0; i < tile->header->bvNodeCount; ++i) tile->bvTree[i].bmin[1] = 0;
  }
}

}  // namespace

NavMeshBuilder::NavMeshBuilder(NavBuildSettings settings) : settings_(settings) {}

void NavMeshBuilder::clear() {
  vertices_.clear();
  triangles_.clear();
  areas_.clear();
  boxes_.clear();
}

// Checks the whole input before storing any of it, so a rejected mesh leaves nothing half added.
bool NavMeshBuilder::addTriangles(std::span<const Vec3> vertices, std::span<const int> indices, bool walkable) {
  if (indices.size() % 3 != 0) {
    log::warn(kTag, "navigation geometry: " + std::to_string(indices.size()) +
                        " indices is not a whole number of triangles; the mesh is skipped");
    return false;
  }
  for (std::size_t i = 0; i < vertices.size(); ++i)
    if (!finite(vertices[i])) {
      log::warn(kTag, "navigation geometry: vertex " + std::to_string(i) + " is not finite " + vecText(vertices[i]) +
                          "; the mesh is skipped");
      return false;
    }
  for (std::size_t i = 0; i < indices.size(); ++i)
    if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= vertices.size()) {
      log::warn(kTag, "navigation geometry: triangle " + std::to_string(i / 3) + " uses vertex " +
                          std::to_string(indices[i]) + " of " + std::to_string(vertices.size()) +
                          "; the mesh is skipped");
      return false;
    }
  // Indices are local to each call and are shifted past the vertices already stored: with 8
  // stored, local index 2 becomes 10.
  const int base = static_cast<int>(vertices_.size() / 3);
  for (const Vec3& v : vertices) vertices_.insert(vertices_.end(), {v.x, v.y, v.z});
  for (int index : indices) triangles_.push_back(base + index);
  // One flag per triangle, so areas_.size() doubles as the loose triangle count in build().
  areas_.insert(areas_.end(), indices.size() / 3, walkable);
  return true;
}

void NavMeshBuilder::addTriangle(const Vec3& a, const Vec3& b, const Vec3& c, bool walkable) {
  const Vec3 v[3] = {a, b, c};
  const int i[3] = {0, 1, 2};
  addTriangles(v, i, walkable);
}

// Takes the corners in order around the rim and splits the quad along its a-c diagonal.
void NavMeshBuilder::addFace(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& outward,
                             bool walkable) {
  // Wind each face so its normal points out of the box, whatever the matrix did to it.
  if (glm::dot(glm::cross(b - a, c - a), outward) >= 0.0f) {
    addTriangle(a, b, c, walkable);
    addTriangle(a, c, d, walkable);
  } else {
    // Swapping the last two corners of each triangle reverses its normal. Winding matters because
    // build() accepts only upward normals as walkable.
    addTriangle(a, c, b, walkable);
    addTriangle(a, d, c, walkable);
  }
}

// Works on the transformed corners instead of the matrix, so scale, mirroring and quarter turns
// need no special handling. Sizes of zero are allowed, negative ones are not.
bool NavMeshBuilder::addBox(const Mat4& localToWorld, const Vec3& centre, const Vec3& size, bool walkable) {
  if (!finite(centre) || !finite(size) || size.x < 0.0f || size.y < 0.0f || size.z < 0.0f) {
    log::warn(kTag,
              "navigation box: centre " + vecText(centre) + " size " + vecText(size) + " is not a valid box; skipped");
    return false;
  }
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(localToWorld[c][r])) {
        log::warn(kTag, "navigation box: its transform is not finite; skipped");
        return false;
      }
  const Vec3 h = size * 0.5f;
  Vec3 p[8];
  for (int i = 0; i < 8; ++i) {
    const Vec3 local = centre + Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    p[i] = Vec3(localToWorld * Vec4(local, 1.0f));
  }
  Vec3 lo = p[0], hi = p[0];
  for (const Vec3& c : p) lo = glm::min(lo, c), hi = glm::max(hi, c);
  // Every corner on a corner of the bounds: the box is axis-aligned in the world.
  const float tol = 1e-5f * std::max(1.0f, glm::length(hi - lo));
  // The tolerance grows with the box's diagonal, to absorb float error in large boxes. A quarter
  // turn still counts as aligned. A cube turned 45 degrees about the vertical does not, since its
  // corners sit midway along the sides of the bounds.
  bool aligned = true;
  for (const Vec3& c : p)
    for (int k = 0; k < 3; ++k)
      if (std::abs(c[k] - lo[k]) > tol && std::abs(c[k] - hi[k]) > tol) aligned = false;
  if (aligned) {
    // An aligned box is stored as its world bounds only, and build() fills its voxels directly
    // without going through triangles.
    boxes_.push_back({lo, hi, walkable});
    return true;
  }
  // The direction from the box's centre to a face's centre points outward whatever the transform,
  // which gives addFace its reference.
  const Vec3 mid = Vec3(localToWorld * Vec4(centre, 1.0f));
  // Corner index bits: 1 = +x, 2 = +y, 4 = +z. Each face lists its corners around the rim.
  const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  for (const auto& f : faces) {
    const Vec3 faceMid = (p[f[0]] + p[f[1]] + p[f[2]] + p[f[3]]) * 0.25f;
    addFace(p[f[0]], p[f[1]], p[f[2]], p[f[3]], faceMid - mid, walkable);
  }
  return true;
}

bool NavMeshBuilder::addBox(const Vec3& centre, const Vec3& halfExtents, const Quat& rotation, bool walkable) {
  if (!finite(centre) || !std::isfinite(rotation.w) || !std::isfinite(rotation.x) || !std::isfinite(rotation.y) ||
      !std::isfinite(rotation.z)) {
    log::warn(kTag, "navigation box at " + vecText(centre) + " is not finite; skipped");
    return false;
  }
  // The quaternion is normalised first, as mat4_cast would otherwise bring its length into the
  // matrix as scale or distortion.
  const Mat4 m = glm::translate(Mat4(1.0f), centre) * glm::mat4_cast(glm::normalize(rotation));
  // The other overload takes full sizes, hence the doubling; it also rejects negative or
  // non-finite extents.
  return addBox(m, Vec3(0.0f), halfExtents * 2.0f, walkable);
}

// Reads the collected geometry without consuming it, so more can be added and build() called
// again. error is written only on failure.
std::unique_ptr<NavMesh> NavMeshBuilder::build(std::string* error) const {
  const auto started = std::chrono::steady_clock::now();
  auto fail = [&](const std::string& why) -> std::unique_ptr<NavMesh> {
    log::error(kTag, "navigation mesh not built: " + why);
    if (error) *error = why;
    return nullptr;
  };
  const NavBuildSettings& s = settings_;
  // Settings come first, because the cell sizes are divisors in nearly everything below.
  if (std::string bad = s.validate(); !bad.empty()) return fail(bad);
  if (areas_.empty() && boxes_.empty()) return fail("no geometry was given");

  const int vertexCount = static_cast<int>(vertices_.size() / 3);
  const int looseTriangles = static_cast<int>(areas_.size());

  rcConfig cfg;
  // Recast's config is a plain struct with no defaults of its own.
  std::memset(&cfg, 0, sizeof cfg);
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.maxSlope;
  // Lengths become whole voxels, rounded against the agent: height and radius go up, climb goes
  // down. With cells of 0.2 by 0.1, a height of 1.75 becomes 18, a climb of 0.45 becomes 4 and a
  // radius of 0.5 becomes 3.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.maxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Square units become a cell count: at cell size 0.5, an area of 2 is 2 / 0.25 = 8 cells.
  cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
  // This one is already in cells: regions smaller than 400 are merged into a neighbour where
  // possible.
  cfg.mergeRegionArea = 400;
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.detailSampleDist = cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch * 1.0f;
  // The bounds start inside out, so the first point replaces both ends.
  Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (std::size_t i = 0; i + 2 < vertices_.size(); i += 3) {
    const Vec3 v = toVec3(&vertices_[i]);
    lo = glm::min(lo, v), hi = glm::max(hi, v);
  }
  for (const AxisBox& b : boxes_) lo = glm::min(lo, b.min), hi = glm::max(hi, b.max);
  rcVcopy(cfg.bmin, fp(lo));
  rcVcopy(cfg.bmax, fp(hi));
  // Room above the highest surface, so agents standing on it are not cut by the top of the grid.
  cfg.bmax[1] += s.agentHeight;
  const double spanX = cfg.bmax[0] - cfg.bmin[0], spanZ = cfg.bmax[2] - cfg.bmin[2];
  // Counted in doubles, because the product could overflow an int before it is compared. At cell
  // size 0.2 the limit is roughly 800 x 800 units. The cap per axis also turns away long thin
  // strips, such as 100000 x 10 cells, whose product is small.
  const double cellsX = std::ceil(spanX / cfg.cs), cellsZ = std::ceil(spanZ / cfg.cs);
  if (cellsX * cellsZ > static_cast<double>(kMaxGridCells) || cellsX > 60000 || cellsZ > 60000) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "the geometry spans %.1f x %.1f units, too large for cell size %g", spanX, spanZ,
                  cfg.cs);
    return fail(buf);
  }
  // Span heights are stored in a few bits, so RC_SPAN_MAX_HEIGHT bounds the vertical voxel count;
  // the headroom added above is part of it.
  if ((cfg.bmax[1] - cfg.bmin[1]) / cfg.ch >= static_cast<float>(RC_SPAN_MAX_HEIGHT)) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "the geometry is %.1f units tall, too tall for cell height %g",
                  cfg.bmax[1] - cfg.bmin[1], cfg.ch);
    return fail(buf);
  }
  // In Recast's grid, width runs along x and height along z, so cfg.height is a depth and not a
  // vertical size.
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (cfg.width < 1 || cfg.height < 1) return fail("the geometry has no horizontal extent");

  BuildContext ctx;
  auto recastFailed = [&](const char* step) {
    return fail(std::string(step) + " failed" + (ctx.errors.empty() ? "" : ": " + ctx.errors));
  };

  // Areas: upward faces of walkable geometry within the slope limit; everything else blocks.
  std::vector<unsigned char> areas(static_cast<std::size_t>(looseTriangles), RC_NULL_AREA);
  // A unit normal's y is the cosine of the slope. With a limit of 45 degrees the threshold is
  // about 0.707: a level floor has 1 and passes, a 60 degree ramp has 0.5 and fails, and downward
  // faces are negative.
  const float walkableCos = std::cos(s.maxSlope * kDegToRad);
  bool anyWalkable = false;
  for (int t = 0; t < looseTriangles; ++t) {
    if (!areas_[static_cast<std::size_t>(t)]) continue;
    const float* a = &vertices_[static_cast<std::size_t>(triangles_[t * 3]) * 3];
    const float* b = &vertices_[static_cast<std::size_t>(triangles_[t * 3 + 1]) * 3];
    const float* c = &vertices_[static_cast<std::size_t>(triangles_[t * 3 + 2]) * 3];
    const Vec3 n = glm::cross(toVec3(b) - toVec3(a), toVec3(c) - toVec3(a));
    const float len = glm::length(n);
    // Degenerate triangles have no usable normal; they stay unwalkable, and the length test avoids
    // dividing by zero.
    if (len > 1e-12f && n.y / len > walkableCos) {
      areas[static_cast<std::size_t>(t)] = RC_WALKABLE_AREA;
      anyWalkable = true;
    }
  }
  // A stored box has a level top, so its flag decides without a slope test.
  for (const AxisBox& b : boxes_) anyWalkable = anyWalkable || b.walkable;
  if (!anyWalkable) return fail("no walkable surface among " + std::to_string(triangleCount()) + " triangles");

  HeightfieldPtr solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return recastFailed("height field");
  if (looseTriangles > 0 && !rcRasterizeTriangles(&ctx, vertices_.data(), vertexCount, triangles_.data(), areas.data(),
                                                  looseTriangles, *solid, cfg.walkableClimb))
    return recastFailed("rasterising");
  // Axis-aligned boxes: one span per covered column, from the bottom to the top face.
  const float ics = 1.0f / cfg.cs, ich = 1.0f / cfg.ch;
  for (const AxisBox& b : boxes_) {
    // Columns run from floor(min) to ceil(max) - 1 inclusive. With cell size 0.5, a box from 1 to
    // 2 units past the grid's corner covers columns 2 and 3, and does not spill into column 4,
    // which it only touches.
    const int x0 = std::max(0, static_cast<int>(std::floor((b.min.x - cfg.bmin[0]) * ics)));
    const int x1 = std::min(cfg.width - 1, static_cast<int>(std::ceil((b.max.x - cfg.bmin[0]) * ics)) - 1);
    const int z0 = std::max(0, static_cast<int>(std::floor((b.min.z - cfg.bmin[2]) * ics)));
    const int z1 = std::min(cfg.height - 1, static_cast<int>(std::ceil((b.max.z - cfg.bmin[2]) * ics)) - 1);
    const int y0 = std::clamp(static_cast<int>(std::floor((b.min.y - cfg.bmin[1]) * ich)), 0, RC_SPAN_MAX_HEIGHT - 1);
    // The top is kept at least one voxel above the bottom, so a box with no height still leaves a
    // span to stand on.
    const int y1 = std::clamp(static_cast<int>(std::ceil((b.max.y - cfg.bmin[1]) * ich)), y0 + 1, RC_SPAN_MAX_HEIGHT);
    const unsigned char area = b.walkable ? RC_WALKABLE_AREA : RC_NULL_AREA;
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x)
        if (!rcAddSpan(&ctx, *solid, x, z, static_cast<unsigned short>(y0), static_cast<unsigned short>(y1), area,
                       cfg.walkableClimb))
          return recastFailed("filling boxes");
  }
  // The order counts. This filter can turn blocked spans walkable, such as a kerb within climbing
  // height, so it runs before the two that only take walkability away: at ledges, and where
  // headroom is too low.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  CompactPtr chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return recastFailed("compact height field");
  // The compact field holds its own copy of what later steps need, so the large solid one can go
  // early.
  solid.reset();
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return recastFailed("eroding by the agent radius");
  // Watershed regions give the tidiest polygons for open arenas; at arena sizes it costs a
  // few milliseconds more than the monotone partition and saves long sliver polygons.
  if (!rcBuildDistanceField(&ctx, *chf)) return recastFailed("distance field");
  // Regions are grown from the distance field just computed. The border size is 0 because the
  // whole mesh is one tile with no neighbours to overlap.
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return recastFailed("regions");

  ContoursPtr contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
    return recastFailed("contours");
  // Reached, for example, when each walkable strip is narrower than the agent's diameter.
  if (contours->nconts == 0) return fail("no walkable area is left after shrinking by the agent radius");
  PolyMeshPtr pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) return recastFailed("polygons");
  DetailPtr dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    return recastFailed("detail mesh");
  // The detail mesh samples its heights from the compact field, so that field cannot be freed any
  // sooner.
  chf.reset();
  contours.reset();
  if (pmesh->npolys == 0) return fail("no walkable polygons came out");
  // Polygons refer to vertices by 16-bit index, with 0xffff kept as the empty marker.
  if (pmesh->nverts >= 0xffff) return fail("the mesh has too many vertices for one tile");

  // Queries select polygons by flag, not area, so a polygon without kWalkFlag would be invisible
  // to the filter set up below.
  for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams params;
  std::memset(&params, 0, sizeof params);
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  // Detour takes these in world units, unlike the voxel counts in cfg.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.maxClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  // The tree speeds up box queries, and snapToSource relies on its nodes when it opens their boxes
  // downward.
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail("packing the mesh data failed");

  auto impl = std::make_unique<NavMesh::Impl>();
  impl->mesh = dtAllocNavMesh();
  // The packed data still belongs to this function here, so it is freed by hand.
  if (!impl->mesh) {
    dtFree(data);
    return fail("out of memory");
  }
  // The mesh owns the data from here on.
  if (dtStatusFailed(impl->mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);
    return fail("the mesh data was rejected");
  }
  std::vector<SourceSurface::Top> tops;
  // Only walkable boxes offer a surface to snap to, matching the area test for triangles.
  for (const AxisBox& b : boxes_)
    if (b.walkable) tops.push_back({b.min.x, b.max.x, b.min.z, b.max.z, b.max.y});
  // The temporary SourceSurface refers to the builder's own arrays, which outlive the call.
  // Snapping comes before the query is set up and the edges are collected.
  snapToSource(*impl->mesh, SourceSurface(vertices_, triangles_, areas, std::move(tops), cfg.bmin, cfg.bmax), cfg.ch);
  impl->query = dtAllocNavMeshQuery();
  // Returning here drops impl, which holds the mesh by now.
  if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh, kQueryNodes)))
    return fail("the mesh query could not be set up");
  impl->filter.setIncludeFlags(kWalkFlag);
  impl->filter.setExcludeFlags(0);
  impl->settings = s;
  // These are the voxel grid's bounds, so the top includes headroom above the highest surface.
  impl->bmin = toVec3(pmesh->bmin);
  impl->bmax = toVec3(pmesh->bmax);
  impl->polygons = pmesh->npolys;
  impl->collectEdges();

  NavBuildStats& st = impl->stats;
  st.polygons = pmesh->npolys;
  st.vertices = pmesh->nverts;
  st.inputTriangles = static_cast<int>(triangleCount());
  st.gridWidth = cfg.width;
  st.gridDepth = cfg.height;
  // Taken last, so the time covers snapping and edge collection as well.
  st.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  // The constructor is private and open to this class as a friend; make_unique could not call it.
  return std::unique_ptr<NavMesh>(new NavMesh(std::move(impl)));
}

}  // namespace engine
