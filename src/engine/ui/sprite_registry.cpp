#include "engine/ui/sprite_registry.h"

#include <cmath>

#include "engine/core/log.h"

namespace engine::ui {
namespace {
float sane(float v, const std::string& name, const char* what) {
  if (std::isfinite(v) && v >= 0.0f) return v;
  log::warn("ui", "sprite \"" + name + "\": bad " + what + " " + std::to_string(v) + ", taken as 0");
  return 0.0f;
}
}  // namespace

void SpriteRegistry::define(const std::string& name, Vec2 size, Vec4 border) {
  if (name.empty()) {
    log::warn("ui", "a sprite needs a name; ignored");
    return;
  }
  SpriteInfo info;
  info.size = Vec2(sane(size.x, name, "width"), sane(size.y, name, "height"));
  for (int i = 0; i < 4; ++i) info.border[i] = sane(border[i], name, "border");
  sprites_[name] = info;
}

const SpriteInfo* SpriteRegistry::find(std::string_view name) const {
  auto it = sprites_.find(name);
  return it == sprites_.end() ? nullptr : &it->second;
}

}  // namespace engine::ui
