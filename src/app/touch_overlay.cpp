#include "app/touch_overlay.h"

#include <algorithm>

#include "engine/input/touch_controls.h"
#include "engine/render/ui_painter.h"

namespace app {

void drawTouchControls(const engine::TouchControls& touch, engine::render::UiPainter& p) {
  // The alphas below are the look at the layout's default opacity; the player's setting
  // scales them all alike.
  const float k = touch.layout().opacity / engine::TouchLayout::kDefaultOpacity;
  auto alpha = [k](float a) { return std::min(1.0f, a * k); };
  for (const engine::TouchControl& c : touch.controls()) {
    if (c.hud) continue;  // the HUD draws its own widget there
    const float r = c.radius;
    if (c.kind == engine::TouchControl::Kind::Stick) {
      p.fillCircle(c.center, r, {1, 1, 1, alpha(c.pressed ? 0.16f : 0.09f)});
      p.strokeCircle(c.center, r, {1, 1, 1, alpha(0.35f)}, 3.0f);
      p.fillCircle(c.knob, r * 0.42f, {1, 1, 1, alpha(c.pressed ? 0.55f : 0.35f)});
      continue;
    }
    const bool fire = c.name == "fire";
    const engine::Color base = fire ? engine::Color{0.85f, 0.2f, 0.15f, 1} : engine::Color{0.1f, 0.1f, 0.1f, 1};
    p.fillCircle(c.center, r, {base.r, base.g, base.b, alpha(c.pressed ? 0.62f : 0.38f)});
    p.strokeCircle(c.center, r, {1, 1, 1, alpha(c.pressed ? 0.7f : 0.3f)}, 2.0f);
    const float s = r * 0.62f;
    p.sprite(c.icon.empty() ? "circle" : c.icon, {c.center.x - s, c.center.y - s}, {c.center.x + s, c.center.y + s},
             {1, 1, 1, alpha(c.pressed ? 0.95f : 0.75f)});
  }
}

}  // namespace app
