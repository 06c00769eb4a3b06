#include "engine/ui/tween.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {
namespace {
constexpr double kEpsilon = 1e-6;  // frame times summed in floating point land a hair short
constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;

float bounceOut(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}
}  // namespace

float evaluate(Ease ease, float t) {
  if (std::isnan(t)) t = 0.0f;
  t = clamp01(t);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1.0f - std::cos(t * kPi * 0.5f);
    case Ease::OutSine:
      return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1.0f) * 0.5f;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) * 0.5f;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1.0f - std::pow(1.0f - t, 3.0f);
    case Ease::InOutCubic:
      return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) * 0.5f;
    case Ease::InBack:
      return (kBack + 1.0f) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
      const float u = t - 1.0f;
      return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack: {
      const float c = kBack * 1.525f;
      return t < 0.5f ? (std::pow(2.0f * t, 2.0f) * ((c + 1.0f) * 2.0f * t - c)) * 0.5f
                      : (std::pow(2.0f * t - 2.0f, 2.0f) * ((c + 1.0f) * (t * 2.0f - 2.0f) + c) + 2.0f) * 0.5f;
    }
    case Ease::OutBounce:
      return bounceOut(t);
  }
  return t;
}

std::optional<Ease> easeFromName(std::string_view name) {
  std::string n;
  for (char c : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [text, value] : EnumNames<Ease>::values) {
    std::string full(text);
    for (char& c : full) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string bare = full.rfind("ease", 0) == 0 ? full.substr(4) : full;
    if (n == full || n == bare) return value;
  }
  return std::nullopt;
}

Tween& Tween::delay(float seconds) {
  delayLeft_ = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
  return *this;
}

Tween& Tween::loops(int count, LoopType type) {
  loops_ = count <= 0 ? -1 : count;
  loopType_ = type;
  return *this;
}

Tweener::Tweener(World& world) : world_(world) {}

Tween& Tweener::add(GameObject& target, float duration, std::function<Vec4()> get, std::function<void(const Vec4&)> set,
                    Vec4 to) {
  auto t = std::unique_ptr<Tween>(new Tween());
  t->id_ = nextId_++;
  t->target_ = &target;
  t->get_ = std::move(get);
  t->set_ = std::move(set);
  t->to_ = to;
  t->duration_ = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
  // Made during a frame's step, it starts with the next frame: N frames after it was made it
  // has played N frame times, wherever in the frame it was made.
  t->createdFrame_ = world_.inFrame() ? world_.time().frameCount : -1;
  tweens_.push_back(std::move(t));
  return *tweens_.back();
}

Tween& Tweener::moveAnchored(RectTransform& rt, Vec2 to, float duration) {
  Handle<RectTransform> h(&rt);
  return add(
      rt.gameObject(), duration, [h] { return h ? Vec4(h->anchoredPosition, 0, 0) : Vec4(0.0f); },
      [h](const Vec4& v) {
        if (RectTransform* r = h.get()) r->anchoredPosition = Vec2(v.x, v.y);
      },
      Vec4(to, 0, 0));
}

Tween& Tweener::scaleTo(GameObject& o, Vec3 to, float duration) {
  Handle<GameObject> h(&o);
  return add(
      o, duration, [h] { return h ? Vec4(h->localScale(), 0) : Vec4(0.0f); },
      [h](const Vec4& v) {
        if (GameObject* g = h.get()) g->setLocalScale(Vec3(v));
      },
      Vec4(to, 0));
}

Tween& Tweener::fade(CanvasGroup& group, float to, float duration) {
  Handle<CanvasGroup> h(&group);
  return add(
      group.gameObject(), duration, [h] { return Vec4(h ? h->alpha : 0.0f); },
      [h](const Vec4& v) {
        if (CanvasGroup* g = h.get()) g->alpha = v.x;
      },
      Vec4(to));
}

Tween& Tweener::fadeGraphic(Graphic& graphic, float to, float duration) {
  Handle<Graphic> h(&graphic);
  return add(
      graphic.gameObject(), duration, [h] { return Vec4(h ? h->color.a : 0.0f); },
      [h](const Vec4& v) {
        if (Graphic* g = h.get()) g->color.a = v.x;
      },
      Vec4(to));
}

Tween& Tweener::value(GameObject& owner, float from, float to, float duration, std::function<void(float)> set) {
  return add(
      owner, duration, [from] { return Vec4(from); },
      [set = std::move(set)](const Vec4& v) {
        if (set) set(v.x);
      },
      Vec4(to));
}

void Tweener::apply(Tween& t, double played) {
  float fraction = 1.0f;
  long long leg = 0;
  if (t.duration_ > 0.0f) {
    leg = static_cast<long long>(std::floor(played / t.duration_));
    fraction = static_cast<float>((played - static_cast<double>(leg) * t.duration_) / t.duration_);
  }
  const bool forward = t.loopType_ == LoopType::Restart || leg % 2 == 0;
  const float e = evaluate(t.ease_, forward ? fraction : 1.0f - fraction);
  t.set_(t.from_ + (t.to_ - t.from_) * e);
}

void Tweener::finish(Tween& t, bool runCallback) {
  if (!t.started_) {
    t.from_ = t.get_();
    t.started_ = true;
  }
  // A ping-pong with an even number of loops ends back where it began.
  const bool endsAtStart = t.loopType_ == LoopType::Yoyo && t.loops_ > 0 && t.loops_ % 2 == 0;
  t.set_(endsAtStart ? t.from_ : t.to_);
  t.finished_ = true;
  if (runCallback && t.onComplete_) {
    auto callback = t.onComplete_;
    try {
      callback();
    } catch (const std::exception& e) {
      log::error("ui", std::string("tween completion callback failed: ") + e.what());
    }
  }
}

void Tweener::advance(Tween& t, double dt) {
  if (t.delayLeft_ > 0.0) {
    t.delayLeft_ -= dt;
    if (t.delayLeft_ > kEpsilon) return;
    dt = std::max(0.0, -t.delayLeft_);
    t.delayLeft_ = 0.0;
  }
  if (!t.started_) {
    t.from_ = t.get_();
    t.started_ = true;
  }
  t.played_ += dt;
  const double total =
      t.loops_ > 0 ? static_cast<double>(t.duration_) * t.loops_ : std::numeric_limits<double>::infinity();
  if (t.played_ + kEpsilon >= total) {
    t.played_ = total;
    finish(t, true);
    return;
  }
  apply(t, t.played_);
}

void Tweener::animate(float dt) {
  const Time& time = world_.time();
  const std::size_t n = tweens_.size();  // tweens made by callbacks start next frame
  for (std::size_t i = 0; i < n; ++i) {
    Tween& t = *tweens_[i];
    if (t.finished_ || t.killed_ || t.createdFrame_ == time.frameCount) continue;
    GameObject* target = t.target_.get();
    if (!target || !target->alive()) {
      t.finished_ = true;
      continue;
    }
    advance(t, t.realTime_ ? time.unscaledDeltaTime : dt);
  }
  std::erase_if(tweens_, [](const std::unique_ptr<Tween>& t) { return t->finished_ || t->killed_; });
}

bool Tweener::kill(TweenId id, bool complete) {
  Tween* found = nullptr;
  for (auto& t : tweens_)
    if (t->id_ == id && !t->finished_ && !t->killed_) found = t.get();
  if (!found) return false;
  // Flagged first: its callback may make tweens (moving the list) or kill it again.
  found->killed_ = true;
  if (complete && found->target_) finish(*found, true);
  return true;
}

int Tweener::killTweensOf(const GameObject& target, bool complete) {
  std::vector<TweenId> ids;
  for (auto& t : tweens_)
    if (t->target_.id() == target.id() && !t->finished_ && !t->killed_) ids.push_back(t->id_);
  for (TweenId id : ids) kill(id, complete);
  return static_cast<int>(ids.size());
}

bool Tweener::isActive(TweenId id) const {
  return std::any_of(tweens_.begin(), tweens_.end(),
                     [id](const auto& t) { return t->id_ == id && !t->finished_ && !t->killed_; });
}

bool Tweener::isTweening(const GameObject& target) const {
  return std::any_of(tweens_.begin(), tweens_.end(),
                     [&](const auto& t) { return t->target_.id() == target.id() && !t->finished_ && !t->killed_; });
}

std::size_t Tweener::activeCount() const {
  return static_cast<std::size_t>(
      std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return !t->finished_ && !t->killed_; }));
}

}  // namespace engine::ui
