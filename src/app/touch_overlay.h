#pragma once
// Draws the on-screen touch controls, semi-transparent, over the game's own interface.
namespace engine {
class TouchControls;
namespace render {
class UiPainter;
}
}  // namespace engine

namespace app {
void drawTouchControls(const engine::TouchControls& touch, engine::render::UiPainter& painter);
}
