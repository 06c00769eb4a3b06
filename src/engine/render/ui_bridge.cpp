/*
 * Feeds the widget layer what its layout needs, then turns the resulting draw list into painter
 * calls. The source from widgetUiSource runs that path on every call: refresh, screen size,
 * layout, paint. UiBridgeState, kept per world, remembers what was handed over, so this path
 * registers sprites again only when the atlas version changes.
 */
#include "engine/render/ui_bridge.h"

#include "engine/render/sprite_atlas.h"
#include "engine/scene/world.h"
#include "engine/ui/sprite_registry.h"
#include "engine/ui/ui_system.h"

namespace engine::render {

namespace {
HAlign hAlign(ui::TextAnchor a) {
  switch (a) {
    case ui::TextAnchor::UpperCenter:
    case ui::TextAnchor::MiddleCenter:
    case ui::TextAnchor::LowerCenter:
      return HAlign::Center;
    case ui::TextAnchor::UpperRight:
    case ui::TextAnchor::MiddleRight:
    case ui::TextAnchor::LowerRight:
      return HAlign::Right;
    default:
      return HAlign::Left;
  }
}
VAlign vAlign(ui::TextAnchor a) {
  switch (a) {
    case ui::TextAnchor::MiddleLeft:
    case ui::TextAnchor::MiddleCenter:
    case ui::TextAnchor::MiddleRight:
      return VAlign::Middle;
    case ui::TextAnchor::LowerLeft:
    case ui::TextAnchor::LowerCenter:
    case ui::TextAnchor::LowerRight:
      return VAlign::Bottom;
    default:
      return VAlign::Top;
  }
}

// Marks a world as connected: the sprites and measure go in once per world.
struct UiBridgeState : System {
  explicit UiBridgeState(World&) {}
  int atlasVersion = -1;
  bool measured = false;
};
}  // namespace

void registerSprites(World& world) {
  auto& registry = world.system<ui::SpriteRegistry>();
  for (const SpriteInfo& s : SpriteAtlas::instance().sprites())
    registry.define(s.name, Vec2(static_cast<float>(s.width), static_cast<float>(s.height)),
                    Vec4(static_cast<float>(s.border)));
  // Recorded here rather than by the caller, so a direct call also spares widgetUiSource a second
  // registration.
  world.system<UiBridgeState>().atlasVersion = SpriteAtlas::instance().version();
}

void installTextMeasure(World& world, const UiPainter& painter) {
  const UiPainter* p = &painter;
  // The lambda holds a bare pointer, so it stays installed without keeping the painter alive.
  world.system<ui::UiSystem>().setTextMeasure([p](std::string_view text, float fontSize, float wrapWidth) {
    return p->measureText(text, fontSize, FontStyle::Regular, wrapWidth);
  });
  world.system<UiBridgeState>().measured = true;
}

void drawUiItems(UiPainter& painter, const std::vector<ui::DrawItem>& items) {
  for (const ui::DrawItem& item : items) {
    // Skipping comes before the clip is pushed, so pushes and pops stay paired.
    if (item.rect.empty() || item.color.a <= 0.0f) continue;
    if (item.clipped) painter.pushClip(item.clip.min, item.clip.max);
    if (item.kind == ui::DrawItem::Kind::Text) {
      if (!item.text.empty() && item.fontSize > 0.0f)
        painter.textBox(item.text, item.rect.min, item.rect.max, item.fontSize, item.color, hAlign(item.alignment),
                        vAlign(item.alignment), item.bold ? FontStyle::Bold : FontStyle::Regular, item.wrap);
    } else if (item.imageType == ui::ImageType::Filled) {
      // Tested before the empty sprite name because spritePolygon fills a nameless shape with
      // plain colour. Points are fractions of the rect: x 0.5 in a rect from 10 to 110 lands at
      // 60. Fewer than three points draw nothing.
      const std::vector<Vec2> shape = ui::fillShape(item);
      painter.spritePolygon(item.sprite, item.rect.min, item.rect.max, shape.data(), static_cast<int>(shape.size()),
                            item.color);
    } else if (item.sprite.empty()) {
      painter.fillRect(item.rect.min, item.rect.max, item.color);
    } else if (item.imageType == ui::ImageType::Sliced) {
      painter.spriteSliced(item.sprite, item.rect.min, item.rect.max, item.color, item.border);
    } else {
      // A border scale of 0 makes the insets zero, so even a sprite with a border is stretched
      // whole.
      painter.sprite(item.sprite, item.rect.min, item.rect.max, item.color, 0.0f);
    }
    if (item.clipped) painter.popClip();
  }
}

Renderer::UiSource widgetUiSource() {
  return [](World& world, UiPainter& painter) {
    auto& state = world.system<UiBridgeState>();
    if (state.atlasVersion != SpriteAtlas::instance().version()) registerSprites(world);
    if (!state.measured) installTextMeasure(world, painter);
    auto& ui = world.system<ui::UiSystem>();
    // Layout depends on the screen size and the sprites and measure above, and the draw list is
    // read only after it.
    ui.setScreenSize(painter.screenSize());
    ui.layout();
    drawUiItems(painter, ui.drawList());
  };
}

}  // namespace engine::render
