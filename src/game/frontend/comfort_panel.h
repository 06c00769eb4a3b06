#pragma once
// The comfort, graphics and aiming rows of a settings panel: field of view, head bob,
// screen shake, frame cap, aim assist, gyro aiming and haptics (the look sensitivity row also gets
// its value shown). It finds its rows by name under its own object ("FieldOfView/Slider",
// "HeadBob/Button", ...; a row that is missing is skipped), shows the stored settings when
// it starts and whenever it is shown again, and stores each change at once; the game reads
// them live (game/state/comfort_settings.h).
#include <string>

#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"

namespace game {

class ComfortPanel : public engine::Behaviour {
 public:
  void awake() override;
  void onEnable() override;

  // Shows the stored settings on every row.
  void Refresh();
  void HeadBobClicked();
  void ShakeClicked();
  void FrameCapClicked();
  void GyroClicked();
  void GyroInvertClicked();
  void HapticsClicked();

  // The label a frame cap shows: "30", "60", "120" or "UNLIMITED".
  static std::string frameCapLabel(int fps);

 private:
  struct SliderRow {
    engine::Handle<engine::ui::Slider> slider;
    engine::Handle<engine::ui::Text> value;
  };
  struct ButtonRow {
    engine::Handle<engine::ui::Button> button;
    engine::Handle<engine::ui::Image> image;
    engine::Handle<engine::ui::Text> label;
  };
  SliderRow sliderRow(const char* name);
  ButtonRow buttonRow(const char* name);
  static void showSwitch(const ButtonRow& row, bool on);

  SliderRow fov_, sensitivity_, aimAssist_, gyroSpeed_;
  ButtonRow headBob_, shake_, frameCap_, gyro_, gyroInvert_, haptics_;
  bool refreshing_ = false;
};

}  // namespace game
