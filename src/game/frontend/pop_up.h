#pragma once
// The older single-button popup: a title, a message and one button whose action runs before
// the popup destroys its own object. Its sounds play only when "Sounds" reads "True".
#include <functional>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"

namespace game {

class PopUp : public engine::Behaviour {
 public:
  engine::Handle<engine::ui::Text> title;
  engine::Handle<engine::ui::Text> message;
  engine::Handle<engine::ui::Text> buttonLabel;
  engine::AssetRef popupSound;
  engine::AssetRef clicked;
  std::function<void()> action;

  void start() override;
  void setPopUp(const std::string& label, const std::string& des, const std::string& btnText,
                std::function<void()> act);
  void PopUpAction();
  void closePopUp();
  // Plays a clip once over whatever the popup's source plays, behind the "Sounds" gate.
  void Sound(const engine::AssetRef& clip);
};

}  // namespace game
