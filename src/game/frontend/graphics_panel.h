#pragma once
// The graphics page over the settings screen: render scale, the quality preset and battery
// saver. A modal panel, inactive until the settings' GRAPHICS button opens it; its BACK (and
// Escape, the pad's B) closes it onto the settings again. It finds its rows by name under its
// own object ("Box/RenderScale/Slider", "Box/Quality/Button", ...; a missing row is skipped),
// shows what is in force whenever it opens, and stores each change at once; the renderer
// reads the settings every frame (game/state/comfort_settings.h), so they apply live.
#include <string>

#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"

namespace game {

class GraphicsPanel : public engine::Behaviour {
 public:
  void awake() override;
  void onEnable() override;

  void Open();
  void Close();
  void Refresh();
  void QualityClicked();
  void BatterySaverClicked();

  // What a preset changes, as its row says it: "SHADOWS OFF, NO SMOOTHING, FEWER EFFECTS".
  static std::string qualityDetail(int level);

 private:
  engine::Handle<engine::ui::Slider> scaleSlider_;
  engine::Handle<engine::ui::Text> scaleValue_, qualityLabel_, qualityDetail_, saverLabel_;
  engine::Handle<engine::ui::Image> qualityImage_, saverImage_;
  engine::Handle<engine::ui::Button> qualityButton_, saverButton_;
  bool refreshing_ = false;
};

}  // namespace game
