#pragma once
// The table of named pictures for the UI, drawn at start by small procedural painters
// instead of being shipped as image files. The engine paints its generic pictures (panels,
// buttons, gradients, UI glyphs, the crosshair and touch-control glyphs); a module adds its
// own with ROTLINE_SPRITES, and a renderer may add pictures of models (mesh icons). Each
// named sprite is painted into a CPU image here; the UI renderer packs them with the font
// glyphs into one texture, so a whole screen of icons and text is one draw call.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"
#include "engine/render/mesh.h"
#include "engine/render/sprite_canvas.h"

namespace engine {
class GameObject;
}

namespace engine::render {

// One mesh of a picture drawn from 3D parts, posed relative to the picture's model.
struct IconPart {
  MeshGeneratorName generator;
  MeshParams params;
  Vec3 position{0.0f};
  Vec3 rotation{0.0f};  // Euler degrees
  Vec3 scale{1.0f};
  Color color{1, 1, 1, 1};
  static void describe(Fields<IconPart, IconPart>& f);
};

// A picture of a model (a weapon) drawn by the renderer at start: the parts seen from
// viewAngles (default: from the right side, so a model facing +Z points right), lit from the
// upper left, with a dark outline like the painted icons.
struct MeshIcon {
  std::vector<IconPart> parts;
  Vec3 viewAngles{0.0f, -90.0f, 0.0f};
  bool outline = true;
  float padding = 0.06f;  // of the picture's size, each side
  // A pale back-light edge along the silhouette's upper right (0 = none, 1 = full rimColor).
  float rim = 0.0f;
  float brightness = 1.0f;  // scales the key light and the ambient
  std::uint8_t rimColor[3] = {235, 240, 225};
};

// The parts of every enabled MeshRenderer under root (root included) on objects switched on
// and visible, posed relative to root: a weapon template instantiated once becomes its own
// icon.
MeshIcon meshIconFromObject(const GameObject& root);

struct SpriteInfo {
  std::string name;
  int width = 0, height = 0;
  // Nine-slice border in pixels (0 = stretch the whole picture).
  int border = 0;
  std::function<void(SpriteCanvas&)> paint;
  // Set for pictures the renderer draws from meshes; paint is then unused.
  std::shared_ptr<const MeshIcon> meshIcon;
  // Set for pictures given as pixels; paint is then unused.
  std::shared_ptr<const Image> image;
  // Set for pictures read from files (sprite_images.h): the file's bytes, decoded whenever
  // the picture is painted, so that its pixels are held only until the atlas has copied
  // them (a few KB of PNG instead of the picture's pixels for the whole run).
  std::shared_ptr<const std::vector<std::uint8_t>> encoded;
};

class SpriteAtlas;
// Adds a module's pictures to an atlas (with SpriteAtlas::define).
using SpriteSet = void (*)(SpriteAtlas&);

// The table of named sprites. The engine's own and every registered set are defined when
// the atlas is first used; anything may define more later (weapon icons from meshes): a
// renderer rebuilds its atlas at the next frame.
class SpriteAtlas {
 public:
  static SpriteAtlas& instance();
  // Registers a set of pictures, defined after the engine's own, sets in name order. Meant
  // for static initialisers (ROTLINE_SPRITES); a set registered once the atlas exists is
  // defined at once. Returns true so it can initialise a static.
  static bool registerSet(const char* name, SpriteSet set);
  void define(SpriteInfo info);
  void defineMeshIcon(std::string name, int width, int height, MeshIcon icon);
  // Reads {"icons": {"name": {"size": [w, h], "view": [p, y, r], "parts": [...]}}}; throws
  // DataError naming the file and JSON pointer of the first bad entry (nothing is defined
  // then).
  void loadMeshIcons(const nlohmann::json& doc, const std::string& file);
  const SpriteInfo* find(std::string_view name) const;
  const std::vector<SpriteInfo>& sprites() const { return sprites_; }
  std::vector<std::string> names() const;
  // The painted (or read) picture; empty for an unknown name or a mesh icon (those need the
  // renderer).
  Image paint(std::string_view name) const;
  // Bumped by every definition.
  int version() const { return version_; }

  // Starts painting every painted picture of the table as it stands, on worker threads, so
  // that the painting overlaps whatever the caller does next (opening the window). Nothing
  // happens when a painting is already under way.
  void startPainting();
  // The pictures of sprites(), in its order (empty for mesh icons, which need the renderer):
  // the started painting's, waited for, when the table has not changed since; painted here
  // otherwise. The painters are pure, so both give the same pixels.
  std::vector<Image> paintAll();
  // The started painting's pictures, waited for, when it was started on the table's version
  // `version`; empty otherwise (none started, or started on another table). Reads nothing of
  // the table itself, so it may be called on any thread (the early packing fills the atlas
  // with them); paintAll paints afresh after.
  std::vector<Image> takePainting(int version);

  ~SpriteAtlas();

 private:
  SpriteAtlas();
  void joinPainting();
  std::vector<SpriteInfo> sprites_;
  int version_ = 0;
  std::mutex paintingMutex_;  // the painting's state below, taken from either thread
  std::thread painting_;
  std::vector<Image> painted_;
  int paintedVersion_ = -1;
};

// The engine's own pictures.
void registerBuiltinSprites(SpriteAtlas& atlas);

}  // namespace engine::render

// Defines a module's pictures, once, next to their painters:
//   ROTLINE_SPRITES(game_rewards) { atlas.define({"coin", 128, 128, 0, paintCoin}); }
// Test programs and the game link every module whole, so each set is always registered.
#define ROTLINE_SPRITES(Name)                                                    \
  static void rotlineSprites_##Name(::engine::render::SpriteAtlas& atlas);       \
  [[maybe_unused]] static const bool rotlineSpritesRegistered_##Name =           \
      ::engine::render::SpriteAtlas::registerSet(#Name, &rotlineSprites_##Name); \
  static void rotlineSprites_##Name([[maybe_unused]] ::engine::render::SpriteAtlas& atlas)
