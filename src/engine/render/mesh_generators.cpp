// The procedural mesh generators. Props stand on the ground (y from 0 up) and face +Z;
// primitives are centred on the origin. Colours come from the params (vertex colours), so a
// prop with several colours needs no extra materials and draws in one call.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/mesh.h"

namespace engine::render {
namespace {

constexpr float kPi = 3.14159265f;

// Alpha is kept and nothing is clamped, so k above 1 brightens and can push a channel past 1.
Color shade(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color mixColor(const Color& a, const Color& b, float t) {
  return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

// Arithmetic is unsigned, so negative cells and overflow wrap in a defined way. There is no stored
// state: the same cell and seed always give the same value, which keeps a mesh repeatable.
std::uint32_t hash2(int x, int y, int seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
// Keeps 24 bits because a float holds integers of that size exactly. Dividing by 2^24 - 1 gives a
// range from 0 to 1 with both ends included.
float hash01(int x, int y, int seed) { return static_cast<float>(hash2(x, y, seed) & 0xffffff) / 16777215.0f; }

float valueNoise(float x, float y, int seed) {
  // floor, not a plain cast, keeps the fraction in 0..1 for negative coordinates: -0.3 gives cell
  // -1 and fraction 0.7, where a cast would give cell 0 and fraction -0.3.
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  // Smoothstep weights have zero slope at the cell borders. Neighbouring cells also hash the same
  // shared corners, so the noise has neither jumps nor creases there.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = hash01(x0, y0, seed), b = hash01(x0 + 1, y0, seed);
  const float c = hash01(x0, y0 + 1, seed), d = hash01(x0 + 1, y0 + 1, seed);
  return lerp(lerp(a, b, sx), lerp(c, d, sx), sy);
}

// Builds T * R * S: a point is scaled first, then rotated, then moved, so the scale acts along the
// part's own axes.
Mat4 trs(const Vec3& t, const Vec3& eulerDeg = Vec3(0.0f), const Vec3& s = Vec3(1.0f)) {
  Mat4 m = glm::translate(Mat4(1.0f), t);
  m = m * glm::mat4_cast(eulerDegrees(eulerDeg));
  return glm::scale(m, s);
}

void genBox(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  b.box(Vec3(0.0f), p.size, p.color);
  // The first argument is the vertex index where tinting starts; 0 covers the whole mesh.
  // Generators with several parts pass a later index, or call this before adding the parts that
  // must keep their exact colour.
  b.jitterFaces(0, p.variation, static_cast<std::uint32_t>(p.seed));
}

void genBevelBox(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  b.bevelBox(Vec3(0.0f), p.size, p.bevel, p.color);
  b.jitterFaces(0, p.variation, static_cast<std::uint32_t>(p.seed));
}

void genCylinder(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  b.cylinder(Vec3(0.0f), p.radius, p.radius, p.height, p.segments, p.color, p.color, p.smooth);
  b.jitterFaces(0, p.variation, static_cast<std::uint32_t>(p.seed));
}

void genCone(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  // A cone is a cylinder whose second radius is zero.
  b.cylinder(Vec3(0.0f), p.radius, 0.0f, p.height, p.segments, p.color, p.color, p.smooth);
  b.jitterFaces(0, p.variation, static_cast<std::uint32_t>(p.seed));
}

void genSphere(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  b.sphere(Vec3(0.0f), p.radius, p.subdivisions, p.color, p.smooth);
  b.jitterFaces(0, p.variation, static_cast<std::uint32_t>(p.seed));
}

void genCapsule(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  const float r = p.radius;
  // Half the length of the straight part, since height includes both caps: height 2 and radius 0.5
  // give 0.5. A height below twice the radius gives 0, and the result is a full sphere, taller
  // than the height asked for.
  const float half = std::max(0.0f, p.height * 0.5f - r);
  const int n = std::clamp(p.segments, 3, 64);
  // Rings per cap follow the segment count: 16 segments give 4 rings, and anything under 12 gives
  // the minimum of 2.
  const int rings = std::max(2, n / 4);
  // The angle starts at +Z and turns toward +X. Passing k = n closes the loop, so callers may use
  // k + 1 without wrapping.
  auto ring = [&](float radius, float y, int k) {
    const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(n);
    return Vec3(std::sin(a) * radius, y, std::cos(a) * radius);
  };
  // One pass per cap, bottom first. Ring j = 0 lies at the seam with the straight part and the
  // rings climb from there to the tip; s mirrors the heights.
  for (int s = -1; s <= 1; s += 2) {
    // This is the centre of the cap's sphere, not its tip. A face centroid minus this point gives
    // the outward direction handed to the builder.
    const Vec3 pole(0.0f, static_cast<float>(s) * half, 0.0f);
    for (int j = 0; j < rings; ++j) {
      const float p0 = 0.5f * kPi * static_cast<float>(j) / static_cast<float>(rings);
      const float p1 = 0.5f * kPi * static_cast<float>(j + 1) / static_cast<float>(rings);
      // The last ring is the pole itself (cos 90° in floats is not quite 0): one triangle per
      // segment there, not a quad with two corners a rounding step apart.
      const bool tip = j + 1 == rings;
      const float r0 = r * std::cos(p0), r1 = tip ? 0.0f : r * std::cos(p1);
      const float y0 = static_cast<float>(s) * (half + r * std::sin(p0));
      const float y1 = static_cast<float>(s) * (half + (tip ? r : r * std::sin(p1)));
      for (int k = 0; k < n; ++k) {
        const Vec3 a = ring(r0, y0, k), bb = ring(r0, y0, k + 1), c = ring(r1, y1, k + 1), d = ring(r1, y1, k);
        if (tip)
          b.triangle(a, bb, c, p.color, (a + bb + c) / 3.0f - pole);
        else
          b.quad(a, bb, c, d, p.color, (a + bb + c + d) * 0.25f - pole);
      }
    }
  }
  // With no straight part these quads would have zero height, so they are skipped and the two caps
  // meet directly.
  if (half > 0.0f)
    for (int k = 0; k < n; ++k) {
      const Vec3 a = ring(r, -half, k), bb = ring(r, -half, k + 1), c = ring(r, half, k + 1), d = ring(r, half, k);
      // The middle of the lower edge minus the axis point at the same height is a purely
      // horizontal outward direction.
      b.quad(a, bb, c, d, p.color, (a + bb) * 0.5f - Vec3(0, -half, 0));
    }
  b.jitterFaces(0, p.variation, static_cast<std::uint32_t>(p.seed));
}

// Only size.x and size.z matter here; size.y, variation and seed are ignored.
void genPlane(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  const float x = p.size.x * 0.5f, z = p.size.z * 0.5f;
  b.quad({-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}, p.color, {0, 1, 0});
}

// A flat ground of size.x by size.z with patches of color2 in color and per-face jitter:
// flat, so it matches a flat collider exactly.
void genGround(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  // Cells per side: subdivisions 1 (or less) gives 8, and 16 or more reaches the cap of 128. Each
  // cell makes two triangles, so that is 128 triangles at the low end and 32768 at the cap.
  const int cells = std::clamp(std::max(1, p.subdivisions) * 8, 1, 128);
  const float w = p.size.x, d = p.size.z;
  const float dx = w / static_cast<float>(cells), dz = d / static_cast<float>(cells);
  // A variation of 0 means the default here, not an even colour.
  const float jitter = p.variation > 0.0f ? p.variation : 0.12f;
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) {
      const float x0 = -w * 0.5f + static_cast<float>(i) * dx, z0 = -d * 0.5f + static_cast<float>(j) * dz;
      const Vec3 a(x0, 0, z0), bb(x0 + dx, 0, z0), c(x0 + dx, 0, z0 + dz), dd(x0, 0, z0 + dz);
      for (int t = 0; t < 2; ++t) {
        // Alternate the split so the facets do not line up in stripes.
        const bool flip = ((i + j) & 1) != 0;
        Vec3 p0, p1, p2;
        // Unflipped cells are cut along a-c into (a, bb, c) and (a, c, dd); flipped cells along
        // bb-dd into (a, bb, dd) and (bb, c, dd). Both cover the cell exactly once.
        if (!flip) {
          p0 = a, p1 = t == 0 ? bb : c, p2 = t == 0 ? c : dd;
        } else {
          p0 = t == 0 ? a : bb, p1 = t == 0 ? bb : c, p2 = t == 0 ? dd : dd;
        }
        const Vec3 centre = (p0 + p1 + p2) / 3.0f;
        // Broad noise over 7 units plus finer noise over 2.5. The weights add up to 1, so n stays
        // in 0..1. Sampling at the centroid gives each triangle one flat colour.
        const float n = 0.65f * valueNoise(centre.x / 7.0f, centre.z / 7.0f, p.seed) +
                        0.35f * valueNoise(centre.x / 2.5f, centre.z / 2.5f, p.seed + 17);
        // Turns noise into patches with soft edges: n up to 0.48 is pure color, from 0.66 on pure
        // color2, and 0.57 is an even mix.
        const float patch = std::clamp((n - 0.48f) / 0.18f, 0.0f, 1.0f);
        Color col = mixColor(p.color, p.color2, patch * patch * (3 - 2 * patch));
        // i * 2 + t gives the two triangles of a cell different hashes. The factor is 1 plus or
        // minus half the jitter: 0.94 to 1.06 for the default 0.12.
        const float k = 1.0f + (hash01(i * 2 + t, j, p.seed + 5) * 2.0f - 1.0f) * jitter * 0.5f;
        b.triangle(p0, p1, p2, shade(col, k), {0, 1, 0});
      }
    }
}

// Picket fence segment along X: length size.x, height size.y; posts and rails in color2.
void genFence(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  const float L = p.size.x, H = p.size.y;
  const float post = 0.12f;
  // Posts are inset by half their thickness so their outer faces end at the segment's length: for
  // L = 2 the centres are at 0.94 and the faces at 1. Segments placed L apart therefore meet
  // exactly.
  for (int s = -1; s <= 1; s += 2)
    b.box({static_cast<float>(s) * (L * 0.5f - post * 0.5f), H * 0.5f, 0.0f}, {post, H, post}, p.color2);
  // The rails fill z from -0.075 to -0.025, behind the pickets, whose backs are at -0.0125.
  for (float y : {0.3f * H, 0.75f * H}) b.box({0.0f, y, -0.05f}, {L, 0.08f, 0.05f}, shade(p.color2, 0.9f));
  // Without a count there is one picket per 0.22 of length, and at least two: L = 2 gives 9.
  const int n = p.count > 0 ? p.count : std::max(2, static_cast<int>(std::lround(L / 0.22f)));
  const float span = L - 2.0f * post;
  // At most 70 percent of the spacing, so gaps remain however many pickets are asked for. With L =
  // 2, 9 pickets keep the full 0.09, while 20 shrink to about 0.062.
  const float pw = std::min(0.09f, span / static_cast<float>(n) * 0.7f);
  for (int i = 0; i < n; ++i) {
    // The half step centres each picket in its own slot between the posts.
    const float x = -span * 0.5f + span * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
    // Heights vary from 0.80 to 0.86 of H. The constants 3 here and 7 below select separate hash
    // values, so height and shade do not follow each other.
    const float h = H * (0.8f + 0.06f * hash01(i, 3, p.seed));
    const Color c = shade(p.color, 0.9f + 0.2f * hash01(i, 7, p.seed));
    b.box({x, h * 0.5f, 0.0f}, {pw, h, 0.025f}, c);
    // Pointed top.
    const Vec3 l(x - pw * 0.5f, h, 0.0f), r(x + pw * 0.5f, h, 0.0f), tip(x, h + pw * 0.7f, 0.0f);
    // Half the picket's 0.025 thickness, so the point sits flush with the box beneath it.
    const Vec3 f(0, 0, 0.0125f);
    b.triangle(l + f, r + f, tip + f, c, {0, 0, 1});
    b.triangle(l - f, r - f, tip - f, c, {0, 0, -1});
    b.quad(l - f, l + f, tip + f, tip - f, c, {-1, 0.7f, 0});
    b.quad(r - f, r + f, tip + f, tip - f, c, {1, 0.7f, 0});
  }
}

// A small house: footprint size.x by size.z, walls size.y high, gable roof in color2, door
// on the +Z side, windows (color3) on every side; count = windows each side of the door.
void genHouse(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  const float w = p.size.x, hh = p.size.y, d = p.size.z;
  // The roof rise follows the shorter side of the footprint, but the ridge always runs along X and
  // the slopes fall toward both Z sides.
  const float rh = 0.42f * std::min(w, d);
  const std::size_t wallStart = b.vertexCount();
  b.box({0, hh * 0.5f, 0}, {w, hh, d}, p.color);
  for (int s = -1; s <= 1; s += 2) {
    const float x = static_cast<float>(s) * w * 0.5f;
    b.triangle({x, hh, -d * 0.5f}, {x, hh, d * 0.5f}, {x, hh + rh, 0}, p.color, {static_cast<float>(s), 0, 0});
  }
  // This must run before the roof, chimney, door and windows are added: it tints from wallStart to
  // the current end, which is now just the walls and gables.
  b.jitterFaces(wallStart, 0.08f, static_cast<std::uint32_t>(p.seed));
  // Roof: two thick slabs meeting at the ridge, overhanging the walls.
  const float over = 0.3f;
  // Distance from wall top to ridge along the slope. For w = 8 and d = 6 the rise is 2.52, the
  // slope 3.92 and the angle about 40 degrees.
  const float slopeLen = std::sqrt((d * 0.5f) * (d * 0.5f) + rh * rh);
  const float angle = std::atan2(rh, d * 0.5f) * kRadToDeg;
  const float thick = 0.14f;
  for (int s = -1; s <= 1; s += 2) {
    // Together with the centre below, this makes each slab start 0.075 beyond the ridge, so the
    // two cross there and leave no slit, and end 0.275 past the wall top.
    const float len = slopeLen + over + 0.05f;
    // Slab centre: halfway down the slope, lifted by half its thickness.
    const float along = (slopeLen + over) * 0.5f - 0.05f;
    // dir runs down the slope and up is the slope's outward normal. Dividing by slopeLen makes
    // both unit length, so the offsets below are true distances.
    const Vec3 dir(0.0f, -rh / slopeLen, static_cast<float>(s) * (d * 0.5f) / slopeLen);
    const Vec3 up(0.0f, (d * 0.5f) / slopeLen, static_cast<float>(s) * rh / slopeLen);
    const Vec3 centre = Vec3(0, hh + rh, 0) + dir * along + up * (thick * 0.5f);
    b.setTransform(trs(centre, {static_cast<float>(s) * angle, 0, 0}));  // +pitch tips +Z down
    b.box(Vec3(0.0f), {w + 2 * over, thick, len}, p.color2);
    // The remaining parts are placed in the house's own coordinates, so the slab's transform must
    // be cleared first.
    b.resetTransform();
  }
  // Chimney.
  b.box({w * 0.28f, hh + rh * 0.55f + 0.3f, -d * 0.16f}, {0.45f, rh * 0.7f + 0.6f, 0.45f}, shade(p.color2, 0.75f));
  // Door and windows.
  const float doorH = std::min(2.0f, hh * 0.7f), doorW = std::min(0.95f, w * 0.25f);
  b.box({0, (doorH + 0.08f) * 0.5f, d * 0.5f + 0.02f}, {doorW + 0.16f, doorH + 0.08f, 0.04f}, {0.92f, 0.9f, 0.85f, 1});
  // The door's front is 0.065 from the wall and the frame's 0.04, so the two never share a plane
  // and flicker.
  b.box({0, doorH * 0.5f, d * 0.5f + 0.04f}, {doorW, doorH, 0.05f}, shade(p.color2, 0.7f));
  const float winS = std::min(0.85f, hh * 0.3f), winY = std::min(hh * 0.58f, hh - winS * 0.7f);
  auto window = [&](const Vec3& c, bool alongX) {
    // alongX says the wall runs along X, so the thin axis is Z; otherwise it is X. Both boxes are
    // centred on the wall plane, and the thicker glass stands out 0.04 against the frame's 0.025,
    // which keeps it visible.
    const Vec3 frame = alongX ? Vec3(winS + 0.14f, winS + 0.14f, 0.05f) : Vec3(0.05f, winS + 0.14f, winS + 0.14f);
    const Vec3 glass = alongX ? Vec3(winS, winS, 0.08f) : Vec3(0.08f, winS, winS);
    b.box(c, frame, {0.92f, 0.9f, 0.85f, 1});
    b.box(c, glass, p.color3);
  };
  // Windows on each side of the door, by width unless count is set: w = 8 gives 1 and w = 12 gives
  // 2.
  const int perSide = p.count > 0 ? p.count : std::max(1, static_cast<int>((w * 0.5f - doorW) / 2.2f));
  // Window centres lie between 0.3 past the door and 0.3 short of the corner. With w = 8 the range
  // is 0.775 to 3.7, and a single window lands at about 2.24.
  const float inner = doorW * 0.5f + 0.3f, outer = w * 0.5f - 0.3f;
  for (int s = -1; s <= 1; s += 2)
    for (int i = 0; i < perSide; ++i) {
      const float x = static_cast<float>(s) *
                      (inner + (outer - inner) * (static_cast<float>(i) + 0.5f) / static_cast<float>(perSide));
      window({x, winY, d * 0.5f}, true);
      window({x, winY, -d * 0.5f}, true);
    }
  for (int s = -1; s <= 1; s += 2) window({static_cast<float>(s) * w * 0.5f, winY, 0}, false);
}

// A car: width size.x, height size.y, length size.z along Z; body color, tyres color2,
// glass color3.
void genCar(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  const float W = p.size.x, H = p.size.y, L = p.size.z;
  // The parts are shares of H adding up to 0.96, so the roof stays slightly below size.y.
  const float clear = 0.18f * H, bodyH = 0.42f * H, cabinH = 0.36f * H;
  b.bevelBox({0, clear + bodyH * 0.5f, 0}, {W, bodyH, L}, 0.1f * H, p.color);
  // The cabin sinks 0.02 into the body to avoid a seam, and sits a little toward the rear.
  const Vec3 cabin(0, clear + bodyH + cabinH * 0.5f - 0.02f, -0.06f * L);
  b.bevelBox(cabin, {0.86f * W, cabinH, 0.5f * L}, 0.08f * H, shade(p.color, 0.95f));
  // Two glass boxes share the cabin's centre. This one is wider but shorter than the cabin, so it
  // shows only at the sides; the next is longer but narrower, so it shows only at the front and
  // back.
  b.box(cabin + Vec3(0, 0.02f, 0), {0.872f * W, 0.66f * cabinH, 0.42f * L}, p.color3);
  b.box(cabin + Vec3(0, 0.02f, 0), {0.78f * W, 0.66f * cabinH, 0.505f * L}, shade(p.color3, 0.9f));
  // The hubs below are set in by 0.45 of the tyre width rather than half, so the tyres stand out
  // slightly from the body: about 0.012 for W = 1.8.
  const float wr = 0.2f * H, ww = 0.13f * W;
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sz = -1; sz <= 1; sz += 2) {
      // A decagon rests on a flat side, not a corner: lift it by the apothem.
      const Vec3 hub(static_cast<float>(sx) * (W * 0.5f - ww * 0.45f), wr * std::cos(kPi / 10.0f),
                     static_cast<float>(sz) * 0.32f * L);
      // The cylinder's axis is Y; 90 degrees about Z lays it along X as an axle.
      b.setTransform(trs(hub, {0, 0, 90}));
      b.cylinder(Vec3(0.0f), wr, wr, ww, 10, p.color2, shade(p.color2, 1.8f));
      b.resetTransform();
    }
  for (int s = -1; s <= 1; s += 2) {
    const float z = static_cast<float>(s) * (L * 0.5f + 0.01f);
    // +Z is the front, so it gets pale headlights and the back gets red ones.
    const Color light = s > 0 ? Color{1.0f, 0.95f, 0.7f, 1} : Color{0.85f, 0.1f, 0.08f, 1};
    for (int sx = -1; sx <= 1; sx += 2)
      b.box({static_cast<float>(sx) * 0.32f * W, clear + bodyH * 0.62f, z}, {0.2f * W, 0.07f * H, 0.03f}, light);
    // Bumpers reach 0.07 beyond each end, so the mesh is 0.14 longer than size.z.
    b.box({0, clear + 0.08f * H, static_cast<float>(s) * (L * 0.5f + 0.03f)}, {W * 1.01f, 0.1f * H, 0.08f},
          {0.15f, 0.15f, 0.16f, 1});
  }
}

// Barrel of radius and height standing on the ground; hoops in color2.
void genBarrel(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  const float r = p.radius, h = p.height;
  // Body, hoops and lid share this count so their facets line up; with different counts the
  // corners of the body could poke through the hoops.
  const int n = std::max(p.segments, 8);
  b.cylinder({0, h * 0.5f, 0}, r, r, h, n, p.color, shade(p.color, 0.8f), p.smooth);
  for (float y : {0.2f * h, 0.8f * h}) b.cylinder({0, y, 0}, r * 1.04f, r * 1.04f, 0.06f * h, n, p.color2, p.color2);
  // The lid rises 0.02 above the body's own end, which avoids two surfaces in one plane. The small
  // plug after it brings the full height to h + 0.055.
  b.cylinder({0, h + 0.01f, 0}, r * 0.94f, r * 0.94f, 0.02f, n, shade(p.color, 0.7f), shade(p.color, 0.7f));
  b.cylinder({r * 0.5f, h + 0.03f, 0}, r * 0.13f, r * 0.13f, 0.05f, 6, p.color2, p.color2);
}

// Ladder in the XY plane: width size.x, height size.y; count rungs (0: one every 0.3 m).
void genLadder(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  const float W = p.size.x, H = p.size.y, t = 0.07f;
  // The rails are centred on the width's ends, so the ladder is 0.07 wider than size.x. The rungs
  // are W long and end inside the rails.
  for (int s = -1; s <= 1; s += 2) b.box({static_cast<float>(s) * W * 0.5f, H * 0.5f, 0}, {t, H, t}, p.color);
  // The count is rounded down, then the rungs are spread evenly: H = 2.5 gives 8 rungs 0.3125
  // apart, the first half a step above the ground.
  const int n = p.count > 0 ? p.count : std::max(2, static_cast<int>(H / 0.3f));
  for (int i = 0; i < n; ++i)
    b.box({0, H * (static_cast<float>(i) + 0.5f) / static_cast<float>(n), 0}, {W, 0.05f, 0.05f}, shade(p.color, 0.85f));
}

// Wooden crate on the ground: panels in color, frame and braces in color2.
void genCrate(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  const Vec3 s = p.size;
  // Beam thickness comes from the shortest side, so a flat or narrow crate does not get beams
  // thicker than itself.
  const float t = 0.12f * std::min({s.x, s.y, s.z});
  // The panels are a box at 96 percent, so on a unit crate they lie 0.02 behind the frame.
  b.box({0, s.y * 0.5f, 0}, s * 0.96f, p.color);
  // Runs before the frame exists, so only the panels vary in colour.
  b.jitterFaces(0, 0.1f, static_cast<std::uint32_t>(p.seed));
  const Color f = p.color2;
  // Four sign pairs with one beam per axis make the 12 edges. Each beam is inset by half its
  // thickness, which keeps the outside exactly at size.
  for (int a = -1; a <= 1; a += 2)
    for (int c = -1; c <= 1; c += 2) {
      const float fa = static_cast<float>(a), fc = static_cast<float>(c);
      b.box({0, s.y * 0.5f + fa * (s.y * 0.5f - t * 0.5f), fc * (s.z * 0.5f - t * 0.5f)}, {s.x, t, t}, f);
      b.box({fa * (s.x * 0.5f - t * 0.5f), s.y * 0.5f, fc * (s.z * 0.5f - t * 0.5f)}, {t, s.y, t}, f);
      b.box({fa * (s.x * 0.5f - t * 0.5f), s.y * 0.5f + fc * (s.y * 0.5f - t * 0.5f), 0}, {t, t, s.z}, f);
    }
  // Diagonal braces on the four sides.
  for (int side = -1; side <= 1; side += 2) {
    const float fs = static_cast<float>(side);
    // The face diagonal less 2t, so the ends stop inside the corner beams. On a unit crate with t
    // = 0.12 half the length is 0.587, between the frame's inner corner at 0.537 and its outer one
    // at 0.707.
    const float lenZ = std::sqrt(s.x * s.x + s.y * s.y) - 2 * t;
    const float angZ = std::atan2(s.y, s.x) * kRadToDeg;
    b.setTransform(trs({0, s.y * 0.5f, fs * (s.z * 0.5f - t * 0.25f)}, {0, 0, angZ}));
    b.box(Vec3(0.0f), {lenZ, t * 0.8f, t * 0.5f}, shade(f, 0.92f));
    const float lenX = std::sqrt(s.z * s.z + s.y * s.y) - 2 * t;
    const float angX = std::atan2(s.y, s.z) * kRadToDeg;
    b.setTransform(trs({fs * (s.x * 0.5f - t * 0.25f), s.y * 0.5f, 0}, {angX, 0, 0}));
    b.box(Vec3(0.0f), {t * 0.5f, t * 0.8f, lenX}, shade(f, 0.92f));
    b.resetTransform();
  }
}

// Tree of height size.y with canopy radius; count = 0 gives a round broadleaf, count >= 1 a
// pine of that many cone layers. Canopy color, trunk color2.
void genTree(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  const float H = p.size.y, R = p.radius;
  // As with the ground, a variation of 0 selects the default.
  const float jitter = p.variation > 0.0f ? p.variation : 0.18f;
  if (p.count >= 1) {
    const int n = p.count;
    b.cylinder({0, H * 0.2f, 0}, R * 0.14f, R * 0.1f, H * 0.4f, 7, p.color2, p.color2);
    // Taken after the trunk, so the jitter below tints only the canopy.
    const std::size_t start = b.vertexCount();
    for (int k = 0; k < n; ++k) {
      const float f = static_cast<float>(k) / static_cast<float>(n);
      // Each layer starts below the tip of the one before, so no trunk shows between them. Three
      // layers start at 0.22, 0.43 and 0.63 of H, are 0.39 H tall, and have radii R, 0.75 R and
      // 0.5 R.
      const float base = H * (0.22f + 0.62f * f);
      const float ch = H * 0.78f / static_cast<float>(n) * 1.5f;
      const float cr = R * (1.0f - 0.75f * f);
      b.cylinder({0, base + ch * 0.5f, 0}, cr, 0.0f, ch, 8, shade(p.color, 0.9f + 0.2f * f), shade(p.color, 0.6f));
    }
    b.jitterFaces(start, jitter, static_cast<std::uint32_t>(p.seed));
    return;
  }
  b.cylinder({0, H * 0.3f, 0}, R * 0.16f, R * 0.11f, H * 0.6f, 7, p.color2, p.color2);
  const std::size_t start = b.vertexCount();
  const std::uint32_t seed = static_cast<std::uint32_t>(p.seed);
  // One large ball and two smaller ones, lower and to the sides, overlap into a crown. Each has
  // its own seed so the lumps differ. With H = 5 and R = 1.5 the crown starts near 2.1, well below
  // the trunk's top at 3.
  b.sphere({0, H - R * 0.95f, 0}, R, 1, p.color, false, 0.16f, seed);
  b.sphere({R * 0.55f, H - R * 1.35f, R * 0.2f}, R * 0.62f, 1, shade(p.color, 0.92f), false, 0.18f, seed + 1);
  b.sphere({-R * 0.5f, H - R * 1.25f, -R * 0.25f}, R * 0.58f, 1, shade(p.color, 1.06f), false, 0.18f, seed + 2);
  b.jitterFaces(start, jitter, seed);
}

// A lumpy rock of radius, stretched by size.
void genRock(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  // size is a multiplier here, not a dimension: radius 0.5 with size (2, 1, 1) gives a rock about
  // 2 by 1 by 1. It is centred on the origin.
  b.setTransform(glm::scale(Mat4(1.0f), p.size));
  // Subdivisions are capped at 2, so higher settings do not smooth away the facets.
  b.sphere(Vec3(0.0f), p.radius, std::min(p.subdivisions, 2), p.color, false, 0.28f,
           static_cast<std::uint32_t>(p.seed) * 7919u + 3u);
  b.resetTransform();
  b.jitterFaces(0, p.variation > 0.0f ? p.variation : 0.15f, static_cast<std::uint32_t>(p.seed));
}

// A ramp on the ground rising from -Z (height 0) to +Z (height size.y).
void genWedge(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  const float x = p.size.x * 0.5f, H = p.size.y, z = p.size.z * 0.5f;
  b.quad({-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}, p.color, {0, -1, 0});
  b.quad({-x, 0, z}, {x, 0, z}, {x, H, z}, {-x, H, z}, shade(p.color, 0.9f), {0, 0, 1});
  // The normal is perpendicular to the slope direction (0, H, size.z): H = 1 over a length of 2
  // gives (0, 1, -0.5). The floor on the length prevents a division by zero.
  b.quad({-x, 0, -z}, {x, 0, -z}, {x, H, z}, {-x, H, z}, p.color, {0, 1, -H / std::max(p.size.z, 1e-3f)});
  for (int s = -1; s <= 1; s += 2) {
    const float sx = static_cast<float>(s) * x;
    b.triangle({sx, 0, -z}, {sx, 0, z}, {sx, H, z}, shade(p.color, 0.85f), {static_cast<float>(s), 0, 0});
  }
}

// A wall of sandbags: length size.x, height size.y, depth size.z; count rows (0: by height).
void genSandbags(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  const float L = p.size.x, H = p.size.y, D = p.size.z;
  // One row per 0.22 of height, rounded, then stretched to fill H: H = 1 gives 5 rows of 0.2.
  const int rows = p.count > 0 ? p.count : std::max(1, static_cast<int>(std::lround(H / 0.22f)));
  const float rowH = H / static_cast<float>(rows);
  for (int r = 0; r < rows; ++r) {
    const int n = std::max(1, static_cast<int>(std::lround(L / 0.6f)));
    const float bagL = L / static_cast<float>(n);
    // Odd rows move back half a bag and get one extra, so joints do not line up. Clipping then
    // makes half bags at both ends: L = 1.8 gives 0.6, 0.6, 0.6 in even rows and 0.3, 0.6, 0.6,
    // 0.3 in odd ones.
    const float shift = (r & 1) ? bagL * 0.5f : 0.0f;
    for (int i = 0; i < n + ((r & 1) ? 1 : 0); ++i) {
      float x0 = -L * 0.5f + static_cast<float>(i) * bagL - shift, x1 = x0 + bagL;
      x0 = std::max(x0, -L * 0.5f);
      x1 = std::min(x1, L * 0.5f);
      // Drops slivers left by the clipping; it also keeps the width positive once the 0.02 gap is
      // taken off below.
      if (x1 - x0 < 0.1f) continue;
      const Color c = shade(p.color, 0.88f + 0.2f * hash01(r, i, p.seed));
      b.bevelBox({(x0 + x1) * 0.5f, rowH * (static_cast<float>(r) + 0.5f), 0},
                 {x1 - x0 - 0.02f, rowH, D * (0.86f + 0.08f * hash01(i, r, p.seed + 3))}, rowH * 0.32f, c);
    }
  }
}

// A street lamp of height size.y: pole and head in color2, the lamp glass in color3.
void genLamppost(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  // Only the height scales; thicknesses and the arm toward +X are fixed. The glass overlaps the
  // head by 0.01 and hangs 0.03 below it.
  const float H = p.size.y;
  b.cylinder({0, 0.15f, 0}, 0.16f, 0.13f, 0.3f, 8, shade(p.color2, 0.9f), p.color2);
  b.cylinder({0, H * 0.5f, 0}, 0.07f, 0.05f, H, 8, p.color2, p.color2);
  b.box({0.4f, H - 0.05f, 0}, {0.9f, 0.07f, 0.07f}, p.color2);
  b.box({0.82f, H - 0.12f, 0}, {0.4f, 0.12f, 0.24f}, p.color2);
  b.box({0.82f, H - 0.19f, 0}, {0.32f, 0.04f, 0.18f}, p.color3);
}

// A shipping container: size (width, height, length along Z), ribbed sides.
void genContainer(const MeshParams& p, MeshData& m) {
  MeshBuilder b(m);
  const Vec3 s = p.size;
  b.box({0, s.y * 0.5f, 0}, s, p.color);
  // One rib per 0.45 of length: 6 long gives 13. Ribs are centred on the side planes, so each side
  // grows by 0.03.
  const int ribs = p.count > 0 ? p.count : std::max(2, static_cast<int>(s.z / 0.45f));
  const Color rib = shade(p.color, 0.82f);
  for (int i = 0; i < ribs; ++i) {
    const float z = -s.z * 0.5f + s.z * (static_cast<float>(i) + 0.5f) / static_cast<float>(ribs);
    for (int side = -1; side <= 1; side += 2)
      b.box({static_cast<float>(side) * s.x * 0.5f, s.y * 0.5f, z}, {0.06f, s.y * 0.9f, 0.16f}, rib);
  }
  for (int end = -1; end <= 1; end += 2) {
    const float z = static_cast<float>(end) * s.z * 0.5f;
    // The end plates stand out 0.04 and the upright bars 0.07, so the bars stay visible and the
    // mesh is 0.14 longer than size.z.
    b.box({0, s.y * 0.5f, z}, {s.x * 1.01f, s.y, 0.08f}, shade(p.color, 0.7f));
    for (int k = -1; k <= 1; k += 2)
      b.box({static_cast<float>(k) * s.x * 0.12f, s.y * 0.5f, z + static_cast<float>(end) * 0.05f},
            {0.05f, s.y * 0.85f, 0.04f}, p.color2);
  }
}

}  // namespace

const std::vector<MeshGeneratorInfo>& meshGenerators() {
  // Built once on the first call and kept until the program ends, so callers may hold the
  // reference. The generators are local to this file, so a new one can be reached by name only
  // through a row here.
  static const std::vector<MeshGeneratorInfo> table = {
      {"box", "box of size, centred", genBox},
      {"bevelbox", "box of size with chamfered edges (bevel), centred", genBevelBox},
      {"cylinder", "cylinder of radius and height along Y, centred", genCylinder},
      {"cone", "cone of radius and height along Y, centred", genCone},
      {"sphere", "icosphere of radius with subdivisions", genSphere},
      {"capsule", "capsule of radius and total height along Y, centred", genCapsule},
      {"plane", "flat quad of size.x by size.z facing up", genPlane},
      {"ground", "flat ground of size.x by size.z, color with patches of color2", genGround},
      {"fence", "picket fence segment along X: size.x long, size.y high", genFence},
      {"house", "house: footprint size.x by size.z, walls size.y high, roof color2, windows color3", genHouse},
      {"car", "car: size (width, height, length along Z), tyres color2, glass color3", genCar},
      {"barrel", "barrel of radius and height on the ground, hoops color2", genBarrel},
      {"ladder", "ladder in the XY plane: size.x wide, size.y high, count rungs", genLadder},
      {"crate", "wooden crate of size on the ground, frame color2", genCrate},
      {"tree", "tree size.y high with canopy radius; count cone layers (0: round)", genTree},
      {"rock", "lumpy rock of radius stretched by size", genRock},
      {"wedge", "ramp of size rising toward +Z", genWedge},
      {"sandbags", "sandbag wall of size, count rows", genSandbags},
      {"lamppost", "street lamp size.y high, glass color3", genLamppost},
      {"container", "shipping container of size (length along Z)", genContainer},
  };
  return table;
}

}  // namespace engine::render
