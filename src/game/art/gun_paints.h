#pragma once
// The steel, wood and outline every painted weapon side view is drawn in, so the HUD's guns
// and the Arsenal's extra ones stay one set.
#include "engine/render/sprite_atlas.h"

namespace game::gun_paints {

inline const engine::Color kGunInk = engine::render::hexColor(0x101214);

inline engine::render::Paint steel(float y0, float y1) {
  return engine::render::Paint::vertical(y0, engine::render::hexColor(0x7a8088), y1,
                                         engine::render::hexColor(0x2a2e34));
}
inline engine::render::Paint darkSteel(float y0, float y1) {
  return engine::render::Paint::vertical(y0, engine::render::hexColor(0x50555c), y1,
                                         engine::render::hexColor(0x1c1f24));
}
inline engine::render::Paint wood(float y0, float y1) {
  return engine::render::Paint::vertical(y0, engine::render::hexColor(0xc0783a), y1,
                                         engine::render::hexColor(0x6a3816));
}
// One part of a gun: filled, with the dark outline.
inline void gunPart(engine::render::SpriteCanvas& c, const engine::render::Shape& s, const engine::render::Paint& p) {
  c.outlined(s, p, kGunInk, 3);
}

}  // namespace game::gun_paints
