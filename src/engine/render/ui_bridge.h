#pragma once
// Draws the widget layer (engine/ui) through the UI painter: its draw list of pictures and
// labels becomes sprites, nine slices, fills and text of the atlas, and the atlas's sprites
// and font measure are handed to the widget layer so layout sees the real sizes.
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/ui_painter.h"
#include "engine/ui/draw_list.h"

namespace engine {
class World;
}

namespace engine::render {

// Registers every atlas sprite (native size, nine-slice border) with the world's
// ui::SpriteRegistry. No GL involved: the headless game calls it too, so layout that
// depends on a sprite's size is the same with and without a window.
void registerSprites(World& world);

// Installs the painter's text measure in the world's ui::UiSystem (the painter must outlive
// the world's use of it; the renderer's does).
void installTextMeasure(World& world, const UiPainter& painter);

// Paints a laid-out draw list, back to front.
void drawUiItems(UiPainter& painter, const std::vector<ui::DrawItem>& items);

// A renderer UI source for the widget layer: on first use in a world it registers the
// sprites and the measure, then each frame lays the canvases out for the drawable size and
// paints them.
Renderer::UiSource widgetUiSource();

}  // namespace engine::render
