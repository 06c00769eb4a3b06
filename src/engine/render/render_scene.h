#pragma once
// What a world shows: the scene behaviours the renderer reads (meshes, cameras, the sun,
// the atmosphere) and the per-world list that tracks them. All of it is plain data that
// works with no GL context: the headless game creates these and they just hold their
// fields; only render::Renderer touches the GPU.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/render/decals.h"
#include "engine/render/mesh.h"
#include "engine/render/static_batches.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/system.h"

namespace engine::render {

class MeshRenderer;
class Camera;
class Light;
class Atmosphere;
class ParticleEmitter;

// Layers the renderer gives meaning to by convention: world cameras leave the weapon layer
// out, the weapon camera draws only it.
constexpr int kDefaultLayer = 0;
constexpr int kWeaponLayer = 8;
constexpr int kAllLayers = -1;
constexpr int layerBit(int layer) { return layer >= 0 && layer < 32 ? (1 << layer) : 0; }

// A list of enabled behaviours of one kind; each remembers its slot so removal is O(1).
template <class T>
class Registry {
 public:
  void add(T* item, int& slot) {
    if (slot >= 0) return;
    slot = static_cast<int>(items_.size());
    items_.push_back(item);
    slots_.push_back(&slot);
  }
  void remove(int& slot) {
    if (slot < 0 || slot >= static_cast<int>(items_.size())) return;
    const int last = static_cast<int>(items_.size()) - 1;
    items_[slot] = items_[last];
    slots_[slot] = slots_[last];
    *slots_[slot] = slot;
    items_.pop_back();
    slots_.pop_back();
    slot = -1;
  }
  const std::vector<T*>& items() const { return items_; }

 private:
  std::vector<T*> items_;
  std::vector<int*> slots_;
};

// Per-world lists of everything drawable. Exists headless too (it is only lists).
class RenderScene : public System {
 public:
  explicit RenderScene(World& world);

  Registry<MeshRenderer> meshRenderers;
  Registry<Camera> cameras;
  Registry<Light> lights;
  Registry<Atmosphere> atmospheres;
  Registry<ParticleEmitter> emitters;
  DecalPool& decals() { return decals_; }
  // Still props merged per material; kept up to date by the renderer, empty headless.
  StaticBatches& staticBatches() { return staticBatches_; }

  // The drawable size of the last frame drawn; headless runs keep the phone's landscape
  // default so camera projections (screen points, rays) still make sense.
  Vec2 screenSize() const { return screenSize_; }
  void setScreenSize(Vec2 s) { screenSize_ = s; }

  // Effects draw from their own source so particles never shift the game's random stream.
  Random& effectsRandom() { return effectsRandom_; }

  // The share of particles emitters make (the graphics quality's; 1 headless): bursts and
  // rates are scaled by it, a burst keeping at least one particle.
  float particleDensity() const { return particleDensity_; }
  void setParticleDensity(float d) { particleDensity_ = std::isfinite(d) ? std::clamp(d, 0.0f, 1.0f) : 1.0f; }

  // Cameras sorted by depth (lowest first), enabled and active ones only.
  std::vector<Camera*> sortedCameras() const;
  // The camera tagged MainCamera, else the lowest-depth one; null when there is none.
  Camera* mainCamera() const;
  Light* sun() const;
  Atmosphere* atmosphere() const;

  void sceneUnloading() override;

 private:
  World& world_;
  DecalPool decals_;
  StaticBatches staticBatches_;
  Vec2 screenSize_{1560.0f, 720.0f};
  Random effectsRandom_{0x5eed'ef1ec7ULL};
  float particleDensity_ = 1.0f;
};

// True when the object and every parent are visible (hidden objects are not drawn).
bool visibleInHierarchy(const GameObject& object);

// Draws a mesh at its object's pose. The mesh is named by the mesh table (mesh) or built by
// a generator from params; the colour multiplies the vertex colours. Layer = the object's.
class MeshRenderer : public Behaviour {
 public:
  AssetRef mesh;
  MeshGeneratorName generator;
  MeshParams params;
  Color color{1, 1, 1, 1};
  Color emissive{0, 0, 0, 1};  // added after lighting; alpha unused
  bool unlit = false;          // effects: colour as is, no sun or shadow
  bool castsShadow = true;

  void onEnable() override;
  void onDisable() override;

  // The mesh to draw, built on first use (so the headless game never builds one); null
  // when the data names nothing that exists (logged once).
  const MeshData* meshData();
  // A mesh built by code; replaces whatever the data named.
  void setMesh(const MeshData* m);
  void setGenerator(std::string_view generatorName, const MeshParams& p);
  // True when meshData() is a generated box with flat colour: the unit box scaled by
  // params.size and tinted by params.color, so boxes of every size and colour share a draw.
  bool plainBox() {
    meshData();
    return plainBox_;
  }

 private:
  friend class RenderScene;
  friend class StaticBatches;
  const MeshData* resolved_ = nullptr;
  bool resolveTried_ = false;
  bool plainBox_ = false;
  int slot_ = -1;
  int batchGroup_ = -1;      // the static group drawing it, or -1
  bool batchNever_ = false;  // it can move, or it did: always drawn on its own
};

enum class CameraClear { Skybox, SolidColor, Depth, Nothing };

// A view into the world. Cameras draw in depth order; a weapon camera sits above the world
// camera with a higher depth, clears depth only and draws the weapon layer alone.
class Camera : public Behaviour {
 public:
  float fieldOfView = 65.0f;  // vertical, degrees
  float nearClip = 0.1f;
  float farClip = 250.0f;
  float depth = 0.0f;
  int cullingMask = kAllLayers;
  CameraClear clearFlags = CameraClear::Skybox;
  Color backgroundColor{0.2f, 0.25f, 0.3f, 1};
  Vec4 viewport{0, 0, 1, 1};  // x, y, width, height in 0..1 of the screen, from the bottom left

  void onEnable() override;
  void onDisable() override;

  bool draws(int layer) const { return (cullingMask & layerBit(layer)) != 0; }
  // Width over height of the viewport on the current screen.
  float aspect() const;
  Mat4 viewMatrix() const;
  Mat4 projectionMatrix(float aspectRatio) const;
  Mat4 viewProjection() const { return projectionMatrix(aspect()) * viewMatrix(); }
  // x, y in 0..1 of the viewport from the bottom left; z = distance in front (negative behind).
  Vec3 worldToViewportPoint(const Vec3& p) const;
  // Origin on the near plane and unit direction through a viewport point.
  void viewportPointToRay(const Vec2& point, Vec3& origin, Vec3& direction) const;

 private:
  friend class RenderScene;
  int slot_ = -1;
};

// The sun: a directional light shining along its object's forward (+Z).
class Light : public Behaviour {
 public:
  Color color{1.0f, 0.96f, 0.88f, 1};
  float intensity = 1.0f;
  bool shadows = true;
  float shadowStrength = 0.75f;

  void onEnable() override;
  void onDisable() override;
  Vec3 direction() const;

 private:
  friend class RenderScene;
  int slot_ = -1;
};

// Sky gradient, distance fog and ambient light of an environment. The first enabled one
// wins; with none, these defaults are used.
struct AtmosphereValues {
  Color skyTop{0.30f, 0.52f, 0.86f, 1};
  Color skyHorizon{0.80f, 0.86f, 0.92f, 1};
  Color groundColor{0.52f, 0.52f, 0.50f, 1};  // below the horizon
  Color fogColor{0.80f, 0.86f, 0.92f, 1};
  float fogStart = 30.0f;
  float fogEnd = 160.0f;
  Color ambientSky{0.52f, 0.60f, 0.74f, 1};
  Color ambientGround{0.36f, 0.32f, 0.28f, 1};
  float ambientIntensity = 1.0f;
  bool sunDisc = true;
};

class Atmosphere : public Behaviour, public AtmosphereValues {
 public:
  void onEnable() override;
  void onDisable() override;

 private:
  friend class RenderScene;
  int slot_ = -1;
};

}  // namespace engine::render

namespace engine {
template <>
struct EnumNames<render::CameraClear> {
  static constexpr std::pair<const char*, render::CameraClear> values[] = {
      {"Skybox", render::CameraClear::Skybox},
      {"SolidColor", render::CameraClear::SolidColor},
      {"Depth", render::CameraClear::Depth},
      {"Nothing", render::CameraClear::Nothing}};
};
}  // namespace engine
