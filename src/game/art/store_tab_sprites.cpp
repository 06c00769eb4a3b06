// The general store's tab plates: a solid rounded plate for the selected tab and a faint one
// for the others (both white, tinted by the tab's colour), sliced like "rounded".
#include "engine/render/sprite_atlas.h"

namespace game {
namespace {

using namespace engine::render;
using namespace engine::render::shape;
using engine::Color;

constexpr Color kWhite{1, 1, 1, 1};

void paintTabOn(SpriteCanvas& c) {
  c.fill(rect({1, 1}, {47, 47}, 14), kWhite);
  c.fill(rect({4, 3}, {44, 14}, 8), withAlpha(kWhite, 0.35f));
}

void paintTabOff(SpriteCanvas& c) { c.fill(rect({1, 1}, {47, 47}, 14), withAlpha(kWhite, 0.28f)); }

}  // namespace

ROTLINE_SPRITES(store_tab_pictures) {
  atlas.define({"tab_on", 48, 48, 16, paintTabOn});
  atlas.define({"tab_off", 48, 48, 16, paintTabOff});
}

}  // namespace game
