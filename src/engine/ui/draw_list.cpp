#include "engine/ui/draw_list.h"

#include <cmath>

#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

std::vector<DrawItem> collectDrawList(World& world, Vec2 screenSize) {
  auto& ui = world.system<UiSystem>();
  ui.setScreenSize(screenSize);
  ui.layout();
  return ui.drawList();
}

std::vector<Vec2> fillShape(const DrawItem& item) {
  const std::vector<Vec2> whole = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  if (item.kind != DrawItem::Kind::Image || item.imageType != ImageType::Filled) return whole;
  const float f = std::isnan(item.fillAmount) ? 0.0f : clamp01(item.fillAmount);
  if (f <= 0.0f) return {};
  switch (item.fillMethod) {
    case FillMethod::Horizontal:
      if (item.fillOrigin == 1) return {{1 - f, 0}, {1, 0}, {1, 1}, {1 - f, 1}};
      return {{0, 0}, {f, 0}, {f, 1}, {0, 1}};
    case FillMethod::Vertical:
      // Origin 0 is the bottom; y grows downward here.
      if (item.fillOrigin == 1) return {{0, 0}, {1, 0}, {1, f}, {0, f}};
      return {{0, 1 - f}, {1, 1 - f}, {1, 1}, {0, 1}};
    case FillMethod::Radial360: {
      if (f >= 1.0f) return whole;
      // Start angle of each origin (bottom, right, top, left) in screen terms: angle 0 points
      // right, angles grow clockwise on screen (y down).
      constexpr float kPi = 3.14159265358979f;
      const float starts[4] = {kPi * 0.5f, 0.0f, -kPi * 0.5f, kPi};
      const float start = starts[std::clamp(item.fillOrigin, 0, 3)];
      const float sweep = 2.0f * kPi * f * (item.fillClockwise ? 1.0f : -1.0f);
      // Points on the square's edge along each ray from the centre, one every few degrees.
      auto edgePoint = [](float a) {
        const Vec2 d(std::cos(a), std::sin(a));
        const float m = std::max(std::abs(d.x), std::abs(d.y));
        return Vec2(0.5f) + d * (0.5f / m);
      };
      std::vector<Vec2> out{{0.5f, 0.5f}};
      const int steps = std::max(2, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 32.0f))));
      for (int i = 0; i <= steps; ++i) out.push_back(edgePoint(start + sweep * static_cast<float>(i) / steps));
      return out;
    }
  }
  return whole;
}

}  // namespace engine::ui
