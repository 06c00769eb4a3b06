#include "app/touch_overlay.h"

#include <string_view>

#include "engine/input/touch_controls.h"
#include "engine/render/ui_painter.h"

namespace app {
namespace {
std::string_view iconFor(std::string_view name) {
  struct Entry {
    std::string_view control, icon;
  };
  static constexpr Entry kIcons[] = {{"fire", "icon_fire"},       {"aim", "icon_aim"},
                                     {"jump", "icon_jump"},       {"crouch", "icon_crouch"},
                                     {"reload", "icon_reload"},   {"melee", "icon_melee"},
                                     {"throwGrenade", "grenade"}, {"switchWeapon", "icon_swap"},
                                     {"run", "icon_arrow_right"}, {"grenadeCharge", "icon_skull"}};
  for (const auto& e : kIcons)
    if (e.control == name) return e.icon;
  return "circle";
}
}  // namespace

void drawTouchControls(const engine::TouchControls& touch, engine::render::UiPainter& p) {
  for (const engine::TouchControl& c : touch.controls()) {
    const float r = c.radius;
    if (c.kind == engine::TouchControl::Kind::Stick) {
      p.fillCircle(c.center, r, {1, 1, 1, c.pressed ? 0.16f : 0.09f});
      p.strokeCircle(c.center, r, {1, 1, 1, 0.35f}, 3.0f);
      p.fillCircle(c.knob, r * 0.42f, {1, 1, 1, c.pressed ? 0.55f : 0.35f});
      continue;
    }
    const bool fire = c.name == "fire";
    const engine::Color base = fire ? engine::Color{0.85f, 0.2f, 0.15f, 1} : engine::Color{0.1f, 0.1f, 0.1f, 1};
    p.fillCircle(c.center, r, {base.r, base.g, base.b, c.pressed ? 0.62f : 0.38f});
    p.strokeCircle(c.center, r, {1, 1, 1, c.pressed ? 0.7f : 0.3f}, 2.0f);
    const float s = r * 0.62f;
    p.sprite(iconFor(c.name), {c.center.x - s, c.center.y - s}, {c.center.x + s, c.center.y + s},
             {1, 1, 1, c.pressed ? 0.95f : 0.75f});
  }
}

}  // namespace app
