#pragma once
// Procedural low-poly meshes. Scene data names a mesh by a generator and its parameters
// ({"generator": "barrel", "params": {"radius": 0.4}}) or by a name from the mesh table;
// either way the mesh is built once, on first draw, and cached by (generator, params), so
// a hundred crates share one buffer and one instanced draw call.
//
// Everything here is plain CPU data: the headless game never builds a mesh at all.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"
#include "engine/scene/field_traits.h"

namespace engine::render {

struct Vertex {
  Vec3 position;
  Vec3 normal;
  std::uint32_t color;  // RGBA8, little-endian (r in the low byte)
};

std::uint32_t packColor(const Color& c);
Color unpackColor(std::uint32_t c);

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles
  Vec3 boundsMin{0.0f}, boundsMax{0.0f};
  // Bounding sphere around the centre of the bounds, for culling.
  Vec3 centre() const { return (boundsMin + boundsMax) * 0.5f; }
  float radius = 0.0f;
  std::string key;       // generator + parameters, or a caller's own name
  std::uint32_t id = 0;  // unique per mesh in the process; the renderer keys buffers on it

  void computeBounds();
};

// Parameters of every generator; each generator reads the ones it documents and ignores
// the rest. Sizes are full extents in metres.
struct MeshParams {
  Vec3 size{1.0f, 1.0f, 1.0f};
  float radius = 0.5f;
  float height = 1.0f;
  int segments = 10;     // around a round shape
  int subdivisions = 1;  // sphere refinement, ground cells per side / 8, tree canopy layers
  int count = 0;         // rungs, pickets, windows: 0 lets the generator choose
  float bevel = 0.06f;
  float variation = 0.0f;  // per-face brightness jitter, 0..1
  int seed = 0;
  bool smooth = false;                  // smooth normals on round shapes (faceted by default)
  Color color{1, 1, 1, 1};              // main surface
  Color color2{0.35f, 0.3f, 0.28f, 1};  // secondary: roof, tyres, trunk, bands, frame
  Color color3{0.55f, 0.7f, 0.8f, 1};   // accent: windows, lights, trim

  static void describe(Fields<MeshParams, MeshParams>& f);
  // Canonical text of every field: equal params give equal keys.
  std::string key() const;
};

// A generator name checked against the generator table when a scene file is read, so a typo
// is reported with the file and JSON path instead of drawing nothing.
struct MeshGeneratorName {
  std::string name;
  bool empty() const { return name.empty(); }
  bool operator==(const MeshGeneratorName&) const = default;
};

using MeshGeneratorFn = void (*)(const MeshParams&, MeshData&);

struct MeshGeneratorInfo {
  const char* name;
  const char* description;
  MeshGeneratorFn build;
};

// Every generator, in a fixed order.
const std::vector<MeshGeneratorInfo>& meshGenerators();
const MeshGeneratorInfo* findMeshGenerator(std::string_view name);

// The process-wide cache of built meshes, plus the table of named meshes that scene data
// can refer to by name ("crate_small" -> crate with some params).
class MeshLibrary {
 public:
  static MeshLibrary& instance();

  // Built on first request; null (with one log line per key) for an unknown generator.
  const MeshData* get(std::string_view generator, const MeshParams& params);
  // A named mesh from the table, or null (logged once per name). The first lookup reads
  // data/meshes.json from the asset folder when there is one.
  const MeshData* named(std::string_view name);
  static constexpr const char* kMeshTableFile = "data/meshes.json";
  bool hasName(std::string_view name) const;
  // Adds or replaces a named mesh; unknown generators are refused with a log line.
  bool define(std::string name, std::string generator, const MeshParams& params);
  // Reads {"meshes": {"name": {"generator": "...", "params": {...}}}}; throws DataError
  // naming the file and JSON pointer of the first bad entry.
  void loadDefinitions(const nlohmann::json& doc, const std::string& file);
  // Takes a mesh built by code (weapon parts, debris); it lives as long as the library.
  const MeshData* adopt(std::unique_ptr<MeshData> mesh);

  std::size_t size() const;
  void clear();  // tests

 private:
  MeshLibrary() = default;
  struct Definition {
    std::string generator;
    MeshParams params;
  };
  std::unordered_map<std::string, std::unique_ptr<MeshData>> byKey_;
  std::vector<std::unique_ptr<MeshData>> adopted_;
  std::unordered_map<std::string, Definition> definitions_;
  std::unordered_map<std::string, bool> reported_;
  bool tableTried_ = false;
};

// Builds a mesh without caching it (tests, icons).
std::unique_ptr<MeshData> buildMesh(std::string_view generator, const MeshParams& params);

// Appends shapes to a mesh with flat (per-face) normals. Every triangle is wound so its
// geometric normal, cross(b - a, c - a), points outward; the generators pass a hint of the
// outside and the builder orders the corners to match, so no generator reasons about
// winding by hand.
class MeshBuilder {
 public:
  explicit MeshBuilder(MeshData& out) : out_(out) {}

  // Shapes go through this transform (rotation, translation, scale) on the way in.
  void setTransform(const Mat4& m);
  void resetTransform() { setTransform(Mat4(1.0f)); }

  void triangle(Vec3 a, Vec3 b, Vec3 c, const Color& color, const Vec3& outwardHint);
  void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Color& color, const Vec3& outwardHint);
  void box(const Vec3& centre, const Vec3& size, const Color& color);
  void bevelBox(const Vec3& centre, const Vec3& size, float bevel, const Color& color);
  // Axis along Y from centre - height/2 to centre + height/2.
  void cylinder(const Vec3& centre, float radiusBottom, float radiusTop, float height, int segments, const Color& side,
                const Color& caps, bool smooth = false);
  void sphere(const Vec3& centre, float radius, int subdivisions, const Color& color, bool smooth = false,
              float jitter = 0.0f, std::uint32_t seed = 0);
  // Per-face brightness jitter over the triangles added since `firstVertex`.
  void jitterFaces(std::size_t firstVertex, float amount, std::uint32_t seed);
  std::size_t vertexCount() const { return out_.vertices.size(); }

 private:
  void emit(const Vec3& p, const Vec3& n, std::uint32_t color);
  MeshData& out_;
  Mat4 transform_{1.0f};
  glm::mat3 normalMatrix_{1.0f};
  bool identity_ = true;
};

}  // namespace engine::render

namespace engine {
template <>
struct FieldTraits<render::MeshGeneratorName> {
  static const char* kind() { return "mesh generator"; }
  static void read(render::MeshGeneratorName& out, const nlohmann::json& j, LoadContext& ctx);
};
}  // namespace engine
