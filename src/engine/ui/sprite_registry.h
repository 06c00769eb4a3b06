#pragma once
// Sprites are named pictures with a size of their own (and, for pictures that stretch
// without distorting their corners, a 9-slice border). Widgets refer to them by name; the
// pixels come with the renderer, which registers each picture it builds.
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/math.h"
#include "engine/scene/system.h"

namespace engine::ui {

struct SpriteInfo {
  Vec2 size{0.0f};    // native size, canvas units (= pixels at the 1280x720 reference)
  Vec4 border{0.0f};  // 9-slice insets: left, bottom, right, top
};

class SpriteRegistry : public System {
 public:
  explicit SpriteRegistry(World&) {}

  // Adds or replaces a sprite. A negative or non-finite size or border is logged and taken as 0.
  void define(const std::string& name, Vec2 size, Vec4 border = Vec4(0.0f));
  const SpriteInfo* find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  std::size_t count() const { return sprites_.size(); }
  void clear() { sprites_.clear(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, SpriteInfo, Hash, std::equal_to<>> sprites_;
};

}  // namespace engine::ui
