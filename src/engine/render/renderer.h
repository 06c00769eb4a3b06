#pragma once
// The GLES 3.0 renderer. It draws a world's cameras in depth order (sky, instanced meshes
// lit by the sun and a hemispheric ambient, a sun shadow map, distance fog, decals,
// particles), then the 2D interface through UiPainter, into the current context's default
// framebuffer: a frame that draws the world draws it and the interface into a multisampled
// target and resolves that into the window at endFrame. At a render scale below 1 the world
// goes into a smaller target, scaled up into the window before the interface is drawn over
// it at the window's own resolution. It needs a current OpenGL ES 3
// context (platform::Window makes one) and reads the scene behaviours of
// engine/render/render_scene.h; nothing else in the engine depends on it, so the headless
// game never creates one.
//
// A frame:
//   renderer->beginFrame(window->drawableSize(), dt);
//   renderer->renderWorld(world);
//   renderer->ui().text("WAVE 1", {40, 30}, 48, white);   // or an attached UI source
//   renderer->endFrame();
//   renderer->screenshot("shot.png");                    // optional, before the swap
//   window->swap();
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/sprite_atlas.h"
#include "engine/render/ui_painter.h"

namespace engine {
class World;
}

namespace engine::render {

// Mip levels below the interface atlas: its pictures are drawn at most about four times
// smaller than painted.
inline constexpr int kUiMipLevels = 2;

struct RendererOptions {
  UiFontOptions fonts;
  bool shadows = true;
  int shadowMapSize = 2048;
  // Metres around the main camera that the sun's shadow map covers.
  float shadowDistance = 45.0f;
  // Still props merged into one mesh per material and patch of ground (static_batches.h).
  bool staticBatching = true;
  // Samples per pixel of the frames that draw the world (into an offscreen target resolved
  // into the window at the end of the frame); 0 draws straight into the window, unsmoothed.
  int msaaSamples = 4;
  // The world is drawn at this share of the drawable size (0.5 to 1) and scaled up; the
  // interface is always drawn at full size.
  float renderScale = 1.0f;
  // The share of particles effects make (RenderScene::particleDensity).
  float particleDensity = 1.0f;
};

// What the graphics settings change, applied from the next frame without a restart: the
// renderer makes its targets and shadow map again when their sizes change.
struct RenderQuality {
  float renderScale = 1.0f;
  int msaaSamples = 4;
  bool shadows = true;
  int shadowMapSize = 2048;
  float particleDensity = 1.0f;
  bool operator==(const RenderQuality&) const = default;
};

enum class QualityLevel { Low = 0, Medium = 1, High = 2 };
// LOW: no shadows, no smoothing, half the particles; MEDIUM: a 1024² shadow map, 2x
// smoothing; HIGH (what the game always drew): a 2048² shadow map, 4x smoothing.
RenderQuality qualityPreset(QualityLevel level, float renderScale = 1.0f);

// What the renderer holds for the world now (for tests and the memory figures).
struct RenderTargets {
  int worldWidth = 0, worldHeight = 0;  // the size the world was last drawn at
  int frameSamples = 0;                 // samples of the offscreen world target, 0 single
  bool offscreen = false;               // the world went through an offscreen target
  int shadowMapSize = 0;                // 0 when there is no shadow map (or a 1x1 stand-in)
};

struct RenderStats {
  // Reset by beginFrame: the figures of one frame.
  int drawCalls = 0;  // every draw call of the frame, UI included
  int uiDrawCalls = 0;
  int shadowDrawCalls = 0;
  int batches = 0;    // instanced mesh draws over all passes
  int instances = 0;  // mesh instances drawn (cameras, not the shadow pass)
  int shadowCasters = 0;
  long long triangles = 0;  // every triangle the frame's draw calls submit, all passes and UI
  int particles = 0;
  int decals = 0;
  int cameras = 0;
  double cpuMilliseconds = 0.0;  // time spent in beginFrame .. endFrame on the CPU
};

class Renderer {
 public:
  // Null, with the reason in error, when the current context cannot run the renderer
  // (no context, not GLES 3, a shader that does not compile).
  static std::unique_ptr<Renderer> create(const RendererOptions& options = {}, std::string* error = nullptr);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void beginFrame(Vec2 drawableSize, float deltaTime = 1.0f / 60.0f);
  // Every enabled camera of the world, lowest depth first. Without any camera the screen is
  // cleared to the sky's horizon colour.
  void renderWorld(World& world);
  // The painter for this frame's interface; drawn by endFrame on top of the world.
  UiPainter& ui();
  // What paints the interface each frame in render(); the widget layer (ui_bridge.h) by
  // default, nothing when set empty.
  using UiSource = std::function<void(World&, UiPainter&)>;
  void setUiSource(UiSource source) { uiSource_ = std::move(source); }
  // Draws the attached UI source (the widget trees by default) into this frame.
  void renderUi(World& world) {
    if (uiSource_) uiSource_(world, ui());
  }
  void endFrame();
  // beginFrame + renderWorld + the UI source + endFrame.
  void render(World& world, Vec2 drawableSize, float deltaTime = 1.0f / 60.0f);

  // The framebuffer as drawn so far (call before the swap), rows top to bottom, opaque.
  Image readPixels();
  // Writes readPixels() as a PNG; false with a log line when it cannot.
  bool screenshot(const std::filesystem::path& path);

  // One picture of a model, as the atlas's mesh icons are drawn (transparent around the
  // model); empty when it cannot be drawn. Used by tools that bake icons to files.
  Image drawMeshIcon(const MeshIcon& icon, int width, int height);

  // Turns the merging of still props on or off from the next frame (off: every mesh is
  // drawn instanced on its own, as tests of the instancing want).
  void setStaticBatching(bool on);

  void setQuality(const RenderQuality& quality);
  RenderQuality quality() const;
  RenderTargets targets() const;

  const RenderStats& stats() const;
  Vec2 drawableSize() const;

  // The GL context can be lost (a phone's resume may hand over a new one). Before a context
  // is dropped on purpose, releaseGpuResources() frees what the renderer made in it. Once a
  // new context is current, restoreGpuResources() forgets whatever is left of the old one
  // (without a GL call: its names mean nothing now) and builds the programs, buffers, shadow
  // map and interface atlas again; meshes upload again as they are drawn. False, with the
  // reason, when the new context cannot run the renderer. Nothing is drawn in between.
  void releaseGpuResources();
  bool restoreGpuResources(std::string* error = nullptr);

 private:
  Renderer();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  UiSource uiSource_;
};

}  // namespace engine::render
