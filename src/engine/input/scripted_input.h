#pragma once
// Input from code: tests and the autoplay bot set axes and hold, press or release buttons
// and keys directly, or play a timeline of changes at given frames or times.
//
//   auto& script = world.system<engine::Input>().addSource<engine::ScriptedInput>();
//   script.play(engine::InputScript()
//                   .at(0).hold("Fire2").axis("Vertical", 1)      // run forward...
//                   .after(30).release("Fire2").axis("Vertical", 0).press("Jump"));  // ...then jump
//
// What is set stays set until changed, except a press: held for exactly one frame. Axis
// values are used as given (no easing); a look axis left set turns the view every frame.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/input/input_source.h"

namespace engine {

class InputScript {
 public:
  // Where the changes that follow happen: a frame counted from the first frame after play()
  // (0), or seconds of real frame time since that frame.
  InputScript& at(int frame);
  InputScript& atTime(double seconds);
  // Moves the point on: frames after a frame point, seconds after a time point.
  InputScript& after(int frames);
  InputScript& afterTime(double seconds);

  // Unknown names are logged and left out of the script.
  InputScript& axis(std::string_view name, float value);
  InputScript& hold(std::string_view button);
  InputScript& release(std::string_view button);
  InputScript& press(std::string_view button);
  InputScript& holdKey(Key key);
  InputScript& releaseKey(Key key);
  InputScript& pressKey(Key key);
  InputScript& releaseAll();

  // The frame point of the last step that is frame-based (-1 without one).
  int lastFrame() const;

 private:
  friend class ScriptedInput;
  enum class Op : std::uint8_t { Axis, Hold, Release, Press, HoldKey, ReleaseKey, PressKey, ReleaseAll };
  struct Change {
    Op op;
    std::uint8_t target;
    float value;
  };
  struct Step {
    bool byTime = false;
    int frame = 0;
    double time = 0.0;
    std::vector<Change> changes;
  };
  Step& current();
  InputScript& add(Op op, std::size_t target, float value = 0.0f);

  std::vector<Step> steps_;
  bool cursorByTime_ = false;
  int cursorFrame_ = 0;
  double cursorTime_ = 0.0;
};

class ScriptedInput final : public InputSource {
 public:
  InputDevice device() const override { return InputDevice::script; }
  // Movement and look axes; unknown names are logged and ignored.
  void setAxis(std::string_view name, float value);
  void setAxis(Axis axis, float value);
  void hold(std::string_view button);
  void release(std::string_view button);
  // Held in the next frame only.
  void press(std::string_view button);
  void hold(Button b);
  void release(Button b);
  void press(Button b);
  void holdKey(Key key);
  void releaseKey(Key key);
  void pressKey(Key key);
  void releaseAll();

  // Plays a script from the next frame on, replacing one still playing. State set before
  // stays unless the script changes it.
  void play(InputScript script);
  void stop();
  // True while some step of the script has not been applied yet.
  bool playing() const;
  // Frames of the script played so far (0 in its first frame), -1 before its first frame.
  int scriptFrame() const { return frame_; }

  void contribute(InputFrame& frame) override;
  // Lets go of everything and drops the script.
  void reset() override;

 private:
  void apply(const InputScript::Change& c);

  std::array<float, kAxisCount> axes_{};
  std::bitset<kButtonCount> held_, pressOnce_;
  std::bitset<kKeyCount> keys_, keyOnce_;

  InputScript script_;
  std::vector<bool> applied_;
  bool hasScript_ = false;
  int frame_ = -1;
  double elapsed_ = 0.0;
};

}  // namespace engine
