/*
 * Keeps the ordered table of named sprites and turns its entries into CPU images. Definitions come
 * from the built-in set, registered sets, mesh icons read from JSON or direct calls, and they all
 * pass through define, which bumps the version. Painting can run ahead on a background thread over
 * a copy of the table; the version stored with it decides whether paintAll may use the result. The
 * mutex guards only that background painting, not the table, so definitions and lookups must not
 * run on different threads at once.
 */
#include "engine/render/sprite_atlas.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "engine/render/render_scene.h"
#include "engine/render/sprite_images.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"

namespace engine::render {

namespace {
struct RegisteredSet {
  std::string name;
  SpriteSet set;
};
// A function-local static is built on first use, so a set can register from a static initialiser
// in another source file before this one's globals are ready.
std::vector<RegisteredSet>& registeredSets() {
  static std::vector<RegisteredSet> sets;
  return sets;
}
SpriteAtlas* g_atlas = nullptr;  // once instance() has built it

// The order of the checks is the precedence: a mesh icon gives an empty image even if a painter is
// set, then come ready pixels, then encoded bytes, then the painter. An entry with none of these
// becomes a transparent canvas of its size.
Image paintOne(const SpriteInfo& s) {
  if (s.meshIcon) return {};
  if (s.image) return *s.image;
  // Checked when it was defined, so it decodes here too (the same pixels every time).
  if (s.encoded) return decodeImage(s.encoded->data(), s.encoded->size());
  SpriteCanvas canvas(s.width, s.height);
  if (s.paint) s.paint(canvas);
  return canvas.image();
}

// The painters are independent and pure: a few threads paint the table side by side.
std::vector<Image> paintTable(const std::vector<SpriteInfo>& table) {
  std::vector<Image> images(table.size());
  // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into one
  // worker.
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  // The shared counter hands each index to exactly one worker, so the threads write to different
  // elements of images and need no lock. A slow sprite holds up only its own worker.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < table.size(); i = next++) images[i] = paintOne(table[i]);
  };
  std::vector<std::thread> pool;
  // Counting starts at 1 because the calling thread does a share of the work itself.
  for (unsigned t = 1; t < workers; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  return images;
}
}  // namespace

SpriteAtlas& SpriteAtlas::instance() {
  static SpriteAtlas atlas;
  return atlas;
}

bool SpriteAtlas::registerSet(const char* name, SpriteSet set) {
  registeredSets().push_back({name, set});
  if (g_atlas) set(*g_atlas);
  return true;
}

// Sets in name order, so the table (and the packed texture) does not depend on the order in
// which the linker runs static initialisers.
SpriteAtlas::SpriteAtlas() {
  // Built-ins come first, so a registered set that defines the same name replaces the engine's
  // picture.
  registerBuiltinSprites(*this);
  auto sets = registeredSets();
  std::sort(sets.begin(), sets.end(), [](const RegisteredSet& a, const RegisteredSet& b) { return a.name < b.name; });
  for (const RegisteredSet& s : sets) s.set(*this);
  g_atlas = this;
}

// A std::thread destroyed while still joinable ends the program, so a painting nobody collected is
// waited for here.
SpriteAtlas::~SpriteAtlas() {
  std::lock_guard lock(paintingMutex_);
  joinPainting();
}

void SpriteAtlas::startPainting() {
  std::lock_guard lock(paintingMutex_);
  // A finished painting stays joinable until it is collected, so a second start does nothing
  // before takePainting has run.
  if (painting_.joinable()) return;
  paintedVersion_ = version_;
  // The workers paint a copy of the table, so definitions made meanwhile do not race them
  // (they only make the result stale, and paintAll paints afresh then).
  painting_ = std::thread([this, table = sprites_] { painted_ = paintTable(table); });
}

// Call with paintingMutex_ held. The painting thread never takes that mutex, so waiting under it
// cannot deadlock, and once joined its write to painted_ can be read.
void SpriteAtlas::joinPainting() {
  if (painting_.joinable()) painting_.join();
}

std::vector<Image> SpriteAtlas::paintAll() {
  std::vector<Image> out = takePainting(version_);
  // A stale or missing painting comes back empty, which differs in size from any table that has
  // entries.
  if (out.size() != sprites_.size()) out = paintTable(sprites_);
  return out;
}

std::vector<Image> SpriteAtlas::takePainting(int version) {
  std::lock_guard lock(paintingMutex_);
  joinPainting();
  std::vector<Image> out;
  // The pictures are given out once: afterwards the stored version is -1, which no table version
  // equals, since those start at 0 and only rise.
  if (paintedVersion_ == version) out = std::move(painted_);
  painted_.clear();
  paintedVersion_ = -1;
  return out;
}

void SpriteAtlas::define(SpriteInfo info) {
  info.width = std::clamp(info.width, 1, 1024);
  info.height = std::clamp(info.height, 1, 1024);
  for (auto& s : sprites_)
    if (s.name == info.name) {
      // Replacing in place keeps the sprite's index, so the order of sprites() and of the painted
      // images stays the same.
      s = std::move(info);
      ++version_;
      return;
    }
  sprites_.push_back(std::move(info));
  ++version_;
}

// The pointer refers into the table and may dangle after the next define, which can move the
// vector's storage.
const SpriteInfo* SpriteAtlas::find(std::string_view name) const {
  for (const auto& s : sprites_)
    if (s.name == name) return &s;
  return nullptr;
}

std::vector<std::string> SpriteAtlas::names() const {
  std::vector<std::string> out;
  out.reserve(sprites_.size());
  for (const auto& s : sprites_) out.push_back(s.name);
  return out;
}

void SpriteAtlas::defineMeshIcon(std::string name, int width, int height, MeshIcon icon) {
  SpriteInfo info;
  info.name = std::move(name);
  info.width = width;
  info.height = height;
  info.meshIcon = std::make_shared<const MeshIcon>(std::move(icon));
  define(std::move(info));
}

void IconPart::describe(Fields<IconPart, IconPart>& f) {
  f.field("generator", &IconPart::generator);
  f.field("params", &IconPart::params);
  f.field("position", &IconPart::position);
  f.field("rotation", &IconPart::rotation);
  f.field("scale", &IconPart::scale);
  f.field("color", &IconPart::color);
}

namespace {
// Icons are read without a scene, so a reference to an object resolves to nothing.
class IconContext : public LoadContext {
 public:
  GameObject* resolveObject(const std::string&) override { return nullptr; }
};
}  // namespace

void SpriteAtlas::loadMeshIcons(const nlohmann::json& doc, const std::string& file) {
  IconContext ctx;
  ctx.file = file;
  if (!doc.is_object() || !doc.contains("icons") || !doc["icons"].is_object())
    ctx.fail("expected an object with an \"icons\" object");
  LoadContext::Scope top(ctx, "icons");
  struct Read {
    std::string name;
    Vec2 size;
    MeshIcon icon;
  };
  // Entries are collected first and defined only after the whole document has been read, so an
  // error in the last icon leaves the table untouched.
  std::vector<Read> read;
  for (const auto& [name, entry] : doc["icons"].items()) {
    LoadContext::Scope s(ctx, name);
    if (!entry.is_object()) ctx.fail("expected an object with \"size\" and \"parts\"");
    Read r{name, {256, 112}, {}};
    for (const auto& [member, value] : entry.items()) {
      LoadContext::Scope m(ctx, member);
      if (member == "size") {
        FieldTraits<Vec2>::read(r.size, value, ctx);
        if (r.size.x < 8 || r.size.y < 8 || r.size.x > 1024 || r.size.y > 1024) ctx.fail("size must be 8..1024 pixels");
      } else if (member == "view") {
        FieldTraits<Vec3>::read(r.icon.viewAngles, value, ctx);
      } else if (member == "outline") {
        FieldTraits<bool>::read(r.icon.outline, value, ctx);
      } else if (member == "parts") {
        FieldTraits<std::vector<IconPart>>::read(r.icon.parts, value, ctx);
        for (std::size_t i = 0; i < r.icon.parts.size(); ++i)
          if (r.icon.parts[i].generator.empty()) {
            LoadContext::Scope p(ctx, std::to_string(i));
            ctx.fail("a part needs a \"generator\"");
          }
      } else {
        ctx.fail("unknown member \"" + member + "\"");
      }
    }
    if (r.icon.parts.empty()) ctx.fail("an icon needs at least one part");
    read.push_back(std::move(r));
  }
  for (auto& r : read)
    defineMeshIcon(r.name, static_cast<int>(r.size.x), static_cast<int>(r.size.y), std::move(r.icon));
}

MeshIcon meshIconFromObject(const GameObject& root) {
  MeshIcon icon;
  const Mat4 toRoot = glm::inverse(root.localToWorld());
  std::vector<const GameObject*> stack{&root};
  while (!stack.empty()) {
    const GameObject* o = stack.back();
    stack.pop_back();
    // What is switched off or hidden (a muzzle flash) is not part of the picture; the root's
    // own switch is not asked, since a template's root often waits switched off.
    for (const GameObject* c : o->children())
      if (c->activeSelf() && c->visible()) stack.push_back(c);
    for (const auto& b : o->behaviours()) {
      const auto* mr = dynamic_cast<const MeshRenderer*>(b.get());
      if (!mr || mr->generator.empty() || !mr->enabled()) continue;
      // Position, rotation and scale relative to the root (no shear in a weapon's parts).
      const Mat4 m = toRoot * o->localToWorld();
      IconPart part;
      part.generator = mr->generator;
      part.params = mr->params;
      part.position = Vec3(m[3]);
      // The lengths of the matrix columns are the scale, and dividing by them leaves the pure
      // rotation: a first column of (0, 2, 0) gives scale 2 and axis (0, 1, 0).
      part.scale = Vec3(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
      const glm::mat3 r{Vec3(m[0]) / part.scale.x, Vec3(m[1]) / part.scale.y, Vec3(m[2]) / part.scale.z};
      part.rotation = toEulerDegrees(glm::quat_cast(r));
      part.color = mr->color;
      icon.parts.push_back(std::move(part));
    }
  }
  return icon;
}

// Paints afresh on every call and leaves a background painting alone.
Image SpriteAtlas::paint(std::string_view name) const {
  const SpriteInfo* s = find(name);
  return s ? paintOne(*s) : Image{};
}

}  // namespace engine::render
