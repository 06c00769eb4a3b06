/*
 * Draws a frame in three steps: beginFrame opens the interface painter, renderWorld draws what the
 * cameras see, and endFrame draws the interface on top and paces the GPU. The world is first
 * gathered into shared CPU arrays, with each camera keeping index ranges into them, then uploaded
 * once per buffer and drawn pass by pass. GL objects live in one Impl, which is replaced whole
 * when the context is lost. The world's programs and shadow map are made when something first
 * needs them, and meshes are uploaded when first drawn.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unordered_map>
#include <vector>

#include <imgui.h>
#include <stb_image_write.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/debug_draw.h"
#include "engine/core/log.h"
#include "engine/render/gl.h"
#include "engine/render/particles.h"
#include "engine/render/render_scene.h"
#include "engine/render/render_target.h"
#include "engine/render/shaders.h"
#include "engine/render/ui_bridge.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace engine::render {

namespace {

// Per-instance data of a mesh draw: model matrix, colour, emissive + unlit flag.
struct MeshInstance {
  // Read by the vertex shader as six vec4 attributes: locations 3 to 6 take the matrix columns, 7
  // the colour and 8 the emissive part.
  float model[16];
  float color[4];
  float emissive[4];
};
// 64 + 16 + 16 bytes. The attribute offsets are worked out as (location - 3) * 16, so padding or a
// new member would shift what the shader reads.
static_assert(sizeof(MeshInstance) == 96);

// One camera-facing or stretched particle as four vec4 attributes at locations 1 to 4. The
// position is already in world space, velStretch carries the velocity with the stretch factor in
// w, and params holds the softness in its first component.
struct ParticleInstance {
  float posSize[4];
  float color[4];
  float velStretch[4];
  float params[4];
};
static_assert(sizeof(ParticleInstance) == 64);

// One decal as six vec4 attributes at locations 1 to 6. The params are the shape number, the
// current opacity and a fraction that differs between slots; the fourth is zero.
struct DecalGpu {
  float model[16];
  float color[4];
  float params[4];
};
static_assert(sizeof(DecalGpu) == 96);

struct LineVertex {
  float pos[3];
  float color[4];
};

// Plain GL names with no destructor, so copies are harmless and the buffers are freed by hand in
// freeMesh() or Impl::destroy().
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  GLenum indexType = GL_UNSIGNED_SHORT;
  long long triangles = 0;
};

// One instanced draw: `count` instances starting at `first` in the frame's instance array. The
// mesh pointer leads into Impl::meshes, whose elements stay put when the map grows; erasing that
// mesh before the draw would leave it dangling.
struct Batch {
  const GpuMesh* mesh = nullptr;
  std::uint32_t first = 0, count = 0;
};

struct Frustum {
  Vec4 planes[6];
  // A point is in view when its clip x, y and z each lie between -w and w. Each half of that test
  // is a plane: -w <= x becomes (row 3 + row 0) · p >= 0. glm stores columns first, so a row is
  // picked up across the four columns.
  void from(const Mat4& m) {
    const Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
    // With unit normals the plane equation gives a distance in world units, which is what a radius
    // can be compared with.
    for (Vec4& p : planes) p /= std::max(glm::length(Vec3(p)), 1e-9f);
  }
  // Errs on the side of drawing: a sphere near a corner can pass although it lies just outside,
  // but one that touches the view is not dropped.
  bool sphere(const Vec3& c, float r) const {
    for (const Vec4& p : planes)
      if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

// Which shadow casters can darken something a camera sees: a caster's shadow is its bounding
// sphere swept along the light down to the lowest surface in the scene; a caster is drawn
// into the map when that swept sphere reaches into some camera's frustum.
struct CasterCull {
  Vec3 light{0.0f, -1.0f, 0.0f};  // direction the light travels
  float lowest = -1e9f;           // no receiver lies below this height
  float reach = 240.0f;           // the shadow map's depth: no shadow is longer
  std::vector<Frustum> views;
  bool reachesView(const Vec3& c, float r) const {
    float t = reach;
    // With a caster at height 5, radius 1, ground at 0 and a light falling at y = -0.8, the sweep
    // is 6 / 0.8 = 7.5 long. Light that is level or rising never meets the ground, so the full
    // reach is used.
    if (light.y < -1e-3f) t = std::clamp((c.y + r - lowest) / -light.y, 0.0f, reach);
    const Vec3 end = c + light * t;
    for (const Frustum& f : views) {
      bool outside = false;
      // The swept sphere is outside a plane only if both its ends are, because everything between
      // them lies on the same side. Ends that fail different planes prove nothing, as the middle
      // may still cross the view.
      for (const Vec4& p : f.planes)
        if (glm::dot(Vec3(p), c) + p.w < -r && glm::dot(Vec3(p), end) + p.w < -r) {
          outside = true;
          break;
        }
      if (!outside) return true;
    }
    return false;
  }
};

// What one camera draws this frame: ranges into the frame's instance arrays.
struct CameraPass {
  // The ranges are indices, not pointers, because the arrays they refer to go on growing while
  // later cameras are gathered. The pixel rectangle is measured in the world's own size, which may
  // be smaller than the window.
  Camera* camera = nullptr;
  Mat4 view{1.0f}, proj{1.0f}, viewProj{1.0f};
  Vec3 position{0.0f};
  int x = 0, y = 0, w = 0, h = 0;
  std::uint32_t opaqueBegin = 0, opaqueEnd = 0;  // into batches_
  std::uint32_t transparentBegin = 0, transparentEnd = 0;
  std::uint32_t decalFirst = 0, decalCount = 0;
  std::uint32_t alphaFirst = 0, alphaCount = 0;
  std::uint32_t additiveFirst = 0, additiveCount = 0;
  bool lines = false;
};

Vec3 linear(const Color& c) { return Vec3(c.r * c.r, c.g * c.g, c.b * c.b); }
Vec3 rgb(const Color& c) { return Vec3(c.r, c.g, c.b); }

// The longest of the three axis columns, so a scale of (1, 3, 2) gives 3. A bounding sphere grown
// by it still holds the mesh when the scale is uneven.
float maxScale(const Mat4& m) {
  return std::sqrt(
      std::max({glm::dot(Vec3(m[0]), Vec3(m[0])), glm::dot(Vec3(m[1]), Vec3(m[1])), glm::dot(Vec3(m[2]), Vec3(m[2]))}));
}

// Grows a dynamic buffer to fit and uploads, orphaning last frame's storage so the driver
// need not wait for draws still reading it.
void upload(GLenum target, GLuint buffer, std::size_t& capacity, const void* data, std::size_t bytes) {
  glBindBuffer(target, buffer);
  // Growth at least doubles, so a slowly rising load does not resize each frame. From 5000 bytes,
  // a need of 6000 gives 5000 * 2 + 4096 = 14096.
  if (bytes > capacity) capacity = std::max(bytes, capacity * 2 + 4096);
  glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
  if (bytes) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}
void upload(GLuint buffer, std::size_t& capacity, const void* data, std::size_t bytes) {
  upload(GL_ARRAY_BUFFER, buffer, capacity, data, bytes);
}

// The attribute reads from whichever buffer is bound to GL_ARRAY_BUFFER at the time of the call,
// so bind the right one first. A divisor of 1 moves it on once per instance instead of once per
// vertex.
void vec4Attrib(GLuint index, GLsizei stride, std::size_t offset) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
  glVertexAttribDivisor(index, 1);
}

}  // namespace

// Everything tied to one GL context, together with the arrays reused from frame to frame. It has
// no destructor that frees GL objects: destroy() must run while the context is current, and
// hasContext says whether there is anything to free.
struct Renderer::Impl {
  RendererOptions options;
  gl::Program meshProgram, depthProgram, skyProgram, particleProgram, decalProgram, lineProgram, uiProgram;
  // Keyed by MeshData::id, so two mesh renderers that share a mesh share its buffers and can share
  // a draw.
  std::unordered_map<std::uint32_t, GpuMesh> meshes;

  GLuint instanceVbo = 0, particleVbo = 0, decalVbo = 0, lineVbo = 0;
  std::size_t instanceCap = 0, particleCap = 0, decalCap = 0, lineCap = 0;
  GLuint quadVbo = 0, quadIbo = 0, particleVao = 0, decalVao = 0, lineVao = 0, emptyVao = 0;
  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 0;
  // Used by readPixels() alone, when the window itself is multisampled.
  GLuint resolveFbo = 0, resolveRbo = 0;
  int resolveW = 0, resolveH = 0;
  // The multisampled frame, made at the first frame that draws the world (a screen of only
  // interface never pays for it); the window's framebuffer is single-sampled.
  FrameTarget target;
  bool targetInUse = false;                      // this frame draws into target
  int worldW = 0, worldH = 0, worldSamples = 0;  // what the world was last drawn at
  bool worldOffscreen = false;
  bool regroupStill = false;        // set in a new context: the still props' groups are built again
  bool windowMultisampled = false;  // a window asked for samples smooths itself (no target)
  bool windowDepth = true;          // false: the world always draws into target, which has one
  GLsync frameFence = nullptr;      // the end of the last frame
  // Code that binds a framebuffer of its own in the middle of a frame goes back to this one, not
  // to 0, or the rest of the world would miss the target.
  GLuint frameFbo() const { return targetInUse ? target.framebuffer() : 0; }
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0, uiTex = 0;
  std::size_t uiVboCap = 0, uiIboCap = 0;

  UiPainter painter;
  RenderStats stats;
  Vec2 size{1.0f};
  std::chrono::steady_clock::time_point frameStart;
  bool inFrame = false;
  bool reportedGlError = false;
  // Set by init() once the context has proved usable and cleared by destroy(), which makes a
  // second destroy() do nothing.
  bool hasContext = false;

  // Frame data, reused (cleared, never shrunk) so the draw path does not allocate.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> items;  // sort key, index into scratch
  // Instances in the order they were found. Sorting moves the small key pairs in `items`, and the
  // 96-byte records are then copied once into `instances` in draw order.
  std::vector<MeshInstance> scratch;
  std::vector<MeshInstance> instances;
  std::vector<Batch> batches;
  std::vector<ParticleInstance> particles;
  // See-through particles with their distance along the camera's view, waiting to be sorted.
  std::vector<std::pair<float, ParticleInstance>> alphaScratch;
  std::vector<DecalGpu> decals;
  std::vector<LineVertex> lines;
  std::vector<CameraPass> passes;
  std::vector<Camera*> cameras;
  CasterCull casterCull;
  std::vector<std::uint32_t> uiIndices;  // every UI list's indices, rebased into one buffer
  std::vector<ImDrawVert> uiVertices;
  // A stretch of the index buffer drawn in one call. The box is in GL's pixels, counted from the
  // bottom left, and matters only when `clip` is set.
  struct UiRun {
    std::uint32_t first = 0, count = 0;  // into uiIndices
    bool clip = false;
    GLint x = 0, y = 0;
    GLsizei w = 0, h = 0;
  };
  std::vector<UiRun> uiRuns;
  std::uint32_t shadowBegin = 0, shadowEnd = 0;
  Mat4 shadowMatrix{1.0f};
  Mat4 shadowViewProj{1.0f};
  bool shadowOn = false;
  // The world width of one shadow texel, from which the mesh shader's shadow offset is scaled.
  float shadowTexelWorld = 0.05f;

  bool init(std::string& error);
  // The world's programs and shadow map, made once when first needed; false when they
  // cannot be (logged once).
  bool ensureWorld();
  // The shadow map of the size the options ask for (a 1x1 stand-in when shadows are off),
  // made again when that changes.
  void ensureShadowMap();
  void releaseFreedHeap();
  int worldState = 0;  // 0 not tried, 1 ready, -1 failed
  bool buildUi(std::string& error);
  std::unordered_map<std::string, Image> renderMeshIcons();
  Image drawMeshIcon(const MeshIcon& icon, int width, int height, const std::string& name);
  int builtAtlasVersion = -1;
  float uiUvScaleY = 1.0f;  // the atlas's packed height over its texture's padded height
  void destroy();
  const GpuMesh* gpuMesh(const MeshData* m);
  void freeMesh(std::uint32_t id);
  MeshData unitBoxMesh;  // what the box generator makes at size 1 in white
  const MeshData* unitBox = nullptr;
  void gatherMeshes(RenderScene& rs, const Frustum& f, int mask, bool castersOnly, bool transparentPass,
                    std::uint32_t& begin, std::uint32_t& end, int* counted, const CasterCull* cull = nullptr);
  void gatherParticles(RenderScene& rs, CameraPass& pass, double now);
  void gatherDecals(RenderScene& rs, CameraPass& pass, const Frustum& f, double now);
  void setupShadow(const Camera& main, const Light& sun);
  void drawBatches(std::uint32_t begin, std::uint32_t end, bool shadowPass);
  void drawUi();
};

// Readies the interface and the buffers that do not depend on the world. It returns false with the
// reason in `error` and may leave objects behind at that point; create() calls destroy() to free
// them.
bool Renderer::Impl::init(std::string& error) {
  if (epoxy_gl_version() == 0) {
    error = "no current OpenGL ES 3.0 context";
    return false;
  }
  if (epoxy_is_desktop_gl() || epoxy_gl_version() < 30) {
    error = "needs an OpenGL ES 3.0 context (got " + std::string(epoxy_is_desktop_gl() ? "desktop GL " : "GLES ") +
            std::to_string(epoxy_gl_version()) + ")";
    return false;
  }
  // Set before the first object is made, so that destroy() also cleans up after a failure further
  // down.
  hasContext = true;
  GLint sampleBuffers = 0;
  // The two queries below describe whichever framebuffer is bound, and it is the window's that
  // decides how the world will be drawn.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
  windowMultisampled = sampleBuffers > 0;
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  windowDepth = depthBits > 0;
  // Only the interface's program now: the world's are built at the first frame that draws
  // the world (the menu and the consent screen draw none).
  if (!uiProgram.build("ui", shaders::kUiVertex, shaders::kUiFragment, error)) return false;

  GLuint buffers[5];
  glGenBuffers(5, buffers);
  instanceVbo = buffers[0];
  particleVbo = buffers[1];
  decalVbo = buffers[2];
  lineVbo = buffers[3];
  quadVbo = buffers[4];
  glGenBuffers(1, &quadIbo);
  // A square from -1 to 1 cut into two triangles, shared by particles and decals. Each instance
  // supplies its own place and size.
  const float corners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
  const std::uint16_t quadIdx[6] = {0, 1, 2, 0, 2, 3};
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);

  GLuint vaos[5];
  glGenVertexArrays(5, vaos);
  particleVao = vaos[0];
  decalVao = vaos[1];
  lineVao = vaos[2];
  emptyVao = vaos[3];
  uiVao = vaos[4];
  for (GLuint vao : {particleVao, decalVao}) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    // The index buffer binding is part of the vertex array's state, unlike the array buffer
    // binding, so it has to be made while each vertex array is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof quadIdx, quadIdx, GL_STATIC_DRAW);
  }
  glBindVertexArray(lineVao);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), nullptr);
  glEnableVertexAttribArray(1);
  // The colour starts after the three position floats, 12 bytes in.
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<const void*>(12));

  glGenBuffers(1, &uiVbo);
  glGenBuffers(1, &uiIbo);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                        reinterpret_cast<const void*>(offsetof(ImDrawVert, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                        reinterpret_cast<const void*>(offsetof(ImDrawVert, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                        reinterpret_cast<const void*>(offsetof(ImDrawVert, col)));
  glBindVertexArray(0);

  // Interface atlas: fonts, painted sprites and mesh icons, one texture.
  if (!buildUi(error)) return false;
  releaseFreedHeap();

  {
    // White and one unit wide, so an instance's matrix gives the box its size and the instance
    // colour gives it its tint. It takes an id like other meshes because the upload map and the
    // batch sort work by id.
    MeshBuilder b(unitBoxMesh);
    b.box(Vec3(0.0f), Vec3(1.0f), Color{1, 1, 1, 1});
    unitBoxMesh.computeBounds();
    unitBoxMesh.key = "unit box";
    unitBoxMesh.id = StaticBatches::newMeshId();
    unitBox = &unitBoxMesh;
  }

  // Room for a busy fight up front, so frames do not grow these while playing.
  items.reserve(4096);
  scratch.reserve(4096);
  instances.reserve(4096);
  batches.reserve(512);
  particles.reserve(4096);
  alphaScratch.reserve(4096);
  decals.reserve(1024);
  lines.reserve(2048);
  passes.reserve(8);
  cameras.reserve(8);

  // Collects errors raised anywhere above, so a set-up that half worked is refused here rather
  // than found out while drawing.
  const std::string err = gl::errorText();
  if (!err.empty()) {
    error = "GL error while setting up the renderer: " + err;
    return false;
  }
  return true;
}

bool Renderer::Impl::ensureWorld() {
  // Both outcomes are remembered. After a failure renderWorld() falls back to a plain background
  // with the interface on top, and a new context gets a new Impl, which tries again.
  if (worldState != 0) return worldState > 0;
  using namespace shaders;
  std::string error;
  if (!meshProgram.build("mesh", kMeshVertex, kMeshFragment, error) ||
      !depthProgram.build("depth", kDepthVertex, kDepthFragment, error) ||
      !skyProgram.build("sky", kSkyVertex, kSkyFragment, error) ||
      !particleProgram.build("particle", kParticleVertex, kParticleFragment, error) ||
      !decalProgram.build("decal", kDecalVertex, kDecalFragment, error) ||
      !lineProgram.build("line", kLineVertex, kLineFragment, error)) {
    log::error("render", "the world cannot be drawn: " + error);
    worldState = -1;
    return false;
  }
  worldState = 1;

  ensureShadowMap();
  glBindFramebuffer(GL_FRAMEBUFFER, frameFbo());
  releaseFreedHeap();
  return true;
}

void Renderer::Impl::releaseFreedHeap() {
#if defined(__GLIBC__)
  // What start-up let go (font files, painted pictures, merged copies, the scene documents) lies
  // scattered through the heap, and glibc hands back to the system only the free memory at its
  // top: tens of MB stayed resident for the whole run. Once the interface atlas is up, and
  // again when the world first draws.
  malloc_trim(0);
#endif
}

void Renderer::Impl::ensureShadowMap() {
  // A request of 8192 becomes 4096 and 100 becomes 256; with shadows off the wanted size is 0.
  const int want = options.shadows ? std::clamp(options.shadowMapSize, 256, 4096) : 0;
  // With shadows off the 1x1 texture exists and shadowSize is 0, so this returns early too. After
  // an incomplete framebuffer shadowSize keeps the size asked for, which stops a new attempt on
  // each frame.
  if (shadowTex && want == shadowSize) return;
  if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
  if (shadowTex) glDeleteTextures(1, &shadowTex);
  shadowFbo = shadowTex = 0;
  shadowSize = 0;
  // Shadow map: a depth texture compared in the sampler (hardware PCF where it exists).
  if (want > 0) {
    shadowSize = want;
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    // 16 bits: the map's 240 m of depth in steps of under 4 mm, finer than its texels (2.6 cm
    // at 2048² over 54 m), at half the memory of 24 bits (8 MB less at 2048²).
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    // The framebuffer has depth and no colour, so colour output and reading are switched off for
    // it.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      log::warn("render", "shadow map framebuffer incomplete; shadows off");
      glDeleteFramebuffers(1, &shadowFbo);
      glDeleteTextures(1, &shadowTex);
      shadowFbo = shadowTex = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  if (!shadowTex) {
    // A 1x1 map keeps the sampler bound to something valid when shadows are off.
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    // The largest 16-bit value is the farthest depth, so a comparison against it finds nothing in
    // shadow.
    const std::uint16_t one = 0xffffu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, &one);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  // This can run in the middle of a frame whose target is already bound, so that binding is put
  // back.
  glBindFramebuffer(GL_FRAMEBUFFER, frameFbo());
}

// Packs the atlas on the CPU and moves it to a new texture with its mip levels. It runs from
// init() and again from beginFrame() when the set of sprites has changed. On a packing failure it
// returns before the version is noted, so the next beginFrame() tries again.
bool Renderer::Impl::buildUi(std::string& error) {
  // Mesh icons are drawn first because they are packed along with the other pictures. If there are
  // any, this already builds the world's programs, through drawMeshIcon().
  const auto icons = renderMeshIcons();
  if (!painter.buildAtlas(options.fonts, error, &icons)) return false;
  builtAtlasVersion = SpriteAtlas::instance().version();
  int aw = 0, ah = 0;
  const unsigned char* px = painter.atlasPixels(aw, ah);
  // The atlas is as tall as it is packed; clear rows pad it to a multiple of 2^levels so that
  // every mip level halves it exactly and stays aligned with the pictures' coordinates, which
  // the UI shader scales to the padded height.
  const int th = (ah + (1 << kUiMipLevels) - 1) & ~((1 << kUiMipLevels) - 1);
  // If there were 3 levels, an atlas 1001 rows high would be padded to 1008, and coordinates made
  // for 1001 rows would be scaled by 1001 / 1008 = 0.993.
  uiUvScaleY = static_cast<float>(ah) / static_cast<float>(th);
  // Storage cannot be respecified: a rebuilt atlas gets a new texture.
  if (uiTex) glDeleteTextures(1, &uiTex);
  glGenTextures(1, &uiTex);
  glBindTexture(GL_TEXTURE_2D, uiTex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Storage of exactly the levels drawn from (a software driver otherwise allocates a whole
  // chain at the first level's upload and more as levels come), filled from the packed pixels
  // as they are, the few padding rows apart: a padded copy would add a whole atlas to the
  // start-up peak.
  glTexStorage2D(GL_TEXTURE_2D, kUiMipLevels + 1, GL_RGBA8, aw, th);
  // The level's pixels go to the driver (a copy of the whole atlas in a software driver)
  // while the mip levels are made beside it, unless they came made with the early packing;
  // they are uploaded once both are done.
  std::vector<std::vector<std::uint8_t>> mips = painter.takeMipLevels(kUiMipLevels, th);
  std::thread making;
  // The thread reads the packed pixels and writes `mips` through references to this function's
  // locals. Nothing may touch `mips` or release the pixels before the join.
  if (mips.empty()) making = std::thread([&] { mips = atlasMipLevels(px, aw, th, ah, kUiMipLevels); });
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, aw, ah, GL_RGBA, GL_UNSIGNED_BYTE, px);
  if (th > ah) {
    // Fresh texture storage has undefined contents, so the padding rows are written too; rubbish
    // there would bleed into the smaller levels' neighbours when filtered.
    const std::vector<std::uint8_t> clear(static_cast<std::size_t>(aw) * (th - ah) * 4, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, ah, aw, th - ah, GL_RGBA, GL_UNSIGNED_BYTE, clear.data());
  }
  if (making.joinable()) making.join();
  int levels = 0;
  for (int lw = aw, lh = th; levels < static_cast<int>(mips.size()); ++levels) {
    lw = std::max(1, lw / 2);
    lh = std::max(1, lh / 2);
    glTexSubImage2D(GL_TEXTURE_2D, levels + 1, 0, 0, lw, lh, GL_RGBA, GL_UNSIGNED_BYTE, mips[levels].data());
    // Swapping with an empty vector really frees the memory, where clear() would keep it, so each
    // level goes as soon as it is uploaded.
    std::vector<std::uint8_t>().swap(mips[levels]);
  }
  // Sampling stops at the last level that was filled. If no mip levels came back this is 0, and
  // the texture still works from its full-size picture.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Must follow the join and the uploads, which read these pixels.
  painter.releaseAtlasPixels();

  return true;
}

// An icon that could not be drawn is left out of the result instead of stopping the atlas, so one
// bad picture does not cost the whole interface.
std::unordered_map<std::string, Image> Renderer::Impl::renderMeshIcons() {
  std::unordered_map<std::string, Image> out;
  std::vector<const SpriteInfo*> icons;
  for (const SpriteInfo& s : SpriteAtlas::instance().sprites())
    if (s.meshIcon && !s.meshIcon->parts.empty()) icons.push_back(&s);
  if (icons.empty()) return out;
  for (const SpriteInfo* s : icons) {
    Image img = drawMeshIcon(*s->meshIcon, s->width, s->height, s->name);
    if (!img.rgba.empty()) out[s->name] = std::move(img);
  }
  return out;
}

// Renders the parts into a framebuffer of its own, reads them back and finishes the picture on the
// CPU. An empty image means failure. It borrows the frame's instance and batch arrays and clears
// them, so it must not run between gathering a world and drawing it. Reading back waits for the
// GPU, which makes this a job for loading time rather than for each frame.
Image Renderer::Impl::drawMeshIcon(const MeshIcon& icon, int width, int height, const std::string& name) {
  Image img;
  width = std::clamp(width, 1, 1024);
  height = std::clamp(height, 1, 1024);
  if (!ensureWorld()) return img;
  // Drawn at twice the size and averaged down: a cheap, driver-independent antialiasing.
  GLuint fbo = 0, rb[2] = {0, 0};
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(2, rb);
  std::vector<std::uint8_t> raw;
  // Runs once. The loop is there so that `break` can leave early and still reach the clean-up
  // below.
  do {
    const int W = width * 2, H = height * 2;
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, W, H);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      log::warn("render", "cannot draw the icon \"" + name + "\": framebuffer incomplete");
      break;
    }
    // A camera at the origin looking along viewAngles, orthographic, fitted to the parts.
    const Quat look = eulerDegrees(icon.viewAngles);
    // The same flip of Z as in Camera::viewMatrix(), so meshes keep the winding the culling below
    // expects. There is no translation, because the projection is fitted around the parts instead.
    const Mat4 view = glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(glm::mat4_cast(look));
    instances.clear();
    batches.clear();
    Vec3 lo(1e9f), hi(-1e9f);
    for (const IconPart& part : icon.parts) {
      const MeshData* mesh = MeshLibrary::instance().get(part.generator.name, part.params);
      const GpuMesh* g = gpuMesh(mesh);
      if (!g) continue;
      const Mat4 model = glm::translate(Mat4(1.0f), part.position) * glm::mat4_cast(eulerDegrees(part.rotation)) *
                         glm::scale(Mat4(1.0f), part.scale);
      // The three bits of k choose the low or high side on each axis: k = 5 is high x, low y, high
      // z. Turning all eight corners into view space gives a box that holds the part at any angle.
      for (int k = 0; k < 8; ++k) {
        const Vec3 corner((k & 1) ? mesh->boundsMax.x : mesh->boundsMin.x,
                          (k & 2) ? mesh->boundsMax.y : mesh->boundsMin.y,
                          (k & 4) ? mesh->boundsMax.z : mesh->boundsMin.z);
        const Vec3 v = Vec3(view * model * Vec4(corner, 1.0f));
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
      }
      MeshInstance inst;
      std::memcpy(inst.model, glm::value_ptr(model), sizeof inst.model);
      inst.color[0] = part.color.r;
      inst.color[1] = part.color.g;
      inst.color[2] = part.color.b;
      inst.color[3] = 1.0f;
      inst.emissive[0] = inst.emissive[1] = inst.emissive[2] = inst.emissive[3] = 0.0f;
      batches.push_back({g, static_cast<std::uint32_t>(instances.size()), 1});
      instances.push_back(inst);
    }
    if (batches.empty()) break;
    const Vec3 c = (lo + hi) * 0.5f;
    const float aspect = static_cast<float>(W) / static_cast<float>(H);
    // Takes whichever of height and width needs more room. For parts 2 wide and 1 high on a square
    // icon with padding 0.1 that is max(0.5, 1) * 1.2 = 1.2, so the parts fill 1 / 1.2, or 83%, of
    // the width.
    const float hy = std::max((hi.y - lo.y) * 0.5f, (hi.x - lo.x) * 0.5f / aspect) * (1.0f + 2.0f * icon.padding);
    const float hx = hy * aspect;
    // View space looks down -Z, so the nearest point has the highest z, and its distance is -hi.z.
    // One unit is added at both ends so that surfaces on the very edge are not cut away.
    const Mat4 proj = glm::ortho(c.x - hx, c.x + hx, c.y - hy, c.y + hy, -hi.z - 1.0f, -lo.z + 1.0f);
    const Mat4 viewProj = proj * view;
    upload(instanceVbo, instanceCap, instances.data(), instances.size() * sizeof(MeshInstance));

    glViewport(0, 0, W, H);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    // Clear alpha marks the pixels no mesh covered; the averaging and the edge effects below rely
    // on it.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    meshProgram.use();
    // Turned with the view, so the light falls from the same side of the picture whatever angle an
    // icon is seen from.
    const Vec3 sunDir = glm::normalize(look * Vec3(0.55f, -0.6f, 0.6f));  // from the upper left, behind the eye
    const Vec3 sunColor = Vec3(0.95f, 0.92f, 0.86f) * icon.brightness;
    const Vec3 ambSky = Vec3(0.42f, 0.44f, 0.48f) * icon.brightness,
               ambGround = Vec3(0.22f, 0.2f, 0.2f) * icon.brightness;
    glUniformMatrix4fv(meshProgram.uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(meshProgram.uniform("uSunDir"), 1, glm::value_ptr(sunDir));
    glUniform3fv(meshProgram.uniform("uSunColor"), 1, glm::value_ptr(sunColor));
    glUniform3fv(meshProgram.uniform("uAmbSky"), 1, glm::value_ptr(ambSky));
    glUniform3fv(meshProgram.uniform("uAmbGround"), 1, glm::value_ptr(ambGround));
    // Fog that starts a million units away leaves the icon untouched.
    glUniform2f(meshProgram.uniform("uFog"), 1e6f, 2e6f);
    glUniform1f(meshProgram.uniform("uShadowOn"), 0.0f);
    glUniform1i(meshProgram.uniform("uShadowMap"), 1);
    glActiveTexture(GL_TEXTURE1);
    // Bound although shadows are switched off for icons: the program still has a comparing sampler
    // on unit 1, which needs a depth texture with comparison set.
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glActiveTexture(GL_TEXTURE0);
    // The last argument picks which counters go up and changes nothing about the drawing.
    drawBatches(0, static_cast<std::uint32_t>(batches.size()), true);

    raw.resize(static_cast<std::size_t>(W) * H * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    img.width = width;
    img.height = height;
    img.rgba.assign(static_cast<std::size_t>(img.width) * img.height * 4, 0);
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        // Colours are weighted by alpha so that clear samples do not darken the edge. With two of
        // four samples opaque at 200, the sum is 200 * 255 * 2 = 102000 over an alpha sum of 510,
        // which gives 200 again, with an alpha of 510 / 4 = 127.
        unsigned rgb[3] = {0, 0, 0}, alpha = 0;
        for (int k = 0; k < 4; ++k) {
          // GL rows run bottom-up.
          const int sx = x * 2 + (k & 1), sy = H - 1 - (y * 2 + (k >> 1));
          // For the top row of the icon sy is H - 1 and then H - 2, the last two rows that were
          // read, which turns the picture the right way up.
          const std::uint8_t* p = &raw[(static_cast<std::size_t>(sy) * W + sx) * 4];
          for (int ch = 0; ch < 3; ++ch) rgb[ch] += p[ch] * p[3];
          alpha += p[3];
        }
        std::uint8_t* o = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
        if (alpha)
          for (int ch = 0; ch < 3; ++ch) o[ch] = static_cast<std::uint8_t>(rgb[ch] / alpha);
        o[3] = static_cast<std::uint8_t>(alpha / 4);
      }
    if (icon.rim > 0.0f) {
      // Back light: pixels whose upper right neighbours are clear take a pale edge, which
      // lifts a dark model off a dark plate.
      const Image src = img;
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
          std::uint8_t* o = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
          if (o[3] == 0) continue;
          // The least covered of three neighbours decides. If one is fully clear, open is 1, and a
          // rim of 0.5 then moves the pixel half way to the rim colour. Neighbours come from the
          // copy, so an edge already tinted does not affect the next pixel.
          const float open = 1.0f - std::min({src.at(x + 1, y - 2).a, src.at(x + 2, y - 1).a, src.at(x, y - 2).a});
          const float k = std::clamp(open * icon.rim, 0.0f, 1.0f);
          for (int ch = 0; ch < 3; ++ch) o[ch] = static_cast<std::uint8_t>(o[ch] + (icon.rimColor[ch] - o[ch]) * k);
        }
    }
    if (icon.outline) {
      // A dark rim two pixels wide under the picture, like the painted icons have.
      const Image src = img;
      const float ink[3] = {18, 20, 23};
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
          std::uint8_t* o = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
          float rim = 0.0f;
          for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
              // Rounds the 5 x 5 square: (2, 1) gives 5 and stays, while the corner (2, 2) gives 8
              // and is dropped.
              if (dx * dx + dy * dy > 5) continue;
              rim = std::max(rim, src.at(x + dx, y + dy).a);
            }
          const float a = o[3] / 255.0f;
          // A pixel at least as opaque as its surroundings has no rim to show.
          if (rim <= a) continue;
          // The picture over the rim.
          const float outA = a + rim * (1.0f - a);
          // Both colours are weighted by what they contribute and divided by the joint alpha,
          // since the image stores plain colour, not colour times alpha. An empty pixel beside a
          // solid one has a = 0 and rim = 1 and becomes pure ink.
          for (int ch = 0; ch < 3; ++ch)
            o[ch] = static_cast<std::uint8_t>((o[ch] * a + ink[ch] * rim * (1.0f - a)) / std::max(outA, 1e-3f));
          o[3] = static_cast<std::uint8_t>(outA * 255.0f + 0.5f);
        }
    }
  } while (false);
  // Reached by success and by each `break` alike. The frame's binding is restored before the
  // temporary framebuffer goes.
  glBindFramebuffer(GL_FRAMEBUFFER, frameFbo());
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(2, rb);
  instances.clear();
  batches.clear();
  return img;
}

void Renderer::Impl::destroy() {
  // Without a context there is nothing to free (and GL calls would abort in the loader).
  if (!hasContext) return;
  // Cleared first, so the destructor can call this again after releaseGpuResources() without
  // freeing names twice.
  hasContext = false;
  for (auto& [id, m] : meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  meshes.clear();
  const GLuint buffers[] = {instanceVbo, particleVbo, decalVbo, lineVbo, quadVbo, quadIbo, uiVbo, uiIbo};
  glDeleteBuffers(static_cast<GLsizei>(std::size(buffers)), buffers);
  const GLuint vaos[] = {particleVao, decalVao, lineVao, emptyVao, uiVao};
  glDeleteVertexArrays(static_cast<GLsizei>(std::size(vaos)), vaos);
  const GLuint textures[] = {shadowTex, uiTex};
  glDeleteTextures(2, textures);
  if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
  if (resolveFbo) glDeleteFramebuffers(1, &resolveFbo);
  if (resolveRbo) glDeleteRenderbuffers(1, &resolveRbo);
  target.destroy();
  if (frameFence) glDeleteSync(frameFence);
  frameFence = nullptr;
}

void Renderer::Impl::freeMesh(std::uint32_t id) {
  // A mesh that was retired before it was ever drawn has no entry here, which is fine.
  auto it = meshes.find(id);
  if (it == meshes.end()) return;
  glDeleteVertexArrays(1, &it->second.vao);
  glDeleteBuffers(1, &it->second.vbo);
  glDeleteBuffers(1, &it->second.ibo);
  meshes.erase(it);
}

// Uploads a mesh on first use and returns the stored entry afterwards. Later changes to a MeshData
// are not noticed: a changed mesh needs a new id.
const GpuMesh* Renderer::Impl::gpuMesh(const MeshData* m) {
  if (!m) return nullptr;
  auto it = meshes.find(m->id);
  if (it != meshes.end()) return &it->second;
  // Must come after the lookup. A merged mesh loses its CPU arrays once uploaded, and with the
  // test first it would vanish from the second frame on.
  if (m->indices.empty()) return nullptr;
  GpuMesh g;
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ibo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->vertices.size() * sizeof(Vertex)), m->vertices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, color)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  // 65535 vertices are numbered up to 65534, which leaves out 0xFFFF, the value reserved for
  // primitive restart. Smaller meshes thus need half the index memory.
  if (m->vertices.size() <= 65535) {
    std::vector<std::uint16_t> idx(m->indices.begin(), m->indices.end());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 2), idx.data(), GL_STATIC_DRAW);
    g.indexType = GL_UNSIGNED_SHORT;
  } else {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->indices.size() * 4), m->indices.data(),
                 GL_STATIC_DRAW);
    g.indexType = GL_UNSIGNED_INT;
  }
  // Instance attributes are pointed at the frame's instance buffer per batch.
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  // This enables the attributes and sets their divisor, which the vertex array remembers;
  // drawBatches() then changes only the offsets.
  for (GLuint a = 3; a <= 8; ++a) vec4Attrib(a, sizeof(MeshInstance), (a - 3) * 16);
  glBindVertexArray(0);
  // Kept here because the draw cannot ask the CPU copy, which may be gone by then.
  g.indexCount = static_cast<GLsizei>(m->indices.size());
  g.triangles = static_cast<long long>(m->indices.size() / 3);
  return &meshes.emplace(m->id, g).first->second;
}

// Collects what passes the layer, kind, visibility and frustum tests, sorts it by mesh and appends
// one batch per mesh to the frame's arrays. The range [begin, end) tells the caller which batches
// are its own. It serves the shadow map (castersOnly), the opaque pass and the transparent pass; a
// caster cull, when given, further drops objects whose shadow reaches no camera. It may upload
// meshes, so a context must be current.
void Renderer::Impl::gatherMeshes(RenderScene& rs, const Frustum& f, int mask, bool castersOnly, bool transparentPass,
                                  std::uint32_t& begin, std::uint32_t& end, int* counted, const CasterCull* cull) {
  items.clear();
  scratch.clear();
  int drawn = 0;
  for (MeshRenderer* mr : rs.meshRenderers.items()) {
    const GameObject& o = mr->gameObject();
    if (StaticBatches::batched(*mr)) continue;  // drawn through its group below
    if (!mr->isActiveAndEnabled() || (mask & layerBit(o.layer())) == 0) continue;
    if (castersOnly && !mr->castsShadow) continue;
    // Alpha from 0.999 up counts as opaque, which forgives rounding. In the two camera passes each
    // object therefore lands in exactly one; the shadow pass does not look at alpha.
    if (!castersOnly && (mr->color.a < 0.999f) != transparentPass) continue;
    if (!visibleInHierarchy(o)) continue;
    const MeshData* data = mr->meshData();
    if (!data) continue;
    const Mat4& m = o.localToWorld();
    const Vec3 centre = Vec3(m * Vec4(data->centre(), 1.0f));
    const float radius = data->radius * maxScale(m);
    // Tested before gpuMesh(), so a mesh that has not yet been in view costs no video memory.
    if (!f.sphere(centre, radius) || (cull && !cull->reachesView(centre, radius))) continue;
    // Boxes of every size and colour are one mesh: the unit box, scaled and tinted per
    // instance (the box's own colour as its vertices held it, to the byte). Not among the
    // see-through ones, whose blending order follows their meshes.
    Color tint = mr->color;
    Mat4 model = m;
    if (!transparentPass && unitBox && mr->plainBox()) {
      data = unitBox;
      // glm::scale multiplies on the right, so the box is sized in its own space first and the
      // object's pose follows. A unit box with size (2, 1, 0.5) has corners at (±1, ±0.5, ±0.25)
      // before the pose.
      model = glm::scale(m, mr->params.size);
      const Color own = unpackColor(packColor(mr->params.color));
      tint = {own.r * tint.r, own.g * tint.g, own.b * tint.b, own.a * tint.a};
    }
    const GpuMesh* g = gpuMesh(data);
    if (!g) continue;
    MeshInstance inst;
    std::memcpy(inst.model, glm::value_ptr(model), sizeof inst.model);
    inst.color[0] = tint.r;
    inst.color[1] = tint.g;
    inst.color[2] = tint.b;
    inst.color[3] = tint.a;
    inst.emissive[0] = mr->emissive.r;
    inst.emissive[1] = mr->emissive.g;
    inst.emissive[2] = mr->emissive.b;
    inst.emissive[3] = mr->unlit ? 1.0f : 0.0f;
    // Sorting compares the mesh id first and the place in `scratch` second, so objects with the
    // same mesh come together and stay in the order they were found.
    items.emplace_back(static_cast<std::uint64_t>(data->id), static_cast<std::uint32_t>(scratch.size()));
    scratch.push_back(inst);
    ++drawn;
  }
  // Merged still props: one instance each, already in world space; all of them opaque.
  if (!transparentPass) {
    for (const StaticGroup& sg : rs.staticBatches().groups()) {
      const MeshData* data = sg.mesh.get();
      if (!data || (mask & layerBit(sg.layer)) == 0 || (castersOnly && !sg.castsShadow)) continue;
      // The vertices of a group are already in world space, so its bounds are used without a
      // matrix.
      if (!f.sphere(data->centre(), data->radius) || (cull && !cull->reachesView(data->centre(), data->radius)))
        continue;
      if (!gpuMesh(data)) continue;
      // A merged mesh lives on in its buffers: a group is rebuilt from its members, never from
      // this copy, so the CPU one goes once uploaded (a few MB on an arena).
      if (!sg.mesh->vertices.empty()) {
        std::vector<Vertex>().swap(sg.mesh->vertices);
        std::vector<std::uint32_t>().swap(sg.mesh->indices);
      }
      MeshInstance inst{};
      const Mat4 identity(1.0f);
      std::memcpy(inst.model, glm::value_ptr(identity), sizeof inst.model);
      inst.color[0] = sg.color.r;
      inst.color[1] = sg.color.g;
      inst.color[2] = sg.color.b;
      inst.color[3] = sg.color.a;
      inst.emissive[0] = sg.emissive.r;
      inst.emissive[1] = sg.emissive.g;
      inst.emissive[2] = sg.emissive.b;
      inst.emissive[3] = sg.unlit ? 1.0f : 0.0f;
      items.emplace_back(static_cast<std::uint64_t>(data->id), static_cast<std::uint32_t>(scratch.size()));
      scratch.push_back(inst);
      // Counts the props inside the group, not the single instance that draws them, so the figure
      // does not drop when batching is switched on.
      drawn += static_cast<int>(sg.members.size());
    }
  }
  std::sort(items.begin(), items.end());
  begin = static_cast<std::uint32_t>(batches.size());
  // Each turn takes one stretch of equal ids. Ids 7, 3, 7 sort to 3, 7, 7 and give two batches, of
  // one and two instances.
  for (std::size_t i = 0; i < items.size();) {
    std::size_t j = i;
    Batch b;
    b.first = static_cast<std::uint32_t>(instances.size());
    while (j < items.size() && items[j].first == items[i].first) instances.push_back(scratch[items[j++].second]);
    b.count = static_cast<std::uint32_t>(j - i);
    // The lookup cannot miss: an item is added only after gpuMesh() returned an entry for the same
    // id.
    b.mesh = &meshes.find(static_cast<std::uint32_t>(items[i].first))->second;
    batches.push_back(b);
    i = j;
  }
  end = static_cast<std::uint32_t>(batches.size());
  // Added to, not set, so several cameras and passes sum into one figure, and an object seen by
  // two cameras counts twice.
  if (counted) *counted += drawn;
}

// Evaluates the living particles of each visible emitter for this camera. Additive ones go
// straight into the frame's array, the blended ones wait in a scratch list to be sorted, and so
// each camera ends up with an additive range followed by an alpha range.
void Renderer::Impl::gatherParticles(RenderScene& rs, CameraPass& pass, double now) {
  alphaScratch.clear();
  pass.additiveFirst = static_cast<std::uint32_t>(particles.size());
  const Vec3 camFwd = pass.camera->gameObject().forward();
  for (ParticleEmitter* e : rs.emitters.items()) {
    if (!e->isActiveAndEnabled() || !pass.camera->draws(e->gameObject().layer())) continue;
    if (e->particleCount() == 0 || !visibleInHierarchy(e->gameObject())) continue;
    const bool additive = e->blend == ParticleBlend::Additive;
    for (const Particle& p : e->particles()) {
      const ParticleState s = e->evaluate(p, now);
      // A particle past its life can still be in the emitter's list; it is skipped here rather
      // than drawn in its end state.
      if (s.life >= 1.0f || s.size <= 0.0f || s.color.a <= 0.0f) continue;
      ParticleInstance pi{{s.position.x, s.position.y, s.position.z, s.size},
                          {s.color.r, s.color.g, s.color.b, s.color.a},
                          {s.velocity.x, s.velocity.y, s.velocity.z, e->stretch},
                          {e->softness, 0, 0, 0}};
      // Adding light gives the same sum in any order, so these need no sorting.
      if (additive)
        particles.push_back(pi);
      else
        alphaScratch.emplace_back(glm::dot(s.position - pass.position, camFwd), pi);
    }
  }
  pass.additiveCount = static_cast<std::uint32_t>(particles.size()) - pass.additiveFirst;
  // Smoke and blood blend over each other: farthest first.
  std::sort(alphaScratch.begin(), alphaScratch.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  pass.alphaFirst = static_cast<std::uint32_t>(particles.size());
  for (const auto& [d, pi] : alphaScratch) particles.push_back(pi);
  pass.alphaCount = static_cast<std::uint32_t>(alphaScratch.size());
  stats.particles += static_cast<int>(pass.additiveCount + pass.alphaCount);
}

// Turns each visible decal into a matrix that lays the shared square on its surface. The axes are
// rebuilt from the stored normal and rotation for each frame and each camera, so the pool needs to
// hold no matrices.
void Renderer::Impl::gatherDecals(RenderScene& rs, CameraPass& pass, const Frustum& f, double now) {
  pass.decalFirst = static_cast<std::uint32_t>(decals.size());
  const auto& slots = rs.decals().slots();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const DecalInstance& d = slots[i];
    const float opacity = DecalPool::opacity(d, now);
    if (opacity <= 0.0f || !pass.camera->draws(d.layer)) continue;
    // The square reaches half its size each way, so a corner is at most 0.71 of the longer side
    // from the middle. Using the full side is a little generous and drops nothing visible.
    const float r = std::max(d.style.size.x, d.style.size.y);
    if (!f.sphere(d.position, r)) continue;
    const Vec3 n = d.normal;
    // Crossing with an axis nearly parallel to the normal would give a vector close to zero that
    // cannot be normalised, so floors and ceilings use X instead of Y.
    const Vec3 helper = std::abs(n.y) < 0.95f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    Vec3 t = glm::normalize(glm::cross(helper, n));
    Vec3 b = glm::cross(n, t);
    const float c = std::cos(d.rotation), s = std::sin(d.rotation);
    // Turns the two surface axes by the decal's angle about its normal; they stay at right angles.
    const Vec3 t2 = t * c + b * s, b2 = b * c - t * s;
    Mat4 m(1.0f);
    // Halved because the square's corners run from -1 to 1, two units across.
    m[0] = Vec4(t2 * (d.style.size.x * 0.5f), 0.0f);
    m[1] = Vec4(b2 * (d.style.size.y * 0.5f), 0.0f);
    m[2] = Vec4(n, 0.0f);
    // Lifted slightly off the surface so the two do not flicker through each other; the polygon
    // offset in the decal pass helps with the same.
    m[3] = Vec4(d.position + n * 0.008f, 1.0f);
    DecalGpu g;
    std::memcpy(g.model, glm::value_ptr(m), sizeof g.model);
    g.color[0] = d.style.color.r;
    g.color[1] = d.style.color.g;
    g.color[2] = d.style.color.b;
    g.color[3] = d.style.color.a;
    g.params[0] = static_cast<float>(static_cast<int>(d.style.shape));
    g.params[1] = opacity;
    // A spread-out fraction below 1 that depends on the slot alone, so it stays steady from frame
    // to frame. Slot 1 gives 7919 % 997 = 940, or 0.943, and slot 2 gives 883, or 0.886.
    g.params[2] = static_cast<float>((i * 7919u) % 997u) / 997.0f;
    g.params[3] = 0.0f;
    decals.push_back(g);
  }
  pass.decalCount = static_cast<std::uint32_t>(decals.size()) - pass.decalFirst;
  stats.decals += static_cast<int>(pass.decalCount);
}

void Renderer::Impl::setupShadow(const Camera& main, const Light& sun) {
  const Vec3 L = sun.direction();
  // Half the side of the square that the map covers. A shadowDistance of 45 gives 27, so the map
  // is 54 units across.
  const float radius = options.shadowDistance * 0.6f;
  const Vec3 camPos = main.gameObject().position();
  Vec3 fwd = main.gameObject().forward();
  fwd.y = 0.0f;
  // Height is left out, so looking up or down does not pull the map away from the ground ahead. A
  // view straight up or down has no heading left and falls back to +Z.
  fwd = glm::length(fwd) > 1e-3f ? glm::normalize(fwd) : Vec3(0, 0, 1);
  // Pushed forward, since what lies behind the camera matters less. With a radius of 27 the centre
  // is 16.2 ahead.
  Vec3 centre = camPos + fwd * (radius * 0.6f);
  // lookAt needs an up vector that is not parallel to the view, which plain Y would be for a light
  // from straight overhead.
  const Vec3 up = std::abs(L.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  Mat4 view = glm::lookAt(centre - L * 120.0f, centre, up);
  // Snap the centre to whole texels so the map does not shimmer as the camera moves.
  const float texel = 2.0f * radius / static_cast<float>(shadowSize);
  Vec4 c = view * Vec4(centre, 1.0f);
  const Vec2 snapped(std::floor(c.x / texel) * texel, std::floor(c.y / texel) * texel);
  view = glm::translate(Mat4(1.0f), Vec3(snapped.x - c.x, snapped.y - c.y, 0.0f)) * view;
  // The light's eye stands 120 units back from the centre, so the range of 1 to 240 reaches about
  // as far before it as beyond it. CasterCull::reach holds the same 240; change them together.
  const Mat4 proj = glm::ortho(-radius, radius, -radius, radius, 1.0f, 240.0f);
  shadowViewProj = proj * view;
  // Clip coordinates run from -1 to 1 while texture coordinates and stored depth run from 0 to 1,
  // so the matrix used for sampling halves and shifts them.
  const Mat4 bias = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
  shadowMatrix = bias * shadowViewProj;
  shadowTexelWorld = texel;
}

// Issues one instanced draw per batch in the range. The caller has already chosen the program, the
// blending and the culling, and the instance buffer must hold this frame's data.
void Renderer::Impl::drawBatches(std::uint32_t begin, std::uint32_t end, bool shadowPass) {
  for (std::uint32_t i = begin; i < end; ++i) {
    const Batch& b = batches[i];
    glBindVertexArray(b.mesh->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const std::size_t base = static_cast<std::size_t>(b.first) * sizeof(MeshInstance);
    // OpenGL ES 3.0 has no draw call that starts at a given instance, so the attributes are moved
    // instead. A batch whose first instance is 10 reads from byte 960.
    for (GLuint a = 3; a <= 8; ++a)
      glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                            reinterpret_cast<const void*>(base + (a - 3) * 16));
    glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, b.mesh->indexType, nullptr,
                            static_cast<GLsizei>(b.count));
    ++stats.drawCalls;
    stats.triangles += b.mesh->triangles * b.count;
    if (shadowPass) {
      ++stats.shadowDrawCalls;
    } else {
      ++stats.batches;
    }
  }
}

// Draws the painter's finished lists in the framebuffer that is bound, over whatever is there.
// endFrame() calls it after the painter has closed its frame.
void Renderer::Impl::drawUi() {
  auto* dd = static_cast<ImDrawData*>(painter.drawData());
  if (!dd || dd->CmdListsCount == 0) return;
  const float fbW = dd->DisplaySize.x * dd->FramebufferScale.x, fbH = dd->DisplaySize.y * dd->FramebufferScale.y;
  if (fbW <= 0 || fbH <= 0) return;
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Colour blends as usual, while alpha adds up as coverage, so drawing over a clear area leaves a
  // sensible alpha behind.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_SCISSOR_TEST);
  glViewport(0, 0, static_cast<GLsizei>(fbW), static_cast<GLsizei>(fbH));
  const float L = dd->DisplayPos.x, R = dd->DisplayPos.x + dd->DisplaySize.x;
  const float T = dd->DisplayPos.y, B = dd->DisplayPos.y + dd->DisplaySize.y;
  // Bottom and top are given with the larger y at the bottom, which matches the interface's
  // coordinates running downward.
  const Mat4 proj = glm::ortho(L, R, B, T);
  uiProgram.use();
  glUniformMatrix4fv(uiProgram.uniform("uProj"), 1, GL_FALSE, glm::value_ptr(proj));
  glUniform1i(uiProgram.uniform("uTex"), 0);
  glUniform2f(uiProgram.uniform("uUvScale"), 1.0f, uiUvScaleY);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, uiTex);
  glBindVertexArray(uiVao);
  // Every list goes into one buffer and neighbouring commands become one draw where that
  // changes no pixel: a command whose triangles lie inside its scissor box needs no scissor,
  // and commands with the same box need no change between them. All share the one atlas.
  uiVertices.clear();
  uiIndices.clear();
  uiRuns.clear();
  for (int n = 0; n < dd->CmdListsCount; ++n) {
    const ImDrawList* cl = dd->CmdLists[n];
    // Each list numbers its vertices from zero. Adding the count of vertices already copied makes
    // the numbers valid in the shared buffer.
    const auto base = static_cast<std::uint32_t>(uiVertices.size());
    uiVertices.insert(uiVertices.end(), cl->VtxBuffer.Data, cl->VtxBuffer.Data + cl->VtxBuffer.Size);
    for (int c = 0; c < cl->CmdBuffer.Size; ++c) {
      const ImDrawCmd& cmd = cl->CmdBuffer[c];
      if (cmd.UserCallback || cmd.ElemCount == 0) continue;
      const float x0 = (cmd.ClipRect.x - L) * dd->FramebufferScale.x,
                  y0 = (cmd.ClipRect.y - T) * dd->FramebufferScale.y;
      const float x1 = (cmd.ClipRect.z - L) * dd->FramebufferScale.x,
                  y1 = (cmd.ClipRect.w - T) * dd->FramebufferScale.y;
      // An empty box would show nothing, and a negative size is an error for glScissor.
      if (x1 <= x0 || y1 <= y0) continue;
      UiRun run;
      run.x = static_cast<GLint>(x0);
      // The scissor counts from the bottom: on a screen 720 high, a box whose lower edge is 100
      // from the top starts at y = 620.
      run.y = static_cast<GLint>(fbH - y1);
      run.w = static_cast<GLsizei>(x1 - x0);
      run.h = static_cast<GLsizei>(y1 - y0);
      run.first = static_cast<std::uint32_t>(uiIndices.size());
      run.count = cmd.ElemCount;
      // The triangles' bounds in pixels, top down, against the box the scissor keeps.
      float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
      for (unsigned e = 0; e < cmd.ElemCount; ++e) {
        const std::uint32_t v = cmd.VtxOffset + cl->IdxBuffer[static_cast<int>(cmd.IdxOffset + e)];
        uiIndices.push_back(base + v);
        const ImVec2 p = cl->VtxBuffer[static_cast<int>(v)].pos;
        const float px = (p.x - L) * dd->FramebufferScale.x, py = (p.y - T) * dd->FramebufferScale.y;
        lo[0] = std::min(lo[0], px);
        lo[1] = std::min(lo[1], py);
        hi[0] = std::max(hi[0], px);
        hi[1] = std::max(hi[1], py);
      }
      // Taken from the whole-pixel box, not from the exact clip rectangle, because those pixels
      // are what the scissor would really keep.
      const float top = fbH - static_cast<float>(run.y + run.h), bottom = fbH - static_cast<float>(run.y);
      const bool inside = lo[0] >= static_cast<float>(run.x) && hi[0] <= static_cast<float>(run.x + run.w) &&
                          lo[1] >= top && hi[1] <= bottom;
      const bool wholeScreen = run.x <= 0 && run.y <= 0 && static_cast<float>(run.x + run.w) >= fbW &&
                               static_cast<float>(run.y + run.h) >= fbH;
      // Leaving the scissor off is allowed only where it would cut nothing. Commands that need
      // none then count as having the same box and can be joined.
      run.clip = !inside && !wholeScreen;
      if (!uiRuns.empty()) {
        UiRun& last = uiRuns.back();
        const bool sameBox = last.clip == run.clip &&
                             (!run.clip || (last.x == run.x && last.y == run.y && last.w == run.w && last.h == run.h));
        // Only direct neighbours are joined, so the painting order stays as it was. The indices
        // must follow on without a gap, as one draw reads one stretch.
        if (sameBox && last.first + last.count == run.first) {
          last.count += run.count;
          continue;
        }
      }
      uiRuns.push_back(run);
    }
  }
  upload(uiVbo, uiVboCap, uiVertices.data(), uiVertices.size() * sizeof(ImDrawVert));
  // Binding an index buffer alters the vertex array that is bound, so uiVao must still be bound
  // here.
  upload(GL_ELEMENT_ARRAY_BUFFER, uiIbo, uiIboCap, uiIndices.data(), uiIndices.size() * sizeof(std::uint32_t));
  for (const UiRun& run : uiRuns) {
    if (run.clip) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(run.x, run.y, run.w, run.h);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<std::size_t>(run.first) * sizeof(std::uint32_t)));
    ++stats.drawCalls;
    ++stats.uiDrawCalls;
    stats.triangles += run.count / 3;
  }
  glDisable(GL_SCISSOR_TEST);
  // The depth mask also governs glClear, so leaving it off would stop a later clear of the depth
  // buffer.
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

// ---- Renderer ----

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
  // The pointer is empty when create() gave up.
  if (impl_) impl_->destroy();
}

// Needs a current GL context. On failure the reason is logged and also handed to the caller,
// whatever was made is freed, and null comes back, so a returned renderer is one whose set-up
// completed.
std::unique_ptr<Renderer> Renderer::create(const RendererOptions& options, std::string* error) {
  std::string why;
  std::unique_ptr<Renderer> r(new Renderer());
  r->impl_->options = options;
  if (!r->impl_->init(why)) {
    log::error("render", "renderer not available: " + why);
    if (error) *error = why;
    r->impl_->destroy();
    r->impl_.reset();
    return nullptr;
  }
  r->uiSource_ = widgetUiSource();
  return r;
}

// Starts the frame and its statistics and points GL at the window. Whether an offscreen target is
// used is decided later, in renderWorld(), so a frame of interface alone is drawn straight into
// the window.
void Renderer::beginFrame(Vec2 drawableSize, float deltaTime) {
  Impl& d = *impl_;
  d.frameStart = std::chrono::steady_clock::now();
  if (SpriteAtlas::instance().version() != d.builtAtlasVersion) {
    // New pictures were defined (the game's weapon icons): rebuild the atlas between frames.
    std::string error;
    if (!d.buildUi(error)) log::error("render", "interface atlas not rebuilt: " + error);
  }
  // Reset after the atlas rebuild, whose icon draws would otherwise count towards this frame.
  d.stats = RenderStats{};
  // A size of at least one pixel keeps the divisions and viewports that follow valid.
  d.size = glm::max(drawableSize, Vec2(1.0f));
  d.painter.beginFrame(d.size, deltaTime);
  d.inFrame = true;
  d.targetInUse = false;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, static_cast<GLsizei>(d.size.x), static_cast<GLsizei>(d.size.y));
}

UiPainter& Renderer::ui() { return impl_->painter; }

// Gathers first and draws afterwards. Everything the cameras need is collected into shared arrays
// and uploaded, then the shadow map is drawn, then each camera in depth order: clear, sky, opaque
// meshes, decals, transparent meshes, particles, debug lines. It belongs between beginFrame() and
// endFrame(), and leaves the viewport at the full window for the interface.
void Renderer::renderWorld(World& world) {
  Impl& d = *impl_;
  RenderScene& rs = world.system<RenderScene>();
  // Kept in the scene so that game code can turn screen points into rays between frames with the
  // true size.
  rs.setScreenSize(d.size);
  rs.setParticleDensity(d.options.particleDensity);
  const double now = world.time().time;
  // Merged meshes keep no CPU copy once uploaded: after a lost context they are merged again.
  if (d.regroupStill) {
    rs.staticBatches().clear();
    d.regroupStill = false;
  }
  if (d.options.staticBatching)
    rs.staticBatches().update(rs);
  else if (!rs.staticBatches().groups().empty())
    rs.staticBatches().clear();
  // Done before gathering, since batches hold pointers to GPU meshes and a mesh freed later would
  // leave them pointing at nothing.
  for (std::uint32_t id : StaticBatches::takeRetiredMeshes()) d.freeMesh(id);

  d.instances.clear();
  d.batches.clear();
  d.particles.clear();
  d.decals.clear();
  d.lines.clear();
  d.passes.clear();
  d.cameras.clear();
  for (Camera* c : rs.cameras.items())
    if (c->isActiveAndEnabled()) d.cameras.push_back(c);
  // Equal depths fall back to the object's slot. The list order changes when a camera is removed,
  // and overlapping cameras would then swap places.
  std::sort(d.cameras.begin(), d.cameras.end(), [](const Camera* a, const Camera* b) {
    return a->depth != b->depth ? a->depth < b->depth : a->id().slot < b->id().slot;
  });

  const Atmosphere* atm = rs.atmosphere();
  static const AtmosphereValues kDefaults{};
  const AtmosphereValues& env = atm ? static_cast<const AtmosphereValues&>(*atm) : kDefaults;
  const Light* sun = rs.sun();
  // Without a sun its colour is black, so only ambient and emissive light remain; the direction
  // just has to be a valid unit vector.
  const Vec3 sunDir = sun ? sun->direction() : glm::normalize(Vec3(0.4f, -0.8f, 0.45f));
  const Vec3 sunColor = sun ? linear(sun->color) * sun->intensity : Vec3(0.0f);

  // If the world cannot be drawn, the cameras are dropped and the branch for an empty scene below
  // takes over.
  if (!d.cameras.empty() && !d.ensureWorld()) d.cameras.clear();
  if (!d.cameras.empty()) d.ensureShadowMap();
  // The world's own size: the drawable size at the render scale. A multisampled window could
  // not take a scaling blit, so it is always drawn at full size.
  const float scale = d.windowMultisampled ? 1.0f : std::clamp(d.options.renderScale, 0.5f, 1.0f);
  const int fullW = static_cast<int>(d.size.x), fullH = static_cast<int>(d.size.y);
  // At a render scale of 0.75, a window of 1560 x 720 has its world drawn at 1170 x 540.
  int worldW = std::max(1, static_cast<int>(std::lround(d.size.x * scale)));
  int worldH = std::max(1, static_cast<int>(std::lround(d.size.y * scale)));
  const bool scaled = worldW != fullW || worldH != fullH;
  const int samples = d.windowMultisampled ? 0 : std::max(d.options.msaaSamples, 0);
  // A window without a depth buffer (the interface needs none) has the world drawn into the
  // target even unsmoothed at full size: a copy of the frame instead of the window's depth
  // buffer held for the whole run.
  const bool needTarget = samples > 0 || scaled || !d.windowDepth;
  // A setting that needs no target any more lets its memory go.
  if (!d.cameras.empty() && !needTarget && d.target.ready()) d.target.destroy();
  // Nothing is made while there is no camera, and a target already in use this frame is kept.
  if (!d.cameras.empty() && !d.targetInUse && needTarget) {
    d.targetInUse = d.target.ensure(worldW, worldH, samples, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, d.frameFbo());
  }
  // Also the way back when the driver refused the target: the world then goes into the window,
  // where it has to fill the whole size.
  if (!d.targetInUse) {
    worldW = fullW;
    worldH = fullH;
  }
  d.worldW = worldW;
  d.worldH = worldH;
  d.worldOffscreen = d.targetInUse;
  d.worldSamples = d.targetInUse ? d.target.samples() : 0;
  if (!d.cameras.empty()) glViewport(0, 0, worldW, worldH);
  // With no camera the background is still cleared, or the interface would be drawn over the
  // remains of an older frame.
  if (d.cameras.empty()) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(env.skyHorizon.r, env.skyHorizon.g, env.skyHorizon.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }

  d.casterCull.views.clear();
  for (Camera* cam : d.cameras) {
    CameraPass pass;
    pass.camera = cam;
    const Vec4 vp = cam->viewport;
    // Viewports are fractions of the screen, so they follow the scaled world size and not the
    // window's.
    pass.x = static_cast<int>(std::lround(vp.x * static_cast<float>(worldW)));
    pass.y = static_cast<int>(std::lround(vp.y * static_cast<float>(worldH)));
    pass.w = std::max(1, static_cast<int>(std::lround(vp.z * static_cast<float>(worldW))));
    pass.h = std::max(1, static_cast<int>(std::lround(vp.w * static_cast<float>(worldH))));
    pass.view = cam->viewMatrix();
    // Taken from the rounded pixel rectangle, so circles stay round in what is really drawn;
    // Camera::aspect() works from the unrounded size.
    pass.proj = cam->projectionMatrix(static_cast<float>(pass.w) / static_cast<float>(pass.h));
    pass.viewProj = pass.proj * pass.view;
    pass.position = cam->gameObject().position();
    d.passes.push_back(pass);
    // One frustum per pass, in the same order: the gathering loop below finds the frustum of pass
    // k at index k.
    d.casterCull.views.emplace_back().from(pass.viewProj);
  }

  // The sun's shadow map covers the ground around the first (world) camera; of what stands
  // in it, only casters whose shadows can fall where some camera looks are drawn into it.
  d.shadowOn = sun && sun->shadows && d.shadowFbo && d.options.shadows;
  if (d.shadowOn) {
    // The cameras are sorted, so the front one has the lowest depth. Cameras above it sample the
    // same map, centred on the first one's position.
    d.setupShadow(*d.cameras.front(), *sun);
    Frustum sf;
    sf.from(d.shadowViewProj);
    d.casterCull.light = sun->direction();
    // The lowest point of anything drawn, a little under it: no shadow falls further.
    float lowest = 1e9f;
    for (const StaticGroup& sg : rs.staticBatches().groups())
      if (sg.mesh) lowest = std::min(lowest, sg.mesh->boundsMin.y);
    for (MeshRenderer* mr : rs.meshRenderers.items()) {
      if (StaticBatches::batched(*mr) || !mr->isActiveAndEnabled()) continue;
      const MeshData* data = mr->meshData();
      if (!data) continue;
      const Mat4& m = mr->gameObject().localToWorld();
      // The bottom of the bounding sphere, which can be lower than the mesh itself. That only
      // lengthens the sweep and cannot lose a shadow.
      lowest = std::min(lowest, (m * Vec4(data->centre(), 1.0f)).y - data->radius * maxScale(m));
    }
    // If nothing was found, the ground is put far down, and the sweep is then limited by the map's
    // depth alone.
    d.casterCull.lowest = lowest < 1e8f ? lowest - 1.0f : -1e9f;
    // Casters are chosen with the first camera's layers, so an object that it leaves out, such as
    // one on a weapon layer, casts no shadow in the world.
    d.gatherMeshes(rs, sf, d.cameras.front()->cullingMask, true, false, d.shadowBegin, d.shadowEnd,
                   &d.stats.shadowCasters, &d.casterCull);
  }

  for (std::size_t k = 0; k < d.passes.size(); ++k) {
    CameraPass& pass = d.passes[k];
    Camera* cam = pass.camera;
    const Frustum& f = d.casterCull.views[k];
    // Opaque and transparent meshes are gathered separately because decals have to be drawn
    // between the two.
    d.gatherMeshes(rs, f, cam->cullingMask, false, false, pass.opaqueBegin, pass.opaqueEnd, &d.stats.instances);
    d.gatherMeshes(rs, f, cam->cullingMask, false, true, pass.transparentBegin, pass.transparentEnd,
                   &d.stats.instances);
    d.gatherDecals(rs, pass, f, now);
    d.gatherParticles(rs, pass, now);
    // Debug lines belong to the first camera; drawn by a camera above it as well, they would show
    // twice from different views.
    pass.lines = k == 0 && debug_draw::enabled() && !debug_draw::lines().empty();
  }
  if (!d.passes.empty() && d.passes.front().lines) {
    for (const DebugLine& l : debug_draw::lines()) {
      d.lines.push_back({{l.from.x, l.from.y, l.from.z}, {l.color.r, l.color.g, l.color.b, l.color.a}});
      d.lines.push_back({{l.to.x, l.to.y, l.to.z}, {l.color.r, l.color.g, l.color.b, l.color.a}});
    }
  }
  d.stats.cameras = static_cast<int>(d.passes.size());

  // One upload per buffer for the whole frame.
  upload(d.instanceVbo, d.instanceCap, d.instances.data(), d.instances.size() * sizeof(MeshInstance));
  upload(d.particleVbo, d.particleCap, d.particles.data(), d.particles.size() * sizeof(ParticleInstance));
  upload(d.decalVbo, d.decalCap, d.decals.data(), d.decals.size() * sizeof(DecalGpu));
  if (!d.lines.empty()) upload(d.lineVbo, d.lineCap, d.lines.data(), d.lines.size() * sizeof(LineVertex));

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Depth writing has to be on before the clears below, which it would otherwise block.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);

  if (d.shadowOn) {
    glBindFramebuffer(GL_FRAMEBUFFER, d.shadowFbo);
    glViewport(0, 0, d.shadowSize, d.shadowSize);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Both sides of a surface cast, so thin or open meshes do not let light through from behind.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more on steep surfaces. Without it a surface
    // would shade itself in stripes, as its own depth is rounded to texels.
    glPolygonOffset(1.6f, 3.0f);
    d.depthProgram.use();
    glUniformMatrix4fv(d.depthProgram.uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(d.shadowViewProj));
    d.drawBatches(d.shadowBegin, d.shadowEnd, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, d.frameFbo());
  }

  const Vec3 ambSky = linear(env.ambientSky) * env.ambientIntensity;
  const Vec3 ambGround = linear(env.ambientGround) * env.ambientIntensity;
  const Vec3 fogColor = rgb(env.fogColor);
  // Keeps the fog's range at least 0.01 wide when the end is set at or before the start, so the
  // range is not zero.
  const Vec2 fog(env.fogStart, std::max(env.fogEnd, env.fogStart + 0.01f));

  for (const CameraPass& pass : d.passes) {
    const Camera& cam = *pass.camera;
    glViewport(pass.x, pass.y, pass.w, pass.h);
    // glClear ignores the viewport but obeys the scissor, so without it a small camera would wipe
    // the whole frame.
    glScissor(pass.x, pass.y, pass.w, pass.h);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    switch (cam.clearFlags) {
      case CameraClear::Skybox:
        // Colour needs no clearing, as the sky drawn next covers the whole viewport.
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
      case CameraClear::SolidColor:
        glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
      case CameraClear::Depth:
        // The picture of the cameras below stays, while their depth goes. This is how a weapon
        // camera draws over walls that are nearer than the weapon.
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
      case CameraClear::Nothing:
        break;
    }
    glDisable(GL_SCISSOR_TEST);
    if (cam.clearFlags == CameraClear::Skybox) {
      glDisable(GL_DEPTH_TEST);
      glDepthMask(GL_FALSE);
      glDisable(GL_CULL_FACE);
      d.skyProgram.use();
      // Lets the shader turn each pixel back into a direction in the world, so the sky needs no
      // mesh.
      const Mat4 inv = glm::inverse(pass.viewProj);
      glUniformMatrix4fv(d.skyProgram.uniform("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
      glUniform3fv(d.skyProgram.uniform("uCameraPos"), 1, glm::value_ptr(pass.position));
      const Vec3 top = rgb(env.skyTop), hor = rgb(env.skyHorizon), gnd = rgb(env.groundColor);
      glUniform3fv(d.skyProgram.uniform("uTop"), 1, glm::value_ptr(top));
      glUniform3fv(d.skyProgram.uniform("uHorizon"), 1, glm::value_ptr(hor));
      glUniform3fv(d.skyProgram.uniform("uGround"), 1, glm::value_ptr(gnd));
      glUniform3fv(d.skyProgram.uniform("uSunDir"), 1, glm::value_ptr(sunDir));
      const Vec3 sc = sun ? rgb(sun->color) : Vec3(0.0f);
      glUniform3fv(d.skyProgram.uniform("uSunColor"), 1, glm::value_ptr(sc));
      glUniform1f(d.skyProgram.uniform("uSunDisc"), env.sunDisc && sun ? 1.0f : 0.0f);
      glBindVertexArray(d.emptyVao);
      // One triangle without any vertex data. A vertex array must still be bound for the draw,
      // hence the empty one.
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++d.stats.drawCalls;
      ++d.stats.triangles;
      glEnable(GL_DEPTH_TEST);
      glDepthMask(GL_TRUE);
    }

    // Opaque meshes.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The flip of Z in the view matrix mirrors the picture, so front faces run clockwise on
    // screen.
    glFrontFace(GL_CW);
    d.meshProgram.use();
    const gl::Program& mp = d.meshProgram;
    glUniformMatrix4fv(mp.uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(pass.viewProj));
    glUniform3fv(mp.uniform("uSunDir"), 1, glm::value_ptr(sunDir));
    glUniform3fv(mp.uniform("uSunColor"), 1, glm::value_ptr(sunColor));
    glUniform3fv(mp.uniform("uAmbSky"), 1, glm::value_ptr(ambSky));
    glUniform3fv(mp.uniform("uAmbGround"), 1, glm::value_ptr(ambGround));
    glUniform3fv(mp.uniform("uFogColor"), 1, glm::value_ptr(fogColor));
    glUniform2fv(mp.uniform("uFog"), 1, glm::value_ptr(fog));
    glUniform3fv(mp.uniform("uCameraPos"), 1, glm::value_ptr(pass.position));
    glUniformMatrix4fv(mp.uniform("uShadowMatrix"), 1, GL_FALSE, glm::value_ptr(d.shadowMatrix));
    glUniform1f(mp.uniform("uShadowOn"), d.shadowOn ? 1.0f : 0.0f);
    glUniform1f(mp.uniform("uShadowStrength"), sun ? sun->shadowStrength : 0.0f);
    // The first value is the width of a texel in texture coordinates, the second one and a half
    // texels in world units: 54 units over 2048 texels give 0.026 * 1.5 = 0.04. The max avoids a
    // division by zero when there is no map.
    glUniform2f(mp.uniform("uShadowParams"), 1.0f / static_cast<float>(std::max(d.shadowSize, 1)),
                d.shadowTexelWorld * 1.5f);
    glUniform1i(mp.uniform("uShadowMap"), 1);
    glActiveTexture(GL_TEXTURE1);
    // Bound with shadows on or off, since the sampler needs a valid depth texture either way.
    glBindTexture(GL_TEXTURE_2D, d.shadowTex);
    glActiveTexture(GL_TEXTURE0);
    d.drawBatches(pass.opaqueBegin, pass.opaqueEnd, false);

    // Decals lie on the opaque surfaces.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // The factors for alpha keep what is in the framebuffer, so see-through things do not punch
    // holes in the window's alpha.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    // From here on things are tested against the opaque depth but do not write their own, or a
    // faint decal or puff would hide what is drawn behind it later.
    glDepthMask(GL_FALSE);
    if (pass.decalCount) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      // Negative values pull the decals towards the eye, just enough to win against the surface
      // they lie on.
      glPolygonOffset(-1.0f, -4.0f);
      d.decalProgram.use();
      glUniformMatrix4fv(d.decalProgram.uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(pass.viewProj));
      glUniform3fv(d.decalProgram.uniform("uCameraPos"), 1, glm::value_ptr(pass.position));
      glUniform3fv(d.decalProgram.uniform("uFogColor"), 1, glm::value_ptr(fogColor));
      glUniform2fv(d.decalProgram.uniform("uFog"), 1, glm::value_ptr(fog));
      glBindVertexArray(d.decalVao);
      glBindBuffer(GL_ARRAY_BUFFER, d.decalVbo);
      const std::size_t base = static_cast<std::size_t>(pass.decalFirst) * sizeof(DecalGpu);
      // The buffer holds the decals of all cameras; the base offset brings this camera's first one
      // to instance 0.
      for (GLuint a = 1; a <= 6; ++a) vec4Attrib(a, sizeof(DecalGpu), base + (a - 1) * 16);
      glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(pass.decalCount));
      ++d.stats.drawCalls;
      d.stats.triangles += 2 * static_cast<long long>(pass.decalCount);
      glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // Transparent meshes, then particles, over everything opaque.
    if (pass.transparentEnd > pass.transparentBegin) {
      glEnable(GL_CULL_FACE);
      // The uniforms set for the opaque pass are still in the program, and the shadow map is still
      // on unit 1, so neither is set again.
      d.meshProgram.use();
      d.drawBatches(pass.transparentBegin, pass.transparentEnd, false);
      glDisable(GL_CULL_FACE);
    }
    if (pass.alphaCount || pass.additiveCount) {
      d.particleProgram.use();
      glUniformMatrix4fv(d.particleProgram.uniform("uView"), 1, GL_FALSE, glm::value_ptr(pass.view));
      glUniformMatrix4fv(d.particleProgram.uniform("uProj"), 1, GL_FALSE, glm::value_ptr(pass.proj));
      glUniform3fv(d.particleProgram.uniform("uFogColor"), 1, glm::value_ptr(fogColor));
      glUniform2fv(d.particleProgram.uniform("uFog"), 1, glm::value_ptr(fog));
      glBindVertexArray(d.particleVao);
      glBindBuffer(GL_ARRAY_BUFFER, d.particleVbo);
      // Draws one range of the shared particle buffer with its own blending. Additive blending
      // leaves the colour beneath at full strength and adds to it; the other kind covers it by the
      // particle's alpha.
      auto drawParticles = [&](std::uint32_t first, std::uint32_t count, bool additive) {
        if (!count) return;
        const std::size_t base = static_cast<std::size_t>(first) * sizeof(ParticleInstance);
        for (GLuint a = 1; a <= 4; ++a) vec4Attrib(a, sizeof(ParticleInstance), base + (a - 1) * 16);
        glUniform1f(d.particleProgram.uniform("uAdditive"), additive ? 1.0f : 0.0f);
        if (additive)
          glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        else
          glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count));
        ++d.stats.drawCalls;
        d.stats.triangles += 2 * static_cast<long long>(count);
      };
      // Smoke goes first and glow on top: the other way round, smoke would dim sparks whatever
      // their distance.
      drawParticles(pass.alphaFirst, pass.alphaCount, false);
      drawParticles(pass.additiveFirst, pass.additiveCount, true);
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);

    // Drawn with the depth test still on, so lines behind a wall are hidden by it.
    if (pass.lines && !d.lines.empty()) {
      d.lineProgram.use();
      glUniformMatrix4fv(d.lineProgram.uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(pass.viewProj));
      glBindVertexArray(d.lineVao);
      glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(d.lines.size()));
      ++d.stats.drawCalls;
    }
  }
  glBindVertexArray(0);
  // A scaled-down world goes up into the window now, so that the interface is drawn over it
  // at full resolution.
  if (d.targetInUse && (worldW != fullW || worldH != fullH)) {
    // At full size the target stays in use instead: the interface is drawn into it as well, and
    // endFrame() resolves both together.
    d.target.resolve(0, fullW, fullH);
    d.targetInUse = false;
  }
  glViewport(0, 0, static_cast<GLsizei>(d.size.x), static_cast<GLsizei>(d.size.y));
}

// Must follow beginFrame(); without it the call does nothing. It closes the painter's frame, draws
// it, brings the offscreen picture to the window and waits for the frame before. Swapping the
// window is left to the caller.
void Renderer::endFrame() {
  Impl& d = *impl_;
  if (!d.inFrame) return;
  d.painter.endFrame();
  d.drawUi();
  d.inFrame = false;
  if (d.targetInUse) d.target.resolve(0, static_cast<int>(d.size.x), static_cast<int>(d.size.y));
  d.targetInUse = false;
  // At most one frame queued behind the one being drawn. A window's swap paces frames like
  // this, but an offscreen (pbuffer) swap does nothing, and the frames a software driver had
  // yet to draw piled up in its queue, a third of a megabyte each.
  if (d.frameFence) {
    // The fence waited for is the one set at the end of the last frame. After the time limit the
    // frame simply goes on, so a stuck driver cannot hang the game here.
    glClientWaitSync(d.frameFence, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);  // 1 s at most
    glDeleteSync(d.frameFence);
  }
  d.frameFence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  // Sends the commands and the new fence to the driver now rather than whenever its buffer fills.
  glFlush();
  // A GL error means a bug of ours; say so once rather than every frame.
  if (const std::string e = gl::errorText(); !e.empty() && !d.reportedGlError) {
    d.reportedGlError = true;
    log::error("render", "GL error during the frame: " + e);
  }
  // Wall time since beginFrame(), so an atlas rebuild and the wait on the fence are part of the
  // figure.
  d.stats.cpuMilliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - d.frameStart).count();
}

// The whole frame in the required order. The interface source runs after the world so that it can
// use what this frame set, such as the screen size.
void Renderer::render(World& world, Vec2 drawableSize, float deltaTime) {
  beginFrame(drawableSize, deltaTime);
  renderWorld(world);
  if (uiSource_) uiSource_(world, ui());
  endFrame();
}

Image Renderer::drawMeshIcon(const MeshIcon& icon, int width, int height) {
  if (icon.parts.empty()) return {};
  return impl_->drawMeshIcon(icon, width, height, "(baked)");
}

// Reads the window's framebuffer, so call it after endFrame() and before the swap: earlier the
// picture may still be in the offscreen target, and afterwards the back buffer's contents are
// undefined. It waits for the GPU to finish.
Image Renderer::readPixels() {
  Impl& d = *impl_;
  Image img;
  img.width = static_cast<int>(d.size.x);
  img.height = static_cast<int>(d.size.y);
  img.rgba.assign(static_cast<std::size_t>(img.width) * img.height * 4, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
  if (samples > 0) {
    // A multisampled window cannot be read directly: resolve into a plain renderbuffer of
    // the window's own format (a resolving blit refuses a format change).
    if (!d.resolveFbo || d.resolveW != img.width || d.resolveH != img.height) {
      GLint alphaBits = 0;
      glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
      if (!d.resolveFbo) glGenFramebuffers(1, &d.resolveFbo);
      if (!d.resolveRbo) glGenRenderbuffers(1, &d.resolveRbo);
      glBindRenderbuffer(GL_RENDERBUFFER, d.resolveRbo);
      glRenderbufferStorage(GL_RENDERBUFFER, alphaBits > 0 ? GL_RGBA8 : GL_RGB8, img.width, img.height);
      glBindFramebuffer(GL_FRAMEBUFFER, d.resolveFbo);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, d.resolveRbo);
      // Remembered so that repeated captures reuse the buffer until the window's size changes.
      d.resolveW = img.width;
      d.resolveH = img.height;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.resolveFbo);
    glBlitFramebuffer(0, 0, img.width, img.height, 0, 0, img.width, img.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.resolveFbo);
    if (const std::string e = gl::errorText(); !e.empty())
      log::error("render", "resolving the multisampled frame for reading failed: " + e);
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<std::uint8_t> raw(img.rgba.size());
  glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  const std::size_t row = static_cast<std::size_t>(img.width) * 4;
  // GL hands over the bottom row first, while images start at the top, so row 0 is copied from the
  // last row read.
  for (int y = 0; y < img.height; ++y)
    std::memcpy(img.rgba.data() + static_cast<std::size_t>(y) * row,
                raw.data() + static_cast<std::size_t>(img.height - 1 - y) * row, row);
  // The window's alpha is a leftover of blending, and kept in the image it would make parts of a
  // screenshot see-through.
  for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return img;
}

bool Renderer::screenshot(const std::filesystem::path& path) {
  const Image img = readPixels();
  if (img.width <= 0 || img.height <= 0) {
    log::error("render", "screenshot: nothing drawn yet");
    return false;
  }
  std::error_code ec;
  // A failure here is not reported on its own, as the write that follows then fails and logs the
  // path.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (!stbi_write_png(path.string().c_str(), img.width, img.height, 4, img.rgba.data(), img.width * 4)) {
    log::error("render", "screenshot: cannot write \"" + path.string() + "\"");
    return false;
  }
  log::info("render", "screenshot written to " + path.string());
  return true;
}

// ---- a lost context ----

void Renderer::releaseGpuResources() {
  Impl& d = *impl_;
  // Read before destroy(), which clears the flag; the programs are deleted after it and still need
  // to know.
  const bool live = d.hasContext;
  d.destroy();
  for (gl::Program* p : {&d.meshProgram, &d.depthProgram, &d.skyProgram, &d.particleProgram, &d.decalProgram,
                         &d.lineProgram, &d.uiProgram}) {
    if (live && p->id()) glDeleteProgram(p->id());
    p->forget();
  }
}

bool Renderer::restoreGpuResources(std::string* error) {
  // What is left belongs to the old context: forgotten, never freed in the new one, where the
  // same names may already mean something else.
  impl_->hasContext = false;
  releaseGpuResources();
  // A new Impl starts with empty caches, so meshes, shadow map and atlas are made again as they
  // are needed. Only the options are carried over, while uiSource_ lives in the Renderer and is
  // not affected.
  auto fresh = std::make_unique<Impl>();
  fresh->options = impl_->options;
  // The flag makes the next renderWorld() rebuild the merged groups, whose CPU copies were
  // released after their first upload.
  fresh->regroupStill = true;
  impl_ = std::move(fresh);
  std::string why;
  if (!impl_->init(why)) {
    log::error("render", "renderer not restored in the new GL context: " + why);
    if (error) *error = why;
    return false;
  }
  log::info("render", "GPU resources rebuilt in a new GL context");
  return true;
}

void Renderer::setStaticBatching(bool on) { impl_->options.staticBatching = on; }

// The render scale is passed through for each level. High changes nothing else, so it stands for
// the defaults of RenderQuality, and Medium keeps their shadows and particle density.
RenderQuality qualityPreset(QualityLevel level, float renderScale) {
  RenderQuality q;
  q.renderScale = renderScale;
  switch (level) {
    case QualityLevel::Low:
      q.shadows = false;
      q.shadowMapSize = 0;
      q.msaaSamples = 0;
      q.particleDensity = 0.5f;
      break;
    case QualityLevel::Medium:
      q.shadowMapSize = 1024;
      q.msaaSamples = 2;
      break;
    case QualityLevel::High:
      break;
  }
  return q;
}

// Changes options only. The next renderWorld() compares them with what exists and makes the target
// and the shadow map again where needed, so this needs no GL context of its own.
void Renderer::setQuality(const RenderQuality& q) {
  RendererOptions& o = impl_->options;
  // Clamping does not help against NaN, since comparisons with it are false; such a value becomes
  // full scale instead.
  o.renderScale = std::isfinite(q.renderScale) ? std::clamp(q.renderScale, 0.5f, 1.0f) : 1.0f;
  o.msaaSamples = std::max(q.msaaSamples, 0);
  o.shadows = q.shadows && q.shadowMapSize > 0;
  // The old size stays while shadows are off; quality() then reports 0 for it.
  if (o.shadows) o.shadowMapSize = q.shadowMapSize;
  o.particleDensity = std::isfinite(q.particleDensity) ? std::clamp(q.particleDensity, 0.0f, 1.0f) : 1.0f;
}

RenderQuality Renderer::quality() const {
  const RendererOptions& o = impl_->options;
  return {o.renderScale, o.msaaSamples, o.shadows, o.shadows ? o.shadowMapSize : 0, o.particleDensity};
}

RenderTargets Renderer::targets() const {
  const Impl& d = *impl_;
  // The sizes describe the last world drawn, not the current options. Without a shadow framebuffer
  // the size is given as 0, even if a map was asked for and refused.
  return {d.worldW, d.worldH, d.worldSamples, d.worldOffscreen, d.shadowFbo ? d.shadowSize : 0};
}

const RenderStats& Renderer::stats() const { return impl_->stats; }
Vec2 Renderer::drawableSize() const { return impl_->size; }

}  // namespace engine::render
