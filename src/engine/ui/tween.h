#pragma once
// Tweens: a value moved from where it is to a target over a duration along an easing curve
// (an element's anchored position, an object's scale, a canvas group's alpha, any float),
// with a delay, loops (restart or ping-pong), and a callback at the end. A tween ends exactly
// on its final value at its duration. Tweens run on game time, so they stand still at time
// scale 0, unless set to real time (pause menus). A tween whose target is destroyed ends
// quietly, without its callback. The Tween& the Tweener hands back is for setting the tween
// up there and then; keep its id() to refer to it later.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"
#include "engine/scene/system.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace engine::ui {

class RectTransform;
class CanvasGroup;
class Graphic;

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InBack,
  OutBack,
  InOutBack,
  OutBounce,
};

// The curve at t in 0..1 (0 at 0, 1 at 1; the back curves overshoot in between).
float evaluate(Ease ease, float t);
// "easeOutBack", "OutBack", "outback", "linear"...: case does not matter, "ease" is optional.
std::optional<Ease> easeFromName(std::string_view name);

enum class LoopType {
  Restart,  // each loop starts again from the start value
  Yoyo,     // every other loop runs back: 4 loops go there, back, there, back
};

using TweenId = std::uint64_t;

class Tween {
 public:
  Tween& ease(Ease e) {
    ease_ = e;
    return *this;
  }
  Tween& delay(float seconds);
  // count <= 0 or -1: forever.
  Tween& loops(int count, LoopType type = LoopType::Restart);
  Tween& realTime(bool on = true) {
    realTime_ = on;
    return *this;
  }
  Tween& onComplete(std::function<void()> fn) {
    onComplete_ = std::move(fn);
    return *this;
  }

  TweenId id() const { return id_; }
  bool finished() const { return finished_; }
  float duration() const { return duration_; }
  // Seconds played so far, delay excluded.
  double elapsed() const { return played_; }

 private:
  friend class Tweener;
  Tween() = default;

  TweenId id_ = 0;
  Handle<GameObject> target_;
  std::function<Vec4()> get_;
  std::function<void(const Vec4&)> set_;
  Vec4 from_{0.0f}, to_{0.0f};
  bool started_ = false;
  float duration_ = 0.0f;
  double delayLeft_ = 0.0;
  double played_ = 0.0;
  int loops_ = 1;
  LoopType loopType_ = LoopType::Restart;
  Ease ease_ = Ease::OutQuad;
  bool realTime_ = false;
  bool finished_ = false;
  bool killed_ = false;
  long long createdFrame_ = -1;
  std::function<void()> onComplete_;
};

class Tweener : public System {
 public:
  explicit Tweener(World& world);

  // Moves an element's anchored position to `to`.
  Tween& moveAnchored(RectTransform& rt, Vec2 to, float duration);
  // Scales an object (its local scale) to `to`.
  Tween& scaleTo(GameObject& o, Vec3 to, float duration);
  // Fades a canvas group's alpha to `to`.
  Tween& fade(CanvasGroup& group, float to, float duration);
  // Fades a graphic's colour alpha to `to`.
  Tween& fadeGraphic(Graphic& g, float to, float duration);
  // Any float: from -> to through `set`; it lives as long as `owner`.
  Tween& value(GameObject& owner, float from, float to, float duration, std::function<void(float)> set);

  // Ends a tween now, at its final value (and with its callback) when complete is set,
  // else where it stands. False when there is no such live tween.
  bool kill(TweenId id, bool complete = false);
  // Every tween of the object; returns how many.
  int killTweensOf(const GameObject& target, bool complete = false);
  bool isActive(TweenId id) const;
  bool isTweening(const GameObject& target) const;
  std::size_t activeCount() const;

  void animate(float dt) override;

 private:
  Tween& add(GameObject& target, float duration, std::function<Vec4()> get, std::function<void(const Vec4&)> set,
             Vec4 to);
  void advance(Tween& t, double dt);
  void apply(Tween& t, double played);
  void finish(Tween& t, bool runCallback);

  World& world_;
  std::vector<std::unique_ptr<Tween>> tweens_;
  TweenId nextId_ = 1;
};

}  // namespace engine::ui

namespace engine {
// Data files name curves the way designers know them.
template <>
struct EnumNames<ui::Ease> {
  static constexpr std::pair<const char*, ui::Ease> values[] = {
      {"linear", ui::Ease::Linear},           {"easeInSine", ui::Ease::InSine},
      {"easeOutSine", ui::Ease::OutSine},     {"easeInOutSine", ui::Ease::InOutSine},
      {"easeInQuad", ui::Ease::InQuad},       {"easeOutQuad", ui::Ease::OutQuad},
      {"easeInOutQuad", ui::Ease::InOutQuad}, {"easeInCubic", ui::Ease::InCubic},
      {"easeOutCubic", ui::Ease::OutCubic},   {"easeInOutCubic", ui::Ease::InOutCubic},
      {"easeInBack", ui::Ease::InBack},       {"easeOutBack", ui::Ease::OutBack},
      {"easeInOutBack", ui::Ease::InOutBack}, {"easeOutBounce", ui::Ease::OutBounce}};
};
template <>
struct EnumNames<ui::LoopType> {
  static constexpr std::pair<const char*, ui::LoopType> values[] = {{"Restart", ui::LoopType::Restart},
                                                                    {"Yoyo", ui::LoopType::Yoyo}};
};
}  // namespace engine
