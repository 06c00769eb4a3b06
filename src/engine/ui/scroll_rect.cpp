#include "engine/ui/scroll_rect.h"

#include <cmath>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {
namespace {
// How far content dragged past its end by `over` actually goes: less and less the further.
float rubberDelta(float over, float viewSize) {
  if (!(viewSize > 0.0f)) return 0.0f;
  return (1.0f - 1.0f / (std::abs(over) * 0.55f / viewSize + 1.0f)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}
}  // namespace

GameObject* ScrollRect::viewObject() const {
  if (GameObject* v = viewport.get()) return v;
  return &gameObject();
}

ScrollRect::Bounds ScrollRect::bounds() const {
  Bounds b;
  GameObject* c = content.get();
  if (!c) return b;
  auto& ui = world().system<UiSystem>();
  auto view = ui.placement(*viewObject());
  auto cont = ui.placement(*c);
  if (!view || !cont) return b;
  b.view = view->canvasRect;
  b.content = cont->canvasRect;
  b.parentScale = Vec2(1.0f);
  if (c->parent())
    if (auto parent = ui.placement(*c->parent())) b.parentScale = parent->scale;
  for (int a = 0; a < 2; ++a)
    if (b.parentScale[a] == 0.0f) return b;
  // Content smaller than the view rests where its pivot puts it: treat it as view-sized.
  auto* rt = c->getComponent<RectTransform>();
  const Vec2 pivot = rt ? rt->pivot : Vec2(0.5f);
  for (int a = 0; a < 2; ++a) {
    const float excess = b.view.size()[a] - b.content.size()[a];
    if (excess > 0.0f) {
      const float centre = b.content.center()[a] - excess * (pivot[a] - 0.5f);
      b.content.min[a] = centre - b.view.size()[a] * 0.5f;
      b.content.max[a] = centre + b.view.size()[a] * 0.5f;
    }
  }
  b.ok = true;
  return b;
}

Vec2 ScrollRect::offsetFor(const Bounds& b, Vec2 delta) const {
  Vec2 off(0.0f);
  if (movementType == MovementType::Unrestricted) return off;
  const Vec2 mn = b.content.min + delta, mx = b.content.max + delta;
  if (horizontal) {
    if (mn.x > b.view.min.x)
      off.x = b.view.min.x - mn.x;
    else if (mx.x < b.view.max.x)
      off.x = b.view.max.x - mx.x;
  }
  if (vertical) {
    if (mx.y < b.view.max.y)
      off.y = b.view.max.y - mx.y;
    else if (mn.y > b.view.min.y)
      off.y = b.view.min.y - mn.y;
  }
  return off;
}

void ScrollRect::moveContentTo(Vec2 anchored) {
  GameObject* c = content.get();
  auto* rt = c ? c->getComponent<RectTransform>() : nullptr;
  if (!rt) return;
  if (!horizontal) anchored.x = rt->anchoredPosition.x;
  if (!vertical) anchored.y = rt->anchoredPosition.y;
  if (anchored == rt->anchoredPosition || !std::isfinite(anchored.x) || !std::isfinite(anchored.y)) return;
  rt->anchoredPosition = anchored;
  onValueChanged.invoke(normalizedPosition());
}

Vec2 ScrollRect::normalizedPosition() const {
  const Bounds b = bounds();
  if (!b.ok) return Vec2(0.0f);
  Vec2 out(0.0f);
  for (int a = 0; a < 2; ++a) {
    const float hidden = b.content.size()[a] - b.view.size()[a];
    if (hidden <= 0.0f)
      out[a] = b.view.min[a] > b.content.min[a] ? 1.0f : 0.0f;
    else
      out[a] = (b.view.min[a] - b.content.min[a]) / hidden;
  }
  return out;
}

void ScrollRect::setNormalizedPosition(Vec2 p) {
  const Bounds b = bounds();
  GameObject* c = content.get();
  auto* rt = c ? c->getComponent<RectTransform>() : nullptr;
  if (!b.ok || !rt || std::isnan(p.x) || std::isnan(p.y)) return;
  Vec2 pos = rt->anchoredPosition;
  for (int a = 0; a < 2; ++a) {
    const float hidden = b.content.size()[a] - b.view.size()[a];
    const float targetMin = b.view.min[a] - p[a] * hidden;
    pos[a] += (targetMin - b.content.min[a]) / b.parentScale[a];
  }
  moveContentTo(pos);
}

void ScrollRect::beginDrag(const PointerEvent& e) {
  GameObject* c = content.get();
  auto* rt = c ? c->getComponent<RectTransform>() : nullptr;
  if (!rt) return;
  auto place = world().system<UiSystem>().placement(*viewObject());
  if (!place) return;
  dragging_ = true;
  velocity_ = Vec2(0.0f);
  // From where the finger came down, so the content stays under it past the drag threshold.
  pointerStart_ = world().system<UiSystem>().screenToCanvas(e.pressPosition, place->canvasScale);
  contentStart_ = rt->anchoredPosition;
}

void ScrollRect::drag(const PointerEvent& e) {
  if (!dragging_) return;
  GameObject* c = content.get();
  auto* rt = c ? c->getComponent<RectTransform>() : nullptr;
  const Bounds b = bounds();
  if (!rt || !b.ok) return;
  auto place = world().system<UiSystem>().placement(*viewObject());
  if (!place) return;
  const Vec2 p = world().system<UiSystem>().screenToCanvas(e.position, place->canvasScale);
  Vec2 position = contentStart_ + (p - pointerStart_) / b.parentScale;
  if (!horizontal) position.x = rt->anchoredPosition.x;
  if (!vertical) position.y = rt->anchoredPosition.y;
  const Vec2 offset = offsetFor(b, (position - rt->anchoredPosition) * b.parentScale) / b.parentScale;
  position += offset;
  if (movementType == MovementType::Elastic) {
    const Vec2 viewSize = b.view.size() / b.parentScale;
    for (int a = 0; a < 2; ++a)
      if (offset[a] != 0.0f) position[a] -= rubberDelta(offset[a], viewSize[a]);
  }
  moveContentTo(position);
}

void ScrollRect::endDrag(const PointerEvent&) { dragging_ = false; }

void ScrollRect::scroll(Vec2 notches) {
  const Bounds b = bounds();
  GameObject* c = content.get();
  auto* rt = c ? c->getComponent<RectTransform>() : nullptr;
  if (!b.ok || !rt || dragging_) return;
  // Turning the wheel toward the player shows what lies further down (or further right).
  Vec2 delta(0.0f);
  if (vertical) delta.y = -notches.y * wheelStep;
  if (horizontal) delta.x = -(notches.x + (vertical ? 0.0f : -notches.y)) * wheelStep;
  delta += offsetFor(b, delta);
  if (delta == Vec2(0.0f)) return;
  stopMovement();
  moveContentTo(rt->anchoredPosition + delta / b.parentScale);
}

void ScrollRect::scrollIntoView(const GameObject& child) {
  const Bounds b = bounds();
  GameObject* c = content.get();
  auto* rt = c ? c->getComponent<RectTransform>() : nullptr;
  if (!b.ok || !rt) return;
  auto target = world().system<UiSystem>().placement(child);
  if (!target) return;
  const Rect r = target->canvasRect;
  Vec2 delta(0.0f);
  for (int a = 0; a < 2; ++a) {
    if (a == 0 ? !horizontal : !vertical) continue;
    if (r.size()[a] >= b.view.size()[a])  // larger than the view: its left end, its top
      delta[a] = a == 0 ? b.view.min[a] - r.min[a] : b.view.max[a] - r.max[a];
    else if (r.min[a] < b.view.min[a])
      delta[a] = b.view.min[a] - r.min[a];
    else if (r.max[a] > b.view.max[a])
      delta[a] = b.view.max[a] - r.max[a];
  }
  // Not past the content's ends.
  delta += offsetFor(b, delta);
  if (delta == Vec2(0.0f)) return;
  stopMovement();
  moveContentTo(rt->anchoredPosition + delta / b.parentScale);
}

void ScrollRect::onDisable() {
  dragging_ = false;
  velocity_ = Vec2(0.0f);
  hasPrev_ = false;
}

void ScrollRect::lateUpdate() {
  GameObject* c = content.get();
  auto* rt = c ? c->getComponent<RectTransform>() : nullptr;
  if (!rt) return;
  const float dt = time().unscaledDeltaTime;
  if (!(dt > 0.0f)) return;
  const Bounds b = bounds();
  if (!b.ok) return;
  const Vec2 offset = offsetFor(b, Vec2(0.0f)) / b.parentScale;
  if (!dragging_ && (offset != Vec2(0.0f) || velocity_ != Vec2(0.0f))) {
    Vec2 pos = rt->anchoredPosition;
    for (int a = 0; a < 2; ++a) {
      if (movementType == MovementType::Elastic && offset[a] != 0.0f) {
        float speed = velocity_[a];
        pos[a] = smoothDamp(pos[a], pos[a] + offset[a], speed, std::max(elasticity, 0.001f), dt);
        velocity_[a] = std::abs(speed) < 1.0f ? 0.0f : speed;
      } else if (inertia) {
        velocity_[a] *= std::pow(clamp01(decelerationRate), dt);
        if (std::abs(velocity_[a]) < 1.0f) velocity_[a] = 0.0f;
        pos[a] += velocity_[a] * dt;
      } else {
        velocity_[a] = 0.0f;
      }
    }
    if (movementType == MovementType::Clamped)
      pos += offsetFor(b, (pos - rt->anchoredPosition) * b.parentScale) / b.parentScale;
    moveContentTo(pos);
  }
  if (dragging_ && inertia && hasPrev_) {
    const Vec2 newVelocity = (rt->anchoredPosition - prevPosition_) / dt;
    velocity_ = glm::mix(velocity_, newVelocity, std::min(1.0f, dt * 10.0f));
  }
  prevPosition_ = rt->anchoredPosition;
  hasPrev_ = true;
}

ROTLINE_BEHAVIOUR(ScrollRect) {
  t.field("content", &ScrollRect::content);
  t.field("viewport", &ScrollRect::viewport);
  t.field("horizontal", &ScrollRect::horizontal);
  t.field("vertical", &ScrollRect::vertical);
  t.field("movementType", &ScrollRect::movementType);
  t.field("elasticity", &ScrollRect::elasticity).range(0, 10);
  t.field("inertia", &ScrollRect::inertia);
  t.field("decelerationRate", &ScrollRect::decelerationRate).range(0, 1);
  t.field("wheelStep", &ScrollRect::wheelStep).range(0, 10000);
  t.field("onValueChanged", &ScrollRect::onValueChanged);
}

}  // namespace engine::ui
